// User text made safe to print: control bytes and bytes that are not
// UTF-8 are written "\xNN", so that a file name cannot drive the terminal.
#ifndef SUPPORT_ESCAPED_TEXT_H
#define SUPPORT_ESCAPED_TEXT_H

#include <cstddef>

// Decodes one UTF-8 character of at most LEN bytes (LEN > 0); returns its
// length, or 0 with *VALUE all ones when the bytes are not valid.
size_t decode_utf8_char(const unsigned char *p, size_t len, unsigned int *value);

// The first byte from P on (END when none) that is not printable as it is:
// a control character, DEL, or a byte that starts no valid UTF-8 character.
const unsigned char *next_unprintable(const unsigned char *p, const unsigned char *end);

// A new string (the caller frees it) of TEXT with each unprintable byte
// written "\xNN"; for programs that print user text without the
// diagnostics, whose escaped_text gives the same text.
char *xescaped_text(const char *text);

#endif
