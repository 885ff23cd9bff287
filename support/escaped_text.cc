// Escaping of user text for messages; shared by the diagnostics and by
// programs that do not link them, such as the archive-tool wrappers.
#include "support/escaped_text.h"

#include <cstdio>
#include <cstring>

#include "support/alloc.h"
#include "support/fancy_abort.h"

size_t decode_utf8_char(const unsigned char *p, size_t len, unsigned int *value) {
  tolvar_assert(len > 0);
  unsigned int c = p[0];
  if (c < 0x80) {
    *value = c;
    return 1;
  }
  size_t n = 0;
  for (unsigned int mask = 0x80; (c & mask) != 0 && n < 8; mask >>= 1)
    n++;
  if (n == 1 || n > 6 || n > len) {
    *value = 0xFFFFFFFF;
    return 0;
  }
  unsigned int ch = c & ((1u << (7 - n)) - 1);
  for (size_t i = 1; i < n; i++) {
    if ((p[i] & 0xC0) != 0x80) {
      *value = 0xFFFFFFFF;
      return 0;
    }
    ch = (ch << 6) | (p[i] & 0x3F);
  }
  bool overlong = ch < 0x80 || (n >= 3 && ch < 0x800) || (n >= 4 && ch < 0x10000) ||
                  (n >= 5 && ch < 0x200000) || (n == 6 && ch < 0x4000000);
  if (overlong || (ch >= 0xD800 && ch <= 0xDFFF)) {
    *value = 0xFFFFFFFF;
    return 0;
  }
  *value = ch;
  return n;
}

const unsigned char *next_unprintable(const unsigned char *p, const unsigned char *end) {
  while (p != end) {
    if (*p >= 0x20 && *p <= 0x7e) {
      ++p;
      continue;
    }
    if (*p >= 0x80) {
      unsigned int value;
      size_t n = decode_utf8_char(p, static_cast<size_t>(end - p), &value);
      if (n > 0) {
        p += n;
        continue;
      }
    }
    break;
  }
  return p;
}

// No std::string here: a program linked statically would take in the C++
// library's exception support with it.
char *xescaped_text(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + strlen(text);
  // Each byte grows to four at most.
  char *out = static_cast<char *>(xmalloc(4 * size_t(end - p) + 1));
  char *o = out;
  while (p != end) {
    const unsigned char *run = p;
    p = next_unprintable(p, end);
    memcpy(o, run, size_t(p - run));
    o += p - run;
    if (p == end)
      break;
    snprintf(o, 5, "\\x%02x", *p);
    o += 4;
    ++p;
  }
  *o = '\0';
  return out;
}
