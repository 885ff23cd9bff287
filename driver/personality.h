// The hooks through which a language personality adapts the driver; each
// driver program links exactly one personality.
#ifndef DRIVER_PERSONALITY_H
#define DRIVER_PERSONALITY_H

struct cl_decoded_option;

// Called once by process_command before any option is handled; may replace
// the option array. Raises *ADDED_LIBRARIES once per -l word it adds.
void lang_specific_driver(cl_decoded_option **options, unsigned *count,
                          int *added_libraries);

// Runs after all inputs compiled cleanly; non-zero counts one error.
int lang_specific_pre_link();

// Extra slots in the output-file array.
extern int lang_specific_extra_outfiles;

#endif
