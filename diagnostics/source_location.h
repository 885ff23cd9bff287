// Location expansion for the diagnostics on the global line table.
#ifndef DIAGNOSTICS_SOURCE_LOCATION_H
#define DIAGNOSTICS_SOURCE_LOCATION_H

#include "preprocessor/locations/line_map.h"

// Never set by the drivers: every location they report is 0.
extern line_maps *line_table;

// The file name of the predefined location.
extern const char *const special_fname_builtin;

// Resolved to the expansion point, caret aspect.
expanded_location expand_location(location_t loc);
// Resolved to the spelling location.
expanded_location expand_location_to_spelling_point(location_t loc,
                                                    location_aspect aspect);

location_t expansion_point_location(location_t loc);
// The expansion point of a location in a system header, unless that point
// lies in one too.
location_t expansion_point_location_if_in_system_header(location_t loc);
// Whether the location was spelled by a built-in macro.
bool is_location_from_builtin_token(location_t loc);

location_t make_location(location_t caret, location_t start, location_t finish);
location_t make_location(location_t caret, source_range src_range);

// The location with its client data and range and the discriminator; 0 for
// a location whose pure form is 0.
location_t location_with_discriminator(location_t loc, int discriminator);
int get_discriminator_from_loc(location_t loc);
bool has_discriminator(location_t loc);

#endif
