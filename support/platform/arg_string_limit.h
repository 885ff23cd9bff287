// The system's limit on one string of a new program's arguments or
// environment.
#ifndef SUPPORT_PLATFORM_ARG_STRING_LIMIT_H
#define SUPPORT_PLATFORM_ARG_STRING_LIMIT_H

#include <cstddef>

// The most bytes, the NUL included, that one argument or environment
// string may have when a program is started: Linux refuses a longer one
// (E2BIG) however short the rest is. 0 where only the total counts (macOS).
size_t arg_string_limit(void);

#endif
