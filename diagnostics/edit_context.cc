// The edit context: fix-its applied line by line, with the column shifts
// of earlier edits, and the unified diff of the result.
#include "diagnostics/edit_context.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "diagnostics/color.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/source_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

bool edited_line::apply_fixit(int start, int next, const char *text, size_t len) {
  // A text longer than one byte that ends in a newline becomes a whole line inserted before this
  // one. It is stored without the newline, and start and next are ignored.
  if (len > 1 && text[len - 1] == '\n') {
    predecessors.emplace_back(text, len - 1);
    return true;
  }
  // Maps columns of the original line onto the edited text. Each earlier edit starting at or
  // before a column shifts it by that edit's delta. For example, in "abc", replacing column 2 with
  // "XYZ" records {2, +2}; a later edit of original column 3 (next 4) then lands at 5 to 6, which
  // is the "c" in "aXYZc".
  for (const line_event &e : events) {
    if (start >= e.start)
      start += e.delta;
    if (next >= e.start)
      next += e.delta;
  }
  int start_offset = start - 1, next_offset = next - 1;
  tolvar_assert(start_offset >= 0 && next_offset >= 0);
  // Reversed ranges and ranges past the end are refused; next may equal the length plus one, which
  // appends at the end of the line.
  if (start > next || static_cast<size_t>(start_offset) > content.size() ||
      static_cast<size_t>(next_offset) > content.size())
    return false;
  content.replace(static_cast<size_t>(start_offset),
                  static_cast<size_t>(next_offset - start_offset), text, len);
  // The delta is the inserted length minus the replaced width, so a deletion gives a negative
  // delta.
  events.push_back({start, static_cast<int>(len) - (next - start)});
  return true;
}

void edit_context::add_fixits(rich_location *richloc) {
  // Once invalid, the context stays invalid and ignores further hints.
  if (!m_valid)
    return;
  // A single impossible fix-it invalidates the whole context, so no partial diff is ever produced.
  if (richloc->seen_impossible_fixit_p()) {
    m_valid = false;
    return;
  }
  for (unsigned i = 0; i < richloc->get_num_fixit_hints(); ++i)
    if (!apply_fixit(richloc->get_fixit_hint(static_cast<int>(i))))
      m_valid = false;
}

edited_file &edit_context::get_or_insert_file(const char *filename) {
  auto it = m_files.find(filename);
  if (it == m_files.end())
    it = m_files.emplace(filename, edited_file{filename, {}, -1}).first;
  return it->second;
}

bool edit_context::apply_fixit(const fixit_hint *hint) {
  expanded_location start = expand_location(hint->get_start_loc());
  expanded_location next = expand_location(hint->get_next_loc());
  // Names compare as strings: one name may be held twice.
  if (!start.file || !next.file || strcmp(start.file, next.file) != 0 ||
      start.line != next.line || start.column == 0 || next.column == 0)
    return false;
  edited_file &file = get_or_insert_file(start.file);
  if (!m_valid)
    return false;
  // A line is copied from the cache on its first edit; later edits build on that copy.
  auto it = file.lines.find(start.line);
  if (it == file.lines.end()) {
    char_span line = m_file_cache.get_source_line(start.file, start.line);
    if (!line.ptr)
      return false;
    it = file.lines
             .emplace(start.line,
                      edited_line{start.line, std::string(line.ptr, line.len), {}, {}})
             .first;
  }
  return it->second.apply_fixit(start.column, next.column, hint->get_string(),
                                hint->get_length());
}

int edit_context::get_num_lines(edited_file &file) {
  if (file.num_lines == -1) {
    file.num_lines = 0;
    // Probes the cache line by line until the first missing line, then keeps the count in
    // num_lines.
    while (m_file_cache.get_source_line(file.filename.c_str(), file.num_lines + 1).ptr)
      ++file.num_lines;
  }
  return file.num_lines;
}

bool edit_context::get_file_content(edited_file &file, std::string *out) {
  int count = get_num_lines(file);
  for (int line = 1; line <= count; ++line) {
    auto it = file.lines.find(line);
    if (it != file.lines.end()) {
      // Inserted lines come before the edited text of their line.
      for (const std::string &p : it->second.predecessors)
        *out += p + "\n";
      *out += it->second.content;
    } else {
      char_span text = m_file_cache.get_source_line(file.filename.c_str(), line);
      if (!text.ptr)
        return false;
      out->append(text.ptr, text.len);
    }
    if (line < count)
      *out += '\n';
  }
  // A final newline is written only if the source file ended with one.
  if (!m_file_cache.missing_trailing_newline_p(file.filename.c_str()))
    *out += '\n';
  return true;
}

char *edit_context::get_content(const char *filename) {
  // Returns null when the context is invalid or an unedited line cannot be read.
  if (!m_valid)
    return nullptr;
  std::string out;
  if (!get_file_content(get_or_insert_file(filename), &out))
    return nullptr;
  return xstrdup(out.c_str());
}

