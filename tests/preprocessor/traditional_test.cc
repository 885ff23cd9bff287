// Traditional mode driven directly: definitions made by
// _cpp_create_trad_definition, lines read with _cpp_read_logical_line_trad.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/locations/rich_location.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

std::vector<std::string> diagnostics;

bool record(cpp_reader *pfile, cpp_diagnostic_level level, cpp_warning_reason,
            rich_location *richloc, const char *msgid, va_list *ap) {
  char message[512];
  vsnprintf(message, sizeof message, msgid, *ap);
  location_t loc = richloc->get_loc();
  int line = loc ? linemap_get_expansion_line(pfile->line_table, loc) : 0;
  diagnostics.push_back(std::to_string(level) + ":" + std::to_string(line) + ": " +
                        message);
  return true;
}

struct Trad : testing::Test {
  one_file_line_table table{"t.c", 0, 126};
  cpp_reader *pfile = nullptr;
  std::vector<std::unique_ptr<unsigned char[]>> texts;
  std::vector<cpp_hashnode *> defined;
  cpp_dir dir = {}; // an include directory outlives the reader

  void SetUp() override { diagnostics.clear(); }
  void TearDown() override {
    // The definitions live in the reader's pools.
    for (cpp_hashnode *node : defined) {
      node->type = IDK_NONE;
      node->value.macro = nullptr;
    }
    if (pfile)
      cpp_destroy(pfile);
  }

  void reader(c_lang lang = FERINC17) {
    pfile = cpp_create_reader(lang, nullptr, &table.set);
    pfile->cb.diagnostic = record;
    pfile->opts.traditional_mode = true;
    cpp_post_options(pfile);
  }

  cpp_buffer *push(const std::string &input) {
    texts.emplace_back(new unsigned char[input.size() + 1]);
    unsigned char *text = texts.back().get();
    memcpy(text, input.data(), input.size());
    text[input.size()] = '\n';
    return cpp_push_buffer(pfile, text, input.size(), false);
  }

  // REST is a definition's text after its name, as on a #define line.
  cpp_macro *definition(const std::string &rest) {
    if (!pfile)
      reader();
    push(rest);
    _cpp_clean_line(pfile);
    pfile->state.in_directive = 1;
    pfile->directive_line = pfile->line_table->highest_line;
    cpp_macro *macro = _cpp_create_trad_definition(pfile);
    pfile->state.in_directive = 0;
    _cpp_pop_buffer(pfile);
    return macro;
  }

  void define(const std::string &name, const std::string &rest) {
    cpp_macro *macro = definition(rest);
    ASSERT_NE(macro, nullptr) << name << rest;
    cpp_hashnode *node =
        cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name.data()),
                   static_cast<unsigned int>(name.size()));
    node->type = IDK_USER_MACRO;
    node->value.macro = macro;
    defined.push_back(node);
  }

  // Every output line of INPUT, joined by newlines.
  std::string lines(const std::string &input) {
    if (!pfile)
      reader();
    push(input);
    return rest();
  }

  // The output lines still to come.
  std::string rest() {
    std::string result;
    while (_cpp_read_logical_line_trad(pfile)) {
      result.append(reinterpret_cast<char *>(pfile->out.base),
                    static_cast<size_t>(pfile->out.cur - pfile->out.base));
      result += '\n';
    }
    return result;
  }

  std::string replacement(const cpp_macro *macro) {
    std::string text(_cpp_replacement_text_len(macro), '\0');
    unsigned char *end =
        _cpp_copy_replacement_text(macro, reinterpret_cast<unsigned char *>(&text[0]));
    EXPECT_EQ(end, reinterpret_cast<unsigned char *>(&text[0]) + text.size());
    return text;
  }
};

