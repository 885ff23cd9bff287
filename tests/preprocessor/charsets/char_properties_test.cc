// Tests of the display-width, combining-character and printable tables,
// against their telling rows and python3's unicodedata.
#include "preprocessor/charsets/char_properties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace {

// Each row pairs a code point with the width cpp_wcwidth must return. Rows sit on both sides of a
// range edge, e.g. 0x02FF gives 1 and 0x0300 gives 0, so a table bound that is off by one fails
// one of the pair. Values past 0x10FFFF, such as 0x7FFFFFFF, are still expected to answer 1.
TEST(CharPropertiesTest, WidthsOfTellingCharacters) {
  struct {
    cppchar_t c;
    int width;
  } cases[] = {
      {0x0000, 1},
      {0x0041, 1},
      {0x00AD, 1},
      {0x02FF, 1},
      {0x0300, 0},
      {0x0301, 0},
      {0x036F, 0},
      {0x0370, 1},
      {0x1100, 2},
      {0x115F, 2},
      {0x1160, 0},
      {0x200B, 0},
      {0x4E00, 2},
      {0xAC00, 2},
      {0xFEFF, 0},
      {0xFF01, 2},
      {0x1F600, 2},
      {0x1FAE9, 1},
      {0x1FAF0, 2},
      {0x1FAF8, 2},
      {0xE0001, 0},
      {0xE0100, 0},
      {0xE01EF, 0},
      {0xE01F0, 1},
      {0x10FFFF, 1},
      {0x20000, 2},
      {0x2A6DF, 2},
      {0x2A6E0, 1},
      {0x2B739, 2},
      {0x2CEA1, 2},
      {0x2EBF0, 2},
      {0x2EE5D, 2},
      {0x2EE5E, 1},
      {0x31350, 2},
      {0x323AF, 2},
      {0x323B0, 1},
      {0x7FFFFFFF, 1},
      // Arabic number signs print a visible sign.
      {0x0600, 1},
  };
  // std::hex on the failure message makes a mismatch name its code point in hex, e.g. U+1fae9.
  for (auto &c : cases)
    EXPECT_EQ(cpp_wcwidth(c.c), c.width) << std::hex << "U+" << c.c;
}

// These rows use the same edge pairs for cpp_is_combining_char. 0x034F is false between 0x034E and
// 0x0350, which are both true, so the table must keep a gap there rather than one range.
TEST(CharPropertiesTest, CombiningOfTellingCharacters) {
  struct {
    cppchar_t c;
    bool combining;
  } cases[] = {
      {0x0041, false},  {0x02FF, false},   {0x0300, true},    {0x034E, true},
      {0x034F, false},  {0x0350, true},    {0x036F, true},    {0x0370, false},
      {0x0483, true},   {0x0487, true},    {0x1E944, true},   {0x1E94A, true},
      {0x1E94B, false}, {0x10FFFE, false}, {0x10FFFF, false}, {0xFE0F, false},
  };
  for (auto &c : cases)
    EXPECT_EQ(cpp_is_combining_char(c.c), c.combining) << std::hex << "U+" << c.c;
}

// Both class tables stop at Unicode 12.1, while the widths reach 15.1.
TEST(CharPropertiesTest, ClassTablesKeepToUnicode12_1) {
  struct {
    cppchar_t c;
    bool combining;
    bool printable;
  } cases[] = {
      {0x0000, false, false},
      {0x001F, false, false},
      {0x0020, false, true},
      {0x0041, false, true},
      {0x007E, false, true},
      {0x007F, false, false},
      {0x009F, false, false},
      {0x00A0, false, true},
      {0x00AC, false, true},
      {0x00AD, false, false},
      {0x0301, true, true},
      {0x4E00, false, true},
      {0xE000, false, false},
      {0x1FA95, false, true},
      {0x1FA96, false, false},
      {0x1FFFF, false, false},
      {0x2A6D6, false, true},
      {0x2A6D7, false, false},
      {0x2A6FF, false, false},
      {0x2B734, false, true},
      {0x2B735, false, false},
      {0x2CEA2, false, false},
      {0x2EBE1, false, false},
      {0x2F7FF, false, false},
      {0x2F800, false, true},
      {0xE01EF, false, true},
      {0xE01F0, false, false},
      {0x10FFFE, false, false},
      {0x10FFFF, false, false},
      // Added after 12.1: combining marks of 14.0 and 15.0.
      {0x0898, false, false},
      {0x1E4EC, false, false},
      {0x1E94A, true, true},
  };
  // Both predicates are checked for every row. The rows split the two answers apart, e.g. 0x00AD
  // is neither combining nor printable while 0x0041 is printable only.
  for (auto &c : cases) {
    EXPECT_EQ(cpp_is_combining_char(c.c), c.combining) << std::hex << "U+" << c.c;
    EXPECT_EQ(cpp_is_printable_char(c.c), c.printable) << std::hex << "U+" << c.c;
  }
}

