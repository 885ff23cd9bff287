// The spec list and the built-in specs the rest of the driver reads.
#ifndef DRIVER_SPEC_TABLES_H
#define DRIVER_SPEC_TABLES_H

#include <cstdio>

// The target triplet spec.
extern const char *spec_machine;
// "0" when this is a native configuration.
extern const char *cross_compile;
// The path of the link-time optimisation wrapper, escaped.
extern const char *tessaly_spec;

// Sets up the built-in specs.
void init_spec();
// Every spec of the spec list as "*NAME:\nVALUE\n\n", then link_command.
void dump_specs(FILE *out);

#endif
