// The execution character sets: every literal is converted from UTF-8 into
// one of five target sets chosen by the reader's options.
#include "preprocessor/exec_charset.h"

#include <cstdlib>
#include <initializer_list>

#include "preprocessor/cpp_reader.h"
#include "support/alloc.h"

// Every converter reads UTF-8 source text. Only the narrow and wide targets come from options; the
// UTF-8, char16 and char32 targets depend only on the target's byte order.
void cpp_init_iconv(cpp_reader *pfile) {
  const cpp_options &opts = pfile->opts;
  bool be = opts.target_big_endian;
  const char *ncset = opts.narrow_exec_charset;
  const char *wcset = opts.wide_exec_charset;
  const char *default_wcset;
  // Picks the default wide set from wchar width and byte order. For example, 32-bit wchar on a
  // little-endian target gives UTF-32LE, 16-bit gives UTF-16 in that order, and anything narrower
  // gives UTF-8.
  if (opts.wchar_bits >= 32)
    default_wcset = be ? "UTF-32BE" : "UTF-32LE";
  else if (opts.wchar_bits >= 16)
    default_wcset = be ? "UTF-16BE" : "UTF-16LE";
  else
    default_wcset = "UTF-8";
  if (!ncset)
    ncset = "UTF-8";
  if (!wcset)
    wcset = default_wcset;

  const char *from = "UTF-8";
  pfile->narrow_converter = init_iconv_desc(pfile, ncset, from);
  // unit_bits is set after each descriptor is made. The literal interpreter reads it to size
  // numeric escapes and terminators: a 16-bit unit with 8-bit chars is written as two chars.
  pfile->narrow_converter.unit_bits = static_cast<int>(opts.char_bits);
  pfile->utf8_converter = init_iconv_desc(pfile, "UTF-8", from);
  pfile->utf8_converter.unit_bits = static_cast<int>(opts.char_bits);
  pfile->char16_converter = init_iconv_desc(pfile, be ? "UTF-16BE" : "UTF-16LE", from);
  pfile->char16_converter.unit_bits = 16;
  pfile->char32_converter = init_iconv_desc(pfile, be ? "UTF-32BE" : "UTF-32LE", from);
  pfile->char32_converter.unit_bits = 32;
  pfile->wide_converter = init_iconv_desc(pfile, wcset, from);
  pfile->wide_converter.unit_bits = static_cast<int>(opts.wchar_bits);
}

// Only converters that go through iconv own a handle; built-in conversions have nothing to close.
void _cpp_destroy_iconv(cpp_reader *pfile) {
  for (cset_converter *c :
       {&pfile->narrow_converter, &pfile->utf8_converter, &pfile->char16_converter,
        &pfile->char32_converter, &pfile->wide_converter})
    if (c->convert_fn == convert_using_iconv)
      iconv_close(c->handle);
}

cppchar_t cpp_host_to_exec_charset(cpp_reader *pfile, cppchar_t c) {
  // Only values up to 0x7E are accepted. Anything larger reports an internal error and yields 0
  // without converting.
  if (c > 0x7E) {
    cpp_error(pfile, LEVEL_INTERNAL,
              "character 0x%lx is not in the basic source character set\n",
              static_cast<unsigned long>(c));
    return 0;
  }
  unsigned char sbuf[1] = {static_cast<unsigned char>(c)};
  // A one-byte buffer that the converter may grow. Any output other than exactly one byte means
  // the character has no single-byte form in the target, which is reported and yields 0.
  _cpp_strbuf tbuf = {static_cast<unsigned char *>(xmalloc(1)), 1, 0};
  const cset_converter &narrow = pfile->narrow_converter;
  cppchar_t result = 0;
  if (!narrow.convert_fn(narrow.handle, sbuf, 1, &tbuf))
    cpp_errno(pfile, LEVEL_INTERNAL, "converting to execution character set");
  else if (tbuf.used != 1)
    cpp_error(pfile, LEVEL_INTERNAL,
              "character 0x%lx is not unibyte in execution character set",
              static_cast<unsigned long>(c));
  else
    result = tbuf.data[0];
  free(tbuf.data);
  return result;
}
