// Location expansion: the line table pointer and the location library's
// client hook.
#include "diagnostics/source_location.h"

#include "support/fancy_abort.h"

line_maps *line_table;
const char *const special_fname_builtin = "<built-in>";

static expanded_location expand_location_1(const line_maps *set, location_t loc,
                                           bool expansion_point_p,
                                           location_aspect aspect) {
  if (aspect != ASPECT_CARET && aspect != ASPECT_START && aspect != ASPECT_FINISH)
    tolvar_unreachable();
  const line_map_ordinary *map = nullptr;
  location_t resolved = linemap_resolve_location(
      set, loc, expansion_point_p ? RESOLVE_TO_EXPANSION_POINT : RESOLVE_TO_SPELLING,
      &map);
  expanded_location xloc =
      linemap_expand_location(set, reinterpret_cast<const line_map *>(map), resolved);
  if (resolved == NO_LOCATION)
    xloc.file = nullptr;
  else if (resolved == PREDEFINED_LOCATION)
    xloc.file = special_fname_builtin;
  return xloc;
}

expanded_location expand_location(location_t loc) {
  return expand_location_1(line_table, loc, true, ASPECT_CARET);
}

expanded_location expand_location_to_spelling_point(location_t loc,
                                                    location_aspect aspect) {
  return expand_location_1(line_table, loc, false, aspect);
}

expanded_location
linemap_client_expand_location_to_spelling_point(const line_maps *set, location_t loc,
                                                 location_aspect aspect) {
  return expand_location_1(set, loc, false, aspect);
}
