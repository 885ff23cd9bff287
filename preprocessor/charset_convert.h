// Converters between character sets: the built-in UTF-8/16/32 pairs, the
// platform's iconv for the rest, and the conversion of source files to UTF-8.
#ifndef PREPROCESSOR_CHARSET_CONVERT_H
#define PREPROCESSOR_CHARSET_CONVERT_H

#include <cstddef>
#include <iconv.h>

struct cpp_reader;

struct _cpp_strbuf {
  unsigned char *data;
  size_t allocated;
  size_t used;
};

// Appends the converted bytes to TO; false with errno set on failure.
typedef bool (*convert_f)(iconv_t handle, const unsigned char *from, size_t flen,
                          _cpp_strbuf *to);

struct cset_converter {
  convert_f convert_fn;
  // An iconv handle, or for the built-in UTF converters the byte order
  // (0 little-endian, 1 big-endian); (iconv_t)-1 when there is none.
  iconv_t handle;
  // Bits in one execution code unit; -1 until the caller sets it.
  int unit_bits;
  const char *source_set;
  const char *target_set;
};

bool convert_no_conversion(iconv_t, const unsigned char *from, size_t flen,
                           _cpp_strbuf *to);
bool convert_using_iconv(iconv_t cd, const unsigned char *from, size_t flen,
                         _cpp_strbuf *to);
bool convert_utf8_utf16(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to);
bool convert_utf8_utf32(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to);
bool convert_utf16_utf8(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to);
bool convert_utf32_utf8(iconv_t bigend, const unsigned char *from, size_t flen,
                        _cpp_strbuf *to);
// One space per UTF-8 character: the output length counts characters.
bool convert_count_chars(iconv_t, const unsigned char *from, size_t flen,
                         _cpp_strbuf *to);

const char *_cpp_default_encoding();
bool cpp_input_conversion_is_trivial(const char *input_charset);
// Reports through PFILE, when given, a pair that cannot be converted; the
// converter then passes text through.
cset_converter init_iconv_desc(cpp_reader *pfile, const char *to, const char *from);

// Converts a file's bytes to UTF-8, taking over BUFFER; see the .cc file.
unsigned char *_cpp_convert_input(cpp_reader *pfile, const char *input_charset,
                                  unsigned char *buffer, size_t size, size_t len,
                                  const unsigned char **buffer_start, size_t *st_size);

#endif
