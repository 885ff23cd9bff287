// The option record, its two program-wide instances and their set-up.
#ifndef OPTIONS_OPTION_STATE_H
#define OPTIONS_OPTION_STATE_H

#include "options/options_record.h"

struct obstack;

extern tolvar_options global_options;
extern tolvar_options global_options_set;
extern const tolvar_options global_options_init;

// Where decoding and canonicalisation make their strings.
extern obstack opts_obstack;

void init_opts_obstack();

// Gives OPTS its initial values and clears OPTS_SET (when not null).
void init_options_struct(tolvar_options *opts, tolvar_options *opts_set);

#endif