int edit_context::get_effective_column(const char *filename, int line, int column) {
  auto f = m_files.find(filename);
  if (f == m_files.end())
    return column;
  auto l = f->second.lines.find(line);
  if (l == f->second.lines.end())
    return column;
  // Applies the same shifts as apply_fixit; a file or line with no edits keeps its column.
  for (const line_event &e : l->second.events)
    if (column >= e.start)
      column += e.delta;
  return column;
}

// A diff line; the last line of a file without a final newline gets the
// marker that tells patch so.
static void print_diff_line(pretty_printer *pp, char prefix, const std::string &text,
                            bool no_newline) {
  pp_character(pp, prefix);
  pp_string(pp, text.c_str());
  pp_character(pp, '\n');
  if (no_newline)
    pp_string(pp, "\\ No newline at end of file\n");
}

void edit_context::print_file_diff(edited_file &file, pretty_printer *pp,
                                   bool show_filenames) {
  bool color = pp->show_color;
  const char *name = file.filename.c_str();
  if (show_filenames) {
    pp_string(pp, colorize_start(color, "diff-filename"));
    pp_string(pp, ("--- " + file.filename + "\n+++ " + file.filename + "\n").c_str());
    pp_string(pp, colorize_stop(color));
  }
  int num_lines = get_num_lines(file);
  bool missing_newline = m_file_cache.missing_trailing_newline_p(name);
  auto source = [&](int line) {
    char_span s = m_file_cache.get_source_line(name, line);
    return std::string(s.ptr ? s.ptr : "", s.len);
  };
  int line_delta = 0;
  auto it = file.lines.begin();
  while (it != file.lines.end()) {
    int first = it->first;
    auto last = it;
    // Edited lines get three lines of trailing context; lines that only have inserted lines before
    // them get two.
    auto context_end = [](const edited_line &l) {
      return l.line_num + (l.changed_p() ? 3 : 2);
    };
    for (auto nx = std::next(last);
         nx != file.lines.end() && context_end(last->second) >= nx->first - 3; ++nx)
      last = nx;
    int start = std::max(first - 3, 1);
    int end = std::min(context_end(last->second), num_lines);
    // Each edited line adds its inserted lines to the new count. For example, range 7..13 with one
    // insertion gives -7,7 in the old counts and 8 in the new count.
    int old_count = end - start + 1, new_count = 0;
    for (int line = start; line <= end; ++line) {
      auto e = file.lines.find(line);
      new_count +=
          e == file.lines.end() ? 1 : static_cast<int>(e->second.predecessors.size()) + 1;
    }
    pp_string(pp, colorize_start(color, "diff-hunk"));
    char header[96];
    // line_delta shifts the new-file start by the growth of earlier hunks. If one line was added
    // above, a hunk at 30 shows +31.
    snprintf(header, sizeof header, "%s -%i,%i +%i,%i %s", "@@", start, old_count,
             start + line_delta, new_count, "@@\n");
    pp_string(pp, header);
    pp_string(pp, colorize_stop(color));
    for (int line = start; line <= end;) {
      if (!file.lines.count(line)) {
        print_diff_line(pp, ' ', source(line), missing_newline && line == num_lines);
        ++line;
        continue;
      }
      // A run of changed lines prints its removals, then its insertions.
      // Only the run's first line may bring inserted lines, and unchanged
      // lines end a run: otherwise a removal would precede the lines above it.
      int run_end = line;
      if (file.lines[line].changed_p())
        while (run_end + 1 <= end && file.lines.count(run_end + 1) &&
               file.lines[run_end + 1].changed_p() &&
               file.lines[run_end + 1].predecessors.empty())
          ++run_end;
      pp_string(pp, colorize_start(color, "diff-delete"));
      for (int l = line; l <= run_end; ++l)
        if (file.lines[l].changed_p())
          print_diff_line(pp, '-', source(l), missing_newline && l == num_lines);
      pp_string(pp, colorize_stop(color));
      pp_string(pp, colorize_start(color, "diff-insert"));
      // An edited line that only has insertions prints them as "+" and itself as context.
      for (int l = line; l <= run_end; ++l) {
        const edited_line &el = file.lines[l];
        for (const std::string &p : el.predecessors)
          print_diff_line(pp, '+', p, false);
        print_diff_line(pp, el.changed_p() ? '+' : ' ',
                        el.changed_p() ? el.content : source(l),
                        missing_newline && l == num_lines);
      }
      pp_string(pp, colorize_stop(color));
      line = run_end + 1;
    }
    // Carries this hunk's growth into the new-file start of later hunks.
    line_delta += new_count - old_count;
    it = std::next(last);
  }
}

void edit_context::print_diff(pretty_printer *pp, bool show_filenames) {
  if (!m_valid)
    return;
  // Files come out in std::map order, sorted by file name.
  for (auto &f : m_files)
    print_file_diff(f.second, pp, show_filenames);
}

char *edit_context::generate_diff(bool show_filenames) {
  if (!m_valid)
    return nullptr;
  // The diff is built in a fresh printer and copied. The result is null when the context is
  // invalid; otherwise the caller frees it.
  pretty_printer pp;
  print_diff(&pp, show_filenames);
  return xstrdup(pp_formatted_text(&pp));
}
