// The reader's state that exists so far: the options that choose the
// character sets, the host's diagnostic callback and the five converters.
#ifndef PREPROCESSOR_CPP_READER_H
#define PREPROCESSOR_CPP_READER_H

#include <cstdarg>
#include <cstddef>

#include "preprocessor/charset_convert.h"
#include "preprocessor/cpp_diagnostic.h"

struct line_maps;
class rich_location;

struct cpp_options {
  const char *narrow_exec_charset;
  const char *wide_exec_charset;
  const char *input_charset;
  size_t char_bits;
  size_t wchar_bits;
  bool target_big_endian;
};

struct cpp_callbacks {
  // True when a diagnostic was actually emitted.
  bool (*diagnostic)(cpp_reader *pfile, cpp_diagnostic_level level,
                     cpp_warning_reason reason, rich_location *richloc, const char *msgid,
                     va_list *ap);
};

struct cpp_reader {
  line_maps *line_table;
  cpp_options opts;
  cpp_callbacks cb;
  cset_converter narrow_converter;
  cset_converter utf8_converter;
  cset_converter char16_converter;
  cset_converter char32_converter;
  cset_converter wide_converter;
};

#endif
