// Source text behind locations: display columns and the text between two
// locations, read through the file cache.
#ifndef DIAGNOSTICS_SOURCE_TEXT_H
#define DIAGNOSTICS_SOURCE_TEXT_H

#include "diagnostics/file_cache.h"
#include "preprocessor/charsets/display_width.h"
#include "preprocessor/locations/line_map.h"

// Tab stop as given, one cell per undecodable byte, Unicode widths.
cpp_char_column_policy diagnostic_column_policy(int tabstop);

// The display column of the expanded location, reading its source line.
int location_compute_display_column(file_cache &fc, expanded_location exploc,
                                    const cpp_char_column_policy &policy);

// A new copy of the source from START to END (joined over lines), or null.
char *get_source_text_between(file_cache &fc, location_t start, location_t end);

#endif
