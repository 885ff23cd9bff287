// The engine against the platform's regcomp/regexec (a different engine)
// on hand-picked and generated patterns: error or not, match or not, and
// the whole match's offsets. Generated patterns are also checked against a
// small set-based model of the same syntax tree, which arbitrates where the
// platform's engine is known to go wrong.
#include "support/regex/regex.h"
#include "tests/support/regex/regex_oracle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// B stands for the basic syntax, which is simply the absence of REG_EXTENDED; the assertion lets
// one cflags value go unchanged to both this engine and the oracle.
constexpr int B = 0;
constexpr int E = REG_EXTENDED;
static_assert(int{REG_EXTENDED} == int{ORACLE_EXTENDED} &&
                  int{REG_ICASE} == int{ORACLE_ICASE} &&
                  int{REG_NEWLINE} == int{ORACLE_NEWLINE},
              "the oracle takes the same flag values");

// Names for this engine's error codes, looked up by the code itself, so entry k must name code k;
// they are compared with the names the platform's side reports, and entry 0 is never read because
// a zero code means the pattern compiled.
const char *const kCodeNames[] = {
    "",
    "REG_NOMATCH",
    "REG_BADPAT",
    "REG_ECOLLATE",
    "REG_ECTYPE",
    "REG_EESCAPE",
    "REG_ESUBREG",
    "REG_EBRACK",
    "REG_EPAREN",
    "REG_EBRACE",
    "REG_BADBR",
    "REG_ERANGE",
    "REG_ESPACE",
    "REG_BADRPT",
    "REG_EEND",
    "REG_ESIZE",
    "REG_ERPAREN",
};

// One engine's answer for one subject; equality compares every field, so two errors agree only
// when their names are the same.
struct outcome {
  std::string error; // empty when the pattern compiled
  bool matched = false;
  int start = -1;
  int end = -1;
  bool operator==(const outcome &o) const {
    return error == o.error && matched == o.matched && start == o.start && end == o.end;
  }
};

// Reduces an outcome to one string, so a failed comparison prints both answers readably: the error
// name, the start and end, or none.
std::string describe(const outcome &o) {
  if (!o.error.empty())
    return o.error;
  return o.matched ? std::to_string(o.start) + "," + std::to_string(o.end) : "none";
}

