// Location expansion for the diagnostics on the global line table.
#ifndef DIAGNOSTICS_SOURCE_LOCATION_H
#define DIAGNOSTICS_SOURCE_LOCATION_H

#include "preprocessor/line_map.h"

// Never set by the drivers: every location they report is 0.
extern line_maps *line_table;

// The file name of the predefined location.
extern const char *const special_fname_builtin;

// Resolved to the expansion point, caret aspect.
expanded_location expand_location(location_t loc);
// Resolved to the spelling location.
expanded_location expand_location_to_spelling_point(location_t loc,
                                                    location_aspect aspect);

#endif
