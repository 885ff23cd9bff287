// String joining: every routine measures or copies the same null-ended list.
#include "support/concat.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/alloc.h"

// concat_copy2 writes to this pointer, so before that call it must point to at least
// concat_length(...) + 1 bytes.
char *quenn_concat_ptr;

// Walking the list consumes args, so a caller that needs the strings again must pass a copy.
static size_t vconcat_length(const char *first, va_list args) {
  size_t length = 0;
  for (const char *arg = first; arg != nullptr; arg = va_arg(args, const char *))
    length += strlen(arg);
  return length;
}

// dst must hold the total length plus one byte for the terminator written at the end.
static char *vconcat_copy(char *dst, const char *first, va_list args) {
  char *end = dst;
  for (const char *arg = first; arg != nullptr; arg = va_arg(args, const char *)) {
    size_t length = strlen(arg);
    memcpy(end, arg, length);
    end += length;
  }
  *end = '\0';
  return dst;
}

// Lengths first, then the bytes: one allocation of the exact size.
static char *vconcat(const char *first, va_list args) {
  va_list measure;
  // Measuring consumes a va_list, so the length is taken from a copy and args is left intact for
  // the copy pass. concat("ab", "cde", nullptr) gives length 5 and a 6-byte block "abcde".
  va_copy(measure, args);
  size_t length = vconcat_length(first, measure);
  va_end(measure);
  return vconcat_copy(static_cast<char *>(xmalloc(length + 1)), first, args);
}

// The list must end with nullptr. The result comes from xmalloc, and the caller frees it.
char *concat(const char *first, ...) {
  va_list args;
  va_start(args, first);
  char *result = vconcat(first, args);
  va_end(args);
  return result;
}

char *reconcat(char *old, const char *first, ...) {
  va_list args;
  va_start(args, first);
  // Joined before old goes: the arguments may live inside it.
  char *result = vconcat(first, args);
  va_end(args);
  // old is released with free, so it must come from the malloc family.
  free(old);
  return result;
}

size_t concat_length(const char *first, ...) {
  va_list args;
  va_start(args, first);
  // The count leaves out the terminating null.
  size_t length = vconcat_length(first, args);
  va_end(args);
  return length;
}

char *concat_copy(char *dst, const char *first, ...) {
  va_list args;
  va_start(args, first);
  vconcat_copy(dst, first, args);
  va_end(args);
  return dst;
}

char *concat_copy2(const char *first, ...) {
  va_list args;
  va_start(args, first);
  vconcat_copy(quenn_concat_ptr, first, args);
  va_end(args);
  return quenn_concat_ptr;
}
