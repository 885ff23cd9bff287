// Joining NUL-terminated strings; every list ends with a null pointer.
#ifndef SUPPORT_CONCAT_H
#define SUPPORT_CONCAT_H

#include <cstddef>

// The destination of concat_copy2, set by its caller.
extern char *quenn_concat_ptr;

// A new string (from xmalloc) holding all arguments joined; with no
// argument, a new empty string.
char *concat(const char *first, ...) __attribute__((sentinel));
// concat of the rest, then frees old (null allowed). The arguments may
// point into old.
char *reconcat(char *old, const char *first, ...) __attribute__((sentinel));
// The length of what concat would join.
size_t concat_length(const char *first, ...) __attribute__((sentinel));
// Joins into dst, which must be large enough, and returns dst.
char *concat_copy(char *dst, const char *first, ...) __attribute__((sentinel));
// Joins into quenn_concat_ptr and returns it.
char *concat_copy2(const char *first, ...) __attribute__((sentinel));

#endif
