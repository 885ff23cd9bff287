// Building the line table: ordinary maps for files and lines, macro maps for
// expansions, and module maps.
#ifndef PREPROCESSOR_LINE_MAP_BUILD_H
#define PREPROCESSOR_LINE_MAP_BUILD_H

#include "preprocessor/locations/line_map.h"

// Clears the table; the client then sets m_round_alloc_size and
// default_range_bits.
void linemap_init(line_maps *set, location_t builtin_location);
// None when leaving the main file, or when the location space is used up.
const line_map *linemap_add(line_maps *set, lc_reason reason, unsigned int sysp,
                            const char *to_file, linenum_type to_line);
// Column 0 of TO_LINE; 0 once the location space is used up.
location_t linemap_line_start(line_maps *set, linenum_type to_line,
                              unsigned int max_column_hint);
location_t linemap_position_for_column(line_maps *set, unsigned int to_column);
location_t linemap_position_for_line_and_column(line_maps *set,
                                                const line_map_ordinary *map,
                                                linenum_type line, unsigned int column);
// None when the macro locations would reach the ordinary ones.
const line_map_macro *linemap_enter_macro(line_maps *set, cpp_hashnode *node,
                                          location_t expansion, unsigned int num_tokens);
// The same with the tokens' locations left unset: for a caller that sets
// every token's locations before the table is read again. DEFINITIONS
// bounds how many tokens' definition locations differ from their spelling
// ones, counting a run of tokens added one after another with the same
// definition as one: within that bound the map keeps them compactly.
// MACRO_MAP_PAIRS makes no bound.
const unsigned int MACRO_MAP_PAIRS = ~0u;
const line_map_macro *linemap_enter_macro_unzeroed(line_maps *set, cpp_hashnode *node,
                                                   location_t expansion,
                                                   unsigned int num_tokens,
                                                   unsigned int definitions);
// Zeroes the locations of the map's tokens FROM and on.
void linemap_clear_macro_tokens(const line_map_macro *map, unsigned int from);
// Hands every block of macro location pairs to RELEASE (the reallocator's
// counterpart); the macro maps' pair arrays are gone afterwards.
void linemap_release_macro_locations(line_maps *set, void (*release)(void *));
// linemap_add_macro_token for every token but a compact map's one defined
// where it is spelled.
location_t linemap_add_macro_token_slow(const line_map_macro *map, unsigned int token_no,
                                        location_t orig_loc,
                                        location_t orig_parm_replacement_loc);
// Called for nearly every token of every expansion, and most tokens of a
// compact map are defined where they are spelled: that case is inlined.
inline location_t linemap_add_macro_token(const line_map_macro *map,
                                          unsigned int token_no, location_t orig_loc,
                                          location_t orig_parm_replacement_loc) {
  if (!map->m_definitions || orig_parm_replacement_loc != orig_loc ||
      token_no >= map->n_tokens)
    return linemap_add_macro_token_slow(map, token_no, orig_loc,
                                        orig_parm_replacement_loc);
  map->macro_locations[token_no] = orig_loc;
  macro_map_compact_tags(map)[token_no] = 0;
  return map->start_location + token_no;
}
location_t linemap_module_loc(line_maps *set, location_t from, const char *name);
void linemap_module_reparent(line_maps *set, location_t loc, location_t new_parent);
location_t linemap_module_restore(line_maps *set, unsigned int lwm);

#endif
