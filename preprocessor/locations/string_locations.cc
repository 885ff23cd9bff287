// Source locations of the characters of a string literal.
#include "preprocessor/locations/string_locations.h"

#include <cstdlib>

#include "support/alloc.h"
#include "support/fancy_abort.h"

cpp_string_location_reader::cpp_string_location_reader(location_t src_loc,
                                                       line_maps *line_table) {
  src_loc = get_range_from_loc(line_table, src_loc).start;
  // The string's characters are where it was spelled, even inside a macro.
  const line_map_ordinary *map = nullptr;
  src_loc = linemap_resolve_location(line_table, src_loc, RESOLVE_TO_SPELLING, &map);
  m_loc = src_loc;
  // A reserved location has no map and no columns.
  m_offset_per_column = map ? 1 << map->m_range_bits : 0;
}

source_range cpp_string_location_reader::get_next() {
  source_range result;
  result.start = m_loc;
  result.finish = m_loc;
  // Past this bound locations carry no column: every character is there.
  if (m_loc <= LINE_MAP_MAX_LOCATION_WITH_COLS)
    m_loc += m_offset_per_column;
  return result;
}

cpp_substring_ranges::cpp_substring_ranges()
    : m_ranges(nullptr), m_num_ranges(0), m_alloc_ranges(8) {
  m_ranges = static_cast<source_range *>(xmalloc(sizeof(source_range) * m_alloc_ranges));
}

cpp_substring_ranges::~cpp_substring_ranges() { free(m_ranges); }

source_range cpp_substring_ranges::get_range(int idx) const {
  tolvar_assert(idx >= 0 && idx < m_num_ranges);
  return m_ranges[idx];
}

void cpp_substring_ranges::add_range(source_range range) {
  if (m_num_ranges >= m_alloc_ranges) {
    m_alloc_ranges *= 2;
    m_ranges = static_cast<source_range *>(
        xrealloc(m_ranges, sizeof(source_range) * m_alloc_ranges));
  }
  m_ranges[m_num_ranges++] = range;
}

void cpp_substring_ranges::add_n_ranges(int num, cpp_string_location_reader &loc_reader) {
  for (int i = 0; i < num; i++)
    add_range(loc_reader.get_next());
}

void extend_char_range(source_range *range, cpp_string_location_reader *loc_reader) {
  if (loc_reader) {
    tolvar_assert(range);
    range->finish = loc_reader->get_next().finish;
  }
}