// Shows a newline as a backslash and n, so a failure message keeps the subject on one line.
std::string escaped(const std::string &s) {
  std::string out;
  for (char c : s)
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Compiles once and matches many subjects with both engines.
struct both {
  regex_t ours;
  int our_error;
  platform_regex *theirs;
  std::string their_error;

  // Both compiles run even when one fails; each engine's error is kept so that our and their
  // report it for every subject instead of matching.
  both(const std::string &pattern, int cflags) {
    our_error = xregcomp(&ours, pattern.c_str(), cflags);
    theirs = platform_regex_compile(pattern, cflags, &their_error);
  }
  // Only what compiled is freed: this engine's pattern when its code was zero, the platform's when
  // a handle came back.
  ~both() {
    if (our_error == 0)
      xregfree(&ours);
    if (theirs)
      platform_regex_free(theirs);
  }
  // A copy would free both patterns a second time.
  both(const both &) = delete;
  both &operator=(const both &) = delete;

  outcome our(const std::string &subject) const {
    outcome o;
    if (our_error != 0) {
      o.error = kCodeNames[our_error];
      return o;
    }
    regmatch_t m[1];
    // Only the whole match is asked for; any status but a match or REG_NOMATCH fails the test,
    // though the outcome then still reads as no match.
    int status = xregexec(&ours, subject.c_str(), 1, m, 0);
    EXPECT_TRUE(status == 0 || status == REG_NOMATCH) << status;
    o.matched = status == 0;
    if (o.matched) {
      o.start = m[0].rm_so;
      o.end = m[0].rm_eo;
    }
    return o;
  }
  outcome their(const std::string &subject) const {
    outcome o;
    if (!theirs) {
      o.error = their_error;
      return o;
    }
    // The platform side writes the whole match's offsets straight into the outcome.
    o.matched = platform_regex_match(theirs, subject.c_str(), 0, &o.start, &o.end);
    return o;
  }

  // Every register, "start,end" each, or "none" or the error.
  std::string our_registers(const std::string &subject) const {
    if (our_error != 0)
      return kCodeNames[our_error];
    // One register for the whole match and one per group; a group that took no part in the match
    // reads as -1,-1, as the divergence rows expect.
    std::vector<regmatch_t> m(ours.re_nsub + 1);
    if (xregexec(&ours, subject.c_str(), m.size(), m.data(), 0) != 0)
      return "none";
    std::string out;
    for (const regmatch_t &r : m)
      out += (out.empty() ? "" : " ") + std::to_string(r.rm_so) + "," +
             std::to_string(r.rm_eo);
    return out;
  }
  // COUNT comes from this engine's group count, so both sides list the same number of registers;
  // each register takes two ints, start then end.
  std::string their_registers(const std::string &subject, size_t count) const {
    if (!theirs)
      return their_error;
    std::vector<int> offsets(2 * count);
    if (!platform_regex_match_groups(theirs, subject.c_str(), 0, offsets.data(),
                                     static_cast<int>(count)))
      return "none";
    std::string out;
    for (size_t i = 0; i < count; i++)
      out += (out.empty() ? "" : " ") + std::to_string(offsets[2 * i]) + "," +
             std::to_string(offsets[2 * i + 1]);
    return out;
  }
};

// ---- Hand-picked patterns ----

TEST(RegexDifferential, HandPicked) {
  struct {
    const char *pattern;
    int cflags;
  } patterns[] = {
      // Bracket expressions, classes, equivalence classes and collating
      // symbols of one character.
      {"[abc]", E},
      {"[^abc]", E},
      {"[a-c]+", E},
      {"[]a]", E},
      {"[^]a]", B},
      {"[a-]", E},
      {"[-a]", B},
      {"[[:alpha:]]+", E},
      {"[[:digit:][:space:]]+", E},
      {"[[:upper:]]", E},
      {"[[:lower:]]", E | REG_ICASE},
      {"[[:punct:]]", B},
      {"[[:alnum:]_]*", E},
      {"[[:blank:]]", E},
      {"[[:cntrl:]]", E},
      {"[[:graph:]]+", E},
      {"[[:print:]]+", E},
      {"[[:xdigit:]]+", E},
      {"[[.a.]-c]", E},
      {"[[=b=]]", B},
      {"[[.-.]a]", E},
      {"[a-a]", E},
      {"[z-a]", E},
      {"[[:nope:]]", E},
      {"[[.ab.]]", E},
      {"[a", E},
      {"[[:alpha:]", B},
      {"[\\]", B},
      {"[.]", E},
      {"[*+?{]", E},
      // Intervals, edge bounds included.
      {"a{0}", E},
      {"a{0,0}b", E},
      {"a{1}", E},
      {"a{2,}", E},
      {"a{1,3}", E},
      {"(ab){2}", E},
      {"(a|b){2,3}c", E},
      {"a\\{2\\}", B},
      {"a\\{1,\\}b", B},
      {"a{32767}", E},
      {"a{2,1}", E},
      {"a{1", E},
      {"a{x}", E},
      {"a\\{1", B},
      {"a{1,2}{3}", E},
      {"x{0,2}y", E},
      // Back references.
      {"\\(a*\\)b\\1", B},
      {"(a|b)\\1", E},
      {"(a)(b)\\2\\1", E},
      {"\\(ab*\\)\\1*c", B},
      {"(.)\\1", E | REG_ICASE},
      {"\\1", B},
      {"(a)\\2", E},
      {"()\\1x", E},
      // Anchors in both syntaxes.
      {"^a", B},
      {"a$", B},
      {"^a$", E},
      {"a^b", B},
      {"a$b", B},
      {"a^b", E},
      {"\\(^a\\)", B},
      {"(^a|b$)", E},
      {"^*a", B},
      {"^$", E},
      {"x$\\|y", B},
      {"^a", E | REG_NEWLINE},
      {"a$", E | REG_NEWLINE},
      // Word operators.
      {"\\<a", E},
      {"a\\>", E},
      {"\\ba\\b", E},
      {"a\\Bb", E},
      {"\\w+", E},
      {"\\W", E},
      {"\\`a", E},
      {"a\\'", E},
      // Alternation, nested groups, empty alternatives and groups.
      {"a|b|c", E},
      {"ab|a", E},
      {"a|ab", E},
      {"(a|ab)(c|bcd)", E},
      {"((a)|b)+", E},
      {"(a(b(c)))", E},
      {"a\\|b", B},
      {"a|", E},
      {"|a", E},
      {"()", E},
      {"(|a)+b", E},
      {"(a*)*", E},
      {"(a*)+", E},
      {"(a*|b)*c", E},
      {"(a?){2}b", E},
      // Operators in their contexts, and errors.
      {"*a", B},
      {"*a", E},
      {"a**", E},
      {"a+?", E},
      {"a\\+", B},
      {"a\\?", B},
      {"a)", E},
      {"(a", E},
      {"\\(a", B},
      {"a\\)", B},
      {"a\\", E},
      {"\\.", E},
      {".", E},
      {".", E | REG_NEWLINE},
      {"[^a]", E | REG_NEWLINE},
      {"AbC", E | REG_ICASE},
      {"[A-C]+", B | REG_ICASE},
  };
  // Empty, repeated letters, mixed case, newlines at either end, operator characters taken
  // literally, and control characters.
  const char *subjects[] = {
      "",    "a",   "b",   "ab",   "abc",    "abcd",  "aab",    "aabaa", "abab",
      "ba",  "bab", "ABC", "aBc",  "a b",    "a\nb",  "\na",    "a\n",   "x-y",
      "]a",  "a]",  "*a",  "a^b",  "a$b",    "12 ab", "a_1 ",   "{}",    ".",
      "a+?", "a)",  "\\",  "aaaa", "abcbcd", "xyz",   "\t\x01", "zzaab", "ab ab",
  };
  // Every pattern meets every subject, and describe puts the error first, so the engines must
  // agree on whether and how a pattern fails before any match is compared.
  for (const auto &p : patterns) {
    both engines(p.pattern, p.cflags);
    for (const char *s : subjects) {
      EXPECT_EQ(describe(engines.our(s)), describe(engines.their(s)))
          << "/" << p.pattern << "/ flags " << p.cflags << " on \"" << escaped(s) << "\"";
    }
  }
}

// Where the two engines legitimately differ. Each row holds for this engine
// by its rules; the platform's answer is not checked.
TEST(RegexDifferential, KnownDivergences) {
  // Only this engine's compile result is checked, on an empty subject; an empty error string in a
  // row means the pattern must compile.
  struct {
    const char *pattern;
    int cflags;
    const char *error;
    const char *why;
  } cases[] = {
      {"a**", B, "", "basic syntax: a repetition may follow a repetition"},
      {"\\{1\\}a", B, "", "basic syntax: an interval with nothing before it is ordinary"},
      {"(a\\1)", E, "", "a back reference to an open group is its digit"},
      {"(a)|\\1", E, "", "a back reference may name a group of another alternative"},
      {"a{,2}", E, "REG_BADBR", "an interval needs its lower bound"},
      {"a{32768}", E, "REG_BADBR", "a bound past RE_DUP_MAX is a bad bound, not a size"},
      {"[\x80-\xff]", E, "REG_ERANGE", "a range from byte 128 up is empty"},
  };
  for (const auto &c : cases) {
    both engines(c.pattern, c.cflags);
    EXPECT_EQ(engines.our("").error, c.error) << c.pattern << ": " << c.why;
  }
}

// Back references after loops that can split the subject in exponentially
// many ways: the matcher prunes states it explored with the same spans of
// the referenced groups, and must still give the platform's answers.
TEST(RegexDifferential, BackReferencesAfterManySplits) {
  struct {
    const char *pattern;
    int cflags;
  } patterns[] = {
      {"\\(a*\\)*\\1", B},        {"\\(a*\\)*\\1b", B},
      {"\\(a\\|aa\\)*\\1", B},    {"\\(a*\\)\\(a*\\)*\\2\\1", B},
      {"\\(\\(a*\\)*\\)*\\2", B}, {"(a*)*\\1c", E},
      {"(a|aa)+\\1$", E},
  };
  for (const auto &p : patterns) {
    both engines(p.pattern, p.cflags);
    // Subjects are n a's then one b, with n of 25 and 40, compared with the platform by whole
    // match only.
    for (int n : {25, 40}) {
      std::string s = std::string(static_cast<size_t>(n), 'a') + "b";
      EXPECT_EQ(describe(engines.our(s)), describe(engines.their(s)))
          << "/" << p.pattern << "/ on " << n << " a's and a b";
    }
  }
}

// ---- Registers of repeated groups ----

// A repeated group may match empty in its first pass or in a pass that its
// lower bound requires, never in another: "*", "+" and bounded repeats
// alike. A group inside a repeated group reports what it matched in the
// last pass of that group, or nothing when it took no part in that pass.
struct register_row {
  const char *pattern;
  int cflags;
  const char *subject;
};

// Each row is checked against the platform's registers unless kRegisterDivergences has a row with
// the same pattern and subject, which then gives this engine's registers instead.
const register_row kRepeatedGroups[] = {
    // Bounded repeats of a group that can match empty, several bounds.
    {"X(.?){0,8}Y", E, "X1234567Y"},
    {"X(.?){1,8}Y", E, "X1234567Y"},
    {"X(.?){7,8}Y", E, "X1234567Y"},
    {"X(.?){7,9}Y", E, "X1234567Y"},
    {"X(.?){8,9}Y", E, "X1234567Y"},
    {"X(.?){0,}Y", E, "X1234567Y"},
    {"X(.?)*Y", E, "X1234567Y"},
    {"X\\(.\\{0,1\\}\\)\\{0,8\\}Y", B, "X1234567Y"},
    {"X\\(.\\{0,1\\}\\)\\{7,8\\}Y", B, "X1234567Y"},
    {"X\\(.\\{0,1\\}\\)\\{7,9\\}Y", B, "X1234567Y"},
    {"X\\(.\\{0,1\\}\\)\\{2,\\}Y", B, "X1234567Y"},
    {"(a?){0,3}b", E, "aab"},
    {"(a?){1,3}b", E, "aab"},
    {"(a?){2,3}b", E, "aab"},
    {"(a?){2,3}b", E, "ab"},
    {"(a?){3}b", E, "ab"},
    {"(a?){0,2}b", E, "aaab"},
    {"(a?){3,5}b", E, "aab"},
    {"(a?)*b", E, "aab"},
    {"(a*){0,3}", E, "b"},
    {"(a*){2,4}", E, "aa"},
    {"(a*){0,2}b", E, "aab"},
    {"(a|){1,3}b", E, "aab"},
    {"\\(a*\\)\\{1,3\\}b", B, "aab"},
    {"\\(a\\{0,1\\}\\)\\{0,3\\}b", B, "aab"},
    {"\\(a\\{0,1\\}\\)\\{2,4\\}b", B, "aab"},
    // Groups inside repeated groups, one and two levels deep.
    {"((..)|(.)){2}", E, "aaa"},
    {"((..)|(.)){1,2}", E, "aaa"},
    {"((..)|(.)){2,3}", E, "aaaa"},
    {"((..)|(.))*", E, "aaa"},
    {"((..)|(.))+", E, "aaa"},
    {"((a)|(b)){2,3}", E, "ab"},
    {"((a)|(b)){2,3}", E, "ba"},
    {"((a)|b)*", E, "ab"},
    {"((a)|b)+", E, "ab"},
    {"\\(\\(a\\)\\|b\\)*", B, "ab"},
    {"\\(\\(..\\)\\|\\(.\\)\\)\\{2\\}", B, "aaa"},
    {"\\(\\(a\\)\\|\\(b\\)\\)\\{1,3\\}", B, "aba"},
    {"(((a)|b)c){2}", E, "acbc"},
    {"(((a)|b)c){1,3}", E, "acbcbc"},
    {"((a|(b))*c){2}", E, "bcac"},
    {"((a|(b))*c)*", E, "bcac"},
    {"((x(a)?)*y){2}", E, "xaxyxy"},
    {"((a?){2}){2}", E, "aa"},
    {"\\(\\(\\(a\\)\\|b\\)c\\)\\{2\\}", B, "acbc"},
    {"\\(\\(a\\|\\(b\\)\\)*c\\)*", B, "bcac"},
};

// Where the platform's engine breaks those rules: this engine's registers
// and why. The platform's answer is not checked.
struct register_divergence {
  const char *pattern;
  const char *subject;
  const char *registers;
  const char *why;
};

// The three reasons a divergence row can give; each names the rule this engine keeps.
const char *const kExtraEmptyPass =
    "an optional pass after another may not match empty: the platform takes one more";
const char *const kRequiredEmptyPass =
    "a pass the lower bound requires may match empty and is then the last: the "
    "platform reports the pass before it";
const char *const kStaleInnerGroup =
    "a group inside a repeated group reports the last pass only: the platform keeps a "
    "value from an earlier pass";

// Registers are the whole match, then group by group. For (a?){2,3}b on ab the whole match is 0,2
// and the group 1,1: the first pass took the a, and the second, required by the bound 2, matched
// empty at 1 and is the last. For ((a)|(b)){2,3} on ab the last pass took b at 1,2, so group 3
// reads 1,2 and group 2, which matched a only in the first pass, reads -1,-1.
const register_divergence kRegisterDivergences[] = {
    {"X(.?){0,8}Y", "X1234567Y", "0,9 7,8", kExtraEmptyPass},
    {"X(.?){1,8}Y", "X1234567Y", "0,9 7,8", kExtraEmptyPass},
    {"X(.?){7,9}Y", "X1234567Y", "0,9 7,8", kExtraEmptyPass},
    {"X(.?){8,9}Y", "X1234567Y", "0,9 8,8", kRequiredEmptyPass},
    {"X\\(.\\{0,1\\}\\)\\{0,8\\}Y", "X1234567Y", "0,9 7,8", kExtraEmptyPass},
    {"X\\(.\\{0,1\\}\\)\\{7,9\\}Y", "X1234567Y", "0,9 7,8", kExtraEmptyPass},
    {"(a?){0,3}b", "aab", "0,3 1,2", kExtraEmptyPass},
    {"(a?){1,3}b", "aab", "0,3 1,2", kExtraEmptyPass},
    {"(a?){2,3}b", "ab", "0,2 1,1", kRequiredEmptyPass},
    {"(a*){0,2}b", "aab", "0,3 0,2", kExtraEmptyPass},
    {"(a|){1,3}b", "aab", "0,3 1,2", kExtraEmptyPass},
    {"\\(a*\\)\\{1,3\\}b", "aab", "0,3 0,2", kExtraEmptyPass},
    {"\\(a\\{0,1\\}\\)\\{0,3\\}b", "aab", "0,3 1,2", kExtraEmptyPass},
    {"\\(a\\{0,1\\}\\)\\{2,4\\}b", "aab", "0,3 1,2", kExtraEmptyPass},
    {"((..)|(.)){2}", "aaa", "0,3 2,3 -1,-1 2,3", kStaleInnerGroup},
    {"((..)|(.)){1,2}", "aaa", "0,3 2,3 -1,-1 2,3", kStaleInnerGroup},
    {"((..)|(.))*", "aaa", "0,3 2,3 -1,-1 2,3", kStaleInnerGroup},
    {"((..)|(.))+", "aaa", "0,3 2,3 -1,-1 2,3", kStaleInnerGroup},
    {"((a)|(b)){2,3}", "ab", "0,2 1,2 -1,-1 1,2", kStaleInnerGroup},
    {"((a)|(b)){2,3}", "ba", "0,2 1,2 1,2 -1,-1", kStaleInnerGroup},
    {"((a)|b)*", "ab", "0,2 1,2 -1,-1", kStaleInnerGroup},
    {"((a)|b)+", "ab", "0,2 1,2 -1,-1", kStaleInnerGroup},
    {"\\(\\(a\\)\\|b\\)*", "ab", "0,2 1,2 -1,-1", kStaleInnerGroup},
    {"\\(\\(..\\)\\|\\(.\\)\\)\\{2\\}", "aaa", "0,3 2,3 -1,-1 2,3", kStaleInnerGroup},
    {"\\(\\(a\\)\\|\\(b\\)\\)\\{1,3\\}", "aba", "0,3 2,3 2,3 -1,-1", kStaleInnerGroup},
    {"(((a)|b)c){2}", "acbc", "0,4 2,4 2,3 -1,-1", kStaleInnerGroup},
    {"(((a)|b)c){1,3}", "acbcbc", "0,6 4,6 4,5 -1,-1", kStaleInnerGroup},
    {"((a|(b))*c){2}", "bcac", "0,4 2,4 2,3 -1,-1", kStaleInnerGroup},
    {"((a|(b))*c)*", "bcac", "0,4 2,4 2,3 -1,-1", kStaleInnerGroup},
    {"((x(a)?)*y){2}", "xaxyxy", "0,6 4,6 4,5 -1,-1", kStaleInnerGroup},
    {"\\(\\(\\(a\\)\\|b\\)c\\)\\{2\\}", "acbc", "0,4 2,4 2,3 -1,-1", kStaleInnerGroup},
    {"\\(\\(a\\|\\(b\\)\\)*c\\)*", "bcac", "0,4 2,4 2,3 -1,-1", kStaleInnerGroup},
};

TEST(RegexDifferential, RepeatedGroupRegisters) {
  for (const register_row &r : kRepeatedGroups) {
    both engines(r.pattern, r.cflags);
    // A row that fails to compile stops the test, since there would be no registers to compare.
    ASSERT_EQ(engines.our_error, 0) << r.pattern;
    std::string ours = engines.our_registers(r.subject);
    const register_divergence *known = nullptr;
    // A linear search; if two rows named the same pattern and subject, the later one would win.
    for (const register_divergence &d : kRegisterDivergences)
      if (strcmp(d.pattern, r.pattern) == 0 && strcmp(d.subject, r.subject) == 0)
        known = &d;
    if (known)
      EXPECT_EQ(ours, known->registers)
          << "/" << r.pattern << "/ on \"" << r.subject << "\": " << known->why;
    else
      EXPECT_EQ(ours, engines.their_registers(r.subject, engines.ours.re_nsub + 1))
          << "/" << r.pattern << "/ flags " << r.cflags << " on \"" << r.subject << "\"";
  }
  // Every divergence names a row.
  for (const register_divergence &d : kRegisterDivergences) {
    // Catches a divergence row that names no pattern row and so would never be checked.
    bool found = false;
    for (const register_row &r : kRepeatedGroups)
      found = found ||
              (strcmp(d.pattern, r.pattern) == 0 && strcmp(d.subject, r.subject) == 0);
    EXPECT_TRUE(found) << d.pattern;
  }
}

// ---- Generated patterns ----

enum node_kind {
  // Kinds of node in a generated tree; text turns each into pattern syntax and the model gives
  // each its set of end positions, except BACKREF, which only the platform comparison sees.
  LIT,
  ANY,
  SET,
  GROUP,
  ALT,
  CAT,
  REP,
  BOL,
  EOL,
  WORDBEG,
  WORDEND,
  WORDBOUND,
  NOTWORDBOUND,
  BUFBEG,
  BUFEND,
  WORDCHAR,
  NOTWORDCHAR,
  BACKREF,
};

// Which fields count depends on kind: c for LIT, set as an index into kSets for SET, min and max
// for REP, ref for BACKREF; GROUP and REP have one kid, ALT and CAT any number.
struct node {
  node_kind kind;
  char c = 0;
  int set = 0;
  int min = 0;
  int max = 0; // -1: unbounded
  int ref = 0;
  std::vector<std::unique_ptr<node>> kids;
};
using node_ptr = std::unique_ptr<node>;

// member holds the characters the bracket text lists; when negated is set the bracket excludes
// them, and the model's in_set does the inverting.
struct set_def {
  const char *text;
  bool (*member)(int);
  bool negated;
};

// Each text must describe exactly the characters its member accepts, since the model decides
// matches from member alone.
const set_def kSets[] = {
    {"[ab]", [](int c) { return c == 'a' || c == 'b'; }, false},
    {"[^a]", [](int c) { return c == 'a'; }, true},
    {"[a-c]", [](int c) { return c >= 'a' && c <= 'c'; }, false},
    {"[[:alpha:]]", [](int c) { return isalpha(c) != 0; }, false},
    {"[^[:space:]b]", [](int c) { return isspace(c) || c == 'b'; }, true},
    {"[]a]", [](int c) { return c == ']' || c == 'a'; }, false},
    {"[a-]", [](int c) { return c == 'a' || c == '-'; }, false},
    {"[[.a.]]", [](int c) { return c == 'a'; }, false},
    {"[[=b=]]", [](int c) { return c == 'b'; }, false},
    {"[[:upper:]]", [](int c) { return isupper(c) != 0; }, false},
};
constexpr int kSetCount = sizeof kSets / sizeof kSets[0];

struct generator {
  // Seeded by each test, so a given seed always yields the same patterns and subjects.
  std::mt19937 rng;
  // Chooses the syntax text renders and which anchors sequence keeps; it must be set before each
  // tree is built.
  bool extended = false;
  // Back-reference patterns keep to the plain forms the platform's engine
  // handles: no anchors and no nested groups.
  bool plain = false;
  int groups = 0;

  explicit generator(unsigned seed) : rng(seed) {}
  // A uniform pick in [0, n); n must be at least one.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  static node_ptr make(node_kind k) {
    node_ptr n(new node);
    n->kind = k;
    return n;
  }
  // Only atoms that consume a character, and groups, take a repetition; assertions and back
  // references never do.
  static bool repeatable(const node &n) {
    return n.kind == LIT || n.kind == ANY || n.kind == SET || n.kind == GROUP ||
           n.kind == WORDCHAR || n.kind == NOTWORDCHAR;
  }

  node_ptr atom(int depth) {
    // Of the 14 outcomes, 0 to 2, 12 and 13 give a literal, 3 any character, 4 a set, 5 to 7 a
    // group while depth remains, 8 and 9 an anchor, and 10 and 11 one of eight other operators.
    switch (pick(14)) {
    case 3:
      return make(ANY);
    case 4: {
      node_ptr n = make(SET);
      n->set = pick(kSetCount);
      return n;
    }
    case 5:
    case 6:
    case 7:
      // A group is made only while depth remains, which bounds nesting; at depth zero any
      // character takes its place, which with_back_reference relies on to keep nested groups out.
      if (depth > 0) {
        groups++;
        node_ptr n = make(GROUP);
        n->kids.push_back(alternation(depth - 1));
        return n;
      }
      return make(ANY);
    case 8:
      return plain ? make(ANY) : make(BOL);
    case 9:
      return plain ? make(ANY) : make(EOL);
    case 10:
    case 11: {
      static const node_kind kinds[] = {WORDBEG, WORDEND, WORDBOUND, NOTWORDBOUND,
                                        BUFBEG,  BUFEND,  WORDCHAR,  NOTWORDCHAR};
      node_kind k = kinds[pick(8)];
      // In plain mode every zero-width operator becomes any character, while the word-character
      // and non-word-character operators, which consume one, stay.
      return plain && !(k == WORDCHAR || k == NOTWORDCHAR) ? make(ANY) : make(k);
    }
    default: {
      node_ptr n = make(LIT);
      // a and b appear twice in the string, so each is twice as likely as c.
      n->c = "abcab"[pick(5)];
      return n;
    }
    }
  }

  node_ptr sequence(int depth) {
    node_ptr seq = make(CAT);
    // Zero to three atoms; zero gives an empty alternative.
    int n = pick(4);
    for (int i = 0; i < n; i++) {
      node_ptr a = atom(depth);
      // The basic syntax has anchors only at the edges of an alternative.
      if (!extended && ((a->kind == BOL && i != 0) || (a->kind == EOL && i != n - 1))) {
        // For example, with three atoms a ^ in second or third place, or a $ in first or second,
        // becomes the literal c.
        a = make(LIT);
        a->c = 'c';
      }
      if (repeatable(*a) && pick(3) == 0) {
        // {0,-1} and {1,-1} mean * and + (or the interval forms), and {1,-1} appears twice, so it
        // is picked twice as often as the other bounds.
        static const int bounds[][2] = {{0, -1}, {1, -1}, {0, 1}, {2, 2},  {1, -1},
                                        {0, 2},  {1, 3},  {0, 0}, {2, -1}, {3, 3}};
        const int *b = bounds[pick(10)];
        node_ptr r = make(REP);
        r->min = b[0];
        r->max = b[1];
        r->kids.push_back(std::move(a));
        // A repetition of a repetition: only the extended syntax allows it
        // in the platform's engine.
        if (extended && pick(6) == 0) {
          node_ptr outer = make(REP);
          // The outer repetition is one of {0,}, {0,1}, {1,} and {1,1}.
          outer->min = pick(2);
          outer->max = pick(2) ? -1 : 1;
          outer->kids.push_back(std::move(r));
          r = std::move(outer);
        }
        a = std::move(r);
      }
      seq->kids.push_back(std::move(a));
    }
    return seq;
  }

  node_ptr alternation(int depth) {
    node_ptr alt = make(ALT);
    alt->kids.push_back(sequence(depth));
    // One sequence always, and each further one with a chance of one in four, so a second
    // alternative comes one time in four.
    while (pick(4) == 0)
      alt->kids.push_back(sequence(depth));
    return alt;
  }

  // "(X)Y\1" with an optional repeated reference and a tail.
  node_ptr with_back_reference() {
    // plain is set before any sequence is built, so anchors and nested groups stay out of the
    // whole pattern; groups is one because the group made here is the only one.
    plain = true;
    groups = 1;
    node_ptr seq = make(CAT);
    node_ptr group = make(GROUP);
    group->kids.push_back(alternation(0));
    seq->kids.push_back(std::move(group));
    seq->kids.push_back(sequence(0));
    node_ptr ref = make(BACKREF);
    ref->ref = 1;
    seq->kids.push_back(std::move(ref));
    // Half the time the reference is followed by a starred second reference to the same group.
    if (pick(2)) {
      node_ptr star = make(REP);
      star->min = 0;
      star->max = -1;
      node_ptr again = make(BACKREF);
      again->ref = 1;
      star->kids.push_back(std::move(again));
      seq->kids.push_back(std::move(star));
    }
    seq->kids.push_back(sequence(0));
    return seq;
  }

  std::string text(const node &n) {
    // Group, alternation and interval punctuation is escaped in the basic syntax and bare in the
    // extended.
    const char *open = extended ? "(" : "\\(";
    const char *close = extended ? ")" : "\\)";
    std::string s;
    switch (n.kind) {
    case LIT:
      return std::string(1, n.c);
    case ANY:
      return ".";
    case SET:
      return kSets[n.set].text;
    case GROUP:
      return open + text(*n.kids[0]) + close;
    case ALT:
      for (size_t i = 0; i < n.kids.size(); i++)
        s += (i ? (extended ? "|" : "\\|") : "") + text(*n.kids[i]);
      return s;
    case CAT:
      for (const node_ptr &k : n.kids)
        s += text(*k);
      return s;
    case REP: {
      s = text(*n.kids[0]);
      std::string lb = extended ? "{" : "\\{", rb = extended ? "}" : "\\}";
      // Rendering draws from the generator for + and ?, so the same tree may come out as the
      // operator or as its interval, and each call to text shifts every later pick; the tests
      // render each tree once.
      if (n.min == 0 && n.max == -1)
        return s + "*";
      if (n.min == 1 && n.max == -1 && pick(2))
        return s + (extended ? "+" : "\\+");
      if (n.min == 0 && n.max == 1 && pick(2))
        return s + (extended ? "?" : "\\?");
      // The remaining shapes: {m,} when unbounded, {m} when exact, {m,n} otherwise; {0,0} renders
      // as {0}.
      if (n.max == -1)
        return s + lb + std::to_string(n.min) + "," + rb;
      if (n.max == n.min)
        return s + lb + std::to_string(n.min) + rb;
      return s + lb + std::to_string(n.min) + "," + std::to_string(n.max) + rb;
    }
    case BOL:
      return "^";
    case EOL:
      return "$";
    case WORDBEG:
      return "\\<";
    case WORDEND:
      return "\\>";
    case WORDBOUND:
      return "\\b";
    case NOTWORDBOUND:
      return "\\B";
    case BUFBEG:
      return "\\`";
    case BUFEND:
      return "\\'";
    case WORDCHAR:
      return "\\w";
    case NOTWORDCHAR:
      return "\\W";
    case BACKREF:
      return "\\" + std::to_string(n.ref);
    }
    return s;
  }

  std::string subject() {
    // a and b are twice as likely as the others; the space, newline and capital A give the word
    // operators, REG_NEWLINE and REG_ICASE something to act on. Subjects run from zero to eight
    // characters, and sizeof minus one keeps the NUL out of the picks.
    static const char alphabet[] = "aabbc \nA";
    std::string s;
    for (int n = pick(9); n > 0; n--)
      s += alphabet[pick(sizeof alphabet - 1)];
    return s;
  }
};

