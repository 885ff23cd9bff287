// Converters between character sets and the conversion of source files to
// UTF-8, the form the rest of the library reads.
#include "preprocessor/charset_convert.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/cpp_diagnostic.h"
#include "support/alloc.h"
#include "support/concat.h"

// The value iconv_open returns on failure. The built-in converters instead store 0 or 1 in the
// handle as a byte-order flag.
static const iconv_t no_handle = reinterpret_cast<iconv_t>(-1);

// A handle of 1 means big-endian and 0 means little-endian, as set from conversion_tab's flag.
static bool big_endian_p(iconv_t flag) { return reinterpret_cast<uintptr_t>(flag) == 1; }

// Writes the BYTES-byte unit VALUE in the flag's byte order.
static void put_unit(unsigned char *out, cppchar_t value, size_t bytes, bool bigend) {
  // Byte i of VALUE goes to index i in little-endian or bytes-1-i in big-endian: 0x1234 in two
  // big-endian bytes is 0x12, 0x34.
  for (size_t i = 0; i < bytes; i++)
    out[bigend ? bytes - 1 - i : i] = static_cast<unsigned char>(value >> (8 * i));
}

// The inverse of put_unit: it reads BYTES bytes in the flag's order.
static cppchar_t get_unit(const unsigned char *in, size_t bytes, bool bigend) {
  cppchar_t value = 0;
  for (size_t i = 0; i < bytes; i++)
    value |= static_cast<cppchar_t>(in[bigend ? bytes - 1 - i : i]) << (8 * i);
  return value;
}

// A step converts one character and returns 0 or an errno code. When output room runs out, the
// steps below leave the input where it was, so conversion_loop can grow the buffer and retry the
// same character.
typedef int (*one_char_step)(iconv_t bigend, const unsigned char **inbufp,
                             size_t *inbytesleftp, unsigned char **outbufp,
                             size_t *outbytesleftp);

static int one_utf8_to_utf32(iconv_t bigend, const unsigned char **inbufp,
                             size_t *inbytesleftp, unsigned char **outbufp,
                             size_t *outbytesleftp) {
  // Room is checked before any input is read, so an E2BIG consumes nothing.
  if (*outbytesleftp < 4)
    return E2BIG;
  cppchar_t s = 0;
  int rval = one_utf8_to_cppchar(inbufp, inbytesleftp, &s);
  if (rval)
    return rval;
  put_unit(*outbufp, s, 4, big_endian_p(bigend));
  *outbufp += 4;
  *outbytesleftp -= 4;
  return 0;
}

static int one_utf8_to_utf16(iconv_t bigend, const unsigned char **inbufp,
                             size_t *inbytesleftp, unsigned char **outbufp,
                             size_t *outbytesleftp) {
  const unsigned char *save_inbuf = *inbufp;
  size_t save_inbytesleft = *inbytesleftp;
  cppchar_t s = 0;
  int rval = one_utf8_to_cppchar(inbufp, inbytesleftp, &s);
  if (rval)
    return rval;
  // Code points past 0x10FFFF cannot be encoded, and one above 0xFFFF needs 4 bytes. In both cases
  // the input is restored before returning.
  if (s > 0x10FFFF || (s > 0xFFFF && *outbytesleftp < 4)) {
    *inbufp = save_inbuf;
    *inbytesleftp = save_inbytesleft;
    return s > 0x10FFFF ? EILSEQ : E2BIG;
  }
  bool big = big_endian_p(bigend);
  if (s <= 0xFFFF) {
    if (*outbytesleftp < 2) {
      *inbufp = save_inbuf;
      *inbytesleftp = save_inbytesleft;
      return E2BIG;
    }
    put_unit(*outbufp, s, 2, big);
    *outbufp += 2;
    *outbytesleftp -= 2;
    return 0;
  }
  // U+1F600 gives s-0x10000 = 0xF600, high unit 0xD800+0x3D = 0xD83D, and low unit 0xDC00+0x200 =
  // 0xDE00.
  put_unit(*outbufp, 0xD800 + ((s - 0x10000) >> 10), 2, big);
  put_unit(*outbufp + 2, 0xDC00 + (s & 0x3FF), 2, big);
  *outbufp += 4;
  *outbytesleftp -= 4;
  return 0;
}