// python3 carries its own copy of the Unicode data (an older version): for
// every character it knows, the wide or zero width must agree with the
// tables; the combining class and the general category must agree for the
// characters of Unicode 12.1, which Debian's DerivedAge.txt tells apart.
TEST(CharPropertiesTest, AgreesWithPythonUnicodedata) {
  // system returns nonzero when the interpreter named by TOLVAR_PYTHON3 cannot run an empty
  // program, so the test is skipped rather than failed.
  if (system(TOLVAR_PYTHON3 " -c '' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  // Without the ages every newer character would count as a mismatch.
  const char age_file[] = "/usr/share/unicode/DerivedAge.txt";
  // The ASSERT ends the test here, before any scratch file is made.
  ASSERT_EQ(access(age_file, R_OK), 0)
      << age_file
      << " is missing: install the Debian package unicode-data (scripts/deps)";
  // mkstemp rewrites the trailing XXXXXX of the buffer in place, so the string must be writable
  // and path must be read after the call.
  std::string name = scratch_parent() + "/char_properties_XXXXXX";
  int fd = mkstemp(name.data());
  const char *path = name.c_str();
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "w");
  // The dump starts at 0x300, so characters below it are covered only by the telling rows above.
  // Each line holds the code point in hex, then the width, combining and printable as 0 or 1, e.g.
  // "4e00 2 0 1".
  for (cppchar_t c = 0x300; c <= 0x10FFFF; c++) {
    int width = cpp_wcwidth(c);
    fprintf(f, "%x %d %d %d\n", c, width, cpp_is_combining_char(c) ? 1 : 0,
            cpp_is_printable_char(c) ? 1 : 0);
  }
  // fclose flushes the stream, so the script reads the complete dump.
  fclose(f);
  // The quoted heredoc reaches python on stdin with $ and backslashes untouched; argv[1] is the
  // dump and argv[2] the age file. Characters missing from the ages count as newer than 12.1.
  // Printable is expected only for old characters of a letter, mark, number, punctuation or symbol
  // category, or Zs. Unassigned (Cn) characters skip the width and combining checks. Width is 0
  // for Mn, Me, Cf outside the prepended marks and 0x1160..0x11FF, 2 for East Asian W or F,
  // otherwise 1. At most 19 mismatches are printed.
  std::string cmd =
      std::string(TOLVAR_PYTHON3 " - ") + path + " " + age_file + R"( <<'EOF'
import sys, unicodedata
ages = {}
for line in open(sys.argv[2]):
    line = line.split("#")[0].strip()
    if line:
        span, version = (s.strip() for s in line.split(";"))
        lo, _, hi = span.partition("..")
        old = tuple(int(x) for x in version.split(".")) <= (12, 1)
        for c in range(int(lo, 16), int(hi or lo, 16) + 1):
            ages[c] = old
# Format characters drawn as a sign over the digits that follow.
prepended_marks = set(range(0x600, 0x606)) | {0x6DD, 0x70F, 0x890, 0x891, 0x8E2,
                                               0x110BD, 0x110CD}
bad = 0
for line in open(sys.argv[1]):
    cp, width, combining, printable = (int(x, 16) if i == 0 else int(x)
                                       for i, x in enumerate(line.split()))
    ch = chr(cp)
    cat = unicodedata.category(ch)
    old = ages.get(cp, False)
    want_printable = old and (cat[0] in "LMNPS" or cat == "Zs")
    if want_printable != bool(printable):
        bad += 1
        if bad < 20:
            print("U+%04X %s: printable %d" % (cp, cat, printable))
    if cat == "Cn":
        continue
    want_combining = old and unicodedata.combining(ch) != 0
    if cat in ("Mn", "Me") or (cat == "Cf" and cp not in prepended_marks):
        want_width = 0
    elif 0x1160 <= cp <= 0x11FF:
        want_width = 0
    elif unicodedata.east_asian_width(ch) in ("W", "F"):
        want_width = 2
    else:
        want_width = 1
    if want_width != width or want_combining != bool(combining):
        bad += 1
        if bad < 20:
            print("U+%04X %s: width %d want %d, combining %d want %d"
                  % (cp, cat, width, want_width, combining, want_combining))
sys.exit(1 if bad else 0)
EOF)";
  // The shell passes on python's exit status, which is zero only when no line mismatched.
  EXPECT_EQ(system(cmd.c_str()), 0);
  // The dump is removed only after the check has run.
  unlink(path);
}

} // namespace
