// What the spec functions take from the interpreter and the conditionals:
// the argument buffer, expansion, the current input and switch liveness.
// The definitions live in those stages.
#ifndef DRIVER_SPEC_FUNCTIONS_IMPORTS_H
#define DRIVER_SPEC_FUNCTIONS_IMPORTS_H

#include <cstddef>

#include "support/vec.h"

// The words of the command being built.
extern vec<const char *> argbuf;
int do_spec_1(const char *spec, int inswitch, const char *soft_matched_part);
int do_spec_2(const char *spec, const char *soft_matched_part);
// The characters a spec function escapes in a file name it returns.
bool quote_spec_char_p(char c);

// The current input: its base name, and the length of that without its
// suffix (the suffix starts at the dot there, when there is one).
extern const char *input_basename;
extern size_t basename_length;

int check_live_switch(int switchnum, int prefix_length);

#endif
