// The exiting allocators, xexit and xstrerror.
#include "support/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/fancy_abort.h"

// Starts null, so xexit just exits until a caller installs a hook; xexit calls it once, just
// before exit, on every path through xmalloc_failed.
void (*_xexit_cleanup)(void) = nullptr;

// The pointer is kept, not copied, so the string handed to xmalloc_set_program_name must outlive
// every later allocation failure.
static const char *name = "";

void xmalloc_set_program_name(const char *s) { name = s; }

void xmalloc_failed(size_t size) {
  // With an empty name this prints "out of memory allocating 16 bytes"; with "cc1" it prints "cc1:
  // out of memory allocating 16 bytes". The leading newline starts the message on a fresh line.
  fprintf(stderr, "\n%s%sout of memory allocating %lu bytes\n", name, *name ? ": " : "",
          static_cast<unsigned long>(size));
  xexit(1);
}

void xexit(int status) {
  if (_xexit_cleanup != nullptr)
    _xexit_cleanup();
  exit(status);
}

void *xmalloc(size_t size) {
  // A zero request becomes one byte, so a null that malloc may return for size 0 is never taken
  // for exhaustion.
  if (size == 0)
    size = 1;
  void *block = malloc(size);
  if (block == nullptr)
    xmalloc_failed(size);
  return block;
}

void *xcalloc(size_t count, size_t size) {
  // A zero in either count means one byte: (0, 8) allocates 1 byte, not 8.
  if (count == 0 || size == 0)
    count = size = 1;
  void *block = calloc(count, size);
  if (block == nullptr)
    xmalloc_failed(count * size);
  return block;
}

void *xrealloc(void *old, size_t size) {
  if (size == 0)
    size = 1;
  // A null block is allocated afresh, as realloc would.
  void *block = old != nullptr ? realloc(old, size) : malloc(size);
  if (block == nullptr)
    xmalloc_failed(size);
  return block;
}

char *xstrdup(const char *s) {
  size_t len = strlen(s) + 1;
  return static_cast<char *>(memcpy(xmalloc(len), s, len));
}

char *xstrndup(const char *s, size_t n) {
  // strnlen reads at most n bytes, so s need not be terminated within them: ("hello", 3) gives
  // "hel".
  size_t len = strnlen(s, n);
  char *result = static_cast<char *>(xmalloc(len + 1));
  result[len] = '\0';
  return static_cast<char *>(memcpy(result, s, len));
}

void *xmemdup(const void *src, size_t copy_size, size_t alloc_size) {
  // A copy larger than the block would write past it.
  tolvar_assert(copy_size <= alloc_size);
  // xcalloc zeroes the block, so bytes past copy_size are zero.
  void *block = xcalloc(1, alloc_size);
  return memcpy(block, src, copy_size);
}

// The buffer is sized from a measured length, never from an estimate: an
// estimate that misses a conversion would let the formatting overflow.
char *xvasprintf(const char *format, va_list args) {
  va_list measure;
  // vsnprintf consumes the list, so the measuring pass uses a copy and the writing pass the
  // original.
  va_copy(measure, args);
  int len = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (len < 0)
    tolvar_unreachable();
  size_t size = static_cast<size_t>(len) + 1;
  char *result = static_cast<char *>(xmalloc(size));
  vsnprintf(result, size, format, args);
  return result;
}

char *xasprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *result = xvasprintf(format, args);
  va_end(args);
  return result;
}

const char *xstrerror(int errnum) {
  // 43 bytes fit "undocumented error #" plus any int with its sign and the NUL. The buffer is
  // shared, so the next such call overwrites the text.
  static char xstrerror_buf[43];
  const char *text = strerror(errnum);
  if (text == nullptr) {
    snprintf(xstrerror_buf, sizeof xstrerror_buf, "undocumented error #%d", errnum);
    return xstrerror_buf;
  }
  return text;
}
