// The regular-expression engine through its three interfaces: compile
// errors, matching rules, registers, messages, limits.
#include "support/regex/regex.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int B = 0; // basic syntax
constexpr int E = REG_EXTENDED;

// "error N", "none", or the whole match's offsets followed by those of the
// first GROUPS subexpressions: "1,3" or "0,5 0,2 -1,-1".
std::string run(const std::string &pattern, int cflags, const std::string &subject,
                int eflags = 0, size_t groups = 0) {
  regex_t re;
  int error = xregcomp(&re, pattern.c_str(), cflags);
  if (error != 0)
    return "error " + std::to_string(error);
  std::vector<regmatch_t> m(groups + 1);
  int status = xregexec(&re, subject.c_str(), m.size(), m.data(), eflags);
  xregfree(&re);
  if (status == REG_NOMATCH)
    return "none";
  if (status != 0)
    return "exec " + std::to_string(status);
  std::string out;
  for (const regmatch_t &r : m)
    out += (out.empty() ? "" : " ") + std::to_string(r.rm_so) + "," +
           std::to_string(r.rm_eo);
  return out;
}

TEST(Regex, VersionNumbers) {
  const char *version = "^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$";
  regex_t re;
  ASSERT_EQ(xregcomp(&re, version, REG_EXTENDED | REG_NOSUB), 0);
  struct {
    const char *subject;
    bool valid;
  } cases[] = {
      {"10", true},       {"10.9", true}, {"0.1.2", true}, {"0", true},
      {"1.2.3.44", true}, {"010", false}, {"1.", false},   {".1", false},
      {"1..2", false},    {"", false},    {"00", false},   {"1.02", false},
      {"1.2a", false},    {"v1", false},
  };
  for (const auto &c : cases) {
    int status = xregexec(&re, c.subject, 0, nullptr, 0);
    EXPECT_EQ(status, c.valid ? 0 : REG_NOMATCH) << c.subject;
  }
  xregfree(&re);
}

TEST(Regex, CompileErrors) {
  struct {
    const char *pattern;
    int cflags;
    int code;
  } cases[] = {
      // Repetition with nothing to repeat.
      {"*a", E, REG_BADRPT},
      {"a|*b", E, REG_BADRPT},
      {"(*a)", E, REG_BADRPT},
      {"^*", E, REG_BADRPT},
      {"{1}a", E, REG_BADRPT},
      // Groups; an unmatched close is reported as an unmatched open.
      {"a(", E, REG_EPAREN},
      {"(a|(b)", E, REG_EPAREN},
      {"\\(a", B, REG_EPAREN},
      {"a\\)", B, REG_EPAREN},
      // Bracket expressions.
      {"[z-a]", E, REG_ERANGE},
      {"[z-a]", B, REG_ERANGE},
      {"[a-c-e]", E, REG_ERANGE},
      {"[[:alpha:]-z]", E, REG_ERANGE},
      {"[a-[:alpha:]]", E, REG_ERANGE},
      {"[[=a=]-z]", E, REG_ERANGE},
      {"[\x80-\xff]", E, REG_ERANGE},
      {"[a", B, REG_EBRACK},
      {"[]", B, REG_EBRACK},
      {"[^]", E, REG_EBRACK},
      {"[[:alpha:]", E, REG_EBRACK},
      {"[[:alpha]]", E, REG_EBRACK},
      {"[[:nope:]]", E, REG_ECTYPE},
      {"[[.ab.]]", E, REG_ECOLLATE},
      {"[[=ab=]]", B, REG_ECOLLATE},
      {"[[..]]", E, REG_ECOLLATE},
      // Escapes and back references.
      {"a\\", E, REG_EESCAPE},
      {"\\1", B, REG_ESUBREG},
      {"(a)\\2", E, REG_ESUBREG},
      {"\\(a\\)\\|\\2", B, REG_ESUBREG},
      // Intervals.
      {"a{1", E, REG_EBRACE},
      {"a{1,", E, REG_EBRACE},
      {"a{", E, REG_EBRACE},
      {"a\\{1", B, REG_EBRACE},
      {"a\\{1\\", B, REG_EBRACE},
      {"a{x}", E, REG_BADBR},
      {"a{1x}", E, REG_BADBR},
      {"a{2,1}", E, REG_BADBR},
      {"a{,3}", E, REG_BADBR},
      {"a{}", E, REG_BADBR},
      {"a{1,2,3}", E, REG_BADBR},
      {"a{32768}", E, REG_BADBR},
      {"a{1,32768}", E, REG_BADBR},
      {"a{99999999999999999999}", E, REG_BADBR},
      {"a\\{1}", B, REG_BADBR},
      // Program size.
      {"(ab){10000}", E, REG_ESIZE},
      {"((ab){100}){100}", E, REG_ESIZE},
      // Valid in spite of appearances.
      {"*a", B, 0},
      {"a)", E, 0},
      {"()", E, 0},
      {"a||", E, 0},
      {"[]a]", B, 0},
      {"[^]a-]", E, 0},
      {"[a-a]", E, 0},
      {"[\x7f-\xff]", E, 0},
      {"[[.-.]-0]", E, 0},
      {"\\{1", B, 0},
      {"(a\\1)", E, 0},
      {"a{32767}", E, 0},
      {"a{0,32767}", E, 0},
      {"a**", B, 0},
      {"a+?*", E, 0},
  };
  for (const auto &c : cases) {
    regex_t re;
    int code = xregcomp(&re, c.pattern, c.cflags);
    EXPECT_EQ(code, c.code) << c.pattern << " flags " << c.cflags;
    if (code == 0)
      xregfree(&re);
    else
      EXPECT_EQ(re.program, nullptr);
  }
}

