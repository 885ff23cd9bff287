// Debugging output and statistics of the line table.
#include "preprocessor/line_map_dump.h"

#include "preprocessor/cpp_hashnode.h"

static const char *const lc_reason_names[] = {"LC_ENTER",       "LC_LEAVE",
                                              "LC_RENAME",      "LC_RENAME_VERBATIM",
                                              "LC_ENTER_MACRO", "LC_MODULE"};

const char *linemap_map_get_macro_name(const line_map_macro *map) {
  // The cast turns the node's name pointer into a C string pointer for printing.
  return reinterpret_cast<const char *>(NODE_NAME(map->macro));
}

void linemap_dump(FILE *stream, const line_maps *set, unsigned ix, bool is_macro) {
  if (!stream)
    stream = stderr;
  const line_map *map;
  unsigned reason;
  bool sysp = false;
  // A macro map prints as LC_ENTER_MACRO with SYSP "no"; only ordinary maps supply a reason and a
  // system flag here.
  if (is_macro) {
    map = &set->info_macro.maps[ix];
    reason = LC_ENTER_MACRO;
  } else {
    const line_map_ordinary *ord = &set->info_ordinary.maps[ix];
    map = ord;
    reason = ord->reason;
    sysp = ord->sysp != 0;
  }
  fprintf(stream, "Map #%u [%p] - LOC: %u - REASON: %s - SYSP: %s\n", ix,
          static_cast<const void *>(map), map->start_location,
          reason <= LC_MODULE ? lc_reason_names[reason] : "???", sysp ? "yes" : "no");
  if (is_macro) {
    const line_map_macro *macro = linemap_check_macro(map);
    fprintf(stream, "Macro: %s (%u tokens)\n", linemap_map_get_macro_name(macro),
            macro->n_tokens);
  } else {
    const line_map_ordinary *ord = linemap_check_ordinary(map);
    const line_map_ordinary *includer = linemap_included_from_linemap(set, ord);
    fprintf(stream, "File: %s:%d\n", ord->to_file, static_cast<int>(ord->to_line));
    // The includer's number is its offset in the ordinary map array; -1 and "None" mark a map with
    // no includer.
    fprintf(stream, "Included from: [%d] %s\n",
            includer ? static_cast<int>(includer - set->info_ordinary.maps) : -1,
            includer ? includer->to_file : "None");
  }
  fprintf(stream, "\n");
}

void line_table_dump(FILE *stream, const line_maps *set, unsigned int num_ordinary,
                     unsigned int num_macro) {
  // A null table prints nothing, not even the header lines.
  if (!set)
    return;
  if (!stream)
    stream = stderr;
  fprintf(stream, "# of ordinary maps:  %d\n", static_cast<int>(set->info_ordinary.used));
  fprintf(stream, "# of macro maps:     %d\n", static_cast<int>(set->info_macro.used));
  fprintf(stream, "Include stack depth: %d\n", static_cast<int>(set->depth));
  fprintf(stream, "Highest location:    %u\n", set->highest_location);
  if (num_ordinary) {
    fprintf(stream, "\nOrdinary line maps\n");
    // Both counts act as caps: for example, num_ordinary 10 with 4 maps used dumps maps 0 to 3,
    // and 0 skips the section.
    for (unsigned i = 0; i < num_ordinary && i < set->info_ordinary.used; i++)
      linemap_dump(stream, set, i, false);
    fprintf(stream, "\n");
  }
  if (num_macro) {
    fprintf(stream, "\nMacro line maps\n");
    for (unsigned i = 0; i < num_macro && i < set->info_macro.used; i++)
      linemap_dump(stream, set, i, true);
    fprintf(stream, "\n");
  }
}

void linemap_dump_location(const line_maps *set, location_t loc, FILE *stream) {
  // Location 0 prints nothing at all.
  if (loc == 0)
    return;
  if (!stream)
    stream = stderr;
  const line_map_ordinary *map = nullptr;
  // Resolving to the definition point ends in an ordinary map. For a reserved location the map
  // stays null, so -1 and empty strings are printed.
  location_t location = linemap_resolve_location(set, loc, RESOLVE_TO_DEFINITION, &map);
  const char *path = "", *from = "";
  int line = -1, column = -1, sysp = -1, expanded = -1;
  if (map) {
    // An ad-hoc location is reduced to its caret before SOURCE_LINE and SOURCE_COLUMN decode it
    // against the map.
    location_t caret =
        IS_ADHOC_LOC(location) ? get_location_from_adhoc_loc(set, location) : location;
    path = map->to_file;
    line = static_cast<int>(SOURCE_LINE(map, caret));
    column = static_cast<int>(SOURCE_COLUMN(map, caret));
    sysp = map->sysp != 0;
    // expanded is 1 when resolution moved the location, as it does for a macro token; the includer
    // is then shown as "N/A".
    expanded = location != loc;
    if (expanded) {
      from = "N/A";
    } else {
      const line_map_ordinary *includer = linemap_included_from_linemap(set, map);
      from = includer ? includer->to_file : "<NULL>";
    }
  }
  // The record is written without a trailing newline.
  fprintf(stream, "{P:%s;F:%s;L:%d;C:%d;S:%d;M:%p;E:%d,LOC:%d,R:%d}", path, from, line,
          column, sysp, static_cast<const void *>(map), expanded, static_cast<int>(loc),
          static_cast<int>(location));
}

void linemap_check_files_exited(const line_maps *set) {
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
  // Walks up the include chain from the newest ordinary map, reporting innermost first. Each map
  // with a nonzero included_from is reported; the walk stops at the first map without an includer.
  while (map && map->included_from != 0) {
    fprintf(stderr, "line-map: file \"%s\" entered but not left\n", map->to_file);
    map = linemap_included_from_linemap(set, map);
  }
}

void linemap_get_statistics(const line_maps *set, linemap_stats *s) {
  *s = linemap_stats();
  s->num_ordinary_maps_allocated = set->info_ordinary.allocated;
  s->num_ordinary_maps_used = set->info_ordinary.used;
  s->ordinary_maps_allocated_size =
      set->info_ordinary.allocated * sizeof(line_map_ordinary);
  s->ordinary_maps_used_size = set->info_ordinary.used * sizeof(line_map_ordinary);
  // Every macro map is one expansion.
  s->num_expanded_macros = set->info_macro.used;
  s->num_macro_maps_used = set->info_macro.used;
  s->macro_maps_allocated_size = set->info_macro.allocated * sizeof(line_map_macro);
  s->macro_maps_used_size = set->info_macro.used * sizeof(line_map_macro);
  // Each macro map keeps two locations per token, a spelling and a definition. A token whose two
  // are equal adds one location to the duplicated size. For example, 3 tokens with 2 such tokens
  // add 2*3*4 = 24 bytes to the locations size and 8 to the duplicated size.
  for (unsigned i = 0; i < set->info_macro.used; i++) {
    const line_map_macro *map = &set->info_macro.maps[i];
    s->num_macro_tokens += map->n_tokens;
    s->macro_maps_locations_size += 2 * map->n_tokens * sizeof(location_t);
    for (unsigned t = 0; t < map->n_tokens; t++)
      if (macro_map_spelling(map, t) == macro_map_definition(map, t))
        s->duplicated_macro_maps_locations_size += sizeof(location_t);
  }
  s->adhoc_table_size =
      set->m_location_adhoc_data_map.allocated * sizeof(location_adhoc_data);
  // curr_loc counts the ad-hoc entries in use, against the allocated count used for the size
  // above.
  s->adhoc_table_entries_used = set->m_location_adhoc_data_map.curr_loc;
}
