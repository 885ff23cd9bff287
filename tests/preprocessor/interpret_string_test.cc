// String and character-constant interpretation: literals in the five
// execution character sets against python3's codecs, escapes and their
// messages, character-constant values checked by clang's static_assert,
// and the source ranges of a string's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "preprocessor/interpret_string.h"
#include "preprocessor/locations/string_locations.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/literal_reader.h"

using namespace literal_test;

namespace {

// Writes each byte as two uppercase hex digits, so the result is twice len characters long; for
// example the bytes C3 A9 give "C3A9". The four-byte buffer holds the two digits and snprintf's
// NUL. Uppercase matches both the Python program's .hex().upper() and the expected strings in the
// tables.
std::string to_hex(const unsigned char *bytes, size_t len) {
  std::string hex;
  char buf[4];
  for (size_t i = 0; i < len; i++) {
    snprintf(buf, sizeof buf, "%02X", bytes[i]);
    hex += buf;
  }
  return hex;
}

// ok is what the interpreting call returned; hex is left empty when it failed, so a failed case
// can only be compared by ok and by its messages.
struct interpreted {
  bool ok;
  std::string hex;
};

// Fixture that passes literal spellings to the string interpreter and turns the interpreted bytes
// into hex for comparison.
struct string_reader : literal_reader {
  // Several spellings are handed over together as one run of adjacent literals, and they come back
  // as a single result with one terminating NUL.
  interpreted interpret(const std::vector<std::string> &spellings, cpp_ttype type,
                        bool notranslate = false) {
    // Each cpp_string points into the caller's std::string buffer without copying it, so the
    // spellings must stay alive until the call returns.
    std::vector<cpp_string> from;
    for (const std::string &s : spellings)
      from.push_back({static_cast<unsigned int>(s.size()),
                      reinterpret_cast<const unsigned char *>(s.c_str())});
    // Starting from an empty result lets the free below run on every path, even when the
    // interpreter leaves the result untouched.
    cpp_string to = {0, nullptr};
    // The notranslate variant keeps characters in the source encoding: in the IBM037 test it turns
    // "A" into 41, while the normal variant converts ordinary text into the narrow execution set.
    bool ok = notranslate
                  ? cpp_interpret_string_notranslate(&pfile, from.data(), from.size(),
                                                     &to, type)
                  : cpp_interpret_string(&pfile, from.data(), from.size(), &to, type);
    interpreted result = {ok, ok ? to_hex(to.text, to.len) : ""};
    // The caller owns the interpreter's output buffer, so it is freed here whether or not the call
    // succeeded.
    free(const_cast<unsigned char *>(to.text));
    return result;
  }
};

// Literal bodies that mean the same in Python: \x with two digits, octal
// with three, \N{...}, \u, \U and the simple escapes.
const char *const python_bodies[] = {
    "hello\\n",
    "caf\\u00e9 \\U0001F600",
    "\\N{GREEK SMALL LETTER ALPHA}\\t\\101\\\\\\\"\\'\\a\\b\\f\\v\\r",
    "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 direct",
    "\\x41z\\0",
    "",
};

// One execution character set to test: the literal prefix, the token type that prefix gives, the
// target byte order and the narrow execution set to select.
struct charset_row {
  const char *prefix;
  cpp_ttype type;
  // Byte order of the code units in wide results; Python's codec must use the same order, which is
  // why the u, U and L rows appear once for each order.
  bool big_endian;
  // Name of the narrow execution character set to select; nullptr leaves the set unchanged.
  const char *narrow;
  // Python's codec and the width of the terminating NUL.
  const char *codec;
  int nul_bytes;
};

// The L rows use 32-bit codecs, so they expect wchar_t to be four bytes wide. The last row selects
// the ISO-8859-15 narrow set and compares it against Python's iso8859-15 codec.
const charset_row charset_rows[] = {
    {"", CPP_STRING, true, nullptr, "utf-8", 1},
    {"u8", CPP_UTF8STRING, true, nullptr, "utf-8", 1},
    {"u", CPP_STRING16, true, nullptr, "utf-16-be", 2},
    {"u", CPP_STRING16, false, nullptr, "utf-16-le", 2},
    {"U", CPP_STRING32, true, nullptr, "utf-32-be", 4},
    {"U", CPP_STRING32, false, nullptr, "utf-32-le", 4},
    {"L", CPP_WSTRING, true, nullptr, "utf-32-be", 4},
    {"L", CPP_WSTRING, false, nullptr, "utf-32-le", 4},
    {"", CPP_STRING, true, "ISO-8859-15", "iso8859-15", 1},
};

// Python computes each expected encoding. The input has one line per row and body, in the same
// order as the nested loops below, and those loops read the output lines back in that order, so
// both pairs of loops must visit rows and bodies identically.
TEST_F(string_reader, LiteralsAgreeWithPythonCodecs) {
  std::string input;
  // Each line is the codec name, a tab, then the literal body exactly as written in C.
  for (const charset_row &row : charset_rows)
    for (const char *body : python_bodies) {
      // The Euro sign and the emoji do not fit ISO-8859-15's neighbours.
      input += std::string(row.codec) + "\t" + body + "\n";
    }
  // The program places each body inside double quotes and evaluates it as a Python string literal,
  // so Python interprets the escapes. It then prints the encoded bytes in uppercase hex, or "-"
  // when the codec cannot represent a character.
  std::string program =
      "import sys, ast\n"
      "for line in sys.stdin.buffer:\n"
      "    codec, body = line.rstrip(b\"\\n\").split(b\"\\t\", 1)\n"
      "    text = ast.literal_eval(\"\\\"\" + body.decode() + \"\\\"\")\n"
      "    try: print(text.encode(codec.decode()).hex().upper())\n"
      "    except UnicodeEncodeError: print(\"-\")\n";
  // The program sits inside single quotes, so it must contain none itself. The input goes through
  // a here-document with a quoted delimiter, so the shell does not expand it.
  std::string command =
      std::string(TOLVAR_PYTHON3) + " -c '" + program + "' <<'EOF'\n" + input + "EOF\n";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  // Each expected line must fit in this buffer, newline included.
  char line[4096];
  for (const charset_row &row : charset_rows) {
    // The row's options are set before init_iconv, so the conversion it prepares uses this row's
    // byte order and narrow set.
    pfile.opts.target_big_endian = row.big_endian;
    pfile.opts.narrow_exec_charset = row.narrow;
    init_iconv();
    for (const char *body : python_bodies) {
      // Reads exactly one Python line per body; running out of lines fails the test here instead
      // of comparing against stale text.
      ASSERT_TRUE(fgets(line, sizeof line, p));
      std::string expect = line;
      // Removes the newline that fgets kept.
      expect.pop_back();
      // Diagnostics are cleared for each literal, so messages() holds only what this literal
      // produced.
      diagnostics().clear();
      interpreted got =
          interpret({std::string(row.prefix) + "\"" + body + "\""}, row.type);
      // A character the set lacks: reported; text (not an escape) fails.
      if (expect == "-") {
        // Only the conversion message is checked here; ok and the bytes are not checked, because
        // the literal still contains text that the set lacks.
        EXPECT_NE(messages().find("converting"), std::string::npos) << messages();
        continue;
      }
      // Python encodes without a terminator, while the interpreter appends a NUL one code unit
      // wide. For utf-16 that is two bytes, so "0000" is appended to the expected hex.
      expect += std::string(row.nul_bytes * 2, '0');
      EXPECT_TRUE(got.ok) << row.codec << " " << body << messages();
      EXPECT_EQ(got.hex, expect) << row.codec << " " << body;
      EXPECT_EQ(messages(), "") << row.codec << " " << body;
    }
  }
  // A nonzero status means Python failed, which could leave the expected lines incomplete.
  EXPECT_EQ(pclose(p), 0);
}

// One escape to interpret: hex is the expected result including the terminating NUL, and messages
// is the exact text messages() should hold, empty when nothing is reported.
struct escape_case {
  const char *spelling;
  cpp_ttype type;
  bool pedantic;
  const char *hex;
  const char *messages;
};

// clang-format off
const escape_case escape_cases[] = {
  {"L\"\\x41\"", CPP_WSTRING, false, "0000004100000000", ""},
  {"\"\\400\"", CPP_STRING, false, "0000", "2:octal escape sequence out of range\n"},
  {"\"\\1234\"", CPP_STRING, false, "533400", ""},
  {"\"\\o{}\"", CPP_STRING, false, "00", "3:empty delimited escape sequence\n"},
  {"\"\\o{777}\"", CPP_STRING, false, "FF00", "2:octal escape sequence out of range\n"},
  {"\"\\o{101}\"", CPP_STRING, true, "4100", "2:delimited escape sequences are only valid in C++23\n"},
  {"\"\\o{12\"", CPP_STRING, false, "00", "3:'\\o{' not terminated with '}' after \\o{12\n"},
  {"\"\\o12\"", CPP_STRING, false, "0A00", "3:'\\o' not followed by '{'\n"},
  {"\"\\o\"", CPP_STRING, false, "0000", "3:'\\o' not followed by '{'\n"},
  {"\"\\x\"", CPP_STRING, false, "00", "3:\\x used with no following hex digits\n"},
  {"\"\\xg\"", CPP_STRING, false, "6700", "3:\\x used with no following hex digits\n"},
  {"\"\\x{41\"", CPP_STRING, false, "00", "3:'\\x{' not terminated with '}' after \\x{41\n"},
  {"\"\\x{}\"", CPP_STRING, false, "00", "3:empty delimited escape sequence\n"},
  {"\"\\x{\"", CPP_STRING, false, "00", "3:\\x used with no following hex digits\n"},
  {"\"\\x{4142}\"", CPP_STRING, false, "4200", "2:hex escape sequence out of range\n"},
  {"\"\\x100\"", CPP_STRING, false, "0000", "2:hex escape sequence out of range\n"},
  {"u\"\\x12345\"", CPP_STRING16, false, "23450000", "2:hex escape sequence out of range\n"},
  {"U\"\\x123456789\"", CPP_STRING32, false, "2345678900000000", "2:hex escape sequence out of range\n"},
  {"\"\\q\"", CPP_STRING, false, "7100", "2:unknown escape sequence: '\\q'\n"},
  {"\"\\\x01\"", CPP_STRING, false, "0100", "2:unknown escape sequence: '\\001'\n"},
  {"\"\\(\"", CPP_STRING, false, "2800", ""},
  {"\"\\(\"", CPP_STRING, true, "2800", "2:unknown escape sequence: '\\('\n"},
  {"\"\\e\"", CPP_STRING, false, "1B00", ""},
  {"\"\\E\"", CPP_STRING, true, "1B00", "2:non-ISO-standard escape sequence, '\\E'\n"},
  {"\"\\x41\"", CPP_UNEVAL_STRING, true, "4100", "2:numeric escape sequence in unevaluated string: '\\x'\n"},
  {"R\"xy(a\\n)xy\"", CPP_STRING, false, "615C6E00", ""},
  {"u8R\"(\xc3\xa9)\"", CPP_UTF8STRING, false, "C3A900", ""},
  {"uR\"(\xc3\xa9)\"", CPP_STRING16, false, "00E90000", ""},
  {"\"\\u00e9\"", CPP_STRING, false, "C3A900", ""},
  {"\"\\N{LF}\"", CPP_STRING, false, "C38000", "3:\\N{LF} is not a valid universal character\n"},
};
// clang-format on

TEST_F(string_reader, EscapesAndTheirMessages) {
  // Under C++20 the delimited escapes \o{...} and \x{...} are accepted; the pedantic case expects
  // only the note that they belong to C++23.
  set_lang(pfile.opts, CXX20);
  init_iconv();
  for (const escape_case &c : escape_cases) {
    diagnostics().clear();
    // The pedantic setting changes for each case, so it is reset every time.
    pfile.opts.pedantic_mode = c.pedantic;
    interpreted got = interpret({c.spelling}, c.type);
    // Every case expects success even when an error is reported. The hex then shows the recovered
    // value: for "\1234", at most three octal digits are read (0123 is 0x53) and "4" follows as
    // 0x34, giving 533400. For u"\x12345", only the low 16 bits, 0x2345, are kept.
    EXPECT_TRUE(got.ok) << c.spelling;
    EXPECT_EQ(got.hex, c.hex) << c.spelling;
    EXPECT_EQ(messages(), c.messages) << c.spelling;
  }
}

// IBM037 is a narrow set whose letters differ from UTF-8, so the conversion shows in the bytes.
TEST_F(string_reader, NarrowSetOtherThanUtf8) {
  pfile.opts.narrow_exec_charset = "IBM037";
  init_iconv();
  // A numeric escape is a code unit: it is not converted.
  EXPECT_EQ(interpret({"\"\\x41.\""}, CPP_STRING).hex, "414B00");
  // A simple escape names a character, so it is converted like text: \n becomes 25 in this set,
  // not 0A.
  EXPECT_EQ(interpret({"\"\\n\""}, CPP_STRING).hex, "2500");
  // Without translation the character stays in the source encoding, 41.
  EXPECT_EQ(interpret({"\"A\""}, CPP_STRING, true).hex, "4100");
  // Two adjacent spellings become one literal with a single terminating NUL; a and b convert to 81
  // and 82.
  EXPECT_EQ(interpret({"\"a\"", "\"b\""}, CPP_STRING).hex, "818200");
  // Messages are not cleared between the calls above, so this checks that none of the four
  // produced a message.
  EXPECT_EQ(messages(), "");
}

// The unprefixed middle spelling is joined as part of a u literal. Every code unit of the result
// is two bytes: a is 0061, b is 0062, é is 00E9, then a two-byte NUL.
TEST_F(string_reader, AdjacentSpellingsJoin) {
  init_iconv();
  EXPECT_EQ(interpret({"u\"a\"", "\"b\"", "u\"\\u00e9\""}, CPP_STRING16).hex,
            "0061006200E90000");
}

// One character constant: value is what cpp_interpret_charconst returns, chars_seen is the count
// it reports, unsigned_flag is the signedness it reports, and messages is the exact text
// messages() should hold.
struct charconst_case {
  c_lang lang;
  bool pedantic;
  bool plain_char_unsigned;
  cpp_ttype type;
  const char *spelling;
  cppchar_t value;
  unsigned int chars_seen;
  int unsigned_flag;
  const char *messages;
  // Whether clang's static_assert checks the value (under the language's
  // C or C++ standard); clang rejects some of these outright.
  bool clang;
};

// clang-format off
const charconst_case charconst_cases[] = {
  {STDC17, false, false, CPP_CHAR, "'a'", 0x61, 1, 0, "", true},
  {STDC17, false, false, CPP_CHAR, "'ab'", 0x6162, 2, 0, "0:multi-character character constant\n", true},
  {STDC17, false, false, CPP_CHAR, "'abcd'", 0x61626364, 4, 0, "0:multi-character character constant\n", true},
  {STDC17, false, false, CPP_CHAR, "'abcde'", 0x62636465, 4, 0, "0:multi-character literal with 5 characters exceeds 'int' size of 4 bytes\n", true},
  {STDC17, false, false, CPP_CHAR, "'\\377'", 0xFFFFFFFF, 1, 0, "", true},
  {STDC17, false, true, CPP_CHAR, "'\\377'", 0xFF, 1, 1, "", false},
  {STDC17, false, false, CPP_CHAR, "'\\xff\\x01'", 0xFF01, 2, 0, "0:multi-character character constant\n", true},
  {STDC17, false, false, CPP_CHAR, "'\\n'", 10, 1, 0, "", true},
  {STDC17, false, false, CPP_CHAR, "''", 0, 0, 0, "3:empty character constant\n", false},
  {STDC17, false, false, CPP_WCHAR, "L'ab'", 0x62, 1, 1, "0:multi-character literal cannot have an encoding prefix\n", false},
  {CXX23, false, false, CPP_WCHAR, "L'ab'", 0x62, 1, 1, "3:multi-character literal cannot have an encoding prefix\n", false},
  {STDC17, false, false, CPP_WCHAR, "L'\\u00e9'", 0xE9, 1, 1, "", true},
  {STDC17, false, false, CPP_CHAR16, "u'\\u00e9'", 0xE9, 1, 1, "", true},
  {CXX23, false, false, CPP_CHAR16, "u'\\U0001F600'", 0xDE00, 1, 1, "3:character not encodable in a single code unit\n", false},
  {STDC17, false, false, CPP_CHAR32, "U'\\U0001F600'", 0x1F600, 1, 1, "", true},
  {STDC17, false, false, CPP_WCHAR, "L''", 0, 0, 0, "3:empty character constant\n", false},
  {STDC23, false, false, CPP_UTF8CHAR, "u8'a'", 0x61, 1, 1, "", false},
  {STDC23, false, false, CPP_UTF8CHAR, "u8'ab'", 0x62, 1, 1, "3:multi-character literal cannot have an encoding prefix\n", false},
  {STDC23, false, false, CPP_UTF8CHAR, "u8'\\u00e9'", 0xA9, 1, 1, "3:character not encodable in a single code unit\n", false},
  {CXX23, true, false, CPP_CHAR, "'\xc3\xa9'", 0xC3A9, 2, 0, "2:character not encodable in a single execution character code unit\n", false},
  {CXX23, true, false, CPP_CHAR, "'a\xc3\xa9'", 0x61C3A9, 3, 0, "2:at least one character in a multi-character literal not encodable in a single execution character code unit\n", false},
};
// clang-format on

TEST_F(string_reader, CharacterConstants) {
  // init_iconv runs once; the language and the char signedness change per case after that.
  init_iconv();
  for (const charconst_case &c : charconst_cases) {
    diagnostics().clear();
    set_lang(pfile.opts, c.lang);
    pfile.opts.pedantic_mode = c.pedantic;
    pfile.opts.plain_char_unsigned = c.plain_char_unsigned;
    std::string text = c.spelling;
    cpp_token token = make_token(c.type, text);
    // The value 99 is one neither output takes in any case, so a mismatch shows whether the
    // function wrote an output at all.
    unsigned int seen = 99;
    int unsigned_flag = 99;
    // Multi-character constants keep the last four characters: 'abcde' gives 0x62636465 with four
    // characters seen. With signed plain char, '\377' sign-extends to 0xFFFFFFFF; with unsigned
    // plain char it stays 0xFF and is flagged unsigned.
    cppchar_t value = cpp_interpret_charconst(&pfile, &token, &seen, &unsigned_flag);
    EXPECT_EQ(value, c.value) << c.spelling << std::hex << " " << value;
    EXPECT_EQ(seen, c.chars_seen) << c.spelling;
    EXPECT_EQ(unsigned_flag, c.unsigned_flag) << c.spelling;
    EXPECT_EQ(messages(), c.messages) << c.spelling;
  }
}

// The values above as clang computes them.
TEST(CharacterConstantOracle, ValuesAgreeWithClang) {
  // Builds one C source containing a _Static_assert for each case that clang checks; the other
  // cases are skipped.
  std::string source;
  for (const charconst_case &c : charconst_cases) {
    if (!c.clang)
      continue;
    // Gives the value C sees. A signed result is read through int, so 0xFFFFFFFF becomes -1; an
    // unsigned result is kept as it is. The LL suffix makes the comparison use long long.
    long long value = c.unsigned_flag ? static_cast<long long>(c.value)
                                      : static_cast<long long>(static_cast<int>(c.value));
    // The assertion message is the expected number, so a failure's output shows which value
    // disagreed.
    source += std::string("_Static_assert(") + c.spelling +
              " == " + std::to_string(value) + "LL, \"" + std::to_string(value) +
              "\");\n";
  }
  // Every case is compiled as C17, with uchar.h and wchar.h included for the u, U and L constants.
  // -w silences warnings such as the multi-character ones, and stderr is merged into the output,
  // so only failed assertions or errors produce text.
  std::string command = "clang -fsyntax-only -w -x c "
                        "-std=c17 -include uchar.h -include wchar.h - 2>&1 <<'EOF'\n" +
                        source + "EOF\n";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  // Reads clang's output until EOF, so the pipe is drained before pclose waits for the process.
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, "");
}

