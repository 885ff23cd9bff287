// Range-table lookups of the Unicode character properties.
#include "preprocessor/charsets/char_properties.h"

#include <algorithm>
#include <cstddef>

#include "preprocessor/charsets/char_properties_tables.inc"

// Each table is a list of range ends, strictly increasing, with one value per
// range; range 0 starts at U+0000. Code points past the last end take
// DEFAULT_VALUE.
template <typename T, size_t N>
static T get_cppchar_property(cppchar_t c, const cppchar_t (&range_ends)[N],
                              const T (&range_values)[N], T default_value) {
  // Range 0 holds ASCII and Latin, so most text stops here.
  if (c <= range_ends[0])
    return range_values[0];
  const cppchar_t *end = std::lower_bound(range_ends + 1, range_ends + N, c);
  if (end == range_ends + N)
    return default_value;
  return range_values[end - range_ends];
}

int cpp_wcwidth(cppchar_t c) {
  return get_cppchar_property<unsigned char>(c, wcwidth_range_ends, wcwidth_widths, 1);
}

bool cpp_is_combining_char(cppchar_t c) {
  return get_cppchar_property<unsigned char>(c, combining_range_ends, is_combining, 0);
}

bool cpp_is_printable_char(cppchar_t c) {
  return get_cppchar_property<unsigned char>(c, printable_range_ends, is_printable, 0);
}