TEST_F(Trad, CallsAndReplacement) {
  struct {
    const char *input, *output;
  } cases[] = {
      // The search for "(" crosses a line end; inside the arguments a line
      // end becomes a blank.
      {"f\n(1)\nafter", "1\nafter\n"},
      {"f\n\n  (2)", "2\n"},
      {"g(1,\n  2) tail", "[1|   2] tail\n"},
      // A name that is not followed by "(" stays, and its line keeps its end.
      {"f\nplain", "f\nplain\n"},
      {"f + 1", "f + 1\n"},
      {"f (2) f(3)", "2 3\n"},
      {"g((1,2),3)", "[(1,2)|3]\n"},
      // Inside a call a "#" line is argument text, not a directive.
      {"g(1,\n#x\n2)", "[1| #x 2]\n"},
      // Macros in arguments are replaced when the result is rescanned.
      {"f(OBJ)", "42\n"},
      // A replacement ending in a function-like name takes the "(" after it.
      {"G(4)", "4\n"},
      {"h() h( )", "H H\n"},
      // Names inside literals are left alone.
      {"\"OBJ\" OBJ 'OBJ' \"a\\\"OBJ\"", "\"OBJ\" 42 'OBJ' \"a\\\"OBJ\"\n"},
      // Parameters inside a string literal of the body are replaced; the
      // argument's quotes are escaped and backslashes in its literals doubled.
      {"str(a\"b\\n\"c)", "\"a\\\"b\\\\n\\\"c\"\n"},
      {"str( x y )", "\" x y \"\n"},
      {"mix(q)", "q \"q\" y\n"},
  };
  reader();
  define("f", "(x) x");
  define("g", "(a, b) [a|b]");
  define("h", "() H");
  define("OBJ", " 42");
  define("G", " f");
  define("str", "(x) \"x\"");
  define("mix", "(x) x \"x\" y");
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(lines(c.input), c.output);
  }
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(Trad, BuffersEndOneAfterTheOther) {
  reader();
  define("f", "(x) <x>");
  push("a f\n(1)");
  // A call does not reach past the end of its buffer.
  EXPECT_EQ(lines("b f\n\n"), "b f\n\na <1>\n");
  EXPECT_EQ(pfile->buffer, nullptr);
  EXPECT_FALSE(_cpp_read_logical_line_trad(pfile));
}

TEST_F(Trad, ObjectLikeRecursionIsReported) {
  define("r", " r");
  EXPECT_EQ(lines("r"), "r\n");
  EXPECT_EQ(diagnostics, std::vector<std::string>{
                             "3:1: detected recursion whilst expanding macro \"r\""});
}

TEST_F(Trad, FunctionLikeRecursionStopsAtDepth) {
  // Each of the 21 nested expansions leaves its " 1" behind.
  define("h", "(x) h(x) x");
  std::string ones;
  for (int i = 0; i < 21; i++)
    ones += " 1";
  EXPECT_EQ(lines("h(1)"), "h(1)" + ones + "\n");
  EXPECT_EQ(diagnostics, std::vector<std::string>{
                             "3:1: detected recursion whilst expanding macro \"h\""});
}

TEST_F(Trad, ArgumentErrors) {
  define("g", "(a, b) [a|b]");
  // The call's text stays when the count is wrong.
  EXPECT_EQ(lines("g(1) g(1,2,3)\ng(1,\n2"), "g(1) g(1,2,3)\ng(1, 2\n");
  EXPECT_EQ(diagnostics, (std::vector<std::string>{
                             "3:1: macro \"g\" requires 2 arguments, but only 1 given",
                             "3:1: macro \"g\" passed 3 arguments, but takes just 2",
                             "3:2: unterminated argument list invoking macro \"g\""}));
}

