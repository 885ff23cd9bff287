// The character tables against the C library's classes in the "C" locale,
// byte by byte over all 256 values.
#include "support/safe_ctype.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <set>

namespace {

// Pairs a bit of the table with the C library function that decides the same class, and a name for
// failure messages.
struct class_case {
  const char *name;
  unsigned short bit;
  int (*oracle)(int);
};

int is_idstart(int c) { return isalpha(c) || c == '_'; }
int is_vspace(int c) { return c == '\n' || c == '\r'; }
// NUL counts among these, with tab, vertical tab, form feed and space.
int is_nvspace(int c) {
  return c == '\0' || c == '\t' || c == '\v' || c == '\f' || c == ' ';
}

class SafeCtype : public testing::Test {
protected:
  // Pins the locale, so that the library's answers, and so the expected bits, do not depend on the
  // environment the test runs in.
  void SetUp() override { ASSERT_NE(setlocale(LC_ALL, "C"), nullptr); }
};

TEST_F(SafeCtype, ClassBitsMatchTheCLocaleForEveryByte) {
  const class_case cases[] = {
      {"BLANK", SCH_BLANK, isblank},     {"CNTRL", SCH_CNTRL, iscntrl},
      {"DIGIT", SCH_DIGIT, isdigit},     {"LOWER", SCH_LOWER, islower},
      {"PRINT", SCH_PRINT, isprint},     {"PUNCT", SCH_PUNCT, ispunct},
      {"SPACE", SCH_SPACE, isspace},     {"UPPER", SCH_UPPER, isupper},
      {"XDIGIT", SCH_XDIGIT, isxdigit},  {"IDSTART", SCH_IDSTART, is_idstart},
      {"VSPACE", SCH_VSPACE, is_vspace}, {"NVSPACE", SCH_NVSPACE, is_nvspace},
  };
  // The oracles may return any nonzero value, so both sides are compared as truth values.
  for (const class_case &k : cases)
    for (int c = 0; c < 256; ++c)
      EXPECT_EQ((_sch_istable[c] & k.bit) != 0, k.oracle(c) != 0)
          << k.name << " byte " << c;
}

TEST_F(SafeCtype, NoBitsOutsideTheTable) {
  // Any bit outside this union in an entry fails the test.
  const unsigned short all = SCH_BLANK | SCH_CNTRL | SCH_DIGIT | SCH_LOWER | SCH_PRINT |
                             SCH_PUNCT | SCH_SPACE | SCH_UPPER | SCH_XDIGIT |
                             SCH_IDSTART | SCH_VSPACE | SCH_NVSPACE;
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(_sch_istable[c] & ~all, 0) << "byte " << c;
    if (c >= 128)
      EXPECT_EQ(_sch_istable[c], 0) << "byte " << c;
  }
}

// The macros take plain (possibly negative) char values as well as bytes.
TEST_F(SafeCtype, MacrosMatchTheCLocale) {
  for (int c = 0; c < 256; ++c) {
    // A byte such as 200 becomes -56 here; the macro must answer as it does for 200.
    signed char sc = static_cast<signed char>(c);
    EXPECT_EQ(ISALPHA(sc), isalpha(c) != 0) << c;
    EXPECT_EQ(ISALNUM(sc), isalnum(c) != 0) << c;
    EXPECT_EQ(ISGRAPH(sc), isgraph(c) != 0) << c;
    EXPECT_EQ(ISSPACE(sc), isspace(c) != 0) << c;
    EXPECT_EQ(ISIDNUM(sc), isalnum(c) || c == '_') << c;
    // Line ends only: a blank is not where a line stops.
    EXPECT_EQ(IS_VSPACE_OR_NUL(sc), c == '\0' || is_vspace(c)) << c;
  }
}

TEST_F(SafeCtype, CaseMapsChangeOnlyAsciiLetters) {
  for (int c = 0; c < 256; ++c) {
    // In the "C" locale tolower and toupper change only A to Z and a to z, so the maps must leave
    // every other byte as it is.
    EXPECT_EQ(_sch_tolower[c], tolower(c)) << c;
    EXPECT_EQ(_sch_toupper[c], toupper(c)) << c;
    EXPECT_EQ(TOLOWER(static_cast<signed char>(c)), tolower(c)) << c;
  }
}

TEST_F(SafeCtype, HexValuesMatchStrtol) {
  for (int c = 0; c < 256; ++c) {
    // A one-character string for strtol: 'f' gives 15, 'A' gives 10.
    char text[2] = {static_cast<char>(c), '\0'};
    if (isxdigit(c)) {
      EXPECT_EQ(_hex_value[c], strtol(text, nullptr, 16)) << c;
      EXPECT_TRUE(hex_p(c)) << c;
    } else {
      // A byte that is no hex digit maps to 99.
      EXPECT_EQ(_hex_value[c], 99) << c;
      EXPECT_FALSE(hex_p(c)) << c;
    }
  }
}

} // namespace
