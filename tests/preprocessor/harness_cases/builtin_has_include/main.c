/*
 * Malformed __has_include forms in #if, one use outside #if, then valid queries after including
 * h.h.
 */
#if __has_include(x)
#endif
#if __has_include "here.h"
#endif
#if __has_include("here.h"
#endif
__has_include("here.h")
#include <h.h>
#if __has_include("here.h") && !__has_include("gone.h") && __has_include(<only1.h>)
quoted
#endif
