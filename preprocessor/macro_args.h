// Argument substitution of function-like macros: stringification, token
// pasting and __VA_OPT__.
#ifndef PREPROCESSOR_MACRO_ARGS_H
#define PREPROCESSOR_MACRO_ARGS_H

#include <cstddef>

#include "preprocessor/line_map.h"

struct cpp_reader;
struct cpp_hashnode;
struct cpp_macro;
struct cpp_token;
struct macro_arg;

// Builds the replacement of NODE's invocation and pushes it as a context.
void replace_args(cpp_reader *pfile, cpp_hashnode *node, cpp_macro *macro,
                  macro_arg *args, location_t expansion_point_loc);
// The next argument, from *CURSOR on (an index into MACRO's replacement),
// that the replacement needs macro-expanded, in the order replace_args
// needs them; the stringified uses met on the way are made now. Once the
// uses are done, the variable argument when a __VA_OPT__ group needs its
// verdict. Null when every argument needed is expanded.
macro_arg *next_arg_to_expand(cpp_reader *pfile, const cpp_macro *macro, macro_arg *args,
                              unsigned int *cursor);
// A STRING token spelled from COUNT tokens.
const cpp_token *stringify_arg(cpp_reader *pfile, const cpp_token **first,
                               unsigned int count);
// Copies LEN bytes of SRC to DEST with a backslash before '"' and '\\' and
// "\\n" for a newline; returns the end.
unsigned char *cpp_quote_string(unsigned char *dest, const unsigned char *src,
                                size_t len);
// Pastes RHS onto *PLHS; false (with the error given) when the result is
// not one token.
bool paste_tokens(cpp_reader *pfile, location_t loc, const cpp_token **plhs,
                  const cpp_token *rhs);

#endif