// ---- The model: the set of end positions each node can reach ----

using positions = uint64_t; // bit p: position p (subjects stay short)

// The subject is held by reference, so a model must not outlive it; the tests build one per
// subject as a temporary. Positions run from 0 to the subject's length, so subjects of up to 63
// characters fit the 64 bits, and the longest generated one has 62.
struct model {
  const std::string &s;
  int cflags;

  // Positions before the start, or at and past the end, count as non-word, so the subject's edges
  // act as boundaries.
  bool word(int p) const {
    return p >= 0 && p < static_cast<int>(s.size()) &&
           (isalnum(static_cast<unsigned char>(s[p])) || s[p] == '_');
  }
  bool in_set(const set_def &d, unsigned char c) const {
    bool in = d.member(c);
    // Under REG_ICASE a character is in the set when it or either of its case forms is.
    if (cflags & REG_ICASE)
      in = in || d.member(toupper(c)) || d.member(tolower(c));
    // A negated set never matches a newline under REG_NEWLINE.
    if (d.negated)
      return !in && !(c == '\n' && (cflags & REG_NEWLINE));
    return in;
  }
  // The union of the end positions of N started from each position set in FROM.
  positions step(const node &n, positions from) const {
    positions out = 0;
    for (int p = 0; p <= static_cast<int>(s.size()); p++)
      if (from >> p & 1)
        out |= ends(n, p);
    return out;
  }
  positions ends(const node &n, int p) const {
    int len = static_cast<int>(s.size());
    bool newline = cflags & REG_NEWLINE;
    // Past the end c is zero, but consume refuses there anyway, so the zero never decides a match.
    unsigned char c = p < len ? static_cast<unsigned char>(s[p]) : 0;
    auto consume = [&](bool ok) { return ok && p < len ? positions(1) << (p + 1) : 0; };
    auto stay = [&](bool ok) { return ok ? positions(1) << p : 0; };
    switch (n.kind) {
    case LIT:
      return consume((cflags & REG_ICASE) ? tolower(c) == tolower(n.c) : c == n.c);
    case ANY:
      return consume(!(newline && c == '\n'));
    case SET:
      return consume(in_set(kSets[n.set], c));
    case WORDCHAR:
      return consume(word(p));
    case NOTWORDCHAR:
      return consume(!word(p));
    case GROUP:
      return ends(*n.kids[0], p);
    case ALT: {
      positions r = 0;
      for (const node_ptr &k : n.kids)
        r |= ends(*k, p);
      return r;
    }
    case CAT: {
      // Starts from p alone and lets each kid advance the whole set, so every way of splitting the
      // subject among the kids is covered at once.
      positions r = positions(1) << p;
      for (const node_ptr &k : n.kids)
        r = step(*k, r);
      return r;
    }
    case REP: {
      // The min passes are required; the rest are optional and all their ends are kept. For a{1,3}
      // at 0 on aaa: after one pass cur is {1}, the optional passes add {2} and {3}, giving
      // {1,2,3}.
      positions cur = positions(1) << p;
      for (int i = 0; i < n.min; i++)
        cur = step(*n.kids[0], cur);
      positions all = cur;
      if (n.max < 0) {
        // An unbounded repeat is stepped until the set stops growing; it only gains bits and has
        // at most 64, so the loop ends, and empty passes add nothing new.
        for (positions next; (next = all | step(*n.kids[0], all)) != all;)
          all = next;
      } else {
        for (int i = n.min; i < n.max; i++)
          all |= cur = step(*n.kids[0], cur);
      }
      return all;
    }
    case BOL:
      // The || tests p first, so s[p - 1] is read only when p > 0, and on the next case s[p] only
      // when p < len.
      return stay(p == 0 || (newline && s[p - 1] == '\n'));
    case EOL:
      return stay(p == len || (newline && s[p] == '\n'));
    case WORDBEG:
      return stay(word(p) && !word(p - 1));
    case WORDEND:
      return stay(word(p - 1) && !word(p));
    case WORDBOUND:
      return stay(word(p - 1) != word(p));
    case NOTWORDBOUND:
      return stay(word(p - 1) == word(p));
    case BUFBEG:
      return stay(p == 0);
    case BUFEND:
      return stay(p == len);
    case BACKREF:
      // The model has no rule for a back reference; the trees checked against it come from
      // alternation, which never makes one.
      break;
    }
    ADD_FAILURE() << "no model for a back reference";
    return 0;
  }
  // Leftmost start, longest end.
  outcome match(const node &root) const {
    outcome o;
    for (int p = 0; p <= static_cast<int>(s.size()); p++) {
      positions e = ends(root, p);
      if (e) {
        o.matched = true;
        o.start = p;
        // The highest set bit is the longest end; e is nonzero here, as __builtin_clzll requires.
        o.end = 63 - __builtin_clzll(e);
        break;
      }
    }
    return o;
  }
};

