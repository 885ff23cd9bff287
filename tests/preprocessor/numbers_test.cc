// Number classification and integer values: a table of tokens per
// language, checked where the dialects agree against clang's verdict, a
// property test of integer values against Python's int(), and the #if
// arithmetic on cpp_num.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "preprocessor/cpp_num.h"
#include "preprocessor/numbers.h"
#include "tests/preprocessor/literal_reader.h"

using namespace literal_test;

namespace {

// One token checked under one language and pedantic setting. The classification is compared as a
// whole bit mask, and the messages as one string.
struct number_case {
  c_lang lang;
  bool pedantic;
  const char *text;
  unsigned int classification;
  // Every message, "level:text" per line.
  const char *messages;
  // The -std= under which clang must agree on validity; null where the
  // dialects differ (fixed-point, decimal and _FloatN suffixes, ...).
  const char *clang_std;
};

// Shorthand for the kind-plus-radix bits most rows share. Size, suffix and other bits are OR-ed in
// per row.
const unsigned int INT10 = NK_INTEGER | NK_RADIX_10;
const unsigned int FLT10 = NK_FLOAT | NK_RADIX_10;
const unsigned int FLT16 = NK_FLOAT | NK_RADIX_16;

// clang-format off
const number_case number_cases[] = {
  {FERINC17, false, "0", INT10 | NK_SIZE_PLAIN, "", "c17"},
  {FERINC17, false, "7", INT10 | NK_SIZE_PLAIN, "", "c17"},
  {FERINC17, false, "08", NK_INVALID, "3:invalid digit \"8\" in octal constant\n", "c17"},
  {FERINC17, false, "08.5", FLT10 | NK_NO_TYPE_SUFFIX, "", "c17"},
  {FERINC17, false, "0x1f", NK_INTEGER | NK_RADIX_16 | NK_SIZE_PLAIN, "", "c17"},
  {FERINC17, false, "0xp1", NK_INVALID, "3:invalid suffix \"xp1\" on integer constant\n", "c17"},
  {CXX17, false, "0xp1", NK_UNSIGNED | NK_SIZE_LONGEST | NK_USER_SUFFIX | NK_INTEGER | NK_RADIX_8, "", nullptr},
  {FERINC17, false, "0x1.8p3", FLT16 | NK_NO_TYPE_SUFFIX, "", "c17"},
  {STDC17, true, "0x1.8p3", FLT16 | NK_NO_TYPE_SUFFIX, "", "c17"},
  {CXX11, true, "0x1.8p3", FLT16 | NK_NO_TYPE_SUFFIX, "2:use of C++17 hexadecimal floating constant\n", nullptr},
  {FERINC17, false, "0x1.8", NK_INVALID, "3:hexadecimal floating constants require an exponent\n", "c17"},
  {FERINC17, false, "0x.p1", NK_INVALID, "3:no digits in hexadecimal floating constant\n", "c17"},
  {FERINC17, false, "1e", NK_INVALID, "3:exponent has no digits\n", "c17"},
  {FERINC17, false, "1e+", NK_INVALID, "3:exponent has no digits\n", "c17"},
  {FERINC17, false, "1.2.3", NK_INVALID, "3:too many decimal points in number\n", "c17"},
  {FERINC17, false, "1.5e-3f", FLT10 | NK_SIZE_PLAIN, "", "c17"},
  {FERINC17, false, "1.5L", FLT10 | NK_SIZE_LONGEST, "", "c17"},
  {FERINC17, false, "1.5fl", NK_INVALID, "3:invalid suffix \"fl\" on floating constant\n", "c17"},
  {FERINC17, false, "1.0dd", FLT10 | NK_DECIMAL_FLOAT | NK_SIZE_LONG, "", nullptr},
  {FERINC17, false, "1.0dD", NK_INVALID, "3:invalid suffix \"dD\" on floating constant\n", nullptr},
  {STDC17, true, "1.0DF", FLT10 | NK_DECIMAL_FLOAT | NK_SIZE_PLAIN, "2:decimal float constants are a C23 feature\n", nullptr},
  {FERINC17, false, "0x1p2df", NK_INVALID, "3:invalid suffix \"df\" with hexadecimal floating constant\n", nullptr},
  {FERINC17, true, "1.0d", FLT10 | NK_SIZE_LONG, "2:suffix for double constant is a TOLVAR extension\n", nullptr},
  {FERINC17, false, "1.0f16", FLT10 | NK_FLOAT_N | (16u << 24), "", nullptr},
  {FERINC17, false, "1.0f32x", FLT10 | NK_FLOAT_NX | (32u << 24), "", nullptr},
  {FERINC17, false, "1.0f128", FLT10 | NK_FLOAT_N | (128u << 24), "", nullptr},
  {FERINC17, false, "1.0bf16", FLT10 | NK_BF16, "", nullptr},
  {FERINC17, false, "1.0BF16", FLT10 | NK_BF16, "", nullptr},
  {FERINC17, false, "1.0f96", NK_INVALID, "3:invalid suffix \"f96\" on floating constant\n", nullptr},
  {FERINC17, false, "1.0f24", NK_INVALID, "3:invalid suffix \"f24\" on floating constant\n", nullptr},
  {FERINC17, false, "1.0f16x", NK_INVALID, "3:invalid suffix \"f16x\" on floating constant\n", nullptr},
  {FERINC17, false, "1.0f256", NK_INVALID, "3:invalid suffix \"f256\" on floating constant\n", nullptr},
  {FERINC17, false, "1.0w", FLT10 | NK_SUFFIX_W, "", nullptr},
  {FERINC17, false, "1.0fi", FLT10 | NK_SIZE_PLAIN | NK_IMAGINARY, "", "c17"},
  {FERINC17, false, "1.5hk", FLT10 | NK_ACCUM | NK_SIZE_PLAIN, "", nullptr},
  {FERINC17, true, "1ulr", FLT10 | NK_FRACT | NK_UNSIGNED | NK_SIZE_LONG, "2:fixed-point constants are a TOLVAR extension\n", nullptr},
  {FERINC17, false, "017k", FLT10 | NK_ACCUM, "", nullptr},
  {FERINC17, false, "1i", INT10 | NK_SIZE_PLAIN | NK_IMAGINARY, "", "c17"},
  {FERINC17, true, "1i", INT10 | NK_SIZE_PLAIN | NK_IMAGINARY, "2:imaginary constants are a TOLVAR extension\n", nullptr},
  {CXX14, false, "1i", NK_UNSIGNED | NK_SIZE_LONGEST | NK_USER_SUFFIX | INT10, "", nullptr},
  {CXX14, false, "1.0if", NK_SIZE_LONGEST | NK_USER_SUFFIX | FLT10, "", nullptr},
  {FERINCXX11, false, "1i", INT10 | NK_SIZE_PLAIN | NK_IMAGINARY, "", nullptr},
  {FERINC17, false, "10u", INT10 | NK_SIZE_PLAIN | NK_UNSIGNED, "", "c17"},
  {FERINC17, false, "10LLu", INT10 | NK_SIZE_LONGEST | NK_UNSIGNED, "", "c17"},
  {FERINC17, false, "10uLL", INT10 | NK_SIZE_LONGEST | NK_UNSIGNED, "", "c17"},
  {FERINC17, false, "1lL", NK_INVALID, "3:invalid suffix \"lL\" on integer constant\n", "c17"},
  {FERINC17, false, "1lul", NK_INVALID, "3:invalid suffix \"lul\" on integer constant\n", "c17"},
  {FERINC17, false, "1uu", NK_INVALID, "3:invalid suffix \"uu\" on integer constant\n", "c17"},
  {FERINC17, false, "1lll", NK_INVALID, "3:invalid suffix \"lll\" on integer constant\n", "c17"},
  {CXX23, false, "1uz", INT10 | NK_SIZE_PLAIN | NK_UNSIGNED | NK_SIZE_SUFFIX, "", "c++2b"},
  {CXX23, false, "1Z", INT10 | NK_SIZE_PLAIN | NK_SIZE_SUFFIX, "", "c++2b"},
  {CXX20, false, "1zu", INT10 | NK_SIZE_PLAIN | NK_UNSIGNED | NK_SIZE_SUFFIX, "0:use of C++23 'size_t' integer constant\n", nullptr},
  {CXX20, false, "1z", INT10 | NK_SIZE_PLAIN | NK_SIZE_SUFFIX, "0:use of C++23 'make_signed_t<size_t>' integer constant\n", nullptr},
  {FERINC17, false, "1z", NK_INVALID, "3:invalid suffix \"z\" on integer constant\n", "c17"},
  {CXX23, false, "1zl", NK_UNSIGNED | NK_SIZE_LONGEST | NK_USER_SUFFIX | INT10, "", nullptr},
  {FERINC23, false, "1wb", INT10 | NK_SIZE_PLAIN | NK_BIT_PRECISE, "", nullptr},
  {FERINC23, false, "1uwb", INT10 | NK_SIZE_PLAIN | NK_BIT_PRECISE | NK_UNSIGNED, "", nullptr},
  {STDC17, true, "1wb", INT10 | NK_SIZE_PLAIN | NK_BIT_PRECISE, "2:ISO C does not support literal 'wb' suffixes before C23\n", nullptr},
  {FERINC17, false, "1wB", NK_INVALID, "3:invalid suffix \"wB\" on integer constant\n", nullptr},
  {CXX23, false, "1wb", NK_UNSIGNED | NK_SIZE_LONGEST | NK_USER_SUFFIX | INT10, "", nullptr},
  {FERINC17, false, "0b101", NK_INTEGER | NK_RADIX_2 | NK_SIZE_PLAIN, "", "c17"},
  {STDC17, true, "0b101", NK_INTEGER | NK_RADIX_2 | NK_SIZE_PLAIN, "2:binary constants are a C23 feature or TOLVAR extension\n", nullptr},
  {CXX11, true, "0b101", NK_INTEGER | NK_RADIX_2 | NK_SIZE_PLAIN, "2:binary constants are a C++14 feature or TOLVAR extension\n", nullptr},
  {CXX14, true, "0b101", NK_INTEGER | NK_RADIX_2 | NK_SIZE_PLAIN, "", "c++14"},
  {STDC23, true, "0b101", NK_INTEGER | NK_RADIX_2 | NK_SIZE_PLAIN, "", nullptr},
  {FERINC17, false, "0b102", NK_INVALID, "3:invalid digit \"2\" in binary constant\n", "c17"},
  {FERINC17, false, "0b1.0", NK_INVALID, "3:invalid prefix \"0b\" for floating constant\n", "c17"},
  {CXX14, false, "1'000'000", INT10 | NK_SIZE_PLAIN, "", "c++14"},
  {CXX14, false, "0x'1", NK_INVALID, "3:digit separator after base indicator\n", "c++14"},
  {CXX14, false, "1'.0", NK_INVALID, "3:digit separator adjacent to decimal point\n", "c++14"},
  // clang 14 accepts a separator right after the point.
  {CXX14, false, "1.'0", NK_INVALID, "3:digit separator adjacent to decimal point\n", nullptr},
  {CXX14, false, "1'e5", NK_INVALID, "3:digit separator adjacent to exponent\n", "c++14"},
  {CXX14, false, "1e'5", NK_INVALID, "3:digit separator adjacent to exponent\n", "c++14"},
  {CXX14, false, "1'", NK_INVALID, "3:digit separator outside digit sequence\n", nullptr},
  {CXX14, false, "1e5'", NK_INVALID, "3:digit separator outside digit sequence\n", nullptr},
  {CXX14, false, "1e1'5", FLT10 | NK_NO_TYPE_SUFFIX, "", "c++14"},
  {FERINC89, true, "1LL", INT10 | NK_SIZE_LONGEST, "", nullptr},
  {CXX98, true, "0x1p1", FLT16 | NK_NO_TYPE_SUFFIX, "2:use of C++17 hexadecimal floating constant\n", nullptr},
};
// clang-format on

// Every case's classification and messages.
TEST_F(literal_reader, ClassifyNumberCases) {
  for (const number_case &c : number_cases) {
    SCOPED_TRACE(std::to_string(c.lang) + " " + c.text);
    // Each case's messages are cleared first, so the string compared holds only what this token
    // produced.
    diagnostics().clear();
    set_lang(pfile.opts, c.lang);
    pfile.opts.pedantic_mode = c.pedantic;
    std::string text = c.text;
    cpp_token token = make_token(CPP_NUMBER, text);
    // ud_suffix starts as a non-null marker so the test can see whether the classifier wrote it.
    // It must come back null unless NK_USER_SUFFIX is set.
    const char *ud_suffix = "unset";
    unsigned int result = cpp_classify_number(&pfile, &token, &ud_suffix, 0);
    // Printed in hex on a mismatch so the flag bits can be read off directly.
    EXPECT_EQ(result, c.classification) << std::hex << result;
    EXPECT_EQ(messages(), c.messages);
    // For a user-defined suffix, the pointer must point into the token's text after its first
    // character.
    if (result & NK_USER_SUFFIX)
      EXPECT_TRUE(ud_suffix &&
                  ud_suffix > reinterpret_cast<const char *>(token.val.str.text))
          << "suffix not found";
    else
      EXPECT_EQ(ud_suffix, nullptr);
  }
}

// clang's verdict on the same tokens, one run per -std. Each token has
// three lines of its own, so that clang's recovery after one bad token (an
// unterminated character constant runs to the end of its line) stops
// before the next.
TEST(ClassifyNumberOracle, ValidityAgreesWithClang) {
  // Only rows with a clang_std take part, grouped by standard so that each standard needs just one
  // clang run.
  std::map<std::string, std::vector<const number_case *>> cases;
  for (const number_case &c : number_cases)
    if (c.clang_std)
      cases[c.clang_std].push_back(&c);
  for (const auto &[std_name, list] : cases) {
    std::string source;
    for (size_t i = 0; i < list.size(); i++)
      source += "void f" + std::to_string(i) + "(void) {\n  double v = " + list[i]->text +
                "\n; (void)v; }\n";
    // True when std_name begins with "c++"; rfind from position 0 only matches there.
    bool cxx = std_name.rfind("c++", 0) == 0;
    // The quoted 'EOF' here-document keeps the shell from expanding $ or backslashes in the
    // source. -w hides warnings, so only errors are matched, and -ferror-limit=0 keeps clang
    // reporting past its default cap.
    std::string command = std::string("clang -fsyntax-only -w -ferror-limit=0 -x ") +
                          (cxx ? "c++" : "c") + " -std=" + std_name +
                          " - 2>&1 <<'EOF'\n" + source + "EOF\n";
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<bool> clang_error(list.size());
    char line[4096];
    while (fgets(line, sizeof line, p)) {
      unsigned int line_number;
      // Only lines of the form "<stdin>:N:" that contain "error:" count. The check that
      // line_number is positive guards the unsigned subtraction, and the bound check drops lines
      // past the last case.
      if (sscanf(line, "<stdin>:%u:", &line_number) == 1 && strstr(line, "error:") &&
          line_number > 0 && (line_number - 1) / 3 < list.size())
        clang_error[(line_number - 1) / 3] = true;
    }
    pclose(p);
    // clang must reject exactly the tokens the table classifies as NK_INVALID.
    for (size_t i = 0; i < list.size(); i++)
      EXPECT_EQ(clang_error[i], list[i]->classification == NK_INVALID)
          << std_name << " " << list[i]->text;
  }
}

// A decimal, hex, octal or binary constant with the precision to interpret it at (arith_bits) and
// the expected halves of the resulting cpp_num.
struct integer_case {
  const char *text;
  size_t arith_bits;
  uint64_t upper, lower;
  bool unsigned_value;
  const char *messages;
};

// clang-format off
const integer_case integer_cases[] = {
  {"0", 64, 0, 0, false, ""},
  {"18446744073709551615", 64, 0, ~0ull, true, "2:integer constant is so large that it is unsigned\n"},
  {"18446744073709551616", 64, 0, 0, false, "2:integer constant is too large for its type\n"},
  {"9223372036854775807", 64, 0, 0x7fffffffffffffffull, false, ""},
  {"0xffffffffffffffff", 64, 0, ~0ull, true, ""},
  {"0x10000000000000000", 64, 0, 0, false, "2:integer constant is too large for its type\n"},
  {"01777777777777777777777", 64, 0, ~0ull, true, ""},
  {"0b1111", 64, 0, 15, false, ""},
  {"1'000'000", 64, 0, 1000000, false, ""},
  {"4294967295", 32, 0, 0xffffffff, true, "2:integer constant is so large that it is unsigned\n"},
  {"4294967296", 32, 0, 0, false, "2:integer constant is too large for its type\n"},
  {"0x123456789abcdef0123456789abcdef", 128, 0x0123456789abcdefull, 0x0123456789abcdefull, false, ""},
  {"42u", 64, 0, 42, true, ""},
};
// clang-format on

TEST_F(literal_reader, InterpretIntegerCases) {
  // C++14 accepts digit separators and binary constants, both of which the cases use.
  set_lang(pfile.opts, CXX14);
  for (const integer_case &c : integer_cases) {
    SCOPED_TRACE(c.text);
    diagnostics().clear();
    // The precision is set per case. The same digits, 4294967295, fit as an unsigned value at 32
    // bits, while one more overflows.
    pfile.opts.arith_bits = c.arith_bits;
    std::string text = c.text;
    cpp_token token = make_token(CPP_NUMBER, text);
    unsigned int type = cpp_classify_number(&pfile, &token, nullptr, 0);
    // ASSERT ends the test, since interpreting a token classified as invalid is not meaningful.
    ASSERT_NE(type, NK_INVALID);
    cpp_num num = cpp_interpret_integer(&pfile, &token, type);
    EXPECT_EQ(num.upper, c.upper);
    EXPECT_EQ(num.lower, c.lower);
    EXPECT_EQ(num.unsigned_value, c.unsigned_value);
    EXPECT_EQ(messages(), c.messages);
  }
}

// Random constants in every radix against Python's int(): the value
// modulo 2^64 and whether it needed more than 64 bits.
TEST_F(literal_reader, InterpretIntegerAgreesWithPython) {
  // A fixed seed makes the 400 constants the same on every run.
  std::mt19937_64 rng(20261214);
  const char digits[] = "0123456789abcdef";
  const struct {
    unsigned int base;
    const char *prefix;
  } radices[] = {{10, ""}, {16, "0x"}, {8, "0"}, {2, "0b"}};
  // The Python side strips the digit separators (chr(39) avoids writing a quote inside the
  // single-quoted shell argument), parses the body in the given base, and prints the value modulo
  // 2^64 together with 1 if it needed more than 64 bits.
  std::string program = "import sys\nfor line in sys.stdin:\n"
                        "    t, b = line.split()\n"
                        "    v = int(t.replace(chr(39), \"\"), int(b))\n"
                        "    print(v % 2**64, int(v >= 2**64))\n";
  std::vector<std::string> texts;
  std::string input;
  for (int i = 0; i < 400; i++) {
    const auto &r = radices[i % 4];
    // Binary bodies get up to 70 digits and the others up to 24. A 24-digit decimal or hex
    // constant is far beyond 2^64 (about 1.8e19), so both overflowing and fitting cases occur.
    size_t len = 1 + rng() % (r.base == 2 ? 70 : 24);
    std::string body;
    for (size_t k = 0; k < len; k++) {
      body += digits[rng() % r.base];
      // A separator is only placed between two digits, never first, last or twice in a row, so
      // every body is a valid C++14 constant.
      if (k + 1 < len && rng() % 7 == 0)
        body += '\'';
    }
    // A decimal body starting with 0 would be read as octal, so its first digit is forced to 1.
    if (r.base == 10 && body[0] == '0')
      body[0] = '1';
    texts.push_back(r.prefix + body);
    // Python gets the body without its prefix, plus the base to parse it in.
    input += body + " " + std::to_string(r.base) + "\n";
  }
  std::string command =
      std::string(TOLVAR_PYTHON3) + " -c '" + program + "' <<'EOF'\n" + input + "EOF\n";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  set_lang(pfile.opts, CXX14);
  for (const std::string &text : texts) {
    unsigned long long expect_value = 0;
    int expect_overflow = 0;
    // The answers arrive in the same order as texts, one line per constant.
    ASSERT_EQ(fscanf(p, "%llu %d", &expect_value, &expect_overflow), 2);
    diagnostics().clear();
    cpp_token token = make_token(CPP_NUMBER, text);
    unsigned int type = cpp_classify_number(&pfile, &token, nullptr, 0);
    ASSERT_NE(type, NK_INVALID) << text;
    cpp_num num = cpp_interpret_integer(&pfile, &token, type);
    EXPECT_EQ(num.lower, expect_value) << text;
    // Even for a constant that overflowed, the upper half must stay zero.
    EXPECT_EQ(num.upper, 0u) << text;
    // Overflow is only visible through the "too large" diagnostic, which is matched against
    // Python's verdict.
    bool too_large = messages().find("too large") != std::string::npos;
    EXPECT_EQ(too_large, expect_overflow != 0) << text;
  }
  EXPECT_EQ(pclose(p), 0);
}

TEST_F(literal_reader, UserDefinedLiteralTypes) {
  // The add and remove functions map between the plain and _USERDEF token kinds. A kind with no
  // user-defined form, such as CPP_NUMBER, comes back unchanged.
  EXPECT_EQ(cpp_userdef_string_add_type(CPP_STRING16), CPP_STRING16_USERDEF);
  EXPECT_EQ(cpp_userdef_string_remove_type(CPP_UTF8STRING_USERDEF), CPP_UTF8STRING);
  EXPECT_EQ(cpp_userdef_char_add_type(CPP_WCHAR), CPP_WCHAR_USERDEF);
  EXPECT_EQ(cpp_userdef_char_remove_type(CPP_NUMBER), CPP_NUMBER);
  EXPECT_TRUE(cpp_userdef_string_p(CPP_STRING_USERDEF));
  EXPECT_FALSE(cpp_userdef_string_p(CPP_CHAR_USERDEF));
  EXPECT_TRUE(cpp_userdef_char_p(CPP_UTF8CHAR_USERDEF));
  // The string contains a single quote and the character constant below contains a double quote.
  // The suffix must still be found after the literal's own closing quote.
  std::string text = "u8\"a'b\"_km";
  cpp_token token = make_token(CPP_UTF8STRING_USERDEF, text);
  EXPECT_STREQ(cpp_get_userdef_suffix(&token), "_km");
  text = "'\"'_x";
  token = make_token(CPP_CHAR_USERDEF, text);
  EXPECT_STREQ(cpp_get_userdef_suffix(&token), "_x");
}

// #if arithmetic at 64 bits.
cpp_num make_num(int64_t v, bool unsigned_value = false) {
  // Negative values are stored in two's complement in lower. Upper, overflowed and the other
  // fields stay zero, so only the low 64 bits carry the value.
  cpp_num n = {};
  n.lower = static_cast<uint64_t>(v);
  n.unsigned_value = unsigned_value;
  return n;
}

TEST_F(literal_reader, NumArithmetic) {
  cpp_reader *r = &pfile;
  // -(2^63 - 1) - 1 is -2^63, which still fits, so there is no overflow and lower is
  // 0x8000000000000000.
  cpp_num min = num_binary_op(r, make_num(-9223372036854775807), make_num(1), CPP_MINUS);
  EXPECT_FALSE(min.overflowed);
  EXPECT_EQ(min.lower, 0x8000000000000000ull);
  EXPECT_EQ(num_inequality_op(r, min, make_num(0), CPP_LESS).lower, 1u);
  // One unsigned operand makes the comparison unsigned: -1 becomes 2^64 - 1, so "less than 0" is
  // false.
  EXPECT_EQ(num_inequality_op(r, make_num(-1), make_num(0, true), CPP_LESS).lower, 0u);
  EXPECT_TRUE(
      num_binary_op(r, make_num(0x7fffffffffffffff), make_num(1), CPP_PLUS).overflowed);
  // 0 - (-2^63) would be 2^63, one past the largest signed value. The same holds for dividing
  // -2^63 by -1 below.
  EXPECT_TRUE(num_binary_op(r, make_num(0), min, CPP_MINUS).overflowed);
  EXPECT_TRUE(num_div_op(r, min, make_num(-1), CPP_DIV, 0).overflowed);
  // Division truncates toward zero (-7 / 2 = -3), and a remainder takes the dividend's sign (-7 %
  // 2 = -1, 7 % -2 = 1).
  EXPECT_EQ(num_div_op(r, make_num(-7), make_num(2), CPP_DIV, 0).lower, uint64_t(-3));
  EXPECT_EQ(num_div_op(r, make_num(-7), make_num(2), CPP_MOD, 0).lower, uint64_t(-1));
  EXPECT_EQ(num_div_op(r, make_num(7), make_num(-2), CPP_MOD, 0).lower, 1u);
  // Unsigned -1 is 2^64 - 1, and a third of it is 0x5555555555555555.
  EXPECT_EQ(num_div_op(r, make_num(-1, true), make_num(3), CPP_DIV, 0).lower,
            0x5555555555555555ull);
  EXPECT_EQ(messages(), "");
  // Division by zero reports an error and yields the left operand, 5.
  EXPECT_EQ(num_div_op(r, make_num(5), make_num(0), CPP_DIV, 0).lower, 5u);
  EXPECT_EQ(messages(), "3:division by zero in #if\n");
  diagnostics().clear();
  // Inside an unevaluated operand the same division is not reported.
  pfile.unevaluated_depth = 1;
  num_div_op(r, make_num(5), make_num(0), CPP_MOD, 0);
  EXPECT_EQ(messages(), "");
  pfile.unevaluated_depth = 0;
  // 1 << 63 overflows a signed value. Unsigned 1 << 64 shifts every bit out and gives 0 without
  // overflow.
  EXPECT_TRUE(num_binary_op(r, make_num(1), make_num(63), CPP_LSHIFT).overflowed);
  cpp_num shifted = num_binary_op(r, make_num(1, true), make_num(64), CPP_LSHIFT);
  EXPECT_FALSE(shifted.overflowed);
  EXPECT_EQ(shifted.lower, 0u);
  EXPECT_EQ(num_binary_op(r, make_num(-16), make_num(2), CPP_RSHIFT).lower, uint64_t(-4));
  // A negative count shifts the other way: 1 >> -3 is 1 << 3 = 8. A signed right shift fills with
  // the sign bit, so -1 >> 100 stays all ones.
  EXPECT_EQ(num_binary_op(r, make_num(1), make_num(-3), CPP_RSHIFT).lower, 8u);
  EXPECT_EQ(num_binary_op(r, make_num(-1), make_num(100), CPP_RSHIFT).lower, ~0ull);
  // 2^32 * 2^31 = 2^63 overflows a signed value, but -2^32 * 2^31 = -2^63 fits exactly.
  EXPECT_TRUE(num_mul(r, make_num(0x100000000), make_num(0x80000000)).overflowed);
  cpp_num product = num_mul(r, make_num(-0x100000000), make_num(0x80000000));
  EXPECT_FALSE(product.overflowed);
  EXPECT_EQ(product.lower, 0x8000000000000000ull);
  EXPECT_EQ(num_mul(r, make_num(-3), make_num(5)).lower, uint64_t(-15));
  EXPECT_TRUE(num_unary_op(r, min, CPP_UMINUS).overflowed);
  EXPECT_EQ(num_unary_op(r, make_num(0), CPP_COMPL).lower, ~0ull);
  EXPECT_EQ(num_unary_op(r, make_num(0), CPP_NOT).lower, 1u);
  EXPECT_EQ(num_equality_op(r, make_num(-1, true), make_num(-1), CPP_EQ_EQ).lower, 1u);
  // 12 ^ 10 is 1100 ^ 1010 = 0110, which is 6.
  EXPECT_EQ(num_bitwise_op(r, make_num(12), make_num(10), CPP_XOR).lower, 6u);
  cpp_num narrow = make_num(0x80);
  // Bit 7 of 0x80 is the sign at 8 bits, so every higher bit of both halves becomes one.
  EXPECT_EQ(cpp_num_sign_extend(narrow, 8).lower, ~0ull - 0x7f);
  EXPECT_EQ(cpp_num_sign_extend(narrow, 8).upper, ~0ull);
  // In pedantic mode the comma operator still yields its right operand but is reported.
  pfile.opts.pedantic_mode = true;
  EXPECT_EQ(num_binary_op(r, make_num(3), make_num(4), CPP_COMMA).lower, 4u);
  EXPECT_EQ(messages(), "2:comma operator in operand of #if\n");
}

} // namespace
