// A line table for tests that owns and frees everything it hands out.
#ifndef TESTS_PREPROCESSOR_LINE_TABLE_FIXTURE_H
#define TESTS_PREPROCESSOR_LINE_TABLE_FIXTURE_H

#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/locations/line_map_build.h"

struct owned_line_table {
  line_maps set;
  explicit owned_line_table(unsigned range_bits) {
    linemap_init(&set, 1);
    set.default_range_bits = range_bits;
  }
  // The table itself frees only its hash table.
  ~owned_line_table() {
    linemap_release_macro_locations(&set, free);
    free(set.info_macro.maps);
    free(set.info_ordinary.maps);
    free(set.m_location_adhoc_data_map.data);
  }
};

// A table with one file entered; pos() gives a location in it.
struct one_file_line_table : owned_line_table {
  const line_map_ordinary *map;
  one_file_line_table(const char *file, unsigned range_bits, unsigned max_column)
      : owned_line_table(range_bits) {
    map = reinterpret_cast<const line_map_ordinary *>(
        linemap_add(&set, LC_ENTER, 0, file, 1));
    linemap_line_start(&set, 1, max_column);
  }
  location_t pos(int line, int column) {
    return linemap_position_for_line_and_column(&set, map, line, column);
  }
};

// A macro node that carries only its name, which is all macro maps read.
inline cpp_hashnode macro_node(const char *name) {
  cpp_hashnode node{};
  node.ident.chars = reinterpret_cast<const unsigned char *>(name);
  node.ident.length = static_cast<unsigned>(strlen(name));
  return node;
}

#endif
