// Source locations: the location handle, the line table's records and the
// queries on it (the reserved locations are answered without a table).
#ifndef PREPROCESSOR_LINE_MAP_H
#define PREPROCESSOR_LINE_MAP_H

#include <cstddef>
#include <cstdint>

#include "support/region_arena.h"

typedef uint32_t location_t;
typedef unsigned int linenum_type;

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

struct cpp_hashnode;
struct location_adhoc_index;

struct line_map {
  location_t start_location;
};

struct line_map_ordinary : line_map {
  unsigned char reason;
  unsigned char sysp;
  unsigned char m_column_and_range_bits;
  unsigned char m_range_bits;
  const char *to_file;
  linenum_type to_line;
  location_t included_from;
};

struct line_map_macro : line_map {
  unsigned int n_tokens;
  cpp_hashnode *macro;
  // Each token's spelling and definition locations; read them with
  // macro_map_spelling and macro_map_definition. With m_definitions 0 they
  // are pairs: token i's spelling at 2i, its definition at 2i+1. Otherwise
  // the map keeps them compactly, since most tokens are defined where they
  // are spelled: the spelling locations, then how many definitions are
  // kept, then room for m_definitions - 1 definitions that differ from
  // their token's spelling, then a byte per token: 0 when its definition is
  // its spelling, else 1 + the index of its definition.
  location_t *macro_locations;
  location_t expansion;
  unsigned int m_definitions;
};

inline location_t macro_map_spelling(const line_map_macro *map, unsigned int token) {
  return map->macro_locations[map->m_definitions ? token : 2 * token];
}

// The parts of a compact map's block after its spelling locations.
inline location_t *macro_map_compact_definitions(const line_map_macro *map) {
  return map->macro_locations + map->n_tokens + 1;
}

inline unsigned char *macro_map_compact_tags(const line_map_macro *map) {
  return reinterpret_cast<unsigned char *>(macro_map_compact_definitions(map) +
                                           map->m_definitions - 1);
}

inline location_t macro_map_definition(const line_map_macro *map, unsigned int token) {
  if (!map->m_definitions)
    return map->macro_locations[2 * token + 1];
  unsigned char tag = macro_map_compact_tags(map)[token];
  return tag ? macro_map_compact_definitions(map)[tag - 1] : map->macro_locations[token];
}

struct location_adhoc_data {
  location_t locus;
  source_range src_range;
  void *data;
  unsigned discriminator;
};

struct maps_info_ordinary {
  line_map_ordinary *maps;
  unsigned int allocated;
  unsigned int used;
  // The map the last lookup found: consecutive queries mostly hit it.
  mutable unsigned int m_cache;
};

struct maps_info_macro {
  line_map_macro *maps;
  unsigned int allocated;
  unsigned int used;
  mutable unsigned int m_cache;
};

struct location_adhoc_data_map {
  location_adhoc_index *htab;
  unsigned int curr_loc;
  unsigned int allocated;
  location_adhoc_data *data;
  // The lexer asks for entries whose carets only grow: the entries at
  // [tail_start, tail_end) have carets in that order, all above
  // index_max, and are found by binary search, not through htab. Every
  // other entry is in htab, with a caret of at most index_max.
  unsigned int tail_start;
  unsigned int tail_end;
  location_t index_max;
};

// Macro maps' location pairs are carved from large blocks: one allocation
// serves many small expansions. With the default reallocator the blocks
// are large mapped regions; a client's own reallocator gets blocks that
// start with a pointer to the block allocated before them.
struct macro_location_arena {
  void *blocks;
  location_t *next;
  size_t left;
  region_arena regions;
};

// Where macro maps' expansions were last found to lead, by map index: the
// tokens of nested expansions, resolved one after another, mostly share
// their outer expansions. Maps never change once made, so an entry stays
// true.
struct macro_expansion_memo {
  // The map's index + 1; 0 for none.
  unsigned int map;
  location_t point;
};
const unsigned MACRO_EXPANSION_MEMO_SIZE = 256;

typedef void *(*line_map_realloc)(void *, size_t);
typedef size_t (*line_map_round_alloc_size_func)(size_t);

struct line_maps {
  ~line_maps();

  location_t get_or_create_combined_loc(location_t locus, source_range src_range,
                                        void *data, unsigned discriminator);
  location_t make_location(location_t caret, location_t start, location_t finish);
  source_range get_range_from_adhoc_loc(location_t loc) const;
  source_range get_range_from_loc(location_t loc) const;
  bool pure_location_p(location_t loc) const;
  location_t get_pure_location(location_t loc) const;

  maps_info_ordinary info_ordinary;
  maps_info_macro info_macro;
  unsigned int depth;
  bool trace_includes;
  bool seen_line_directive;
  location_t highest_location;
  location_t highest_line;
  unsigned int max_column_hint;
  line_map_realloc m_reallocator;
  line_map_round_alloc_size_func m_round_alloc_size;
  location_adhoc_data_map m_location_adhoc_data_map;
  location_t builtin_location;
  unsigned int default_range_bits;
  unsigned int num_optimized_ranges;
  unsigned int num_unoptimized_ranges;
  macro_location_arena m_macro_location_arena;
  mutable macro_expansion_memo m_expansion_memo[MACRO_EXPANSION_MEMO_SIZE];
};