TEST(Regex, Matches) {
  struct {
    const char *pattern;
    int cflags;
    const char *subject;
    const char *expected;
  } cases[] = {
      // Basic syntax: context decides what an operator is.
      {"*a", B, "x*a", "1,3"},
      {"\\(*a\\)", B, "*a", "0,2"},
      {"^*", B, "*a", "0,1"},
      {"a^b", B, "a^b", "0,3"},
      {"a$b", B, "a$b", "0,3"},
      {"^^", B, "^", "0,1"},
      {"$$", B, "a$", "1,2"},
      {"\\(^a\\)", B, "a", "0,1"},
      {"x\\|^a", B, "ba", "none"},
      {"a\\|b", B, "cb", "1,2"},
      {"a|b", B, "a|b", "0,3"},
      {"a+?", B, "a+?", "0,3"},
      {"a\\+", B, "caa", "1,3"},
      {"ab\\?c", B, "ac", "0,2"},
      {"a\\{2\\}", B, "aaa", "0,2"},
      {"\\{1", B, "{1", "0,2"},
      {"a{2}", B, "a{2}", "0,4"},
      // Extended syntax.
      {"a^b", E, "a^b", "none"},
      {"a)", E, "xa)", "1,3"},
      {"a{2,3}", E, "aaaa", "0,3"},
      {"a{0}b", E, "ab", "1,2"},
      {"(ab){2}", E, "ababab", "0,4"},
      {"(ab){1,2}c", E, "ababc", "0,5"},
      {"(a|ab)(c|bcd)", E, "abcd", "0,4"},
      {"a|ab|abc", E, "abcd", "0,3"},
      {"x*", E, "yxx", "0,0"},
      {"a|", E, "b", "0,0"},
      {"()", E, "b", "0,0"},
      {"(a*)*", E, "b", "0,0"},
      {"(a*)+b", E, "aab", "0,3"},
      {"(a|)*b", E, "aab", "0,3"},
      {"(a*){2,}b", E, "aab", "0,3"},
      {"(a?){3}", E, "aaaa", "0,3"},
      {"((a)|b)*", E, "abba", "0,4"},
      {"\\(a\\)b*", B, "abb", "0,3"},
      // Bracket expressions.
      {"[]a]+", E, "x]a]", "1,4"},
      {"[^]a]", E, "]ab", "2,3"},
      {"[a-]+", E, "x-a-", "1,4"},
      {"[[.-.]-0]+", E, "x-./0", "1,5"},
      {"[[=a=]b]+", E, "xab", "1,3"},
      {"[[:digit:][:space:]]+", E, "x1 2y", "1,4"},
      {"[\\n]", E, "n\\", "0,1"},
      {"[[:alpha:]_]+", E, "1a_b2", "1,4"},
      {"[[:punct:]]", E, "a,", "1,2"},
      {"[[:xdigit:]]+", E, "xfF0g", "1,4"},
      // Back references; one to a group still open is its digit.
      {"\\(a*\\)b\\1", B, "aabaa", "0,5"},
      {"\\(a*\\)b\\1$", B, "aaba", "1,4"},
      {"(a|b)*\\1", E, "abb", "0,3"},
      {"(a)\\1*", E, "aaa", "0,3"},
      {"\\(a\\1\\)", B, "xa1", "1,3"},
      {"()\\1", E, "x", "0,0"},
      {"(a)|\\1x", E, "x", "none"},
      // Word and subject operators.
      {"\\<ab", E, "cab ab", "4,6"},
      {"ab\\>", E, "abc ab", "4,6"},
      {"\\bb", E, "ab b", "3,4"},
      {"a\\Bb", E, "ab", "0,2"},
      {"\\w+", E, " ab_1 ", "1,5"},
      {"\\W", E, "ab c", "2,3"},
      {"\\`a", E, "aa", "0,1"},
      {"a\\'", E, "aa", "1,2"},
      {"\\b", E, "", "none"},
      {"\\B", E, "", "0,0"},
      // Case folding.
      {"ABC", E | REG_ICASE, "xabc", "1,4"},
      {"abc", E | REG_ICASE, "xABC", "1,4"},
      {"[A-C]+", E | REG_ICASE, "xbCa", "1,4"},
      {"[^a]", E | REG_ICASE, "Ab", "1,2"},
      {"[[:upper:]]+", E | REG_ICASE, "1aB", "1,3"},
      {"(a)\\1", E | REG_ICASE, "aA", "0,2"},
      // Newlines.
      {"a.b", E, "a\nb", "0,3"},
      {"a.b", E | REG_NEWLINE, "a\nb", "none"},
      {"a[^x]b", E | REG_NEWLINE, "a\nb", "none"},
      {"^b", E, "a\nb", "none"},
      {"^b", E | REG_NEWLINE, "a\nb", "2,3"},
      {"a$", E, "a\nb", "none"},
      {"a$", E | REG_NEWLINE, "a\nb", "0,1"},
      {"\\`b", E | REG_NEWLINE, "a\nb", "none"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(c.pattern, c.cflags, c.subject), c.expected)
        << c.pattern << " flags " << c.cflags << " on \"" << c.subject << "\"";
}

TEST(Regex, ExecFlags) {
  EXPECT_EQ(run("^a", E, "a", REG_NOTBOL), "none");
  EXPECT_EQ(run("^a", E | REG_NEWLINE, "a\na", REG_NOTBOL), "2,3");
  EXPECT_EQ(run("\\`a", E, "a", REG_NOTBOL), "0,1");
  EXPECT_EQ(run("a$", E, "a", REG_NOTEOL), "none");
  EXPECT_EQ(run("a$", E | REG_NEWLINE, "a\na", REG_NOTEOL), "0,1");
  EXPECT_EQ(run("a\\'", E, "a", REG_NOTEOL), "0,1");
}

TEST(Regex, Subexpressions) {
  EXPECT_EQ(run("(a)(b)?", E, "a", 0, 3), "0,1 0,1 -1,-1 -1,-1");
  EXPECT_EQ(run("\\(a*\\)b\\1", B, "aabaa", 0, 1), "0,5 0,2");
  EXPECT_EQ(run("(a|ab)(c|bcd)(d*)", E, "abcd", 0, 3), "0,4 0,1 1,4 4,4");
  // The last iteration sets the register.
  EXPECT_EQ(run("(a|b)*", E, "ab", 0, 1), "0,2 1,2");

  // A repeated group matches empty only when that is its one iteration or
  // one the bound requires: an empty pass after a longer one does not count.
  struct {
    const char *pattern;
    int cflags;
    const char *subject;
    const char *expected;
  } empty_iterations[] = {
      {"(a*)*", E, "aa", "0,2 0,2 -1,-1"},
      {"(a*)+", E, "aa", "0,2 0,2 -1,-1"},
      {"\\(a*\\)*", B, "aa", "0,2 0,2 -1,-1"},
      {"(a|)*", E, "aa", "0,2 1,2 -1,-1"},
      {"(a?)*", E, "aa", "0,2 1,2 -1,-1"},
      {"(a|b*)*", E, "ab", "0,2 1,2 -1,-1"},
      {"(a*b*)*", E, "ab", "0,2 0,2 -1,-1"},
      {"(a*)*(b)", E, "aab", "0,3 0,2 2,3"},
      {"((a*)*)*", E, "aa", "0,2 0,2 0,2"},
      {"(()|a)+", E, "a", "0,1 0,1 -1,-1"},
      // The empty match is the only one.
      {"(a*)*", E, "b", "0,0 0,0 -1,-1"},
      {"(a*)+", E, "b", "0,0 0,0 -1,-1"},
      // The bound asks for a second iteration.
      {"(a*){2}", E, "aa", "0,2 2,2 -1,-1"},
      {"(a*){2,}", E, "aa", "0,2 2,2 -1,-1"},
      // Bounded repeats keep the same rule past their lower bound.
      {"(a?){0,3}b", E, "aab", "0,3 1,2 -1,-1"},
      {"(a*){1,3}", E, "aa", "0,2 0,2 -1,-1"},
      {"(a?){2,3}b", E, "ab", "0,2 1,1 -1,-1"},
      {"\\(a*\\)\\{0,2\\}b", B, "aab", "0,3 0,2 -1,-1"},
      // A group inside a repeated one reports the last pass, or nothing.
      {"((a)|b)*", E, "ab", "0,2 1,2 -1,-1"},
      {"((a)|b){2}", E, "ba", "0,2 1,2 1,2"},
      {"((a)|b){2}", E, "ab", "0,2 1,2 -1,-1"},
      // A back reference still matches what its group matched last.
      {"((a)|b)*\\2", E, "aba", "0,3 1,2 -1,-1"},
  };
  for (const auto &c : empty_iterations)
    EXPECT_EQ(run(c.pattern, c.cflags, c.subject, 0, 2), c.expected)
        << c.pattern << " on \"" << c.subject << "\"";

  // Without registers (REG_NOSUB) the caller's array is left alone.
  regex_t re;
  ASSERT_EQ(xregcomp(&re, "(a)", E | REG_NOSUB), 0);
  regmatch_t m[2] = {{7, 7}, {7, 7}};
  EXPECT_EQ(xregexec(&re, "xa", 2, m, 0), 0);
  EXPECT_EQ(m[0].rm_so, 7);
  EXPECT_EQ(m[1].rm_eo, 7);
  xregfree(&re);
}

TEST(Regex, OnlyTheFirst255GroupsAreRecorded) {
  std::string pattern, subject;
  for (int i = 0; i < 300; i++) {
    pattern += "(a)";
    subject += "a";
  }
  regex_t re;
  ASSERT_EQ(xregcomp(&re, pattern.c_str(), E), 0);
  EXPECT_EQ(re.re_nsub, 300u);
  std::vector<regmatch_t> m(301);
  ASSERT_EQ(xregexec(&re, subject.c_str(), m.size(), m.data(), 0), 0);
  EXPECT_EQ(m[0].rm_eo, 300);
  EXPECT_EQ(m[255].rm_so, 254);
  EXPECT_EQ(m[255].rm_eo, 255);
  EXPECT_EQ(m[256].rm_so, -1);
  EXPECT_EQ(m[300].rm_eo, -1);
  // Later groups still group.
  xregfree(&re);
  ASSERT_EQ(xregcomp(&re, (pattern + "(bc)*d").c_str(), E), 0);
  EXPECT_EQ(xregexec(&re, (subject + "bcbcd").c_str(), 0, nullptr, 0), 0);
  EXPECT_EQ(xregexec(&re, (subject + "bcbd").c_str(), 0, nullptr, 0), REG_NOMATCH);
  xregfree(&re);
}

TEST(Regex, FreeClearsTheBuffer) {
  regex_t re;
  ASSERT_EQ(xregcomp(&re, "a", E | REG_ICASE), 0);
  EXPECT_NE(re.fastmap, nullptr);
  EXPECT_NE(re.translate, nullptr);
  EXPECT_TRUE(re.fastmap_accurate);
  xregfree(&re);
  EXPECT_EQ(re.program, nullptr);
  EXPECT_EQ(re.fastmap, nullptr);
  EXPECT_EQ(re.translate, nullptr);
  EXPECT_EQ(re.allocated, 0u);
  EXPECT_EQ(re.used, 0u);
  EXPECT_FALSE(re.fastmap_accurate);
}

TEST(Regex, ErrorMessages) {
  const char *messages[] = {"Success",
                            "No match",
                            "Invalid regular expression",
                            "Invalid collation character",
                            "Invalid character class name",
                            "Trailing backslash",
                            "Invalid back reference",
                            "Unmatched [ or [^",
                            "Unmatched ( or \\(",
                            "Unmatched \\{",
                            "Invalid content of \\{\\}",
                            "Invalid range end",
                            "Memory exhausted",
                            "Invalid preceding regular expression",
                            "Premature end of regular expression",
                            "Regular expression too big",
                            "Unmatched ) or \\)"};
  for (int code = 0; code <= REG_ERPAREN; code++) {
    char buf[64];
    EXPECT_EQ(xregerror(code, nullptr, buf, sizeof buf), strlen(messages[code]) + 1);
    EXPECT_STREQ(buf, messages[code]);
  }

  char small[5];
  EXPECT_EQ(xregerror(REG_NOMATCH, nullptr, small, sizeof small), 9u);
  EXPECT_STREQ(small, "No m");
  char untouched[2] = {'x', 'y'};
  EXPECT_EQ(xregerror(REG_BADRPT, nullptr, untouched, 0), 37u);
  EXPECT_EQ(untouched[0], 'x');
  char one[1] = {'x'};
  EXPECT_EQ(xregerror(REG_NOERROR, nullptr, one, 1), 8u);
  EXPECT_EQ(one[0], '\0');
}

// Death tests need GoogleTest's own regular expressions, which this program
// is built without; a plain child process shows the abort instead.
TEST(Regex, ErrorMessageForAnUnknownCodeAborts) {
  for (int code : {-1, REG_ERPAREN + 1}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      char buf[8];
      xregerror(code, nullptr, buf, sizeof buf);
      _exit(0);
    }
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // It ends through the internal-error path, never returning.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << code;
  }
}