TEST_F(string_reader, SubstringRanges) {
  init_iconv();
  one_file_line_table table("ranges.c", 5, 100);
  // The reader must use this table for the locations that the ranges are checked against.
  pfile.line_table = &table.set;
  // Column 10: u8"a\x41\u00e9b"
  std::string spelling = "u8\"a\\x41\\u00e9b\"";
  cpp_string from = {static_cast<unsigned int>(spelling.size()),
                     reinterpret_cast<const unsigned char *>(spelling.c_str())};
  cpp_string_location_reader loc_reader(table.pos(1, 10), &table.set);
  cpp_substring_ranges ranges;
  // nullptr means success; otherwise the result is the reason the ranges could not be computed.
  EXPECT_EQ(
      cpp_interpret_string_ranges(&pfile, &from, &loc_reader, 1, &ranges, CPP_UTF8STRING),
      nullptr);
  // a, \x41, two bytes of \u00e9, b, the NUL at the quote.
  const int columns[][2] = {{13, 13}, {14, 17}, {18, 23}, {18, 23}, {24, 24}, {25, 25}};
  // Five bytes plus the NUL give six ranges.
  ASSERT_EQ(ranges.get_num_ranges(), 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(ranges.get_range(i).start, table.pos(1, columns[i][0])) << i;
    EXPECT_EQ(ranges.get_range(i).finish, table.pos(1, columns[i][1])) << i;
  }
  // A separate location reader, starting at the same place, is used for the second call.
  cpp_string_location_reader wide_reader(table.pos(1, 10), &table.set);
  cpp_substring_ranges wide_ranges;
  // With a wide type the execution set differs from the source set, so no ranges are produced and
  // the reason comes back as text.
  EXPECT_STREQ(cpp_interpret_string_ranges(&pfile, &from, &wide_reader, 1, &wide_ranges,
                                           CPP_WSTRING),
               "execution character set != source character set");
  // Diagnostics are silenced, and a missing quote fails.
  std::string bad = "x";
  // The spelling "x" has no quote at all.
  cpp_string bad_from = {1, reinterpret_cast<const unsigned char *>(bad.c_str())};
  cpp_string_location_reader bad_reader(table.pos(1, 10), &table.set);
  EXPECT_STREQ(cpp_interpret_string_ranges(&pfile, &bad_from, &bad_reader, 1,
                                           &wide_ranges, CPP_STRING),
               "cpp_interpret_string_1 failed");
  // No diagnostic is reported for either failing call.
  EXPECT_EQ(messages(), "");
}

} // namespace