TEST_F(Trad, Comments) {
  struct {
    bool keep;
    const char *input, *output;
  } cases[] = {
      {false, "a /* c */ b", "a  b\n"},
      {true, "a /* c */ b", "a /* c */ b\n"},
      {true, "a /*/ c */ b", "a /*/ c */ b\n"},
      {true, "a /* c\n d */ b", "a /* c\n d */ b\n"},
      {false, "a \"/* x */\" b", "a \"/* x */\" b\n"},
      {false, "a /* c\n d */ b\nnext", "a  b\nnext\n"},
      // Cleaning shortened the comment's first line.
      {true, "a \\\nb /* c\n d */ e", "a b /* c\n d */ e\n"},
      {true, "/* a ?\?/\nb \\\nc\n/ d */ e", "/* a ?\?/\nb c\n/ d */ e\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    reader();
    pfile->opts.drop_comments = !c.keep;
    EXPECT_EQ(lines(c.input), c.output);
    cpp_destroy(pfile);
    pfile = nullptr;
  }
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(Trad, UnterminatedCommentIsClosedWhenKept) {
  reader();
  pfile->opts.drop_comments = false;
  EXPECT_EQ(lines("x\na /* b\nc"), "x\na /* b\nc*/\n");
  EXPECT_EQ(diagnostics, std::vector<std::string>{"3:2: unterminated comment"});
}

TEST_F(Trad, CommentsInDefinitions) {
  reader();
  pfile->opts.drop_comments = false;
  pfile->opts.drop_macro_comments = false;
  define("k", "(a) a /* note */ + 1");
  EXPECT_EQ(lines("k(2)"), "2 /* note */ + 1\n");
  // A comment over several lines inside a call stays one comment.
  EXPECT_EQ(lines("k(2 /* a\nb */ ) next\nlast"),
            "2 /* a b */  /* note */ + 1 next\nlast\n");
  pfile->opts.drop_macro_comments = true;
  define("d", "(a) a /* gone */ + 1");
  EXPECT_EQ(lines("d(2)"), "2  + 1\n");
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(Trad, DirectiveLinesGiveNoText) {
  // Only a "#" in the first column starts a directive.
  EXPECT_EQ(lines("a\n#\n  # b\nc"), "a\n  # b\nc\n");
}

TEST_F(Trad, AssemblerHashLinesStayText) {
  reader(ASM);
  EXPECT_EQ(lines("# 1 \"x\"\n#  2\nmov"), "# 1 \"x\"\n#  2\nmov\n");
}

TEST_F(Trad, DefinitionsAndTheirText) {
  struct {
    const char *rest, *text;
    unsigned int paramc;
    bool fun_like;
  } cases[] = {
      {" 1 + 2  \t", "1 + 2", 0, false},
      {"", "", 0, false},
      {"() x", "x", 0, true},
      {"(a, b) a + b", "a + b", 2, true},
      {"( a , b ) b a b", "b a b", 2, true},
      {"(x) \"x\" 'x'", "\"x\" 'x'", 1, true},
      {"(x)", "", 1, true},
      {"(x) /* c */ x", "x", 1, true},
  };
  reader();
  for (auto &c : cases) {
    SCOPED_TRACE(c.rest);
    cpp_macro *macro = definition(c.rest);
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro_kind(macro), cmk_traditional);
    EXPECT_EQ(macro->paramc, c.paramc);
    EXPECT_EQ(macro_fun_like(macro), c.fun_like);
    EXPECT_EQ(replacement(macro), c.text);
  }
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(Trad, ParameterListErrors) {
  const char *bad[] = {"(a", "(a,)", "(1)", "(a b) a", "(,) x"};
  reader();
  for (const char *rest : bad) {
    SCOPED_TRACE(rest);
    diagnostics.clear();
    EXPECT_EQ(definition(rest), nullptr);
    EXPECT_EQ(diagnostics,
              std::vector<std::string>{"3:1: syntax error in macro parameter list"});
  }
  // The failed list leaves its names as they were.
  cpp_hashnode *a = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>("a"), 1);
  EXPECT_EQ(a->type, IDK_NONE);
}

TEST_F(Trad, RedefinitionComparesCanonicalText) {
  struct {
    const char *first, *second;
    bool different;
  } cases[] = {
      {" 1 + 2", "  1   +\t2  ", false},
      {" 1+2", " 1 + 2", true},
      {" \"a  b\"", " \"a b\"", true},
      {" 'a  b' c  d", " 'a  b' c d", false},
      {"(a) a  +  a", "(a) a + a", false},
      {"(a) a + a", "(a) a - a", true},
      {"(a, b) a b", "(a, b) b a", true},
      {"(a) a", "(a, b) a", true},
      // The literal state carries across the parameter.
      {"(x) \"p  x  q\"", "(x) \"p x q\"", true},
      {"(x) \"x\"  y", "(x) \"x\" y", false},
  };
  reader();
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    cpp_macro *a = definition(c.first), *b = definition(c.second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(_cpp_expansions_different_trad(a, b), c.different);
    EXPECT_EQ(_cpp_expansions_different_trad(b, a), c.different);
  }
}

TEST_F(Trad, OverlayLetsTheLexerReadScannedText) {
  reader();
  cpp_buffer *buffer = push("first line\nsecond");
  _cpp_clean_line(pfile);
  const unsigned char *cur = buffer->cur, *rlimit = buffer->rlimit;
  static unsigned char text[] = "1 + two\n";
  pfile->state.in_directive = 1;
  _cpp_overlay_buffer(pfile, text, 7);
  std::string seen;
  for (const cpp_token *t = _cpp_lex_token(pfile); t->type != CPP_EOF;
       t = _cpp_lex_token(pfile))
    seen += std::string(reinterpret_cast<char *>(cpp_token_as_text(pfile, t))) + ",";
  EXPECT_EQ(seen, "1,+,two,");
  _cpp_remove_overlay(pfile);
  pfile->state.in_directive = 0;
  EXPECT_EQ(buffer->cur, cur);
  EXPECT_EQ(buffer->rlimit, rlimit);
  EXPECT_TRUE(buffer->line_consumed);
  EXPECT_EQ(rest(), "second\n");
}

TEST_F(Trad, CommentInAnOverlayEndsWithIt) {
  // "</*x" is what "#include</*x" leaves to the lexer; the overlaid text
  // lies after the buffer's next line, as the output buffer may.
  reader();
  static unsigned char text[] = "first\nsecond\n</*x\n";
  cpp_push_buffer(pfile, text, 12, false);
  _cpp_clean_line(pfile);
  pfile->state.in_directive = 1;
  _cpp_overlay_buffer(pfile, text + 13, 4);
  std::string seen;
  for (const cpp_token *t = _cpp_lex_token(pfile); t->type != CPP_EOF;
       t = _cpp_lex_token(pfile))
    seen += std::string(reinterpret_cast<char *>(cpp_token_as_text(pfile, t))) + ",";
  EXPECT_EQ(seen, "<,");
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0].find("unterminated comment"), std::string::npos);
  _cpp_remove_overlay(pfile);
  pfile->state.in_directive = 0;
  EXPECT_EQ(rest(), "second\n");
}

