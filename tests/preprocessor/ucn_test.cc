// Universal character names, named characters and identifier characters:
// escapes per language with their messages, the names against python3's
// unicodedata, and the identifier tables against Python's identifier
// rules (XID) and the telling rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "preprocessor/charsets/ucn_names.h"
#include "preprocessor/charsets/ucn_ranges.h"
#include "preprocessor/ucn.h"
#include "tests/preprocessor/literal_reader.h"

using namespace literal_test;

namespace {

#include "preprocessor/charsets/ucn_ranges.inc"

// One row per call of _cpp_valid_ucn: the language and pedantic setting to run under, the escape,
// the identifier position passed through, and the return value, code point, bytes consumed and
// diagnostics the call must produce.
struct ucn_case {
  c_lang lang;
  bool pedantic;
  // The escape from its backslash.
  const char *text;
  int identifier_pos;
  // Expected return. The false rows expect str left at the letter after the backslash and cp set
  // to 0.
  bool valid;
  // Compared exactly with what the call stores, in hex on failure; rows where the call fails still
  // expect 0 to be written.
  cppchar_t value;
  // Bytes the escape consumes when valid.
  size_t consumed;
  // The whole diagnostic text, each message ending in a newline and in the order messages()
  // returns them; "" means none.
  const char *messages;
};

// clang-format off
const ucn_case ucn_cases[] = {
  {CXX23, false, "\\N{LATIN SMALL LETTER A}", 0, true, 0x61, 24, ""},
  {CXX23, false, "\\N{LINE FEED}", 0, true, 0x0A, 13, ""},
  {CXX23, false, "\\N{BYTE ORDER MARK}", 0, true, 0xFEFF, 19, ""},
  {CXX23, false, "\\N{LF}", 0, true, 0xC0, 6, "3:\\N{LF} is not a valid universal character\n"},
  {CXX23, false, "\\N{latin small letter a}", 0, true, 0x61, 24,
   "3:\\N{latin small letter a} is not a valid universal character\n5:did you mean \\N{LATIN SMALL LETTER A}?\n"},
  {STDC23, false, "\\N{LATIN SMALL LETTER A}", 0, true, 1, 24, "3:\\N{LATIN SMALL LETTER A} is not a valid universal character\n"},
  {CXX23, false, "\\N{HANGUL SYLLABLE GA}", 0, true, 0xAC00, 22, ""},
  {CXX23, false, "\\N{HANGUL SYLLABLE GAG}", 0, true, 0xAC01, 23, ""},
  {CXX23, false, "\\N{HANGUL SYLLABLE GAX}", 0, true, 0xC0, 23, "3:\\N{HANGUL SYLLABLE GAX} is not a valid universal character\n"},
  {CXX23, false, "\\N{CJK UNIFIED IDEOGRAPH-4E00}", 0, true, 0x4E00, 30, ""},
  {CXX23, false, "\\N{CJK UNIFIED IDEOGRAPH-2EBF0}", 0, true, 0x2EBF0, 31, ""},
  {CXX23, false, "\\N{CJK UNIFIED IDEOGRAPH-4E0}", 0, true, 0xC0, 29, "3:\\N{CJK UNIFIED IDEOGRAPH-4E0} is not a valid universal character\n"},
  {CXX23, false, "\\N{CJK UNIFIED IDEOGRAPH-04E000}", 0, true, 0xC0, 32, "3:\\N{CJK UNIFIED IDEOGRAPH-04E000} is not a valid universal character\n"},
  {CXX23, false, "\\N{CJK UNIFIED IDEOGRAPH-4DC0}", 0, true, 0xC0, 30, "3:\\N{CJK UNIFIED IDEOGRAPH-4DC0} is not a valid universal character\n"},
  {CXX23, false, "\\N{CJK COMPATIBILITY IDEOGRAPH-2F800}", 0, true, 0x2F800, 37, ""},
  {CXX23, false, "\\N{IDEOGRAPHIC DESCRIPTION CHARACTER ROTATION}", 0, true, 0x2FFF, 46, ""},
  {CXX23, false, "\\N{hangul jungseong o-e}", 0, true, 0x1180, 24,
   "3:\\N{hangul jungseong o-e} is not a valid universal character\n5:did you mean \\N{HANGUL JUNGSEONG O-E}?\n"},
  {CXX23, false, "\\N{hangul jungseong oe}", 0, true, 0x116C, 23,
   "3:\\N{hangul jungseong oe} is not a valid universal character\n5:did you mean \\N{HANGUL JUNGSEONG OE}?\n"},
  {CXX23, false, "\\N{cjk unified ideograph-4e00}", 0, true, 0x4E00, 30,
   "3:\\N{cjk unified ideograph-4e00} is not a valid universal character\n5:did you mean \\N{CJK UNIFIED IDEOGRAPH-4E00}?\n"},
  {CXX23, false, "\\N{Greek_small-letter alpha}", 0, true, 0x3B1, 28,
   "3:\\N{Greek_small-letter alpha} is not a valid universal character\n5:did you mean \\N{GREEK SMALL LETTER ALPHA}?\n"},
  {CXX23, false, "\\N{}", 0, true, 0x40, 4, "3:empty named universal character escape sequence\n"},
  {CXX23, false, "\\N{}", 1, false, 0, 0, "0:empty named universal character escape sequence; treating it as separate tokens\n"},
  {CXX23, false, "\\N{LINE FEED", 0, true, 1, 12, "3:'\\N{' not terminated with '}' after \\N{LINE FEED\n"},
  {STDC23, false, "\\N{LINE FEED", 0, true, 1, 12, "3:'\\N{' not terminated with '}' after \\N{LINE FEED\n"},
  {STDC23, false, "\\N{}", 0, true, 0x40, 4, "3:empty named universal character escape sequence\n"},
  {STDC23, false, "\\u12", 0, true, 1, 4, "3:incomplete universal character name \\u12\n"},
  {CXX23, false, "\\N{latin small letter a}", 2, false, 0, 0,
   "0:\\N{latin small letter a} is not a valid universal character; treating it as separate tokens\n5:did you mean \\N{LATIN SMALL LETTER A}?\n"},
  {CXX23, false, "\\N{LATIN SMALL LETTER A WITH GRAVE}", 1, true, 0xE0, 35, ""},
  {CXX20, true, "\\N{LATIN SMALL LETTER A WITH GRAVE}", 0, true, 0xE0, 35, "2:named universal character escapes are only valid in C++23\n"},
  {CXX20, true, "\\N{LATIN SMALL LETTER A WITH GRAVE}", 1, false, 0, 0, ""},
  {CXX23, false, "\\N0041", 0, true, 0x41, 6, "3:'\\N' not followed by '{'\n"},
  {CXX23, false, "\\u00c0", 1, true, 0xC0, 6, ""},
  {STDC17, true, "\\u00c0", 1, true, 0xC0, 6, ""},
  {CXX23, true, "\\u0300", 1, true, 0x300, 6, "3:universal character \\u0300 is not valid at the start of an identifier\n"},
  {CXX23, true, "\\u0300", 2, true, 0x300, 6, ""},
  {STDC17, false, "\\u0041", 0, true, 1, 6, "3:\\u0041 is not a valid universal character\n"},
  {STDC17, false, "\\u0024", 1, true, 0x24, 6, "2:'$' in identifier or number\n"},
  {STDC17, false, "\\u0040", 0, true, 0x40, 6, ""},
  {CXX23, false, "\\u0041", 0, true, 0x41, 6, ""},
  {CXX23, false, "\\u00", 0, true, 1, 4, "3:incomplete universal character name \\u00\n"},
  {CXX23, false, "\\u00", 1, false, 0, 0, ""},
  {CXX23, false, "\\U0001F600", 0, true, 0x1F600, 10, ""},
  {CXX23, false, "\\ud800", 0, true, 1, 6, "3:\\ud800 is not a valid universal character\n"},
  {CXX23, false, "\\U00110000", 0, true, 0x110000, 10, "2:\\U00110000 is outside the UCS codespace\n"},
  {CXX17, false, "\\U00110000", 0, true, 0x110000, 10, ""},
  {CXX23, false, "\\u{}", 0, true, 1, 4, "3:empty delimited escape sequence\n"},
  {CXX23, false, "\\u{}", 1, false, 0, 0, "0:empty delimited escape sequence; treating it as separate tokens\n"},
  {CXX23, false, "\\u{0000000041}", 0, true, 0x41, 14, ""},
  {CXX23, false, "\\u{123456789}", 0, true, 1, 13, "3:\\u{123456789} is not a valid universal character\n"},
  {CXX23, false, "\\u{41", 0, true, 1, 5, "3:'\\u{' not terminated with '}' after \\u{41\n"},
  {CXX23, false, "\\u{41", 2, false, 0, 0, "0:'\\u{' not terminated with '}' after \\u{41; treating it as separate tokens\n"},
  {CXX20, true, "\\u{41}", 0, true, 0x41, 6, "2:delimited escape sequences are only valid in C++23\n"},
  {CXX98, true, "\\u{e0}", 1, false, 0, 0, ""},
  {FERINC89, false, "\\u00c0", 0, true, 0xC0, 6, "0:universal character names are only valid in C++ and C99\n"},
};
// clang-format on

TEST_F(literal_reader, ValidUcnCases) {
  // Diagnostics are cleared per row so each row's messages are compared alone, while the language
  // and options are reset every time.
  for (const ucn_case &c : ucn_cases) {
    // Labels any failure with the language, escape and position, since the rows are not otherwise
    // told apart.
    SCOPED_TRACE(std::to_string(c.lang) + " " + c.text + " at " +
                 std::to_string(c.identifier_pos));
    diagnostics().clear();
    set_lang(pfile.opts, c.lang);
    pfile.opts.pedantic_mode = c.pedantic;
    pfile.opts.dollar_warning = true;
    std::string text = c.text;
    const unsigned char *start = reinterpret_cast<const unsigned char *>(text.c_str());
    const unsigned char *str = start + 2;
    // A fresh state per row, so characters from an earlier row cannot change this one's
    // normalisation.
    normalize_state nst = {0, 0, normalized_KC};
    // A value no row expects, so every row shows what the call itself stored.
    cppchar_t cp = 12345;
    // The limit is the end of the text, which lets unterminated forms such as "\N{LINE FEED" run
    // out of input and report themselves.
    bool valid = _cpp_valid_ucn(&pfile, &str, start + text.size(), c.identifier_pos, &nst,
                                &cp, nullptr, nullptr);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(cp, c.value) << std::hex << cp;
    // When the call fails, str must not have moved from start + 2.
    EXPECT_EQ(static_cast<size_t>(str - start), c.valid ? c.consumed : 2);
    EXPECT_EQ(messages(), c.messages);
  }
}

// Every character name and alias python3 knows resolves to its character.
TEST(UnicodeNames, ExactLookupAgreesWithPython) {
  // Python walks every code point and prints the hex value and name of each one that has a name;
  // the script sits in single quotes for the shell.
  std::string command = std::string(TOLVAR_PYTHON3) +
                        " -c 'import unicodedata as u, sys\n"
                        "for c in range(0x110000):\n"
                        "    n = u.name(chr(c), \"\")\n"
                        "    if n: print(\"%x %s\" % (c, n))\n'";
  // Runs the command through the shell and reads its standard output; a null pipe stops the test
  // at once.
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256];
  size_t checked = 0, wrong = 0;
  while (fgets(line, sizeof line, p)) {
    unsigned int c;
    char name[200];
    // Lines that do not give both a number and a name are skipped; the name runs to the end of the
    // line, spaces included.
    if (sscanf(line, "%x %[^\n]", &c, name) != 2)
      continue;
    // Exact lookup in the generated tree, which must return the very code point Python printed.
    cppchar_t got = _cpp_uname2c(name, strlen(name), uname2c_tree, nullptr);
    // Every mismatch is counted, but only the first ten are reported, so a broken table does not
    // flood the log.
    if (got != c && wrong++ < 10)
      ADD_FAILURE() << name << ": " << std::hex << got << " for " << c;
    checked++;
  }
  // A nonzero status means Python failed, and the minimum count below catches a run that printed
  // too little.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_GT(checked, 130000u);
  EXPECT_EQ(wrong, 0u);
  // Abbreviations, bare prefixes of names and algorithmic prefixes without their suffix must all
  // miss.
  const char *unknown[] = {"LF",
                           "NUL",
                           "LATIN SMALL LETTER",
                           "LATIN SMALL LETTER AAA",
                           "CJK UNIFIED IDEOGRAPH-",
                           "HANGUL SYLLABLE"};
  for (const char *name : unknown)
    EXPECT_EQ(_cpp_uname2c(name, strlen(name), uname2c_tree, nullptr), uname2c_unknown)
        << name;
}