static int one_utf16_to_utf8(iconv_t bigend, const unsigned char **inbufp,
                             size_t *inbytesleftp, unsigned char **outbufp,
                             size_t *outbytesleftp) {
  const unsigned char *inbuf = *inbufp;
  if (*inbytesleftp < 2)
    return EINVAL;
  bool big = big_endian_p(bigend);
  cppchar_t s = get_unit(inbuf, 2, big);
  size_t consumed = 2;
  // A low surrogate with no high one before it is invalid; a high one without two more bytes is
  // EINVAL, meaning truncated.
  if (s >= 0xDC00 && s <= 0xDFFF)
    return EILSEQ;
  if (s >= 0xD800 && s <= 0xDBFF) {
    if (*inbytesleftp < 4)
      return EINVAL;
    cppchar_t low = get_unit(inbuf + 2, 2, big);
    if (low < 0xDC00 || low > 0xDFFF)
      return EILSEQ;
    // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    s = 0x10000 + ((s - 0xD800) << 10) + (low - 0xDC00);
    consumed = 4;
  }
  // The input is advanced only after the output succeeds, so an E2BIG leaves it where it was.
  int rval = one_cppchar_to_utf8(s, outbufp, outbytesleftp);
  if (rval)
    return rval;
  *inbufp += consumed;
  *inbytesleftp -= consumed;
  return 0;
}

static int one_utf32_to_utf8(iconv_t bigend, const unsigned char **inbufp,
                             size_t *inbytesleftp, unsigned char **outbufp,
                             size_t *outbytesleftp) {
  if (*inbytesleftp < 4)
    return EINVAL;
  cppchar_t s = get_unit(*inbufp, 4, big_endian_p(bigend));
  // Values from 0x7FFFFFFF up and all surrogates are rejected.
  if (s >= 0x7FFFFFFF || (s >= 0xD800 && s <= 0xDFFF))
    return EILSEQ;
  int rval = one_cppchar_to_utf8(s, outbufp, outbytesleftp);
  if (rval)
    return rval;
  *inbufp += 4;
  *inbytesleftp -= 4;
  return 0;
}

// Writes one space per UTF-8 character, so the output length is the character count: a two-byte
// "é" adds one byte.
static int one_count_chars(iconv_t, const unsigned char **inbufp, size_t *inbytesleftp,
                           unsigned char **outbufp, size_t *outbytesleftp) {
  if (*outbytesleftp < 1)
    return E2BIG;
  cppchar_t s = 0;
  int rval = one_utf8_to_cppchar(inbufp, inbytesleftp, &s);
  if (rval)
    return rval;
  **outbufp = ' ';
  *outbufp += 1;
  *outbytesleftp -= 1;
  return 0;
}

// Grows TO by 256 bytes: the step every converter uses.
static void grow_strbuf(_cpp_strbuf *to) {
  to->allocated += 256;
  to->data = static_cast<unsigned char *>(xrealloc(to->data, to->allocated));
}

// The input pointer persists across rounds, so after an E2BIG the buffer grows and conversion
// resumes at the same character. On any other error, errno is set and the output written so far
// stays counted in used.
static bool conversion_loop(one_char_step step, iconv_t cd, const unsigned char *from,
                            size_t flen, _cpp_strbuf *to) {
  const unsigned char *inbuf = from;
  size_t inbytesleft = flen;
  for (;;) {
    size_t outbytesleft = to->allocated - to->used;
    unsigned char *outbuf = to->data + to->used;
    int rval = 0;
    while (inbytesleft && rval == 0)
      rval = step(cd, &inbuf, &inbytesleft, &outbuf, &outbytesleft);
    // Valid because outbytesleft started as allocated minus used.
    to->used = to->allocated - outbytesleft;
    if (inbytesleft == 0)
      return true;
    if (rval != E2BIG) {
      errno = rval;
      return false;
    }
    grow_strbuf(to);
  }
}

