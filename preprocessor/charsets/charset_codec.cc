// The UTF-8 codec, which accepts the old five- and six-byte forms, and the
// tests built on it.
#include "preprocessor/charsets/charset_codec.h"

#include <cerrno>
#include <cstring>

// Decoder tables, index n-1 for an n-byte form.
static const unsigned char utf8_patns[6] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
// A lead byte of an n-byte form, with its mask's bits cleared, equals utf8_patns[n-1], and the
// mask keeps its payload. For 0xE2, 0xE2 & ~0x1F is 0xE0, not 0xC0, but 0xE2 & ~0x0F is 0xE0, so
// it starts a three-byte form with payload 0x2.
static const unsigned char utf8_decode_masks[6] = {0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
// Encoder tables, indexed by the continuation bytes produced so far.
static const unsigned char utf8_limits[6] = {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
// After k continuation bytes the encoder stops once the rest fits under utf8_limits[k], then ORs
// in utf8_encode_masks[k] as the lead byte's marker.
static const unsigned char utf8_encode_masks[6] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

int one_utf8_to_cppchar(const unsigned char **inbufp, size_t *inbytesleftp,
                        cppchar_t *cp) {
  // Works on a copy: *INBUFP and *INBYTESLEFTP change only on success, so a caller decides for
  // itself how far to step past a bad sequence.
  const unsigned char *inbuf = *inbufp;
  if (*inbytesleftp < 1)
    return EINVAL;
  unsigned char c = *inbuf;
  if (c < 0x80) {
    *cp = c;
    *inbytesleftp -= 1;
    *inbufp += 1;
    return 0;
  }
  size_t nbytes;
  for (nbytes = 2; nbytes < 7; nbytes++)
    if ((c & ~utf8_decode_masks[nbytes - 1]) == utf8_patns[nbytes - 1])
      break;
  // Continuation bytes 0x80 to 0xBF, and 0xFE and 0xFF, match no form.
  if (nbytes == 7)
    return EILSEQ;
  if (*inbytesleftp < nbytes)
    return EINVAL;
  cppchar_t value = c & utf8_decode_masks[nbytes - 1];
  for (size_t i = 1; i < nbytes; i++) {
    cppchar_t n = inbuf[i];
    if ((n & 0xC0) != 0x80)
      return EILSEQ;
    value = (value << 6) + (n & 0x3F);
  }
  // Overlong forms, values past 31 bits and surrogates.
  if (value <= 0x7F && nbytes > 1)
    return EILSEQ;
  if (value <= 0x7FF && nbytes > 2)
    return EILSEQ;
  if (value <= 0xFFFF && nbytes > 3)
    return EILSEQ;
  if (value <= 0x1FFFFF && nbytes > 4)
    return EILSEQ;
  if (value <= 0x3FFFFFF && nbytes > 5)
    return EILSEQ;
  if (value > 0x7FFFFFFF || (value >= 0xD800 && value <= 0xDFFF))
    return EILSEQ;
  *cp = value;
  *inbytesleftp -= nbytes;
  *inbufp += nbytes;
  return 0;
}

int one_cppchar_to_utf8(cppchar_t c, unsigned char **outbufp, size_t *outbytesleftp) {
  unsigned char buf[6];
  unsigned char *p = buf + sizeof buf;
  size_t nbytes;
  // Six bytes hold 31 bits; more would run past the scratch area.
  if (c > 0x7FFFFFFF)
    return EILSEQ;
  if (c < 0x80) {
    *--p = static_cast<unsigned char>(c);
    nbytes = 1;
  } else {
    size_t k = 0;
    // Bytes are written backwards from the end of buf, low six bits first. For U+20AC this gives
    // 0xAC, then 0x82, and leaves 0x2, which fits a three-byte lead, so the lead is 0xE2.
    do {
      *--p = static_cast<unsigned char>((c & 0x3F) | 0x80);
      c >>= 6;
      k++;
    } while (c >= 0x3F || (c & utf8_limits[k]));
    *--p = static_cast<unsigned char>(c | utf8_encode_masks[k]);
    nbytes = k + 1;
  }
  // The room is checked only after encoding into buf, so E2BIG leaves the output untouched.
  if (*outbytesleftp < nbytes)
    return E2BIG;
  memcpy(*outbufp, p, nbytes);
  *outbufp += nbytes;
  *outbytesleftp -= nbytes;
  return 0;
}

int cpp_check_utf8_bom(const char *data, size_t data_length) {
  if (data_length >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
      static_cast<unsigned char>(data[1]) == 0xBB &&
      static_cast<unsigned char>(data[2]) == 0xBF)
    return 3;
  return 0;
}

bool cpp_valid_utf8_p(const char *data, size_t num_bytes) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
  while (num_bytes > 0) {
    if (*p < 0x80) {
      p++;
      num_bytes--;
      continue;
    }
    // Bytes from 0xF5 up can only start values past U+10FFFF or the five- and six-byte forms. F4
    // 90 80 80 decodes to 0x110000 and is rejected by the range test below.
    if (*p >= 0xF5)
      return false;
    cppchar_t c;
    if (one_utf8_to_cppchar(&p, &num_bytes, &c) != 0 || c > 0x10FFFF)
      return false;
  }
  return true;
}
