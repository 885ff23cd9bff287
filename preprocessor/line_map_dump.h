// Debugging output and statistics of the line table.
#ifndef PREPROCESSOR_LINE_MAP_DUMP_H
#define PREPROCESSOR_LINE_MAP_DUMP_H

#include <cstdint>
#include <cstdio>

#include "preprocessor/locations/line_map.h"

struct linemap_stats {
  int64_t num_ordinary_maps_allocated;
  int64_t num_ordinary_maps_used;
  int64_t ordinary_maps_allocated_size;
  int64_t ordinary_maps_used_size;
  int64_t num_expanded_macros;
  int64_t num_macro_tokens;
  int64_t num_macro_maps_used;
  int64_t macro_maps_allocated_size;
  int64_t macro_maps_used_size;
  int64_t macro_maps_locations_size;
  int64_t duplicated_macro_maps_locations_size;
  int64_t adhoc_table_size;
  int64_t adhoc_table_entries_used;
};

// The name of the macro whose expansion MAP records. The line maps hold the
// macro's node but not its layout, which is the preprocessor's.
const char *linemap_map_get_macro_name(const line_map_macro *map);
// Print to standard error when STREAM is null.
void linemap_dump(FILE *stream, const line_maps *set, unsigned ix, bool is_macro);
void line_table_dump(FILE *stream, const line_maps *set, unsigned int num_ordinary,
                     unsigned int num_macro);
void linemap_dump_location(const line_maps *set, location_t loc, FILE *stream);
// One line on standard error per file entered and not left.
void linemap_check_files_exited(const line_maps *set);
void linemap_get_statistics(const line_maps *set, linemap_stats *s);

#endif
