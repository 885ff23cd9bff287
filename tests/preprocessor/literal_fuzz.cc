// Fuzz target: the first three bytes choose the language flags and the
// kind of token, the rest is the body of a well-formed spelling (a number,
// or a string or character literal between its quotes) or a character
// name. Interpretation must not crash or read outside the spelling, and
// integer values must stay trimmed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preprocessor/charsets/ucn_names.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/exec_charset.h"
#include "preprocessor/interpret_string.h"
#include "preprocessor/numbers.h"

namespace {

// Aborts rather than asserting, so a failed check crashes the fuzz run even when NDEBUG turns
// assert off.
void check(bool ok) {
  if (!ok)
    abort();
}

// Swallows every diagnostic and reports it handled, so inputs that raise errors print nothing and
// interpretation goes on.
bool quiet_diagnostic(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason,
                      rich_location *, const char *, va_list *) {
  return true;
}

// The reader is a static, so iconv is set up once for 8-bit chars, 32-bit wide chars and
// big-endian order, while each input later overwrites only the language options.
cpp_reader *make_reader() {
  static cpp_reader pfile = {};
  pfile.cb.diagnostic = quiet_diagnostic;
  pfile.opts.char_bits = 8;
  pfile.opts.int_bits = 32;
  pfile.opts.wchar_bits = 32;
  pfile.opts.target_big_endian = true;
  cpp_init_iconv(&pfile);
  return &pfile;
}

// Bytes a and b each give eight on/off flags, one per bit; c picks the language modulo ASM + 1,
// and its top bit chooses 32-bit rather than 64-bit arithmetic.
void set_options(cpp_options &o, uint8_t a, uint8_t b, uint8_t c) {
  o.language = static_cast<c_lang>(c % (ASM + 1));
  o.c99_rules = a & 1;
  o.cplusplus_lang = (a >> 1) & 1;
  o.ext_pp_numbers = (a >> 2) & 1;
  o.c11_identifier_chars = (a >> 3) & 1;
  o.xid_identifier_chars = (a >> 4) & 1;
  o.strict_iso = (a >> 5) & 1;
  o.ud_suffixes = (a >> 6) & 1;
  o.binary_literals = (a >> 7) & 1;
  o.digit_separator_quotes = b & 1;
  o.decimal_float_suffixes = (b >> 1) & 1;
  o.size_suffixes = (b >> 2) & 1;
  o.delimited_escapes = (b >> 3) & 1;
  o.pedantic_mode = (b >> 4) & 1;
  o.ext_numeric_suffixes = (b >> 5) & 1;
  o.warn_traditional_c = (b >> 6) & 1;
  o.plain_char_unsigned = (b >> 7) & 1;
  o.arith_bits = (c & 0x80) ? 32 : 64;
  o.dollar_idents = true;
  o.dollar_warning = true;
}

const struct {
  const char *prefix;
  char quote;
  cpp_ttype type;
} literal_kinds[] = {
    {"", '"', CPP_STRING},      {"L", '"', CPP_WSTRING},      {"u", '"', CPP_STRING16},
    {"U", '"', CPP_STRING32},   {"u8", '"', CPP_UTF8STRING},  {"", '\'', CPP_CHAR},
    {"L", '\'', CPP_WCHAR},     {"u", '\'', CPP_CHAR16},      {"U", '\'', CPP_CHAR32},
    {"u8", '\'', CPP_UTF8CHAR}, {"", '"', CPP_UNEVAL_STRING},
};
// Eleven kinds, so a selector of 0 to 10 is a literal, 11 a number and 12 a character name.
const size_t n_literal_kinds = sizeof literal_kinds / sizeof literal_kinds[0];

void number(cpp_reader *pfile, std::string body) {
  // Only the part before the first NUL byte is kept, so the spelling holds no NUL.
  body = body.substr(0, body.find('\0'));
  // A preprocessing number starts with a digit, or a period and a digit.
  auto digit = [&](size_t i) {
    return i < body.size() && isdigit(static_cast<unsigned char>(body[i]));
  };
  // On an empty body, body[0] is the terminating '\0', which is defined for std::string, so a "1"
  // is prepended; ".x" likewise becomes "1.x", while ".5" is kept.
  if (!digit(0) && !(body[0] == '.' && digit(1)))
    body.insert(0, "1");
  cpp_token token = {};
  token.type = CPP_NUMBER;
  token.val.str.len = static_cast<unsigned int>(body.size());
  token.val.str.text = reinterpret_cast<const unsigned char *>(body.c_str());
  const char *ud_suffix = nullptr;
  unsigned int type = cpp_classify_number(pfile, &token, &ud_suffix, 0);
  // A user-defined suffix must point inside the spelling or at its end.
  if (ud_suffix)
    check(ud_suffix >= body.c_str() && ud_suffix <= body.c_str() + body.size());
  // The integer's value must have been trimmed: nothing in the upper half, and at most 32 bits
  // when arithmetic is 32-bit.
  if ((type & NK_CATEGORY) == NK_INTEGER) {
    cpp_num num = cpp_interpret_integer(pfile, &token, type);
    check(num.upper == 0);
    if (pfile->opts.arith_bits == 32)
      check(num.lower <= 0xFFFFFFFFu);
  }
}

void literal(cpp_reader *pfile, const std::string &body, size_t kind) {
  const auto &k = literal_kinds[kind];
  // For example, kind 1 with body ab gives the spelling L"ab".
  std::string spelling = std::string(k.prefix) + k.quote + body + k.quote;
  cpp_token token = {};
  token.type = static_cast<unsigned char>(k.type);
  token.val.str.len = static_cast<unsigned int>(spelling.size());
  token.val.str.text = reinterpret_cast<const unsigned char *>(spelling.c_str());
  if (k.quote == '\'') {
    unsigned int seen;
    int unsignedp;
    // Character constants are only interpreted to prove no crash; the value is thrown away.
    cpp_interpret_charconst(pfile, &token, &seen, &unsignedp);
    return;
  }
  cpp_string to = {0, nullptr};
  // The converted text is freed only when the call reports success.
  if (cpp_interpret_string(pfile, &token.val.str, 1, &to, k.type))
    free(const_cast<unsigned char *>(to.text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static cpp_reader *pfile = make_reader();
  // Inputs shorter than the three selector bytes are ignored.
  if (size < 3)
    return 0;
  set_options(pfile->opts, data[0], data[1], data[2]);
  std::string body(reinterpret_cast<const char *>(data + 3), size - 3);
  // data[2] also chose the language and arithmetic width in set_options, so those are tied to the
  // kind.
  size_t kind = data[2] % (n_literal_kinds + 2);
  if (kind == n_literal_kinds) {
    number(pfile, body);
  } else if (kind == n_literal_kinds + 1) {
    // One byte past the longest name, for the loose match's output.
    char canon[uname2c_max_name + 1];
    _cpp_uname2c_loose(body.data(), body.size(), canon);
    // The loose match runs on any length, but the exact lookup only on bodies no longer than the
    // longest name.
    if (body.size() <= uname2c_max_name)
      _cpp_uname2c(body.data(), body.size(), uname2c_tree, nullptr);
  } else {
    literal(pfile, body, kind);
  }
  return 0;
}