bool contains(const node &n, bool (*pred)(const node &), bool inside_repetition = false,
              bool want_repetition = false) {
  // With want_repetition, N counts only below a REP ancestor: inside_repetition is passed down,
  // and a REP node does not count as inside itself.
  if (pred(n) && (!want_repetition || inside_repetition))
    return true;
  for (const node_ptr &k : n.kids)
    if (contains(*k, pred, inside_repetition || n.kind == REP, want_repetition))
      return true;
  return false;
}

bool is_assertion(const node &n) {
  return n.kind == BOL || n.kind == EOL || n.kind == WORDBEG || n.kind == WORDEND ||
         n.kind == WORDBOUND || n.kind == NOTWORDBOUND || n.kind == BUFBEG ||
         n.kind == BUFEND;
}
bool is_line_anchor(const node &n) { return n.kind == BOL || n.kind == EOL; }

// The platform's engine goes wrong on two families, which the model shows:
// an assertion inside a repeated group can let a later iteration match
// where it must not, and without REG_NEWLINE a "^" or "$" inside the
// pattern can match next to a newline in the subject.
bool platform_unreliable(const node &root, int cflags, const std::string &subject) {
  // Any assertion below a repetition rules out the platform's answer for every subject.
  if (contains(root, is_assertion, false, true))
    return true;
  // Without REG_NEWLINE, a ^ or $ anywhere in the tree counts only when the subject holds a
  // newline.
  return !(cflags & REG_NEWLINE) && subject.find('\n') != std::string::npos &&
         contains(root, is_line_anchor);
}

