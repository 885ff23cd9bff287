// Source locations: the location handle, its expansion, and the queries the
// diagnostics make, answered for the reserved locations without a line table.
#ifndef PREPROCESSOR_LINE_MAP_H
#define PREPROCESSOR_LINE_MAP_H

#include <cstdint>

typedef uint32_t location_t;

const location_t NO_LOCATION = 0;
const location_t PREDEFINED_LOCATION = 1;
// Values below this never belong to a map.
const location_t RESERVED_LOCATIONS = 2;
const location_t LINE_MAP_MAX_LOCATION_WITH_COLS = 0x60000000;
const location_t PACKED_RANGE_LOCATION_LIMIT = 0x50000000;
const location_t ORDINARY_LOCATION_LIMIT = 0x70000000;
const location_t MAX_LOCATION_T = 0x7fffffff;
const location_t ADHOC_LOCATION_BIT = 0x80000000;
const unsigned MAX_TRACKED_COLUMN = 4096;

struct source_range {
  location_t start;
  location_t finish;
};

struct expanded_location {
  const char *file;
  int line;
  int column;
  void *data;
  bool sysp;
};

enum location_aspect { ASPECT_CARET = 0, ASPECT_START = 1, ASPECT_FINISH = 2 };

enum location_resolution_kind {
  RESOLVE_TO_EXPANSION_POINT = 0,
  RESOLVE_TO_SPELLING = 1,
  RESOLVE_TO_DEFINITION = 2
};

enum lc_reason {
  LC_ENTER = 0,
  LC_LEAVE = 1,
  LC_RENAME = 2,
  LC_RENAME_VERBATIM = 3,
  LC_ENTER_MACRO = 4,
  LC_MODULE = 5
};

// The table and its maps are built by the preprocessor; no program of the
// system creates one, so every query below runs on a null table.
struct line_maps;
struct line_map;
struct line_map_ordinary;

inline bool IS_ADHOC_LOC(location_t loc) { return (loc & ADHOC_LOCATION_BIT) != 0; }

// The map holding the location: none for reserved locations.
const line_map *linemap_lookup(const line_maps *set, location_t loc);
// A reserved location resolves to itself with no map.
location_t linemap_resolve_location(const line_maps *set, location_t loc,
                                    location_resolution_kind kind,
                                    const line_map_ordinary **map);
// File, line and column of a location in its map; zeroed for reserved ones.
expanded_location linemap_expand_location(const line_maps *set, const line_map *map,
                                          location_t loc);
int linemap_location_in_system_header_p(const line_maps *set, location_t loc);
bool linemap_location_from_macro_expansion_p(const line_maps *set, location_t loc);
source_range get_range_from_loc(const line_maps *set, location_t loc);
location_t get_pure_location(const line_maps *set, location_t loc);
bool pure_location_p(const line_maps *set, location_t loc);
// Positive when pre comes before post, 0 when they are equal.
int linemap_compare_locations(const line_maps *set, location_t pre, location_t post);
// The location `offset` columns further on, or loc when that cannot be encoded.
location_t linemap_position_for_loc_and_offset(const line_maps *set, location_t loc,
                                               int offset);

// Expansion for diagnostics: declared here, defined by the diagnostics.
expanded_location
linemap_client_expand_location_to_spelling_point(const line_maps *set, location_t loc,
                                                 location_aspect aspect);

#endif
