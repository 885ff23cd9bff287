// Memory allocation that never returns failure: on exhaustion it reports
// the size asked for and exits with status 1.
#ifndef SUPPORT_ALLOC_H
#define SUPPORT_ALLOC_H

#include <cstdarg>
#include <cstddef>

// Called by xexit before it exits, when set.
extern void (*_xexit_cleanup)(void);

void *xmalloc(size_t size);
void *xcalloc(size_t count, size_t size);
void *xrealloc(void *block, size_t size);
char *xstrdup(const char *s);
char *xstrndup(const char *s, size_t n);
// A block of alloc_size bytes holding copy_size bytes of src, the rest zero.
void *xmemdup(const void *src, size_t copy_size, size_t alloc_size);
char *xasprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *xvasprintf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

// The name printed before "out of memory"; empty means none.
void xmalloc_set_program_name(const char *name);
[[noreturn]] void xmalloc_failed(size_t size);
[[noreturn]] void xexit(int status);

// strerror, or "undocumented error #N" when the C library has no text.
const char *xstrerror(int errnum);

#endif
