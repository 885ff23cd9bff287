// Location queries for the reserved locations, which need no line table.
#include "preprocessor/line_map.h"

#include "support/fancy_abort.h"

// Until a line table is built, a location other than 0 and 1 cannot exist:
// every query insists on a reserved location.
static void require_reserved(location_t loc) { tolvar_assert(loc < RESERVED_LOCATIONS); }

// A reserved location lies in no map, so once the assert passes the answer is always null.
const line_map *linemap_lookup(const line_maps *, location_t loc) {
  require_reserved(loc);
  return nullptr;
}

location_t linemap_resolve_location(const line_maps *, location_t loc,
                                    location_resolution_kind kind,
                                    const line_map_ordinary **map) {
  // A kind outside the three enumerators aborts, before the location itself is checked.
  if (kind != RESOLVE_TO_EXPANSION_POINT && kind != RESOLVE_TO_SPELLING &&
      kind != RESOLVE_TO_DEFINITION)
    tolvar_unreachable();
  require_reserved(loc);
  // The out parameter is optional; when given it is cleared, which matches the null map from
  // linemap_lookup.
  if (map)
    *map = nullptr;
  return loc;
}

expanded_location linemap_expand_location(const line_maps *, const line_map *,
                                          location_t loc) {
  require_reserved(loc);
  // Value-initialised: null file, line and column 0, null data and sysp false, so a reserved
  // location expands to an empty position.
  expanded_location xloc = {};
  return xloc;
}

int linemap_location_in_system_header_p(const line_maps *, location_t loc) {
  require_reserved(loc);
  return 0;
}

bool linemap_location_from_macro_expansion_p(const line_maps *, location_t loc) {
  require_reserved(loc);
  return false;
}

// A reserved location is a one-point range, with start and finish both equal to it.
source_range get_range_from_loc(const line_maps *, location_t loc) {
  require_reserved(loc);
  return {loc, loc};
}

location_t get_pure_location(const line_maps *, location_t loc) {
  require_reserved(loc);
  return loc;
}

bool pure_location_p(const line_maps *, location_t loc) {
  require_reserved(loc);
  return true;
}

int linemap_compare_locations(const line_maps *, location_t pre, location_t post) {
  require_reserved(pre);
  require_reserved(post);
  // Both operands are 0 or 1, so the result is -1, 0 or 1; for example, pre 0 and post 1 give 1,
  // meaning pre comes first.
  return (int)(post - pre);
}

// The offset is not used: the location comes back unchanged.
location_t linemap_position_for_loc_and_offset(const line_maps *, location_t loc, int) {
  require_reserved(loc);
  return loc;
}