// Loose lookup ignores case and accepts an underscore where the name has a space, as "line_feed"
// shows, but keeps a hyphen that belongs to the name, as in "TIBETAN LETTER -A". It writes the
// canonical spelling into the buffer.
TEST(UnicodeNames, LooseLookupGivesTheCanonicalName) {
  const struct {
    const char *written;
    cppchar_t c;
    const char *canonical;
  } cases[] = {
      {"zero width no-break space", 0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
      {"tibetan letter -a", 0xF60, "TIBETAN LETTER -A"},
      {"hangul syllable gag", 0xAC01, "HANGUL SYLLABLE GAG"},
      {"line_feed", 0x0A, "LINE FEED"},
      {"no such character", uname2c_unknown, ""},
  };
  for (const auto &c : cases) {
    // One byte more than the longest name, for the terminator.
    char canon[uname2c_max_name + 1] = "";
    EXPECT_EQ(_cpp_uname2c_loose(c.written, strlen(c.written), canon), c.c) << c.written;
    // The buffer is compared only when a character was found.
    if (c.c != uname2c_unknown)
      EXPECT_STREQ(canon, c.canonical);
  }
  // A name of 89 letters must not resolve. The buffer is left uninitialised because only the
  // return value is checked.
  std::string long_name(89, 'A');
  char canon[uname2c_max_name + 1];
  EXPECT_EQ(_cpp_uname2c_loose(long_name.c_str(), long_name.size(), canon),
            uname2c_unknown);
}

// Each row of ucnranges covers the code points after the previous row's end up to its own end,
// together with one flags value. The test pins the last four rows and a few early ones to exact
// values.
TEST(UcnRanges, TellingRows) {
  const size_t n = sizeof ucnranges / sizeof ucnranges[0];
  // The last row ends at the top of the codespace, so a search by end always finds a row for any
  // valid code point.
  EXPECT_EQ(ucnranges[n - 1].end, 0x10FFFFu);
  EXPECT_EQ(ucnranges[n - 1].flags, 0x380);
  EXPECT_EQ(ucnranges[n - 2].end, 0xEFFFDu);
  EXPECT_EQ(ucnranges[n - 2].flags, 0x388);
  EXPECT_EQ(ucnranges[n - 3].end, 0xE01EFu);
  EXPECT_EQ(ucnranges[n - 3].flags, 0x3E8);
  EXPECT_EQ(ucnranges[n - 4].end, 0xE00FFu);
  EXPECT_EQ(ucnranges[n - 4].flags, 0x388);
  const struct {
    cppchar_t first, last;
    unsigned short flags;
  } rows[] = {{0x0, 0xA7, 0x380},
              {0xAA, 0xAA, 0x1A9},
              {0xB7, 0xB7, 0x3E9},
              {0xC0, 0xD6, 0x3AD},
              {0x132, 0x133, 0x1AD}};
  // A row's start is the previous end plus one. For example, for 0xAA the search stops at the
  // first row ending at or after 0xAA, and that row must end at 0xAA while the one before it ends
  // at 0xA9.
  for (const auto &r : rows) {
    size_t i = 0;
    // Relies on the ends rising, which the loop below checks; a code point above every end would
    // run past the table.
    while (ucnranges[i].end < r.first)
      i++;
    EXPECT_EQ(ucnranges[i].end, r.last) << std::hex << r.first;
    EXPECT_EQ(ucnranges[i].flags, r.flags) << std::hex << r.first;
    EXPECT_TRUE(i == 0 || ucnranges[i - 1].end == r.first - 1) << std::hex << r.first;
  }
  for (size_t i = 0; i < n; i++) {
    // In every row, bit 0x40 of flags is set only if bit 0x20 is too.
    EXPECT_TRUE(!(ucnranges[i].flags & 0x40) || (ucnranges[i].flags & 0x20)) << i;
    // Ends strictly increase, so there is no empty or overlapping row.
    EXPECT_TRUE(i == 0 || ucnranges[i - 1].end < ucnranges[i].end) << i;
  }
}

// XID_Start and XID_Continue as Python's str.isidentifier() sees them
// (its Unicode 14), for the characters Unicode 14 assigns and whose
// properties 15.1 did not change.
TEST(UcnRanges, XidAgreesWithPython) {
  // For each assigned code point from 0xA0 up, Python prints bit 1 if the character alone is an
  // identifier (it can start one) and bit 2 if "a" followed by it is one (it can continue one).
  std::string command =
      std::string(TOLVAR_PYTHON3) +
      " -c 'import unicodedata as u\n"
      "for c in range(0xA0, 0x110000):\n"
      "    if u.category(chr(c)) == \"Cn\": continue\n"
      "    s = chr(c).isidentifier(); k = (\"a\" + chr(c)).isidentifier()\n"
      "    print(\"%x %d\" % (c, (1 if s else 0) | (2 if k else 0)))\n'";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  unsigned int c;
  int python;
  size_t wrong = 0, checked = 0;
  // Reads value pairs until the pipe ends or a line fails to parse.
  while (fscanf(p, "%x %d", &c, &python) == 2) {
    // These four code points are left out of the comparison and the count.
    if (c == 0x200C || c == 0x200D || c == 0x30FB || c == 0xFF65)
      continue;
    // The result uses the same bits as the script, 1 for start and 2 for continue, so the two
    // compare directly.
    int ours = cpp_check_xid_property(c);
    if (ours != python && wrong++ < 10)
      ADD_FAILURE() << std::hex << c << ": " << ours << " python " << python;
    checked++;
  }
  EXPECT_EQ(pclose(p), 0);
  EXPECT_GT(checked, 100000u);
  EXPECT_EQ(wrong, 0u);
}

// 3 means start and continue, 2 continue only and 0 neither; a value past the codespace gets 0.
TEST(UcnRanges, XidProperty) {
  EXPECT_EQ(cpp_check_xid_property(0xC0), 3);
  EXPECT_EQ(cpp_check_xid_property(0x300), 2);
  EXPECT_EQ(cpp_check_xid_property('0'), 2);
  EXPECT_EQ(cpp_check_xid_property('_'), 2);
  EXPECT_EQ(cpp_check_xid_property('z'), 3);
  EXPECT_EQ(cpp_check_xid_property(' '), 0);
  EXPECT_EQ(cpp_check_xid_property(0x110000), 0);
}

// Identifier validity per language row: valid, and valid at the start.
TEST_F(literal_reader, IdentifierCharactersPerLanguage) {
  // The expected result is 0 for not allowed, 1 for allowed anywhere, or 2 for allowed but not
  // first, as the language's own table gives it.
  const struct {
    c_lang lang;
    cppchar_t c;
    int expect;
  } cases[] = {
      {STDC99, 0x0E50, 2}, // Thai digit: C99 lists it as a digit
      {STDC11, 0x0E50, 1}, // C11 allows it anywhere
      {CXX23, 0x0E50, 2},  // XID_Continue only
      {STDC99, 0x00A8, 0}, // diaeresis: C11 only
      {STDC11, 0x00A8, 1},
      {CXX23, 0x00A8, 0},
      {STDC11, 0x0300, 2}, // combining grave accent
      {STDC99, 0x0300, 0},
      {CXX98, 0x0384, 0},   // C++98's list has it; pedantic C++ uses XID
      {STDC89, 0x0384, 1},  // the union
      {STDC11, 0x1F600, 1}, // emoji: C11's planes
      {CXX23, 0x1F600, 0},
  };
  // Pedantic mode makes each language use its own table instead of the more permissive default.
  pfile.opts.pedantic_mode = true;
  for (const auto &c : cases) {
    set_lang(pfile.opts, c.lang);
    normalize_state nst = {0, 0, normalized_KC};
    EXPECT_EQ(ucn_valid_in_identifier(&pfile, c.c, &nst), c.expect)
        << c.lang << " " << std::hex << c.c;
  }
  // Without pedantic mode, under the language the last row set (C++23), the Thai digit becomes 1
  // instead of 2.
  pfile.opts.pedantic_mode = false;
  normalize_state nst = {0, 0, normalized_KC};
  EXPECT_EQ(ucn_valid_in_identifier(&pfile, 0x0E50, &nst), 1);
}

// The normalisation level an identifier's characters reach.
TEST_F(literal_reader, NormalizationLevels) {
  set_lang(pfile.opts, CXX23);
  // Each row is a run of identifier characters and the norm_level the state must reach after all
  // of them; it starts at normalized_KC for every row.
  const struct {
    std::vector<cppchar_t> chars;
    int level;
  } cases[] = {
      {{'a', 0x301}, normalized_none}, // composes to U+00E1
      {{0xE1}, normalized_KC},
      {{'q', 0x301}, normalized_KC},     // nothing to compose with
      {{0x301, 0x316}, normalized_none}, // classes 230 then 220: out of order
      {{0x316, 0x301}, normalized_KC},
      {{0x2126}, normalized_none},        // OHM SIGN: not NFC, C99 can spell omega
      {{0x958}, normalized_identifier_C}, // DEVANAGARI QA: C99 lacks the nukta
      {{0xAA}, normalized_C},             // compatibility only
      {{0x1100, 0x1161}, normalized_identifier_C},
      {{0xAC00, 0x11A8}, normalized_identifier_C},
      {{0xAC01, 0x11A8}, normalized_KC},
  };
  for (const auto &c : cases) {
    normalize_state nst = {0, 0, normalized_KC};
    // ASCII characters skip ucn_valid_in_identifier and are recorded by hand as the last starter
    // with combining class 0, so a following combining mark has something to compose with.
    for (cppchar_t ch : c.chars)
      if (ch >= 0x80)
        ucn_valid_in_identifier(&pfile, ch, &nst);
      else
        nst.last_starter = ch, nst.last_class = 0;
    EXPECT_EQ(nst.norm_level, c.level) << std::hex << c.chars[0];
  }
  // Grading normalisation must produce no diagnostics.
  EXPECT_EQ(messages(), "");
}

// _cpp_valid_utf8 decodes one UTF-8 sequence. When valid, str moves past all its bytes and cp
// holds the code point; otherwise str stays where it was.
TEST_F(literal_reader, ValidUtf8InIdentifiers) {
  const struct {
    c_lang lang;
    const char *bytes;
    int identifier_pos;
    bool valid;
    cppchar_t value;
    const char *messages;
  } cases[] = {
      {CXX23, "\xc3\xa0", 1, true, 0xE0, ""},
      {CXX23, "\xcc\x80", 1, true, 0x300,
       "3:extended character \xcc\x80 is not valid at the start of an identifier\n"},
      {CXX23, "\xe2\x82\xac", 2, true, 0x20AC,
       "3:extended character \xe2\x82\xac is not valid in an identifier\n"},
      {STDC23, "\xe2\x82\xac", 2, false, 0x20AC, ""},
      {CXX23, "\xe2\x82", 1, false, 0, ""},
      {CXX23, "\xff", 0, false, 0, ""},
      {CXX23, "\xe2\x82\xac", 0, true, 0x20AC, ""},
  };
  pfile.opts.pedantic_mode = true;
  for (const auto &c : cases) {
    diagnostics().clear();
    set_lang(pfile.opts, c.lang);
    std::string text = c.bytes;
    const unsigned char *start = reinterpret_cast<const unsigned char *>(text.c_str());
    const unsigned char *str = start;
    normalize_state nst = {0, 0, normalized_KC};
    // Read only when the call succeeds, so its starting value is never compared.
    cppchar_t cp = 1;
    EXPECT_EQ(
        _cpp_valid_utf8(&pfile, &str, start + text.size(), c.identifier_pos, &nst, &cp),
        c.valid)
        << c.bytes;
    // The truncated "\xe2\x82" and the lone "\xff" must fail without consuming anything, and so
    // must the euro sign inside a C23 identifier. C++23 accepts the euro sign but reports it.
    if (c.valid) {
      EXPECT_EQ(cp, c.value);
      EXPECT_EQ(str, start + text.size());
    } else {
      EXPECT_EQ(str, start);
    }
    EXPECT_EQ(messages(), c.messages);
  }
}

} // namespace
