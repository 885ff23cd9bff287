// #if expressions: the value and every message of the parser on a table of
// cases, the operators' priorities and associativity, and random
// expressions against Python's integers under C's rules, a sample of them
// also against clang -E.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_expr.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/exec_charset.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/literal_reader.h"

using literal_test::diagnostics;
using literal_test::record_diagnostic;

namespace {

// Every message since the last call, "level:text" per line.
std::string take_messages() {
  // Drains the recorded diagnostics, so each check compares only the messages of its own
  // evaluations.
  std::string out;
  for (const literal_test::diagnostic &d : diagnostics())
    out += std::to_string(d.level) + ":" + d.text + "\n";
  diagnostics().clear();
  return out;
}

// Each Expr test evaluates directive lines on one reader. start() replaces that reader when a case
// needs another language.
struct Expr : testing::Test {
  one_file_line_table table{"t.c", 0, 126};
  cpp_reader *pfile = nullptr;

  void SetUp() override {
    diagnostics().clear();
    start(STDC99);
  }
  void TearDown() override { cpp_destroy(pfile); }

  void start(c_lang lang) {
    if (pfile)
      cpp_destroy(pfile);
    // The callback is installed right after creation, before the other setup calls, so every
    // message from this reader is recorded.
    pfile = cpp_create_reader(lang, nullptr, &table.set);
    pfile->cb.diagnostic = record_diagnostic;
    cpp_post_options(pfile);
    cpp_init_iconv(pfile);
  }

