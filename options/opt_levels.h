// The -O levels: the options each level turns on or off.
#ifndef OPTIONS_OPT_LEVELS_H
#define OPTIONS_OPT_LEVELS_H

#include "options/default_options.h"
#include "preprocessor/locations/line_map.h"

struct cl_decoded_option;
struct cl_option_handlers;
struct diagnostic_context;
struct tolvar_options;

extern const default_options default_options_table[];

// Reads the -O options of DECODED_OPTIONS (after the program name) and
// applies the generic and the target's level tables.
void default_options_optimization(tolvar_options *opts, tolvar_options *opts_set,
                                  const cl_decoded_option *decoded_options,
                                  unsigned decoded_options_count, location_t loc,
                                  unsigned lang_mask, const cl_option_handlers *handlers,
                                  diagnostic_context *dc);

void maybe_default_option(tolvar_options *opts, tolvar_options *opts_set,
                          const default_options *default_opt, int level, bool size,
                          bool fast, bool debug, unsigned lang_mask,
                          const cl_option_handlers *handlers, location_t loc,
                          diagnostic_context *dc);

#endif