// ---- The syntax-bit interface ----

// A buffer for xre_compile_pattern, released when done.
struct pattern_buffer {
  regex_t re = {};
  char fastmap[256];
  re_registers regs = {};
  explicit pattern_buffer(bool with_fastmap = false) {
    if (with_fastmap)
      re.fastmap = fastmap;
  }
  ~pattern_buffer() {
    free(re.program);
    free(regs.start);
    free(regs.end);
  }
  const char *compile(const std::string &pattern, reg_syntax_t syntax) {
    reg_syntax_t old = xre_set_syntax(syntax);
    const char *message = xre_compile_pattern(pattern.data(), pattern.size(), &re);
    xre_set_syntax(old);
    return message;
  }
};

TEST(RegexSyntaxBits, SetSyntaxReturnsThePrevious) {
  reg_syntax_t old = xre_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(xre_set_syntax(old), RE_SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(xre_syntax_options, old);
}

TEST(RegexSyntaxBits, CompileMessages) {
  pattern_buffer b;
  EXPECT_STREQ(b.compile("a(", RE_SYNTAX_POSIX_EXTENDED), "Unmatched ( or \\(");
  // Without the ordinary-parenthesis bit the unmatched close keeps its code.
  EXPECT_STREQ(b.compile("a)", RE_SYNTAX_POSIX_EXTENDED & ~RE_UNMATCHED_RIGHT_PAREN_ORD),
               "Unmatched ) or \\)");
  EXPECT_STREQ(b.compile("*a", RE_SYNTAX_POSIX_EXTENDED),
               "Invalid preceding regular expression");
  EXPECT_EQ(b.compile("a)", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  EXPECT_TRUE(b.re.newline_anchor);
}

// Each bit that neither POSIX syntax sets, shown against the same syntax
// without it.
TEST(RegexSyntaxBits, BitsOutsideThePosixSyntaxes) {
  struct {
    reg_syntax_t syntax;
    const char *pattern;
    std::string subject;
    int start; // -1 none, -3 compile error
  } cases[] = {
      {RE_SYNTAX_POSIX_EXTENDED | RE_BACKSLASH_ESCAPE_IN_LISTS, "[\\]]", "a]", 1},
      {RE_SYNTAX_POSIX_EXTENDED, "[\\]]", "a\\]", 1},
      {RE_SYNTAX_POSIX_EXTENDED | RE_LIMITED_OPS, "a|b+", "xa|b+", 1},
      {RE_SYNTAX_POSIX_EXTENDED | RE_NEWLINE_ALT, "a\nb", "xb", 1},
      {RE_SYNTAX_POSIX_EXTENDED, "a\nb", "xb", -1},
      {RE_SYNTAX_POSIX_EXTENDED | RE_NO_BK_REFS, "(a)\\1", "a1", 0},
      {RE_SYNTAX_POSIX_BASIC & ~RE_INTERVALS, "a\\{2\\}", "a{2}", 0},
      {RE_SYNTAX_POSIX_BASIC & ~RE_CHAR_CLASSES, "[[:a]", "x:", 1},
      {RE_SYNTAX_POSIX_EXTENDED & ~RE_CONTEXT_INVALID_OPS, "*a", "xa", 1},
      {RE_SYNTAX_POSIX_EXTENDED & ~RE_NO_EMPTY_RANGES, "[z-ab]", "ab", 1},
      {RE_SYNTAX_POSIX_EXTENDED & ~RE_NO_EMPTY_RANGES, "[z-a]", "a", -1},
      {RE_SYNTAX_POSIX_EXTENDED & ~RE_DOT_NOT_NULL, "a.b", std::string("a\0b", 3), 0},
      {RE_SYNTAX_POSIX_EXTENDED, "a.b", std::string("a\0b", 3), -1},
      {RE_SYNTAX_POSIX_EXTENDED | RE_HAT_LISTS_NOT_NEWLINE, "[^a]", "\n", -1},
  };
  for (const auto &c : cases) {
    pattern_buffer b;
    const std::string &subject = c.subject;
    const char *message = b.compile(c.pattern, c.syntax);
    int got = message
                  ? -3
                  : xre_search(&b.re, subject.data(), static_cast<int>(subject.size()), 0,
                               static_cast<int>(subject.size()), nullptr);
    EXPECT_EQ(got, c.start) << c.pattern << " syntax " << std::hex << c.syntax;
  }
}

TEST(RegexSyntaxBits, PatternAndSubjectMayHoldNul) {
  pattern_buffer b;
  ASSERT_EQ(b.compile(std::string("a\0b", 3), RE_SYNTAX_POSIX_EXTENDED), nullptr);
  EXPECT_EQ(xre_search(&b.re, "xa\0b", 4, 0, 4, nullptr), 1);
  EXPECT_EQ(xre_search(&b.re, "xa", 2, 0, 2, nullptr), -1);
}

TEST(RegexSyntaxBits, SearchRanges) {
  pattern_buffer b(true);
  ASSERT_EQ(b.compile("a", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  const char *s = "xaxa";
  struct {
    int start;
    int range;
    int expected;
  } cases[] = {
      {0, 4, 1},  {2, 1, 3},  {2, 0, -1}, {3, -3, 3},  {2, -2, 1},  {2, -1, 1},
      {0, 0, -1}, {4, 0, -1}, {5, 0, -1}, {-1, 3, -1}, {0, 100, 1}, {3, -100, 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(xre_search(&b.re, s, 4, c.start, c.range, nullptr), c.expected)
        << c.start << " " << c.range;

  // A pattern anchored at the start is tried at 0 alone; with the
  // newline anchor on, "^" matches after newlines too.
  ASSERT_EQ(b.compile("\\`a", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  EXPECT_EQ(xre_search(&b.re, "aaaa", 4, 1, 3, nullptr), -1);
  EXPECT_EQ(xre_search(&b.re, "aaaa", 4, 3, -3, nullptr), 0);
  ASSERT_EQ(b.compile("^a", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  EXPECT_EQ(xre_search(&b.re, "b\na", 3, 0, 3, nullptr), 2);
  b.re.newline_anchor = 0;
  EXPECT_EQ(xre_search(&b.re, "b\na", 3, 0, 3, nullptr), -1);
}

TEST(RegexSyntaxBits, TwoStringsAreOne) {
  pattern_buffer b;
  ASSERT_EQ(b.compile("b(c)d", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  EXPECT_EQ(xre_search_2(&b.re, "ab", 2, "cde", 3, 0, 5, &b.regs, 5), 1);
  ASSERT_EQ(b.regs.num_regs, 2u);
  EXPECT_EQ(b.regs.start[0], 1);
  EXPECT_EQ(b.regs.end[0], 4);
  EXPECT_EQ(b.regs.start[1], 2);
  EXPECT_EQ(b.regs.end[1], 3);
  // The match may not run past the stop.
  EXPECT_EQ(xre_search_2(&b.re, "ab", 2, "cde", 3, 0, 5, nullptr, 3), -1);
  EXPECT_EQ(xre_match_2(&b.re, "ab", 2, "cde", 3, 1, nullptr, 5), 3);
  EXPECT_EQ(xre_match_2(&b.re, "ab", 2, "cde", 3, 0, nullptr, 5), -1);

  ASSERT_EQ(b.compile("a*b*c*", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  EXPECT_EQ(xre_match_2(&b.re, "ab", 2, "cd", 2, 0, nullptr, 2), 2);
  EXPECT_EQ(xre_match_2(&b.re, nullptr, 0, "abcd", 4, 0, nullptr, 4), 3);
  EXPECT_EQ(xre_match(&b.re, "abbbc", 5, 1, nullptr), 4);
  EXPECT_EQ(xre_match(&b.re, "abbbc", 5, 6, nullptr), -1);
}

TEST(RegexSyntaxBits, RegisterAllocation) {
  pattern_buffer b;
  ASSERT_EQ(b.compile("(a)(b)(c)", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  // The matcher allocates, then may reallocate.
  EXPECT_EQ(xre_search(&b.re, "abc", 3, 0, 3, &b.regs), 0);
  EXPECT_EQ(b.re.regs_allocated, REGS_REALLOCATE);
  ASSERT_EQ(b.regs.num_regs, 4u);
  EXPECT_EQ(b.regs.start[3], 2);
  free(b.regs.start);
  free(b.regs.end);

  // Caller's arrays that are too small get reallocated.
  regoff_t *starts = static_cast<regoff_t *>(malloc(sizeof(regoff_t)));
  regoff_t *ends = static_cast<regoff_t *>(malloc(sizeof(regoff_t)));
  xre_set_registers(&b.re, &b.regs, 1, starts, ends);
  EXPECT_EQ(b.re.regs_allocated, REGS_REALLOCATE);
  EXPECT_EQ(xre_search(&b.re, "xabc", 4, 0, 4, &b.regs), 1);
  ASSERT_EQ(b.regs.num_regs, 4u);
  EXPECT_EQ(b.regs.end[3], 4);

  // Count 0 goes back to matcher-allocated registers.
  free(b.regs.start);
  free(b.regs.end);
  xre_set_registers(&b.re, &b.regs, 0, nullptr, nullptr);
  EXPECT_EQ(b.re.regs_allocated, REGS_UNALLOCATED);
  EXPECT_EQ(b.regs.num_regs, 0u);
  EXPECT_EQ(b.regs.start, nullptr);

  // Fixed arrays: filled as far as they go, the rest -1.
  regoff_t fixed_starts[6], fixed_ends[6];
  re_registers fixed = {6, fixed_starts, fixed_ends};
  b.re.regs_allocated = REGS_FIXED;
  EXPECT_EQ(xre_search(&b.re, "abc", 3, 0, 3, &fixed), 0);
  EXPECT_EQ(fixed.num_regs, 6u);
  EXPECT_EQ(fixed_ends[3], 3);
  EXPECT_EQ(fixed_starts[4], -1);
  EXPECT_EQ(fixed_ends[5], -1);
  b.re.regs_allocated = REGS_UNALLOCATED;
}

TEST(RegexSyntaxBits, Fastmap) {
  struct {
    const char *pattern;
    const char *starts;
    bool can_be_null;
  } cases[] = {
      {"a|b", "ab", false},     {"a*c", "ac", false},   {"a*", "a", true},
      {"\\bx", "x", false},     {"(x|)y", "xy", false}, {"[b-d]e", "bcd", false},
      {"x{0,2}y", "xy", false}, {"$", "", true},
  };
  for (const auto &c : cases) {
    pattern_buffer b(true);
    ASSERT_EQ(b.compile(c.pattern, RE_SYNTAX_POSIX_EXTENDED), nullptr);
    EXPECT_FALSE(b.re.fastmap_accurate);
    ASSERT_EQ(xre_compile_fastmap(&b.re), 0);
    EXPECT_TRUE(b.re.fastmap_accurate);
    std::string starts;
    for (int ch = 0; ch < 256; ch++)
      if (b.fastmap[ch])
        starts += static_cast<char>(ch);
    EXPECT_EQ(starts, c.starts) << c.pattern;
    EXPECT_EQ(b.re.can_be_null != 0, c.can_be_null) << c.pattern;
  }
  // A back reference can start with anything, or match empty.
  pattern_buffer b(true);
  ASSERT_EQ(b.compile("(a*)\\1b", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  ASSERT_EQ(xre_compile_fastmap(&b.re), 0);
  EXPECT_TRUE(b.fastmap[static_cast<unsigned char>('z')]);
  EXPECT_TRUE(b.re.can_be_null);
}

TEST(RegexOldStyle, CompAndExec) {
  EXPECT_STREQ(xre_comp(nullptr), "No previous regular expression");
  reg_syntax_t old = xre_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(xre_comp("a+b"), nullptr);
  EXPECT_EQ(xre_comp(nullptr), nullptr);
  EXPECT_EQ(xre_exec("xaab"), 1);
  EXPECT_EQ(xre_exec("xa"), 0);
  // The newline anchor is on.
  EXPECT_EQ(xre_comp("^b"), nullptr);
  EXPECT_EQ(xre_exec("a\nb"), 1);
  EXPECT_STREQ(xre_comp("(b"), "Unmatched ( or \\(");
  EXPECT_STREQ(xre_comp(nullptr), "No previous regular expression");
  xre_set_syntax(old);
}

// ---- Limits ----

TEST(RegexLimits, ProgramSize) {
  // A single-byte repetition is one instruction whatever its bound; other
  // bounds are copies of the repeated code.
  EXPECT_EQ(run("a{32767}b", E, std::string(32767, 'a') + "b"), "0,32768");
  EXPECT_EQ(run("(ab){5000}", E, "ab"), "none");
  EXPECT_EQ(run("(ab){10000}", E, "ab"), "error " + std::to_string(REG_ESIZE));
  std::string many;
  for (int i = 0; i < 20000; i++)
    many += "ab|";
  EXPECT_EQ(run(many + "c", E, "c"), "error " + std::to_string(REG_ESIZE));
  many.resize(3 * 4000);
  EXPECT_EQ(run(many + "c", E, "xc"), "1,2");
}

TEST(RegexLimits, DeepNesting) {
  std::string pattern = std::string(100000, '(') + "a" + std::string(100000, ')');
  regex_t re;
  ASSERT_EQ(xregcomp(&re, pattern.c_str(), E), 0);
  EXPECT_EQ(re.re_nsub, 100000u);
  regmatch_t m[2];
  EXPECT_EQ(xregexec(&re, "ba", 2, m, 0), 0);
  EXPECT_EQ(m[1].rm_so, 1);
  xregfree(&re);
  pattern.pop_back();
  EXPECT_EQ(xregcomp(&re, pattern.c_str(), E), REG_EPAREN);
}

// Each iteration of a group loop keeps a failure point; past the stack's
// limit the matcher gives up, and says so instead of reporting no match.
TEST(RegexLimits, FailureStack) {
  regex_t re;
  ASSERT_EQ(xregcomp(&re, "(ab)*c", E), 0);
  std::string fits, too_long;
  for (int i = 0; i < 2000; i++)
    fits += "ab";
  for (int i = 0; i < 100000; i++)
    too_long += "ab";
  regmatch_t m[1];
  EXPECT_EQ(xregexec(&re, (fits + "c").c_str(), 1, m, 0), 0);
  EXPECT_EQ(m[0].rm_eo, 4001);
  EXPECT_EQ(xregexec(&re, (too_long + "c").c_str(), 1, m, 0), REG_ESPACE);
  EXPECT_EQ(xregexec(&re, too_long.c_str(), 0, nullptr, 0), REG_ESPACE);

  regex_t copy = re;
  copy.fastmap = nullptr;
  EXPECT_EQ(xre_search(&copy, too_long.c_str(), static_cast<int>(too_long.size()), 0, 1,
                       nullptr),
            -2);

  // A larger allowance lets it through.
  int old = xre_max_failures;
  xre_max_failures = 100000;
  EXPECT_EQ(xregexec(&re, (too_long + "c").c_str(), 1, m, 0), 0);
  EXPECT_EQ(m[0].rm_eo, 200001);
  xre_max_failures = 1;
  EXPECT_EQ(xregexec(&re, (fits.substr(0, 40) + "c").c_str(), 1, m, 0), REG_ESPACE);
  xre_max_failures = old;
  xregfree(&re);
}

// Patterns whose ways to fail multiply with the subject's length: once the
// matcher has backtracked enough it stops exploring states it has explored
// before, so these finish at once instead of in exponential time.
TEST(RegexLimits, ExplodingBacktracking) {
  struct {
    const char *pattern;
    std::string subject;
    const char *expected;
  } cases[] = {
      {"(a|aa)*b", std::string(5000, 'a'), "none"},
      {"(a*)*b", std::string(3000, 'a'), "none"},
      {"((a*)*)*b", std::string(500, 'a'), "none"},
      {"(x+x+)+y", std::string(3000, 'x'), "none"},
      {"(a?){30}a{30}", std::string(30, 'a'), "0,30"},
      {"(a|b|ab)*c", std::string(2000, 'a') + "bab", "none"},
      {"(.*)(.*)(.*)(.*)x", std::string(300, 'a') + "x", "0,301"},
      {"^(a+)+$", std::string(3000, 'a') + "!", "none"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(c.pattern, E, c.subject), c.expected) << c.pattern;
}

// Runs WORK in a child process and returns what it returned, or says that
// it ran past SECONDS: a guard against minutes of matching, generous enough
// for a sanitizer build.
std::string within(unsigned seconds, const std::function<std::string()> &work) {
  int fds[2];
  if (pipe(fds) != 0)
    return "no pipe";
  pid_t child = fork();
  if (child < 0)
    return "no fork";
  if (child == 0) {
    close(fds[0]);
    alarm(seconds);
    std::string out = work();
    ssize_t written = write(fds[1], out.data(), out.size());
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return "ran past " + std::to_string(seconds) + " s";
  return out;
}

// Without back references the work grows with the subject's length alone,
// whichever way the subject is searched or matched.
TEST(RegexLimits, LinearWithoutBackReferences) {
  std::string as(100000, 'a');
  struct {
    const char *pattern;
    std::string subject;
    const char *expected;
  } cases[] = {
      {"(a*)*b", as, "none"},
      {"a*b", as, "none"},
      {"a*a*b", as, "none"},
      {"((a*)*|b)*c", as, "none"},
      {"(a*)*b", as + "cab", "100001,100003 100001,100002"},
      {"a*(a*)b", as + "b", "0,100001 100000,100000"},
      {"[ab]*c(a*)", as + "!acaa", "100001,100005 100003,100005"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(within(60, [&] { return run(c.pattern, E, c.subject, 0, 1); }), c.expected)
        << c.pattern;

  // Backwards, and anchored at a start.
  for (const char *pattern : {"(a*)*b", "a*b"}) {
    std::string found = within(60, [&] {
      pattern_buffer b;
      if (b.compile(pattern, RE_SYNTAX_POSIX_EXTENDED))
        return std::string("error");
      int size = static_cast<int>(as.size());
      return std::to_string(xre_search(&b.re, as.data(), size, size, -size, nullptr)) +
             " " + std::to_string(xre_match(&b.re, as.data(), size, 0, nullptr));
    });
    EXPECT_EQ(found, "-1 -1") << pattern;
  }
}

// A search that turns to the reach pass reports the registers backtracking
// alone gives: the same match found after a long run of failed starts.
TEST(RegexLimits, ReachPassKeepsTheRegisters) {
  const std::string prefix = std::string(3000, 'a') + "!";
  const int shift = static_cast<int>(prefix.size());
  struct {
    const char *pattern;
    const char *subject;
  } cases[] = {
      {"(a*)*c(a*)*(b)", "aacaab"},   {"(a|b)*c((a)|b)*", "abcab"},
      {"(a*)+c(a?){0,3}b", "acaab"},  {"(a|ab)*c(a|ab)(c|bcd)(d*)", "abcabcd"},
      {"[ab]*c(a*b*)*", "bcab"},      {"(a*)*c(()|a)+", "aca"},
      {"(a*)*c((a*)*)*$", "acaa"},    {"a*c(a*){2,}(b)?", "acaa"},
      {"(a|b)*c(a|b)*\\b", "acab b"},
  };
  for (const auto &c : cases) {
    std::string alone = run(c.pattern, E, c.subject, 0, 4);
    ASSERT_NE(alone, "none") << c.pattern;
    std::string moved;
    for (size_t at = 0, end; at < alone.size(); at = end + 1) {
      end = alone.find_first_of(", ", at);
      if (end == std::string::npos)
        end = alone.size();
      int offset = std::stoi(alone.substr(at, end - at));
      moved += std::to_string(offset < 0 ? offset : offset + shift);
      if (end < alone.size())
        moved += alone[end];
    }
    EXPECT_EQ(run(c.pattern, E, prefix + c.subject, 0, 4), moved) << c.pattern;
  }
}

// With back references the states to explore grow with a high power of the
// subject's length: past a bound on its work the matcher gives up as when
// its failure stack runs out.
TEST(RegexLimits, BackReferencesGiveUpPastABound) {
  EXPECT_EQ(within(60,
                   [] {
                     return run("(.*)*(.*|)*(()*.*|)*(|&+|)\\19", E,
                                std::string(128, 'a'));
                   }),
            "exec " + std::to_string(REG_ESPACE));
  // Within the bound the answer is found.
  EXPECT_EQ(run("(.*)*(.*|)*(()*.*|)*(|&+|)\\19", E, "aaaa9"), "0,5");
}

// After a few start positions a search skips those whose first two bytes,
// or the whole literal an alternative begins with, cannot begin a match:
// what it finds must not change.
TEST(RegexLimits, LongSubjectsSkipStartsThatCannotMatch) {
  std::string filler;
  for (int i = 0; i < 200; i++)
    filler += "alpha beta gamma returm retur ret\n";
  const char *words = "alphabet|betamax|gammaray|returned|ret[a-z]rn|x+y|(q|z)w";
  struct {
    std::string subject;
    int cflags;
    const char *expected;
  } cases[] = {
      {filler, E, "none"},
      {filler + "gammaray", E, "6800,6808"},
      {filler + "gammara", E, "none"},
      {filler + "retxrn", E, "6800,6806"},
      {filler + "xxxy", E, "6800,6804"},
      {filler + "zw", E, "6800,6802"},
      {filler + "z", E, "none"},
      {filler + "GammaRay", E | REG_ICASE, "6800,6808"},
      {filler + "GammaRay", E, "none"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(words, c.cflags, c.subject), c.expected) << c.subject.substr(6800);

  // Across the two strings of a search, up to the stop, and backwards.
  pattern_buffer b(true);
  ASSERT_EQ(b.compile(words, RE_SYNTAX_POSIX_EXTENDED), nullptr);
  std::string first = filler + "gamm", second = "aray" + filler;
  int size1 = static_cast<int>(first.size()), size2 = static_cast<int>(second.size());
  int total = size1 + size2;
  EXPECT_EQ(xre_search_2(&b.re, first.data(), size1, second.data(), size2, 0, total,
                         nullptr, total),
            6800);
  EXPECT_EQ(xre_search_2(&b.re, first.data(), size1, second.data(), size2, 0, total,
                         nullptr, 6807),
            -1);
  EXPECT_EQ(xre_search_2(&b.re, first.data(), size1, second.data(), size2, total, -total,
                         nullptr, total),
            6800);
  // A pattern that begins with "^" and the newline anchor is tried at line
  // starts only.
  EXPECT_EQ(run("^gammaray", E | REG_NEWLINE, filler + "gammaray"), "6800,6808");
  EXPECT_EQ(run("^beta", E | REG_NEWLINE, filler), "none");
  EXPECT_EQ(run("^alpha", E | REG_NEWLINE, filler, REG_NOTBOL), "34,39");
  ASSERT_EQ(b.compile("^alpha", RE_SYNTAX_POSIX_EXTENDED), nullptr);
  int size = static_cast<int>(filler.size());
  EXPECT_EQ(xre_search(&b.re, filler.data(), size, 1, 33, nullptr), 34);
  EXPECT_EQ(xre_search(&b.re, filler.data(), size, 1, 32, nullptr), -1);
  EXPECT_EQ(xre_search(&b.re, filler.data(), size, 0, size, nullptr), 0);
}

TEST(RegexLimits, LongSubjectWithSingleByteLoops) {
  std::string subject(1 << 20, 'a');
  subject += "b";
  EXPECT_EQ(run("a*b", E, subject), "0," + std::to_string(subject.size()));
  EXPECT_EQ(run("[a-z]*b$", E, subject), "0," + std::to_string(subject.size()));
  EXPECT_EQ(run("x.*", E, subject), "none");
}

} // namespace