// A directive's line as the directive code prepares it: scanned in the
// directive state the code sets.
TEST_F(Trad, DirectiveLinesKeepOperands) {
  struct {
    bool expression, angled;
    const char *input, *output;
  } cases[] = {
      // After "defined" and inside an assertion's answer names stay.
      {true, false, "defined X || defined ( X ) || X",
       "defined X || defined ( X ) || 42"},
      {true, false, "#machine(X) && X", "#machine(X) && 42"},
      {true, false, "defined(X) X", "defined(X) 42"},
      {false, false, "defined X", "defined 42"},
      // A header name is a literal.
      {false, true, "<X.h> X", "<X.h> 42"},
      {false, false, "<X.h>", "<42.h>"},
      // Comments become one blank.
      {false, false, "a/**/X", "a 42"},
  };
  reader();
  define("X", " 42");
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    push(c.input);
    _cpp_clean_line(pfile);
    pfile->state.in_directive = 1;
    pfile->state.in_expression = c.expression;
    pfile->state.angled_headers = c.angled;
    EXPECT_TRUE(_cpp_scan_out_logical_line(pfile, nullptr, false));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(pfile->out.base),
                          static_cast<size_t>(pfile->out.cur - pfile->out.base)),
              c.output);
    // The overlay needs a newline after the text.
    EXPECT_EQ(*pfile->out.cur, '\n');
    pfile->state = lexer_state{};
    _cpp_pop_buffer(pfile);
  }
}

TEST_F(Trad, TextOutsideDirectivesEndsTheIncludeGuard) {
  reader();
  pfile->guard_tracking = true;
  EXPECT_EQ(lines("   \n\n"), "   \n\n");
  EXPECT_TRUE(pfile->guard_tracking);
  EXPECT_EQ(lines("x"), "x\n");
  EXPECT_FALSE(pfile->guard_tracking);
}

// The operand built-ins read their operand through the lexer; a missing
// header gives 0.
TEST_F(Trad, OperandBuiltinIsReplacedByItsValue) {
  reader();
  // One directory to search, without the header.
  dir.path_name = const_cast<char *>(".");
  dir.path_len = 1;
  cpp_set_include_chains(pfile, &dir, &dir, false);
  cpp_init_special_builtins(pfile);
  define("HI", " __has_include(<no_such_header_x.h>)");
  define("H", " <no_such_header_x.h>");
  EXPECT_EQ(lines("a __has_include(<no_such_header_x.h>) b"), "a 0 b\n");
  EXPECT_EQ(lines("HI HI"), "0 0\n");
  EXPECT_EQ(lines("__has_include(H) __has_include (H)"), "0 0\n");
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(Trad, BuiltinNestingIsLimited) {
  // Each level's operand is scanned by recursion: deep enough to exhaust
  // the stack without a limit.
  reader();
  cpp_init_special_builtins(pfile);
  std::string input;
  for (int i = 0; i < 30000; i++)
    input += "__has_include(";
  input += "<x.h>" + std::string(30000, ')');
  EXPECT_EQ(lines(input), "0\n");
  EXPECT_EQ(pfile->builtin_depth, 0u);
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_NE(diagnostics[0].find("built-in macro \"__has_include\" nested more than 200 "
                                "levels deep"),
            std::string::npos);
}

} // namespace