int random_cflags(generator &g) {
  // Half extended, half basic; REG_ICASE and REG_NEWLINE each come one time in five,
  // independently.
  int cflags = g.pick(2) ? E : B;
  if (g.pick(5) == 0)
    cflags |= REG_ICASE;
  if (g.pick(5) == 0)
    cflags |= REG_NEWLINE;
  return cflags;
}

TEST(RegexDifferential, GeneratedPatterns) {
  // A fixed seed makes every run generate the same 4000 patterns; extended must match the cflags
  // before the tree is built, since it decides the anchor rules and the syntax text uses.
  generator g(20240601);
  for (int i = 0; i < 4000; i++) {
    int cflags = random_cflags(g);
    g.extended = cflags & E;
    g.plain = false;
    g.groups = 0;
    node_ptr root = g.alternation(2);
    std::string pattern = g.text(*root);
    both engines(pattern, cflags);
    // Every generated pattern is valid in its syntax, so it must compile here; a failure stops the
    // test.
    ASSERT_EQ(engines.our_error, 0) << "/" << pattern << "/ flags " << cflags;
    for (int k = 0; k < 8; k++) {
      std::string s = g.subject();
      outcome ours = engines.our(s);
      outcome expected = model{s, cflags}.match(*root);
      // The model's answer binds on every subject, so a difference stops the test; the platform is
      // consulted only where platform_unreliable allows.
      ASSERT_EQ(describe(ours), describe(expected))
          << "model: /" << pattern << "/ flags " << cflags << " on \"" << escaped(s)
          << "\"";
      if (platform_unreliable(*root, cflags, s))
        continue;
      EXPECT_EQ(describe(ours), describe(engines.their(s)))
          << "platform: /" << pattern << "/ flags " << cflags << " on \"" << escaped(s)
          << "\"";
    }
  }
}

