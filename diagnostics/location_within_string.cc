// Character locations inside string literals: the literal is read back from
// its source line and interpreted again with a location per byte.
#include "diagnostics/location_within_string.h"

#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/source_location.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/interpret_string.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/string_locations.h"
#include "support/fancy_abort.h"

static bool same_file(const char *a, const char *b) {
  // A null name on either side counts as a different file, so a piece with no file fails the
  // checks that use this.
  return a && b && strcmp(a, b) == 0;
}

// The spelling of one piece and the location of its first byte, or why not.
static const char *read_piece(file_cache &fc, location_t loc, std::string *text,
                              location_t *first) {
  source_range range = get_range_from_loc(line_table, loc);
  // A location from a macro expansion is kept only when start and finish are the same; an ordinary
  // range must end below the limit past which locations carry no columns.
  if (linemap_location_from_macro_expansion_p(line_table, range.start)) {
    // Only a token pasted whole keeps one location for all its bytes.
    if (range.start != range.finish)
      return "macro expansion";
  } else {
    if (range.start >= LINE_MAP_MAX_LOCATION_WITH_COLS)
      return "range starts after LINE_MAP_MAX_LOCATION_WITH_COLS";
    if (range.finish >= LINE_MAP_MAX_LOCATION_WITH_COLS)
      return "range ends after LINE_MAP_MAX_LOCATION_WITH_COLS";
  }

  expanded_location start = expand_location_to_spelling_point(range.start, ASPECT_CARET);
  expanded_location finish =
      expand_location_to_spelling_point(range.finish, ASPECT_CARET);
  // The piece's bytes are copied from a single source line, so both ends must be on one line of
  // one file with the start not after the finish.
  if (!same_file(start.file, finish.file))
    return "range endpoints are in different files";
  if (start.line != finish.line)
    return "range endpoints are on different lines";
  if (start.column > finish.column)
    return "range endpoints are reversed";
  char_span line = fc.get_source_line(start.file, start.line);
  if (!line.ptr)
    return "unable to read source line";
  if (start.column < 1)
    return "zero start column";
  // Columns are 1-based and inclusive: start 5 and finish 9 copy 9 - 5 + 1 = 5 bytes from offset 4
  // and need a line of at least 9 bytes.
  if (static_cast<size_t>(finish.column) > line.len)
    return "line is not wide enough";
  // Later lines may move the cache's buffer: keep a copy.
  text->assign(line.ptr + start.column - 1,
               static_cast<size_t>(finish.column - start.column + 1));

  const line_map_ordinary *start_map = nullptr;
  const line_map_ordinary *finish_map = nullptr;
  linemap_resolve_location(line_table, range.start, RESOLVE_TO_SPELLING, &start_map);
  linemap_resolve_location(line_table, range.finish, RESOLVE_TO_SPELLING, &finish_map);
  // Both ends are resolved to the ordinary maps they are spelled in; either failing ends the
  // piece.
  if (!start_map || !finish_map)
    return "failed to get ordinary maps";
  if (!same_file(start_map->to_file, finish_map->to_file))
    return "start and finish are spelled in different ordinary maps";
  // The first byte's location is rebuilt from the start's line and column within finish_map, which
  // these checks have tied to the same file.
  if (!same_file(start.file, start_map->to_file))
    return "mismatching file after resolving linemap";
  *first = linemap_position_for_line_and_column(line_table, finish_map, start.line,
                                                start.column);
  return nullptr;
}

const char *get_location_within_string(cpp_reader *pfile, file_cache &fc,
                                       string_concat_db *concats, location_t strloc,
                                       cpp_ttype type, int caret_idx, int start_idx,
                                       int end_idx, location_t *out_loc) {
  tolvar_assert(pfile);
  tolvar_assert(out_loc);
  // Returns null on success, else a reason; OUT_LOC is written only on success.
  if (strloc == NO_LOCATION)
    return "unknown location";
  // Needs macro location tracking at level 2 and no line directive seen in the line table.
  if (pfile->opts.macro_loc_tracking != 2)
    return "track_macro_expansion != 2";
  if (line_table->seen_line_directive)
    return "seen line directive";

  // Without a concatenation record the literal is one piece at STRLOC; with one, STRLOCS lists the
  // location of each concatenated piece.
  int num_locs = 1;
  location_t *strlocs = &strloc;
  if (concats)
    concats->get_string_concatenation(strloc, &num_locs, &strlocs);

  // Sized and reserved in advance so that no element moves; STRS below points into these texts'
  // buffers, which stay put because TEXTS is not changed after.
  std::vector<std::string> texts(static_cast<size_t>(num_locs));
  std::vector<cpp_string_location_reader> loc_readers;
  loc_readers.reserve(static_cast<size_t>(num_locs));
  for (int i = 0; i < num_locs; i++) {
    location_t first = NO_LOCATION;
    if (const char *err = read_piece(fc, strlocs[i], &texts[i], &first))
      return err;
    loc_readers.emplace_back(first, line_table);
  }
  std::vector<cpp_string> strs;
  for (const std::string &text : texts)
    strs.push_back({static_cast<unsigned int>(text.size()),
                    reinterpret_cast<const unsigned char *>(text.data())});

  cpp_substring_ranges ranges;
  if (const char *err = cpp_interpret_string_ranges(
          pfile, strs.data(), loc_readers.data(), strs.size(), &ranges, type))
    return err;

  // Only the upper bounds are checked; the caret and start take the start of their ranges and the
  // end takes its finish, so the result spans from start_idx's first byte to end_idx's last.
  int num_ranges = ranges.get_num_ranges();
  if (caret_idx >= num_ranges)
    return "caret_idx out of range";
  if (start_idx >= num_ranges)
    return "start_idx out of range";
  if (end_idx >= num_ranges)
    return "end_idx out of range";
  *out_loc =
      make_location(ranges.get_range(caret_idx).start, ranges.get_range(start_idx).start,
                    ranges.get_range(end_idx).finish);
  return nullptr;
}