inline bool IS_ADHOC_LOC(location_t loc) { return (loc & ADHOC_LOCATION_BIT) != 0; }

// Macro maps take the locations at the top of the ordinary range, downward.
inline bool linemap_macro_expansion_map_p(const line_map *map) {
  return map && map->start_location >= ORDINARY_LOCATION_LIMIT;
}
inline const line_map_ordinary *linemap_check_ordinary(const line_map *map) {
  return static_cast<const line_map_ordinary *>(map);
}
inline const line_map_macro *linemap_check_macro(const line_map *map) {
  return static_cast<const line_map_macro *>(map);
}

inline const line_map_ordinary *LINEMAPS_LAST_ORDINARY_MAP(const line_maps *set) {
  return set->info_ordinary.used ? &set->info_ordinary.maps[set->info_ordinary.used - 1]
                                 : nullptr;
}
// The start of the newest macro map, or one past MAX_LOCATION_T without one.
inline location_t LINEMAPS_MACRO_LOWEST_LOCATION(const line_maps *set) {
  return set->info_macro.used
             ? set->info_macro.maps[set->info_macro.used - 1].start_location
             : MAX_LOCATION_T + 1;
}
inline linenum_type SOURCE_LINE(const line_map_ordinary *map, location_t loc) {
  return ((loc - map->start_location) >> map->m_column_and_range_bits) + map->to_line;
}
inline unsigned SOURCE_COLUMN(const line_map_ordinary *map, location_t loc) {
  return ((loc - map->start_location) & ((1U << map->m_column_and_range_bits) - 1)) >>
         map->m_range_bits;
}

location_t get_location_from_adhoc_loc(const line_maps *set, location_t loc);
void *get_data_from_adhoc_loc(const line_maps *set, location_t loc);
unsigned get_discriminator_from_adhoc_loc(const line_maps *set, location_t loc);
unsigned get_discriminator_from_loc(const line_maps *set, location_t loc);

// The map holding the location: none for reserved locations.
const line_map *linemap_lookup(const line_maps *set, location_t loc);
// The ordinary map holding LOC, an ordinary location that is neither
// reserved nor ad-hoc.
const line_map_ordinary *linemap_ordinary_map_lookup(const line_maps *set,
                                                     location_t loc);
// The ordinary map holding MAP's include point, none at top level.
const line_map_ordinary *linemap_included_from_linemap(const line_maps *set,
                                                       const line_map_ordinary *map);
bool linemap_tracks_macro_expansion_locs_p(const line_maps *set);
location_t linemap_macro_map_loc_unwind_toward_spelling(const line_maps *set,
                                                        const line_map_macro *map,
                                                        location_t loc);
// A reserved location resolves to itself with no map.
location_t linemap_resolve_location(const line_maps *set, location_t loc,
                                    location_resolution_kind kind,
                                    const line_map_ordinary **map);
location_t linemap_unwind_toward_expansion(const line_maps *set, location_t loc,
                                           const line_map **map);
location_t linemap_unwind_to_first_non_reserved_loc(const line_maps *set, location_t loc,
                                                    const line_map **map);
// File, line and column of a location in its map; zeroed for reserved ones.
expanded_location linemap_expand_location(const line_maps *set, const line_map *map,
                                          location_t loc);
int linemap_get_expansion_line(const line_maps *set, location_t loc);
const char *linemap_get_expansion_filename(const line_maps *set, location_t loc);
int linemap_location_in_system_header_p(const line_maps *set, location_t loc);
bool linemap_location_from_macro_expansion_p(const line_maps *set, location_t loc);
bool linemap_location_from_macro_definition_p(const line_maps *set, location_t loc);
// Positive when pre comes before post, 0 when they are equal.
int linemap_compare_locations(const line_maps *set, location_t pre, location_t post);
const line_map *first_map_in_common(const line_maps *set, location_t loc0,
                                    location_t loc1, location_t *res_loc0,
                                    location_t *res_loc1);
source_range get_range_from_loc(const line_maps *set, location_t loc);
location_t get_pure_location(const line_maps *set, location_t loc);
bool pure_location_p(const line_maps *set, location_t loc);
bool linemap_get_file_highest_location(const line_maps *set, const char *file_name,
                                       location_t *loc);
// The location `offset` columns further on, or loc when that cannot be encoded.
location_t linemap_position_for_loc_and_offset(line_maps *set, location_t loc,
                                               int offset);

// Expansion for diagnostics: declared here, defined by the diagnostics.
expanded_location
linemap_client_expand_location_to_spelling_point(const line_maps *set, location_t loc,
                                                 location_aspect aspect);

#endif