// Thirty to sixty-two letters, mostly a.
std::string longer_subject(generator &g) {
  std::string s;
  // 30 plus a pick under 33 gives 30 to 62 letters, with a twice as likely as b; 62 keeps every
  // end position inside the 64-bit set.
  for (int n = 30 + g.pick(33); n > 0; n--)
    s += "aab"[g.pick(3)];
  return s;
}

// Longer subjects over two letters make the matcher backtrack enough to
// start pruning explored states; the answers must not change.
TEST(RegexDifferential, GeneratedPatternsOnLongerSubjects) {
  generator g(31337);
  for (int i = 0; i < 2500; i++) {
    int cflags = random_cflags(g);
    g.extended = cflags & E;
    g.plain = false;
    g.groups = 0;
    node_ptr root = g.alternation(2);
    std::string pattern = g.text(*root);
    both engines(pattern, cflags);
    ASSERT_EQ(engines.our_error, 0) << "/" << pattern << "/ flags " << cflags;
    for (int k = 0; k < 3; k++) {
      std::string s = longer_subject(g);
      outcome ours = engines.our(s);
      ASSERT_EQ(describe(ours), describe(model{s, cflags}.match(*root)))
          << "model: /" << pattern << "/ flags " << cflags << " on \"" << s << "\"";
      if (!platform_unreliable(*root, cflags, s))
        EXPECT_EQ(describe(ours), describe(engines.their(s)))
            << "platform: /" << pattern << "/ flags " << cflags << " on \"" << s << "\"";
    }
  }
}

