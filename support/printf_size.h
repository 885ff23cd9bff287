// An upper bound of the length of a printf-style formatting, for callers
// that size a buffer before formatting into it.
#ifndef SUPPORT_PRINTF_SIZE_H
#define SUPPORT_PRINTF_SIZE_H

#include <cstdarg>

// strlen(format) + 1 plus, for each directive, its width, its precision and
// a margin for the conversion (30; 338 for floating conversions, 4962 with a
// length modifier), plus the length of each %s string. The caller's args
// are left unread. A conversion the estimate does not cover is an internal
// error, since its argument could not be stepped over.
int quenn_vprintf_buffer_size(const char *format, va_list args);

#endif