bool convert_utf8_utf16(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to) {
  return conversion_loop(one_utf8_to_utf16, bigend, from, flen, to);
}

bool convert_utf8_utf32(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to) {
  return conversion_loop(one_utf8_to_utf32, bigend, from, flen, to);
}

bool convert_utf16_utf8(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to) {
  return conversion_loop(one_utf16_to_utf8, bigend, from, flen, to);
}

bool convert_utf32_utf8(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to) {
  return conversion_loop(one_utf32_to_utf8, bigend, from, flen, to);
}

bool convert_count_chars(iconv_t cd, const unsigned char *from, size_t flen,
                         _cpp_strbuf *to) {
  return conversion_loop(one_count_chars, cd, from, flen, to);
}

bool convert_no_conversion(iconv_t, const unsigned char *from, size_t flen,
                           _cpp_strbuf *to) {
  // Grows to 125% of what is needed: used 100 plus flen 300 needs 400 and allocates 500.
  if (to->allocated - to->used < flen) {
    size_t needed = to->used + flen;
    to->allocated = needed + needed / 4;
    to->data = static_cast<unsigned char *>(xrealloc(to->data, to->allocated));
  }
  memcpy(to->data + to->used, from, flen);
  to->used += flen;
  return true;
}

bool convert_using_iconv(iconv_t cd, const unsigned char *from, size_t flen,
                         _cpp_strbuf *to) {
  // Called with null input, iconv resets the shift state so each conversion starts fresh.
  if (iconv(cd, nullptr, nullptr, nullptr, nullptr) == static_cast<size_t>(-1))
    return false;
  char *inbuf = reinterpret_cast<char *>(const_cast<unsigned char *>(from));
  size_t inbytesleft = flen;
  size_t outbytesleft = to->allocated - to->used;
  char *outbuf = reinterpret_cast<char *>(to->data + to->used);
  while (inbytesleft) {
    if (iconv(cd, &inbuf, &inbytesleft, &outbuf, &outbytesleft) !=
        static_cast<size_t>(-1))
      continue;
    if (errno != E2BIG)
      return false;
    // The offset is taken before growing, because the buffer may move and outbuf must be rebuilt
    // from the new data.
    size_t used = to->allocated - outbytesleft;
    grow_strbuf(to);
    outbytesleft += 256;
    outbuf = reinterpret_cast<char *>(to->data + used);
  }
  // Flush the shift state; once more after growing if it did not fit.
  if (iconv(cd, nullptr, nullptr, &outbuf, &outbytesleft) == static_cast<size_t>(-1) &&
      errno == E2BIG) {
    size_t used = to->allocated - outbytesleft;
    grow_strbuf(to);
    outbytesleft += 256;
    outbuf = reinterpret_cast<char *>(to->data + used);
    iconv(cd, nullptr, nullptr, &outbuf, &outbytesleft);
  }
  to->used = to->allocated - outbytesleft;
  return true;
}

// pair is "FROM/TO" as compared against init_iconv_desc's concatenation; flag becomes the handle
// value.
struct conversion {
  const char *pair;
  convert_f func;
  uintptr_t flag;
};

static const conversion conversion_tab[] = {
    {"UTF-8/UTF-32LE", convert_utf8_utf32, 0}, {"UTF-8/UTF-32BE", convert_utf8_utf32, 1},
    {"UTF-8/UTF-16LE", convert_utf8_utf16, 0}, {"UTF-8/UTF-16BE", convert_utf8_utf16, 1},
    {"UTF-32LE/UTF-8", convert_utf32_utf8, 0}, {"UTF-32BE/UTF-8", convert_utf32_utf8, 1},
    {"UTF-16LE/UTF-8", convert_utf16_utf8, 0}, {"UTF-16BE/UTF-8", convert_utf16_utf8, 1},
};

const char *_cpp_default_encoding() { return "UTF-8"; }

bool cpp_input_conversion_is_trivial(const char *input_charset) {
  return strcasecmp(input_charset, "UTF-8") == 0;
}

