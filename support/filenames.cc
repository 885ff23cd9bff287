// File-name comparison, hashing, base names and real paths.
#include "support/filenames.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/safe_ctype.h"

int filename_cmp(const char *a, const char *b) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  for (;; ++p, ++q) {
    // Both bytes are folded with the same TOLOWER, so "Foo.C" and "foo.c" compare equal; once the
    // folded bytes match, c being NUL means both names ended.
    int c = TOLOWER(*p), d = TOLOWER(*q);
    if (c != d || c == '\0')
      return c - d;
  }
}

int filename_ncmp(const char *a, const char *b, size_t n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  for (; n > 0; --n, ++p, ++q) {
    int c = TOLOWER(*p), d = TOLOWER(*q);
    if (c != d || c == '\0')
      return c - d;
  }
  // All n folded bytes matched, or both names ended together before n.
  return 0;
}

uint32_t filename_hash(const void *s) {
  uint32_t h = 0;
  for (const unsigned char *p = static_cast<const unsigned char *>(s); *p != '\0'; ++p) {
    // '\\' hashes as '/' before folding, so names that filename_eq calls equal always hash alike;
    // unsigned overflow just wraps.
    unsigned char c = *p == '\\' ? '/' : *p;
    h = h * 67 + TOLOWER(c) - 113;
  }
  return h;
}

int filename_eq(const void *a, const void *b) {
  return filename_cmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

bool canonical_filename_eq(const char *a, const char *b) {
  char *real_a = lrealpath(a);
  char *real_b = lrealpath(b);
  // A name that cannot be resolved or copied makes the pair unequal, even for identical strings;
  // free on null does nothing.
  bool equal = real_a != nullptr && real_b != nullptr && filename_eq(real_a, real_b);
  free(real_a);
  free(real_b);
  return equal;
}

const char *lbasename(const char *path) {
  const char *base = strrchr(path, '/');
  return base != nullptr ? base + 1 : path;
}

const char *unix_lbasename(const char *path) { return lbasename(path); }

const char *dos_lbasename(const char *path) {
  // A drive prefix counts only as a letter followed by ':', so "C:foo" gives "foo".
  if (ISALPHA(path[0]) && path[1] == ':')
    path += 2;
  const char *base = path;
  for (const char *p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\')
      base = p + 1;
  return base;
}

char *lrealpath(const char *path) {
  char buffer[PATH_MAX];
  const char *real = realpath(path, buffer);
  // realpath fills a PATH_MAX buffer; when it fails, for example on a missing file, the unresolved
  // path is copied instead.
  return strdup(real != nullptr ? real : path);
}