// PATTERNS patterns with a back reference, SUBJECTS subjects each from
// SUBJECT, against the platform's engine.
void check_back_references(unsigned seed, int patterns, int subjects,
                           std::string (*subject)(generator &)) {
  // No model here, since it has no rule for back references: the platform is the only check, and
  // the first difference stops the test.
  generator g(seed);
  for (int i = 0; i < patterns; i++) {
    int cflags = random_cflags(g);
    g.extended = cflags & E;
    node_ptr root = g.with_back_reference();
    std::string pattern = g.text(*root);
    both engines(pattern, cflags);
    ASSERT_EQ(engines.our_error, 0) << "/" << pattern << "/ flags " << cflags;
    for (int k = 0; k < subjects; k++) {
      std::string s = subject(g);
      ASSERT_EQ(describe(engines.our(s)), describe(engines.their(s)))
          << "/" << pattern << "/ flags " << cflags << " on \"" << escaped(s) << "\"";
    }
  }
}

TEST(RegexDifferential, GeneratedBackReferences) {
  // Short subjects from the same alphabet GeneratedPatterns uses.
  check_back_references(7, 3000, 8, [](generator &g) { return g.subject(); });
}

// Longer subjects make the matcher prune explored states, keyed by the
// spans of the referenced groups too; the answers must not change.
TEST(RegexDifferential, GeneratedBackReferencesOnLongerSubjects) {
  check_back_references(8, 800, 3, longer_subject);
}