cset_converter init_iconv_desc(cpp_reader *pfile, const char *to, const char *from) {
  // unit_bits starts at -1 and handle at no_handle; only the table and iconv paths below change
  // the handle.
  cset_converter ret = {};
  ret.unit_bits = -1;
  ret.source_set = from;
  ret.target_set = to;
  ret.handle = no_handle;
  // Names are compared without case, so "utf-8" to "UTF-8" is a plain copy.
  if (strcasecmp(to, from) == 0) {
    ret.convert_fn = convert_no_conversion;
    return ret;
  }
  char *pair = concat(from, "/", to, nullptr);
  for (const conversion &c : conversion_tab)
    if (strcasecmp(pair, c.pair) == 0) {
      ret.convert_fn = c.func;
      ret.handle = reinterpret_cast<iconv_t>(c.flag);
      free(pair);
      return ret;
    }
  free(pair);

  ret.convert_fn = convert_using_iconv;
  ret.handle = iconv_open(to, from);
  // If iconv_open fails, the converter falls back to a byte copy; the error is reported only when
  // there is a reader.
  if (ret.handle == no_handle) {
    ret.convert_fn = convert_no_conversion;
    if (pfile) {
      if (errno == EINVAL)
        cpp_error(pfile, LEVEL_ERROR, "conversion from %s to %s not supported by iconv",
                  from, to);
      else
        cpp_errno(pfile, LEVEL_ERROR, "iconv_open");
    }
  }
  return ret;
}

// The zeroed slack after a converted file lets the lexer read past its end.
static const size_t input_padding = 16;

unsigned char *_cpp_convert_input(cpp_reader *pfile, const char *input_charset,
                                  unsigned char *input, size_t size, size_t len,
                                  const unsigned char **buffer_start, size_t *st_size) {
  cset_converter input_cset = init_iconv_desc(pfile, "UTF-8", input_charset);
  _cpp_strbuf to;
  // No conversion reuses the caller's buffer: size is its allocated length and len its content
  // length.
  if (input_cset.convert_fn == convert_no_conversion) {
    to.data = input;
    to.allocated = size;
    to.used = len;
  } else {
    // The first output buffer is at least 65536 bytes, or len if larger.
    to.allocated = len > 65536 ? len : 65536;
    to.used = 0;
    to.data = static_cast<unsigned char *>(xmalloc(to.allocated));
    bool ok = input_cset.convert_fn(input_cset.handle, input, len, &to);
    // The input is freed on both success and failure. Only an iconv converter has a real handle to
    // close.
    free(input);
    if (input_cset.convert_fn == convert_using_iconv)
      iconv_close(input_cset.handle);
    // With no reader, a failure returns null with zero sizes. With a reader, it is reported and
    // the partial output is kept.
    if (!ok) {
      if (!pfile) {
        free(to.data);
        *buffer_start = nullptr;
        *st_size = 0;
        return nullptr;
      }
      cpp_error(pfile, LEVEL_ERROR, "failure to convert %s to %s", input_charset,
                "UTF-8");
    }
  }

  // Shrinks when more than 4096 bytes are spare and grows when the padding does not fit: 1000 used
  // of 65536 becomes 1016.
  if (to.used + 4096 < to.allocated || to.used + input_padding > to.allocated) {
    to.allocated = to.used + input_padding;
    to.data = static_cast<unsigned char *>(xrealloc(to.data, to.allocated));
  }
  memset(to.data + to.used, 0, input_padding);
  // A file that ends in a lone carriage return gets a second one, which the
  // lexer reads as its own line end.
  to.data[to.used] = to.used > 0 && to.data[to.used - 1] == '\r' ? '\r' : '\n';

  *buffer_start = to.data;
  // A leading byte-order mark is skipped in the returned pointer and size, while *buffer_start
  // keeps the allocation's start.
  size_t bom =
      static_cast<size_t>(cpp_check_utf8_bom(reinterpret_cast<char *>(to.data), to.used));
  *st_size = to.used - bom;
  return to.data + bom;
}
