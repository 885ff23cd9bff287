// The parser of -femit-struct-debug-detailed= arguments.
#ifndef OPTIONS_STRUCT_DEBUG_OPTION_H
#define OPTIONS_STRUCT_DEBUG_OPTION_H

#include "preprocessor/locations/line_map.h"

struct tolvar_options;

// Sets debug_struct_ordinary and debug_struct_generic from SPEC, a list of
// [dfn:|dir:|ind:][ord:|gen:](none|base|sys|any) separated by ",".
void set_struct_debug_option(tolvar_options *opts, location_t loc, const char *spec);

#endif
