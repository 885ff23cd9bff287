// Option finishing: resolving options that depend on each other and
// reporting combinations that cannot work.
#ifndef OPTIONS_FINISH_OPTIONS_H
#define OPTIONS_FINISH_OPTIONS_H

#include "preprocessor/locations/line_map.h"

struct tolvar_options;

void finish_options(tolvar_options *opts, tolvar_options *opts_set, location_t loc);
void diagnose_options(tolvar_options *opts, tolvar_options *opts_set, location_t loc);

// Reports an error when flag_sanitize holds bits of both FIRST and SECOND.
void report_conflicting_sanitizer_options(tolvar_options *opts, location_t loc,
                                          unsigned first, unsigned second);
// The name of the first sanitizer wholly within flag_sanitize that holds all
// of BITS, or null.
const char *find_sanitizer_argument(tolvar_options *opts, unsigned bits);

#endif
