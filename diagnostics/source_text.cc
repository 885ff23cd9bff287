// Display columns of expanded locations and the source text between two
// locations.
#include "diagnostics/source_text.h"

#include <cstring>
#include <string>

#include "diagnostics/source_location.h"
#include "preprocessor/charsets/char_properties.h"
#include "support/alloc.h"

cpp_char_column_policy diagnostic_column_policy(int tabstop) {
  return {tabstop, 1, cpp_wcwidth};
}

int location_compute_display_column(file_cache &fc, expanded_location exploc,
                                    const cpp_char_column_policy &policy) {
  if (!exploc.file || !*exploc.file || exploc.line == 0 || exploc.column == 0)
    return exploc.column;
  char_span line = fc.get_source_line(exploc.file, exploc.line);
  // If the cache cannot supply the line, the byte column is returned unchanged as well.
  if (!line.ptr)
    return exploc.column;
  // Columns are 1-based. The byte column is converted by walking this line's bytes under POLICY,
  // so tabs and wide characters before it shift the result.
  return cpp_byte_column_to_display_column(line.ptr, static_cast<int>(line.len),
                                           exploc.column, policy);
}

char *get_source_text_between(file_cache &fc, location_t start, location_t end) {
  // START is taken at the start of its token and END at the finish of its token, so END's column
  // is the last byte of the range, inclusive.
  expanded_location s = expand_location_to_spelling_point(start, ASPECT_START);
  expanded_location e = expand_location_to_spelling_point(end, ASPECT_FINISH);
  // Null unless both ends are in one file, START is not after END, and both columns are known
  // (non-zero).
  if (!s.file || !e.file || strcmp(s.file, e.file) != 0 || s.line > e.line ||
      (s.line == e.line && s.column > e.column) || s.column == 0 || e.column == 0)
    return nullptr;

  if (s.line == e.line) {
    char_span line = fc.get_source_line(s.file, s.line);
    if (!line.ptr || line.len < static_cast<size_t>(e.column))
      return nullptr;
    // Example: s.column 3 and e.column 5 copy 3 bytes starting at offset 2.
    std::string text(line.ptr + s.column - 1,
                     static_cast<size_t>(e.column - s.column + 1));
    return xstrdup(text.c_str());
  }

  std::string text;
  for (int lnum = s.line; lnum <= e.line; ++lnum) {
    char_span line = fc.get_source_line(s.file, lnum);
    if (!line.ptr)
      return nullptr;
    std::string piece(line.ptr, line.len);
    // Empty lines between the first and last contribute nothing. The first and last lines still go
    // through their column checks.
    if (piece.empty() && lnum != s.line && lnum != e.line)
      continue;
    if (lnum == s.line) {
      // A start column past the end of its line makes the whole result null.
      if (piece.size() < static_cast<size_t>(s.column - 1))
        return nullptr;
      piece.erase(0, static_cast<size_t>(s.column - 1));
    }
    if (lnum == e.line) {
      if (piece.size() < static_cast<size_t>(e.column))
        return nullptr;
      piece.resize(static_cast<size_t>(e.column));
    }
    if (lnum != s.line) {
      // Leading indentation collapses to one blank.
      size_t blanks = piece.find_first_not_of(" \t");
      // A line of only blanks and tabs becomes a single blank. Example: "foo(a," then "    b)"
      // ending at column 6 joins as "foo(a, b)".
      if (blanks == std::string::npos)
        piece = " ";
      else if (blanks > 0)
        piece.replace(0, blanks, " ");
    }
    text += piece;
  }
  return xstrdup(text.c_str());
}
