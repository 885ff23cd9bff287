// A reader for one language row with a recording diagnostic callback, for
// the tests of escapes, literals and numbers.
#ifndef TESTS_PREPROCESSOR_LITERAL_READER_H
#define TESTS_PREPROCESSOR_LITERAL_READER_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/exec_charset.h"

namespace literal_test {

struct diagnostic {
  cpp_diagnostic_level level;
  cpp_warning_reason reason;
  std::string text;
};

inline std::vector<diagnostic> &diagnostics() {
  static std::vector<diagnostic> all;
  return all;
}

// Stands in for the host: records each message formatted. "%<" and "%>"
// are the host's quotes; printf does not know them, so they go first.
inline bool record_diagnostic(cpp_reader *, cpp_diagnostic_level level,
                              cpp_warning_reason reason, rich_location *,
                              const char *msgid, va_list *ap) {
  std::string format;
  for (const char *p = msgid; *p; p++) {
    if (p[0] == '%' && (p[1] == '<' || p[1] == '>')) {
      format += '\'';
      p++;
    } else {
      format += *p;
    }
  }
  char buf[1024];
  vsnprintf(buf, sizeof buf, format.c_str(), *ap);
  diagnostics().push_back({level, reason, buf});
  return true;
}

// The columns of the language table these parts read, in the table's
// order: c99_rules, cplusplus_lang, ext_pp_numbers, c11_identifier_chars,
// xid_identifier_chars, strict_iso, ud_suffixes, binary_literals,
// digit_separator_quotes, decimal_float_suffixes, size_suffixes,
// delimited_escapes, true_false_in_if.
struct lang_row {
  c_lang language;
  const char *flags;
};
// clang-format off
const lang_row lang_rows[] = {
  {FERINC89,   "0010000000000"},
  {FERINC99,   "1010000000000"},
  {FERINC17,   "1011000000000"},
  {FERINC23,   "1011100111001"},
  {STDC89,     "0000010000000"},
  {STDC99,     "1010010000000"},
  {STDC11,     "1011010000000"},
  {STDC17,     "1011010000000"},
  {STDC23,     "1011110111001"},
  {CXX98,      "0100110000001"},
  {FERINCXX11, "1111101000001"},
  {CXX11,      "1101111000001"},
  {CXX14,      "1101111110001"},
  {FERINCXX17, "1111111110001"},
  {CXX17,      "1111111110001"},
  {FERINCXX20, "1111111110001"},
  {CXX20,      "1111111110001"},
  {CXX23,      "1111111110111"},
};
// clang-format on

inline void set_lang(cpp_options &o, c_lang language) {
  const lang_row *row = nullptr;
  for (const lang_row &r : lang_rows)
    if (r.language == language)
      row = &r;
  ASSERT_NE(row, nullptr) << language;
  const char *f = row->flags;
  o.language = language;
  o.c99_rules = f[0] == '1';
  o.cplusplus_lang = f[1] == '1';
  o.ext_pp_numbers = f[2] == '1';
  o.c11_identifier_chars = f[3] == '1';
  o.xid_identifier_chars = f[4] == '1';
  o.strict_iso = f[5] == '1';
  o.ud_suffixes = f[6] == '1';
  o.binary_literals = f[7] == '1';
  o.digit_separator_quotes = f[8] == '1';
  o.decimal_float_suffixes = f[9] == '1';
  o.size_suffixes = f[10] == '1';
  o.delimited_escapes = f[11] == '1';
  o.true_false_in_if = f[12] == '1';
}

struct literal_reader : testing::Test {
  cpp_reader pfile = {};
  bool iconv_ready = false;

  void SetUp() override {
    diagnostics().clear();
    pfile.cb.diagnostic = record_diagnostic;
    cpp_options &o = pfile.opts;
    o.char_bits = 8;
    o.int_bits = 32;
    o.wchar_bits = 32;
    o.arith_bits = 64;
    o.target_big_endian = true;
    o.wchar_unsigned = true;
    o.u8char_unsigned = true;
    o.multichar_warning = true;
    o.ext_numeric_suffixes = true;
    o.dollar_idents = true;
    o.dollar_warning = true;
    o.c90_c99_compat_warning = -1;
    o.c11_c23_compat_warning = -1;
    set_lang(o, FERINC17);
  }
  void TearDown() override {
    if (iconv_ready)
      _cpp_destroy_iconv(&pfile);
  }
  void init_iconv() {
    if (iconv_ready)
      _cpp_destroy_iconv(&pfile);
    cpp_init_iconv(&pfile);
    iconv_ready = true;
  }

  // The messages so far, one per line, each "level:text".
  static std::string messages() {
    std::string out;
    for (const diagnostic &d : diagnostics())
      out += std::to_string(d.level) + ":" + d.text + "\n";
    return out;
  }
};

// A literal-category token over TEXT, which must outlive it.
inline cpp_token make_token(cpp_ttype type, const std::string &text) {
  cpp_token token = {};
  token.type = static_cast<unsigned char>(type);
  token.val.str.len = static_cast<unsigned int>(text.size());
  token.val.str.text = reinterpret_cast<const unsigned char *>(text.c_str());
  return token;
}

} // namespace literal_test

#endif
