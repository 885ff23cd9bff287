// Location expansion: the line table pointer and the location library's
// client hook.
#include "diagnostics/source_location.h"

#include "support/fancy_abort.h"

// The line table the one-argument helpers below pass on; expand_location_1 itself works on
// whichever set it is given.
line_maps *line_table;
const char *const special_fname_builtin = "<built-in>";

// Splits an ad hoc location into its client data and its pure location, resolves the pure location
// through the macro maps, and puts the data back on the result. Locations below RESERVED_LOCATIONS
// skip resolution, so map stays null for them. With expansion_point_p set, the result is where the
// macro was invoked. Otherwise the location is first unwound past reserved locations and then
// resolved to where the token was spelled.
static expanded_location expand_location_1(const line_maps *set, location_t loc,
                                           bool expansion_point_p,
                                           location_aspect aspect) {
  void *data = nullptr;
  if (IS_ADHOC_LOC(loc)) {
    data = get_data_from_adhoc_loc(set, loc);
    loc = get_location_from_adhoc_loc(set, loc);
  }
  const line_map_ordinary *map = nullptr;
  if (loc >= RESERVED_LOCATIONS) {
    if (!expansion_point_p) {
      location_t unwound = linemap_unwind_to_first_non_reserved_loc(set, loc, nullptr);
      loc = linemap_resolve_location(set, unwound, RESOLVE_TO_SPELLING, &map);
    } else {
      loc = linemap_resolve_location(set, loc, RESOLVE_TO_EXPANSION_POINT, &map);
    }
    switch (aspect) {
    case ASPECT_CARET:
      break;
    case ASPECT_START:
    case ASPECT_FINISH: {
      source_range range = get_range_from_loc(set, loc);
      location_t end = aspect == ASPECT_START ? range.start : range.finish;
      // For the start or finish aspect, the chosen end of the range is expanded by recursion with
      // the same aspect. Recursion stops once that end equals the location itself.
      if (end != loc)
        return expand_location_1(set, end, expansion_point_p, aspect);
      break;
    }
    default:
      tolvar_unreachable();
    }
  }
  expanded_location xloc =
      linemap_expand_location(set, reinterpret_cast<const line_map *>(map), loc);
  xloc.data = data;
  // Reserved locations have no map that names a file: 0 gets a null file and the predefined
  // location gets the built-in name.
  if (loc == NO_LOCATION)
    xloc.file = nullptr;
  else if (loc == PREDEFINED_LOCATION)
    xloc.file = special_fname_builtin;
  return xloc;
}

// The public wrappers bind the global line table. Only this one resolves to the expansion point.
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

// A null map output asks for the resolved location alone.
location_t expansion_point_location(location_t loc) {
  return linemap_resolve_location(line_table, loc, RESOLVE_TO_EXPANSION_POINT, nullptr);
}

// A system-header location is swapped for its macro's expansion point only when that point lies
// outside system headers. So a macro from a system header used in user code reports the user's
// line.
location_t expansion_point_location_if_in_system_header(location_t loc) {
  if (!linemap_location_in_system_header_p(line_table, loc))
    return loc;
  location_t point = expansion_point_location(loc);
  return linemap_location_in_system_header_p(line_table, point) ? loc : point;
}

bool is_location_from_builtin_token(location_t loc) {
  return linemap_resolve_location(line_table, loc, RESOLVE_TO_SPELLING, nullptr) ==
         PREDEFINED_LOCATION;
}

location_t make_location(location_t caret, location_t start, location_t finish) {
  return line_table->make_location(caret, start, finish);
}

// The caret is stripped to its pure location before being combined with the range, so any client
// data it carried is dropped.
location_t make_location(location_t caret, source_range src_range) {
  return line_table->get_or_create_combined_loc(get_pure_location(line_table, caret),
                                                src_range, nullptr, 0);
}

// Rebuilds the location with the same ad hoc data and range but the new discriminator.
location_t location_with_discriminator(location_t loc, int discriminator) {
  void *data = IS_ADHOC_LOC(loc) ? get_data_from_adhoc_loc(line_table, loc) : nullptr;
  source_range src_range = get_range_from_loc(line_table, loc);
  location_t pure = get_pure_location(line_table, loc);
  if (pure == NO_LOCATION)
    return NO_LOCATION;
  return line_table->get_or_create_combined_loc(pure, src_range, data,
                                                static_cast<unsigned>(discriminator));
}

int get_discriminator_from_loc(location_t loc) {
  return static_cast<int>(get_discriminator_from_loc(line_table, loc));
}

// A discriminator of 0 counts as none.
bool has_discriminator(location_t loc) { return get_discriminator_from_loc(loc) != 0; }
