// Locations of the source characters inside one string literal, and the
// ranges they map to in the interpreted string.
#ifndef PREPROCESSOR_STRING_LOCATIONS_H
#define PREPROCESSOR_STRING_LOCATIONS_H

#include "preprocessor/locations/line_map.h"

// Walks the columns of one string token, one location per source byte.
class cpp_string_location_reader {
public:
  cpp_string_location_reader(location_t src_loc, line_maps *line_table);
  // The current location as a range of one, then a step on.
  source_range get_next();

private:
  location_t m_loc;
  int m_offset_per_column;
};

// One source range per byte of an interpreted string.
class cpp_substring_ranges {
public:
  cpp_substring_ranges();
  ~cpp_substring_ranges();
  cpp_substring_ranges(const cpp_substring_ranges &) = delete;
  cpp_substring_ranges &operator=(const cpp_substring_ranges &) = delete;

  int get_num_ranges() const { return m_num_ranges; }
  source_range get_range(int idx) const;
  void add_range(source_range range);
  void add_n_ranges(int num, cpp_string_location_reader &loc_reader);

private:
  source_range *m_ranges;
  int m_num_ranges;
  int m_alloc_ranges;
};

// With a location reader, moves RANGE's finish to the reader's next
// location; a missing range is an internal error.
void extend_char_range(source_range *range, cpp_string_location_reader *loc_reader);

#endif
