// Built-in macros: values computed at each use.
#ifndef PREPROCESSOR_BUILTIN_MACROS_H
#define PREPROCESSOR_BUILTIN_MACROS_H

#include <ctime>

#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_hashnode;

// A built-in whose operand holds another one (__has_include(__has_include(
// ...)), _Pragma(_Pragma(...))) recurses on the C stack, so crafted input
// could exhaust it. Real code stays far below this.
const unsigned int MAX_BUILTIN_DEPTH = 200;

// 0 when NODE is not expanded here, 1 when its token was pushed.
int builtin_macro(cpp_reader *pfile, cpp_hashnode *node, location_t loc,
                  location_t expand_loc);
// The value's spelling.
const unsigned char *_cpp_builtin_macro_text(cpp_reader *pfile, cpp_hashnode *node,
                                             location_t loc);
// -1: from the host's source date; -2: the current time; -3: unknown (errno
// set).
int cpp_get_date(cpp_reader *pfile, time_t *result);

#endif