// Short strings of operator characters, mostly invalid: both engines must
// agree on which compile, and then on what they match, except for the rows
// of KnownDivergences.
TEST(RegexDifferential, OperatorSoup) {
  // Four alphabets, each mixing a letter with a different group of operator characters: groups and
  // repetition, escaped basic operators, bracket syntax, and interval bounds.
  const char *alphabets[] = {"ab()|*+?{}[]^$.\\,-:", "a\\(){}|*+?^$", "ab[]:=.^-\\az",
                             "a{}0123,\\*"};
  generator g(99);
  for (const char *alphabet : alphabets) {
    size_t n = strlen(alphabet);
    for (int i = 0; i < 5000; i++) {
      int cflags = g.pick(2) ? E : B;
      std::string pattern;
      for (int len = 1 + g.pick(6); len > 0; len--)
        pattern += alphabet[g.pick(static_cast<int>(n))];
      both engines(pattern, cflags);
      // Compile results are read from an empty subject; the checks below skip the disagreements
      // KnownDivergences lists, where this engine compiles or rejects by its own rules.
      std::string ours = engines.our("").error, theirs = engines.their("").error;
      // Basic syntax: the platform rejects a repetition of a repetition and
      // an interval with nothing before it.
      if (!(cflags & E) && ours.empty() && theirs == "REG_BADRPT")
        continue;
      // A lower bound left out of an interval.
      if ((cflags & E) && ours == "REG_BADBR" && theirs.empty() &&
          pattern.find("{,") != std::string::npos)
        continue;
      // A back reference to a group still open, or in another alternative.
      if (ours.empty() && theirs == "REG_ESUBREG")
        continue;
      // Only whether each compiled must agree, not which error code was given.
      ASSERT_EQ(ours.empty(), theirs.empty())
          << "/" << pattern << "/ flags " << cflags << ": " << ours << " vs " << theirs;
      if (!ours.empty())
        continue;
      for (int k = 0; k < 6; k++) {
        // Subjects of zero to six characters from the 18 listed, so operator characters also
        // appear as literals to match.
        std::string s;
        for (int len = g.pick(7); len > 0; len--)
          s += "ab(){}[]|*+?.^$ -\\"[g.pick(18)];
        EXPECT_EQ(describe(engines.our(s)), describe(engines.their(s)))
            << "/" << pattern << "/ flags " << cflags << " on \"" << s << "\"";
      }
    }
  }
}

} // namespace
