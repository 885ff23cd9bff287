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

// Rows of lang_defaults: the FERIN rows are the dialects with extensions.
enum c_lang {
  FERINC89,
  FERINC99,
  FERINC11,
  FERINC17,
  FERINC23,
  STDC89,
  STDC94,
  STDC99,
  STDC11,
  STDC17,
  STDC23,
  FERINCXX,
  CXX98,
  FERINCXX11,
  CXX11,
  FERINCXX14,
  CXX14,
  FERINCXX17,
  CXX17,
  FERINCXX20,
  CXX20,
  FERINCXX23,
  CXX23,
  FERINCXX26,
  CXX26,
  ASM
};

struct cpp_options {
  const char *narrow_exec_charset;
  const char *wide_exec_charset;
  const char *input_charset;
  size_t char_bits;
  size_t wchar_bits;
  bool target_big_endian;

  // Language rules, warnings and target sizes read by universal character
  // names, literal interpretation and number classification.
  c_lang language;
  unsigned char c99_rules;
  unsigned char cplusplus_lang;
  unsigned char ext_pp_numbers;
  unsigned char c11_identifier_chars;
  unsigned char xid_identifier_chars;
  unsigned char strict_iso;
  unsigned char ud_suffixes;
  unsigned char binary_literals;
  unsigned char digit_separator_quotes;
  unsigned char decimal_float_suffixes;
  unsigned char size_suffixes;
  unsigned char delimited_escapes;
  unsigned char true_false_in_if;
  bool pedantic_mode;
  bool traditional_mode;
  bool warn_traditional_c;
  bool long_long_warning;
  bool multichar_warning;
  bool ext_numeric_suffixes;
  bool dollar_idents;
  bool dollar_warning;
  signed char c90_c99_compat_warning;
  signed char c11_c23_compat_warning;
  size_t arith_bits;
  size_t int_bits;
  bool plain_char_unsigned;
  bool wchar_unsigned;
  bool u8char_unsigned;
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

  // #if evaluation: nonzero inside an operand that is not evaluated, where
  // its diagnostics stay silent.
  int unevaluated_depth;
};

#endif