  // Evaluates TEXT as the rest of a directive line; the rest of the line
  // is read, as the directive would.
  bool eval(const std::string &expr, bool is_if = true) {
    // The directive's name starts the line, as after "#"; lexing it reads
    // the line in.
    std::string text = "if " + expr;
    // The copy gets a newline one byte past the length given to the buffer, which ends the
    // directive line. Plain malloc is used because the buffer keeps the pointer in to_free.
    unsigned char *copy = static_cast<unsigned char *>(malloc(text.size() + 1));
    memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\n';
    cpp_buffer *buffer = cpp_push_buffer(pfile, copy, text.size(), false);
    buffer->to_free = copy;
    // Lexes the "if", as the directive code has already done by the time it calls the parser.
    // Lexing it also reads the line in.
    _cpp_lex_token(pfile);
    // With in_directive set, the end of the line lexes as CPP_EOF. The draining loop below relies
    // on that.
    pfile->state.in_directive = 1;
    bool value = _cpp_parse_expr(pfile, is_if);
    // After an error the parser can stop early, for example at the "2" of "1 2". The rest of the
    // line is read here so the buffer is empty before it is popped.
    while (_cpp_lex_token(pfile)->type != CPP_EOF)
      ;
    pfile->state.in_directive = 0;
    _cpp_pop_buffer(pfile);
    return value;
  }
};

// Reader settings a case may turn on.
enum setting : unsigned {
  // Bit flags, one power of two each, so a case can OR several together.
  PEDANTIC = 1,
  UNDEF = 2,
  SIGN_CHANGE = 4,
  TRADITIONAL_WARN = 8,
  DEPRECATED = 16,
  ELIF = 32,
  CXX = 64,
  C90 = 128,
  C23 = 256,
  ARITH32 = 512,
};

// messages holds every expected diagnostic as "level:text" lines, in the format take_messages
// produces. It is empty when none are expected.
struct expr_case {
  unsigned settings;
  const char *text;
  bool value;
  const char *messages;
};

// clang-format off
const expr_case expr_cases[] = {
  // Arithmetic at 64 bits.
  {0, "-9223372036854775807 - 1 < 0", true, ""},
  {0, "-1 < 0u", false, ""},
  {SIGN_CHANGE, "-1 < 0u", false, "0:the left operand of \"<\" changes sign when promoted\n"},
  {SIGN_CHANGE, "0u > -1", false, "0:the right operand of \">\" changes sign when promoted\n"},
  {SIGN_CHANGE, "1 ? 1u : -1", true, "0:the right operand of \":\" changes sign when promoted\n"},
  {SIGN_CHANGE, "1u << -1", false, ""},
  {PEDANTIC, "0x7fffffffffffffff + 1", true, "2:integer overflow in preprocessor expression\n"},
  // A pedantic warning goes to the host, which decides.
  {0, "0x7fffffffffffffff + 1 < 0", true, "2:integer overflow in preprocessor expression\n"},
  {PEDANTIC, "18446744073709551615 == -1", true, "2:integer constant is so large that it is unsigned\n"},
  {0, "1 / 0", false, "3:division by zero in #if\n"},
  {0, "1 % 0", false, "3:division by zero in #if\n"},
  {0, "0 && 1 / 0", false, ""},
  {0, "1 || 1 / 0", true, ""},
  {0, "0 ? 1 / 0 : 2", true, ""},
  {0, "1 ? 2 : 1 / 0", true, ""},
  {0, "0 && (1 ? 1 / 0 : 0)", false, ""},
  {PEDANTIC, "(-9223372036854775807 - 1) / -1", true, "2:integer overflow in preprocessor expression\n"},
  {PEDANTIC, "(-9223372036854775807 - 1) % -1 == 0", true, ""},
  {PEDANTIC, "1 << 63", true, "2:integer overflow in preprocessor expression\n"},
  {PEDANTIC, "1u << 64", false, ""},
  {PEDANTIC, "(1u << 63) != 0", true, ""},
  {PEDANTIC, "-(-9223372036854775807 - 1) < 0", true, "2:integer overflow in preprocessor expression\n"},
  {PEDANTIC, "0 && 0x7fffffffffffffff + 1", false, ""},
  {PEDANTIC, "0x7fffffffffffffff * 2", true, "2:integer overflow in preprocessor expression\n"},
  {PEDANTIC, "1, 0x7fffffffffffffff + 1", true, "2:integer overflow in preprocessor expression\n2:comma operator in operand of #if\n"},
  {PEDANTIC, "(0x7fffffffffffffff + 1), 1", true, "2:integer overflow in preprocessor expression\n2:comma operator in operand of #if\n"},
  {0, "-7 / 2 == -3 && -7 % 2 == -1 && 7 % -2 == 1", true, ""},
  {0, "-16 >> 2 == -4 && 1 >> -3 == 8 && -1 >> 100 == -1", true, ""},
  {0, "(0 ? 1 : -1u) > 0", true, ""},
  {0, "-1u == 18446744073709551615u", true, ""},
  {0, "~0u == 0xffffffffffffffff", true, ""},
  {0, "'a' == 97 && '\\377' < 0", true, ""},
  {0, "L'\\xffffffff' > 0", true, ""},
  // A 32-bit intmax_t.
  {ARITH32, "-2147483647 - 1 < 0 && -1 < 0", true, ""},
  {ARITH32, "0x7fffffff + 1 < 0", true, "2:integer overflow in preprocessor expression\n"},
  {ARITH32 | PEDANTIC, "(-2147483647 - 1) / -1", true, "2:integer overflow in preprocessor expression\n"},
  {ARITH32, "1u << 32", false, ""},
  {ARITH32, "1 << 31", true, "2:integer overflow in preprocessor expression\n"},
  {ARITH32, "-1 >> 40 == -1 && 0xffffffff == -1 && -1 < 0u == 0", true, ""},
  {ARITH32 | PEDANTIC, "4294967295 == -1", true, "2:integer constant is so large that it is unsigned\n"},
  {ARITH32, "'\\377' == -1 && 65536 * 65536 == 0", true, "2:integer overflow in preprocessor expression\n"},
  // Grouping.
  {0, "2 > 1 > 0", true, ""},
  {0, "3 > 2 > 1", false, ""},
  {0, "1 ? 2 : 3 ? 0 : 0", true, ""},
  {0, "0 ? 0 : 1 ? 2 : 0", true, ""},
  {0, "1 ? 0 ? 5 : 0 : 6", false, ""},
  {0, "(2 || 0) + 1 == 2", true, ""},
  {0, "- - 1 == 1 && ! ! 5 == 1 && ~ ~ 5 == 5 && + 3 == 3", true, ""},
  {C90 | PEDANTIC, "1 ? 2 : 3, 4", true, "2:comma operator in operand of #if\n"},
  {PEDANTIC, "1 ? 2 : 3, 4", true, "2:comma operator in operand of #if\n"},
  {PEDANTIC, "0 && (1, 2)", false, ""},
  {C90 | PEDANTIC, "0 && (1, 2)", false, "2:comma operator in operand of #if\n"},
  {0, "0, 0", false, ""},
  // Operands.
  {0, "defined X && defined(X) && defined ( X )", true, ""},
  {0, "defined Y || defined(Y)", false, ""},
  {UNDEF, "Y", false, "0:\"Y\" is not defined, evaluates to 0\n"},
  {UNDEF, "0 && Y", false, ""},
  {UNDEF, "1 || (Y ? Y : Y)", true, ""},
  {C23, "true && !false", true, ""},
  {0, "true || false", false, ""},
  {CXX, "true && !false", true, ""},
  {TRADITIONAL_WARN, "+1", true, "0:traditional C rejects the unary plus operator\n"},
  {TRADITIONAL_WARN, "0 && +1", false, ""},
  {PEDANTIC, "#machine", false, "2:assertions are a TOLVAR extension\n"},
  {DEPRECATED, "#machine || 1", true, "0:assertions are a deprecated extension\n"},
  {0, "#machine", false, ""},
  {0, "1.0", false, "3:floating constant in preprocessor expression\n"},
  {0, "1i", false, "3:imaginary number in preprocessor expression\n"},
  {CXX, "1_km", false, "3:user-defined literal in preprocessor expression\n"},
  {0, "08 || 1", true, "3:invalid digit \"8\" in octal constant\n"},
  // Syntax errors: each ends the evaluation with false.
  {0, "defined", false, "3:operator \"defined\" requires an identifier\n"},
  {0, "defined 1", false, "3:operator \"defined\" requires an identifier\n"},
  {0, "defined(X", false, "3:missing ')' after \"defined\"\n"},
  {0, "defined(X 1)", false, "3:missing ')' after \"defined\"\n"},
  {CXX, "defined and", false, "3:operator \"defined\" requires an identifier\n3:(\"and\" is an alternative token for \"&&\" in C++)\n"},
  {CXX, "defined(not_eq)", false, "3:operator \"defined\" requires an identifier\n3:(\"not_eq\" is an alternative token for \"!=\" in C++)\n"},
  {0, "\"s\"", false, "3:token \"\"s\"\" is not valid in preprocessor expressions\n"},
  {0, "1 = 1", false, "3:token \"=\" is not valid in preprocessor expressions\n"},
  {0, "1 += 1", false, "3:token \"+=\" is not valid in preprocessor expressions\n"},
  {0, "a.b", false, "3:token \".\" is not valid in preprocessor expressions\n"},
  {CXX, "<=> 1", false, "3:token \"<=>\" is not valid in preprocessor expressions\n"},
  {0, "1 2", false, "3:missing binary operator before token \"2\"\n"},
  {0, "1 Y", false, "3:missing binary operator before token \"Y\"\n"},
  {0, "1 (2)", false, "3:missing binary operator before token \"(\"\n"},
  {0, "1 !", false, "3:missing binary operator before token \"!\"\n"},
  {0, "1 ~ 2", false, "3:missing binary operator before token \"~\"\n"},
  {0, "(1", false, "3:missing ')' in expression\n"},
  {0, "((1)", false, "3:missing ')' in expression\n"},
  {0, "0 && (1", false, "3:missing ')' in expression\n"},
  {0, "1 || 1 ? (1", false, "3:missing ')' in expression\n"},
  {0, "(", false, "3:missing ')' in expression\n"},
  {0, "1)", false, "3:missing '(' in expression\n"},
  {0, ")", false, "3:operator ')' has no left operand\n"},
  {0, "()", false, "3:missing expression between '(' and ')'\n"},
  {0, "", false, "3:#if with no expression\n"},
  {ELIF, "", false, "3:#elif with no expression\n"},
  {0, "* 1", false, "3:operator '*' has no left operand\n"},
  {0, "(&& 1)", false, "3:operator '&&' has no left operand\n"},
  {0, "1 +", false, "3:operator '+' has no right operand\n"},
  {0, "1 + * 2", false, "3:operator '+' has no right operand\n"},
  {0, "(1 ||)", false, "3:operator '||' has no right operand\n"},
  {0, "-", false, "3:operator '-' has no right operand\n"},
  {0, "1 ? 2", false, "3:'?' without following ':'\n"},
  {0, "(1 ? 2) : 3", false, "3:'?' without following ':'\n"},
  {0, "1 ? 2, 3 : 4", false, "3:'?' without following ':'\n"},
  {0, "1 : 2", false, "3: ':' without preceding '?'\n"},
  {0, "1 ? 2 : 3 : 4", false, "3: ':' without preceding '?'\n"},
};
// clang-format on

TEST_F(Expr, Cases) {
  // Every case gets a fresh reader, so no options or state carry over from the case before. CXX
  // takes precedence over C90, and C90 over C23.
  for (const expr_case &c : expr_cases) {
    SCOPED_TRACE(c.text);
    c_lang lang = STDC99;
    if (c.settings & CXX)
      lang = CXX20;
    else if (c.settings & C90)
      lang = STDC89;
    else if (c.settings & C23)
      lang = STDC23;
    start(lang);
    // X is defined in every case, which the "defined X" cases depend on.
    cpp_define(pfile, "X");
    cpp_options &o = pfile->opts;
    o.pedantic_mode = c.settings & PEDANTIC;
    o.undef_warning = c.settings & UNDEF;
    o.sign_change_warning = c.settings & SIGN_CHANGE;
    o.warn_traditional_c = c.settings & TRADITIONAL_WARN;
    o.deprecated_warning = c.settings & DEPRECATED;
    o.expansion_to_defined_warning = true;
    // ARITH32 makes intmax_t 32 bits wide, so the ARITH32 cases overflow at 2^31 instead of 2^63.
    o.arith_bits = c.settings & ARITH32 ? 32 : 64;
    // ELIF passes is_if as false, so an empty expression is reported as "#elif with no
    // expression".
    EXPECT_EQ(eval(c.text, !(c.settings & ELIF)), c.value);
    EXPECT_EQ(take_messages(), c.messages);
    // Short-circuited operands and errors must still leave unevaluated_depth back at 0 once the
    // expression is done.
    EXPECT_EQ(pfile->unevaluated_depth, 0);
  }
}

// The "#if !defined X" idiom leaves X as the include-guard candidate; any
// other expression none.
TEST_F(Expr, GuardCandidate) {
  cpp_define(pfile, "X");
  const struct {
    const char *text;
    bool candidate;
  } cases[] = {
      {"!defined X", true},    {"!defined(X)", true},      {"! defined ( G )", true},
      {"defined X", false},    {"!defined X || 1", false}, {"!!defined X", false},
      {"(!defined X)", false}, {"!(defined X)", false},    {"1 && !defined X", false},
      {"!defined X X", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // The candidate is cleared before each case, so a value left by an earlier case cannot make a
    // later one pass.
    pfile->mi_ind_cmacro = nullptr;
    eval(c.text);
    take_messages();
    if (c.candidate)
      EXPECT_NE(pfile->mi_ind_cmacro, nullptr);
    else
      EXPECT_EQ(pfile->mi_ind_cmacro, nullptr);
  }
  // G was never defined, yet "!defined G" still makes it the candidate, under its own name.
  eval("!defined G");
  EXPECT_STREQ(reinterpret_cast<const char *>(NODE_NAME(pfile->mi_ind_cmacro)), "G");
}

// "defined" marks a user macro used and notifies the use once; a
// conditional macro never counts as defined.
TEST_F(Expr, DefinedMarksUse) {
  cpp_define(pfile, "M");
  cpp_hashnode *node = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>("M"), 1);
  EXPECT_TRUE(eval("defined M"));
  // Evaluating "defined" marks both the macro (MACRO_USED) and the identifier (ID_USED).
  EXPECT_TRUE(node->value.macro->flags & MACRO_USED);
  EXPECT_TRUE(node->flags & ID_USED);
  // Once ID_CONDITIONAL is set, the same defined macro tests as not defined.
  node->flags |= ID_CONDITIONAL;
  EXPECT_FALSE(eval("defined M"));
  // __LINE__ and __FILE__ count as defined only after the special builtins are installed.
  cpp_init_special_builtins(pfile);
  EXPECT_TRUE(eval("defined __LINE__ && defined(__FILE__)"));
  EXPECT_EQ(take_messages(), "");
}

// Tokens that come out of macros.
TEST_F(Expr, ThroughMacros) {
  cpp_define(pfile, "ONE=1");
  ASSERT_TRUE(eval("ONE"));
  // D expands to "defined ONE". With the option on, this gives one level-2 portability warning;
  // with it off, the same expansion is silent.
  cpp_define(pfile, "D=defined ONE");
  cpp_define(pfile, "ALIAS=NOPE");
  pfile->opts.expansion_to_defined_warning = true;
  EXPECT_TRUE(eval("D"));
  EXPECT_EQ(take_messages(), "2:this use of \"defined\" may not be portable\n");
  pfile->opts.expansion_to_defined_warning = false;
  EXPECT_TRUE(eval("D && ONE + ONE == 2"));
  // The operand of "defined" is not expanded.
  EXPECT_TRUE(eval("defined ALIAS && defined(ALIAS)"));
  EXPECT_EQ(take_messages(), "");
}

// The stack grows past its first twenty entries.
TEST_F(Expr, DeepNesting) {
  // 500 open parentheses and 300 nested "?:" push far more operators than the parser's stack first
  // holds.
  std::string open(500, '('), close(500, ')');
  EXPECT_TRUE(eval(open + "1" + close));
  std::string chain;
  for (int i = 0; i < 300; i++)
    chain += "1 ? ";
  chain += "7";
  for (int i = 0; i < 300; i++)
    chain += " : 0";
  EXPECT_TRUE(eval(chain + " == 7"));
  EXPECT_EQ(take_messages(), "");
}

// The binary operators by C's priorities; within a level they group to
// the left. For every pair, "7 op1 3 op2 2" must give the value of the
// grouping the priorities choose.
// Counts outside 0..62 are left out of the table test.
bool bad_shift;
// The reference evaluator marks counts outside 0..62 as bad so that pair is skipped. The left
// shift is done on uint64_t because shifting a negative int64_t left is undefined in C++.
int64_t shift(int64_t a, int64_t b, bool left) {
  if (b < 0 || b > 62) {
    bad_shift = true;
    return 0;
  }
  return left ? static_cast<int64_t>(static_cast<uint64_t>(a) << b) : a >> b;
}

// prio follows C's precedence levels. Only the order between two values matters, since the test
// compares prio with >=.
struct binary_op {
  const char *text;
  int prio;
  std::function<int64_t(int64_t, int64_t)> apply;
};

TEST_F(Expr, OperatorTable) {
  const binary_op ops[] = {
      {"*", 15, [](int64_t a, int64_t b) { return a * b; }},
      {"/", 15, [](int64_t a, int64_t b) { return a / b; }},
      {"%", 15, [](int64_t a, int64_t b) { return a % b; }},
      {"+", 14, [](int64_t a, int64_t b) { return a + b; }},
      {"-", 14, [](int64_t a, int64_t b) { return a - b; }},
      {"<<", 13, [](int64_t a, int64_t b) { return shift(a, b, true); }},
      {">>", 13, [](int64_t a, int64_t b) { return shift(a, b, false); }},
      {"<", 12, [](int64_t a, int64_t b) -> int64_t { return a < b; }},
      {">", 12, [](int64_t a, int64_t b) -> int64_t { return a > b; }},
      {"<=", 12, [](int64_t a, int64_t b) -> int64_t { return a <= b; }},
      {">=", 12, [](int64_t a, int64_t b) -> int64_t { return a >= b; }},
      {"==", 11, [](int64_t a, int64_t b) -> int64_t { return a == b; }},
      {"!=", 11, [](int64_t a, int64_t b) -> int64_t { return a != b; }},
      {"&", 9, [](int64_t a, int64_t b) { return a & b; }},
      {"^", 8, [](int64_t a, int64_t b) { return a ^ b; }},
      {"|", 7, [](int64_t a, int64_t b) { return a | b; }},
      {"&&", 6, [](int64_t a, int64_t b) -> int64_t { return a && b; }},
      {"||", 5, [](int64_t a, int64_t b) -> int64_t { return a || b; }},
      {",", 4, [](int64_t, int64_t b) { return b; }},
  };
  // 8 values taken three at a time give 512 triples for each ordered pair of operators.
  const int64_t values[] = {7, 0, 3, 1, 2, 5, 12, 9};
  std::vector<std::array<int64_t, 3>> triples;
  for (int64_t x : values)
    for (int64_t y : values)
      for (int64_t z : values)
        triples.push_back({x, y, z});
  // For each pair, the test looks for up to three triples where grouping left, (x a y) b z, and
  // grouping right, x a (y b z), give different values. The parser must then give the left
  // grouping when a.prio >= b.prio. For example, 7 - 3 * 2 must be 1, not 8.
  for (const binary_op &a : ops)
    for (const binary_op &b : ops) {
      int distinguished = 0;
      for (const auto &t : triples) {
        if (distinguished == 3)
          break;
        // A zero divisor is skipped, because the C++ reference would have undefined behaviour on
        // it.
        auto divides_by_zero = [](const binary_op &o, int64_t divisor) {
          return (std::string(o.text) == "/" || std::string(o.text) == "%") &&
                 divisor == 0;
        };
        bad_shift = false;
        if (divides_by_zero(a, t[1]) || divides_by_zero(b, t[2]))
          continue;
        int64_t left = b.apply(a.apply(t[0], t[1]), t[2]);
        int64_t inner = b.apply(t[1], t[2]);
        // The divisor here is the inner right-grouped value, which can be zero even when z is not.
        if (divides_by_zero(a, inner))
          continue;
        int64_t right = a.apply(t[0], inner);
        // A triple where both groupings give the same value cannot show which grouping the parser
        // used. A triple with a skipped shift has no reference value to compare with.
        if (left == right || bad_shift)
          continue;
        distinguished++;
        int64_t expect = a.prio >= b.prio ? left : right;
        std::string text = std::to_string(t[0]) + " " + a.text + " " +
                           std::to_string(t[1]) + " " + b.text + " " +
                           std::to_string(t[2]);
        SCOPED_TRACE(text);
        // Comparing the parenthesised text with the expected value makes eval true only when the
        // parser grouped it as C does.
        EXPECT_TRUE(eval("(" + text + ") == " + std::to_string(expect)));
      }
      // These group either way to the same value.
      std::string pair = std::string(a.text) + " " + b.text;
      // These pairs give the same value either way for every triple here: an associative operator
      // paired with itself, a comma first, or the three named pairs. For such a pair, finding no
      // triple that tells the groupings apart is not a failure.
      if ((&a == &b && strchr("*+&^|", a.text[0])) || a.text[0] == ',' || pair == "+ -" ||
          pair == "* <<" || pair == "% ==")
        continue;
      EXPECT_GT(distinguished, 0) << pair;
      // Drops the messages from the pair's evaluations, such as overflow warnings, so the final
      // check sees only the unary group's.
      take_messages();
    }
  // The unary operators bind tighter than any binary one and group to the
  // right; "?:" binds looser than "||" and tighter than ",".
  const char *unary[] = {
      "-2 * 3 == -6",   "!0 + 1 == 2",    "~0 & 5 == 5",    "- ~ 0 == 1",
      "+1 << 2 == 4",   "!1 ? 0 : 1",     "1 || 0 ? 1 : 0", "(0 ? 0 : 2, 3) == 3",
      "0 ? 1 : 2 == 2", "-(1) - -1 == 0",
  };
  for (const char *text : unary)
    EXPECT_TRUE(eval(text)) << text;
  EXPECT_EQ(take_messages(), "");
}

// The random cases of gen_expr_cases.py.
struct random_case {
  // One output line of the generator. bits is the value as a 64-bit pattern, so a negative result
  // appears in two's complement.
  std::string text;
  uint64_t bits;
  bool unsigned_value, overflow, divzero, clean;
};

// Runs the script with the seed and count, and reads each output line as six fields separated by
// tabs.
std::vector<random_case> generate(unsigned seed, unsigned count) {
  std::string command = std::string(TOLVAR_PYTHON3) + " " + TOLVAR_SOURCE_DIR +
                        "/tests/preprocessor/gen_expr_cases.py " + std::to_string(seed) +
                        " " + std::to_string(count);
  std::vector<random_case> cases;
  FILE *p = popen(command.c_str(), "r");
  // If popen fails, the result is empty. The callers' size checks then fail.
  if (!p)
    return cases;
  char line[65536];
  while (fgets(line, sizeof line, p)) {
    char *fields[6];
    char *s = line;
    // The fields are split in place. When a line runs out, s stays on its terminating NUL, so each
    // missing field reads as an empty string and counts as false.
    for (char *&f : fields) {
      f = s;
      s += strcspn(s, "\t\n");
      if (*s)
        *s++ = '\0';
    }
    random_case c;
    c.text = fields[0];
    c.bits = strtoull(fields[1], nullptr, 10);
    c.unsigned_value = fields[2][0] == '1';
    c.overflow = fields[3][0] == '1';
    c.divzero = fields[4][0] == '1';
    c.clean = fields[5][0] == '1';
    cases.push_back(c);
  }
  // A nonzero status means the script itself failed, even if some lines were read.
  EXPECT_EQ(pclose(p), 0);
  return cases;
}

// The value, its signedness, the overflow warnings and division by zero
// of each random expression; the value is read back through "==" and the
// signedness through "-1 < E * 0", true only when E is signed.
TEST_F(Expr, RandomAgainstPython) {
  // A fixed seed makes the same 4000 cases come back on every run.
  std::vector<random_case> cases = generate(20261214, 4000);
  ASSERT_EQ(cases.size(), 4000u);
  // Pedantic mode is on, so overflow is reported; the overflow flag is checked against those
  // messages.
  pfile->opts.pedantic_mode = true;
  for (const random_case &c : cases) {
    SCOPED_TRACE(c.text);
    bool value = eval(c.text);
    std::string messages = take_messages();
    EXPECT_EQ(messages.find("3:division by zero in #if") != std::string::npos, c.divzero);
    // Division by zero ends the evaluation with false, so the checks below do not apply.
    if (c.divzero) {
      EXPECT_FALSE(value);
      continue;
    }
    EXPECT_EQ(value, c.bits != 0);
    EXPECT_EQ(messages.find("integer overflow") != std::string::npos, c.overflow)
        << messages;
    // Apart from division by zero, no random case may raise a level-3 error.
    EXPECT_EQ(messages.find("3:"), std::string::npos) << messages;
    // The u suffix makes the comparison unsigned, so a signed result matches its bit pattern. For
    // example, -1 == 18446744073709551615u is true.
    EXPECT_TRUE(eval("(" + c.text + ") == " + std::to_string(c.bits) + "u")) << c.bits;
    // E * 0 is zero in E's type. When E is unsigned, -1 converts to the largest unsigned value, so
    // -1 < 0 is false.
    EXPECT_EQ(eval("-1 < (" + c.text + ") * 0"), !c.unsigned_value);
    take_messages();
  }
}

// clang -E agrees with Python on the clean cases: each "#if" prints its
// case's number when the value and the signedness both match. The source
// goes to clang in pieces that fit a command line.
void check_with_clang(const std::vector<random_case> &cases, size_t first, size_t last,
                      size_t *ok) {
  // Each case becomes an #if block that prints "ok i" when both the value and the signedness
  // match, and "bad i" otherwise.
  std::string source;
  for (size_t i = first; i < last; i++) {
    const random_case &c = cases[i];
    source += "#if ((" + c.text + ") == " + std::to_string(c.bits) + "u) && ((-1 < (" +
              c.text + ") * 0) == " + (c.unsigned_value ? "0" : "1") + ")\nok " +
              std::to_string(i) + "\n#else\nbad " + std::to_string(i) + "\n#endif\n";
  }
  // The quoted 'EOF' stops the shell from expanding $ and backquotes in the source. -P drops line
  // markers, and -w keeps warnings off stderr.
  std::string command = "clang -E -P -w -x c -std=c99 - <<'EOF'\n" + source + "EOF\n";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256];
  while (fgets(line, sizeof line, p)) {
    unsigned int n;
    // Only "ok" lines are counted. A "bad" line names its case, and its index is range-checked
    // before it is used.
    if (sscanf(line, "ok %u", &n) == 1)
      ++*ok;
    else if (sscanf(line, "bad %u", &n) == 1 && n < cases.size())
      ADD_FAILURE() << "clang disagrees: " << cases[n].text;
  }
  EXPECT_EQ(pclose(p), 0);
}

TEST(ExprOracle, CleanCasesAgreeWithClang) {
  // Only clean cases go to clang. Checking for more than 500 of them keeps the comparison from
  // passing on a near-empty sample.
  std::vector<random_case> all = generate(7, 1500), cases;
  for (const random_case &c : all)
    if (c.clean)
      cases.push_back(c);
  ASSERT_GT(cases.size(), 500u);
  size_t ok = 0;
  // Batches of 100 cases keep each heredoc command bounded in length.
  for (size_t first = 0; first < cases.size(); first += 100)
    check_with_clang(cases, first, std::min(cases.size(), first + 100), &ok);
  EXPECT_EQ(ok, cases.size());
}

} // namespace
