// Pragmas: the registry and its errors, the library's pragmas, deferred
// pragmas and the _Pragma operator.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/directives.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/cpp_harness.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/message_recorder.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string spell(cpp_reader *pfile, const cpp_token *t) {
  if (TOKEN_SPELL(t) == SK_NONE)
    return token_spellings[t->type].name;
  return reinterpret_cast<char *>(cpp_token_as_text(pfile, t));
}

// Pops what _Pragma pushed, whatever the token stream above made of it.
void pop_pushed_contexts(cpp_reader *pfile) {
  // Used after every _Pragma and in TearDown, so that no context pushed onto the reader outlives
  // its test or hides the tokens that follow.
  while (pfile->context && pfile->context != &pfile->base_context)
    _cpp_pop_context(pfile);
}

// Each test gets a scratch directory, its own line table and a reader whose diagnostics go to the
// shared messages recorder.
struct Pragmas : testing::Test {
  ScratchDir tree;
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;

  void SetUp() override {
    messages.clear();
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
  }
  void TearDown() override {
    pop_pushed_contexts(pfile);
    cpp_destroy(pfile);
  }
  void main_file(const std::string &text) {
    tree.write("main.c", text);
    ASSERT_NE(cpp_read_main_file(pfile, tree.at("main.c").c_str()), nullptr);
  }
  cpp_hashnode *node(const char *name) {
    return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                      static_cast<unsigned int>(strlen(name)));
  }
  std::string definition(const char *name) {
    const unsigned char *d = cpp_macro_definition(pfile, node(name));
    // "-" stands for "no macro definition", so an undefined name can be compared as a string.
    return d ? reinterpret_cast<const char *>(d) : "-";
  }
  // The next token the stream delivers; a "_Pragma" name runs the operator
  // as the built-in macro would.
  std::string next() {
    for (;;) {
      const cpp_token *t = _cpp_lex_token(pfile);
      if (t->type == CPP_NAME &&
          strcmp(reinterpret_cast<const char *>(NODE_NAME(t->val.node.node)),
                 "_Pragma") == 0) {
        // The operator runs at the name's location. Its pushed context is then dropped so that the
        // loop goes on with whatever followed the closing parenthesis.
        _cpp_do__Pragma(pfile, t->src_loc);
        pop_pushed_contexts(pfile);
        continue;
      }
      return spell(pfile, t);
    }
  }
  // Every token to the end of the input, blank-separated.
  std::string rest() {
    std::string out;
    // Reads up to the token spelled "EOF", which is not included.
    for (std::string t = next(); t != "EOF"; t = next())
      out += (out.empty() ? "" : " ") + t;
    return out;
  }
};

// Registration errors are internal errors and register nothing.
TEST_F(Pragmas, RegistrationErrors) {
  // The handler does nothing: only the registration and its diagnostic are checked.
  auto handler = [](cpp_reader *) {};
  struct {
    const char *what;
    void (*reg)(cpp_reader *, pragma_cb);
    const char *message;
  } cases[] = {
      {"twice in a namespace",
       [](cpp_reader *p, pragma_cb h) {
         cpp_register_pragma(p, "ns", "foo", h, false);
         cpp_register_pragma(p, "ns", "foo", h, false);
       },
       "#pragma ns foo is already registered"},
      {"twice at top level",
       [](cpp_reader *p, pragma_cb h) {
         cpp_register_pragma(p, nullptr, "bar", h, false);
         cpp_register_deferred_pragma(p, nullptr, "bar", 1, false, false);
       },
       "#pragma bar is already registered"},
      {"a library pragma again",
       [](cpp_reader *p, pragma_cb h) {
         cpp_register_pragma(p, nullptr, "once", h, false);
       },
       "#pragma once is already registered"},
      {"namespace, then a pragma of that name",
       [](cpp_reader *p, pragma_cb h) {
         cpp_register_pragma(p, "sp", "x", h, false);
         cpp_register_pragma(p, nullptr, "sp", h, false);
       },
       "registering \"sp\" as both a pragma and a pragma namespace"},
      {"pragma, then a namespace of that name",
       [](cpp_reader *p, pragma_cb h) {
         cpp_register_pragma(p, nullptr, "pr", h, false);
         cpp_register_pragma(p, "pr", "x", h, false);
       },
       "registering \"pr\" as both a pragma and a pragma namespace"},
      {"mismatched name expansion",
       [](cpp_reader *p, pragma_cb) {
         cpp_register_deferred_pragma(p, "omp", "parallel", 1, true, true);
         cpp_register_deferred_pragma(p, "omp", "for", 2, true, false);
       },
       "registering pragmas in namespace \"omp\" with mismatched name expansion"},
      {"name expansion without a namespace",
       [](cpp_reader *p, pragma_cb) {
         cpp_register_deferred_pragma(p, nullptr, "q", 1, false, true);
       },
       "registering pragma \"q\" with name expansion and no namespace"},
      {"no handler",
       [](cpp_reader *p, pragma_cb) {
         cpp_register_pragma(p, nullptr, "h", nullptr, false);
       },
       "registering pragma with NULL handler"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    cpp_destroy(pfile);
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
    messages.clear();
    c.reg(pfile, handler);
    // Exactly one internal error, and nothing else reported.
    EXPECT_EQ(messages, (msgs{{LEVEL_INTERNAL, c.message}}));
  }
}

TEST_F(Pragmas, NamesSurviveAReplacedIdentifierTable) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, false);
  char **saved = _cpp_save_pragma_names(pfile);
  // once, push_macro, pop_macro, TOLVAR and its five, omp and its one.
  std::vector<std::string> names;
  for (int i = 0; i < 11; i++)
    names.push_back(saved[i]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"parallel", "omp", "error", "warning", "dependency",
                                      "system_header", "poison", "TOLVAR", "pop_macro",
                                      "push_macro", "once"}));
  _cpp_restore_pragma_names(pfile, saved);
  main_file("#pragma omp parallel\n");
  const cpp_token *t = _cpp_lex_token(pfile);
  (void)t;
  EXPECT_TRUE(pfile->state.in_deferred_pragma);
  EXPECT_EQ(pfile->directive_result.type, CPP_PRAGMA);
  EXPECT_EQ(pfile->directive_result.val.pragma, 7u);
}

std::vector<location_t> unknown_lines;
std::vector<std::string> unknown_first;
void on_unknown(cpp_reader *pfile, location_t loc) {
  unknown_lines.push_back(loc);
  std::string seen;
  // The pragma's tokens are still there for the host.
  for (const cpp_token *t = cpp_get_token(pfile); t->type != CPP_EOF;
       t = cpp_get_token(pfile))
    seen += spell(pfile, t) + " ";
  unknown_first.push_back(seen);
}

TEST_F(Pragmas, UnknownPragmas) {
  main_file("#pragma unknown 1\na\n");
  EXPECT_EQ(rest(), "a");
  EXPECT_TRUE(messages.empty());

  cpp_destroy(pfile);
  pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
  pfile->cb.diagnostic = record_message;
  pfile->cb.unknown_pragma = on_unknown;
  unknown_lines.clear();
  unknown_first.clear();
  tree.write("main.c", "#pragma unknown 1\n#pragma TOLVAR bogus 2\n#pragma "
                       "3\n_Pragma(\"TOLVAR no 4\") b\n");
  ASSERT_NE(cpp_read_main_file(pfile, tree.at("main.c").c_str()), nullptr);
  EXPECT_EQ(rest(), "b");
  EXPECT_EQ(unknown_first, (std::vector<std::string>{"unknown 1 ", "TOLVAR bogus 2 ",
                                                     "3 ", "TOLVAR no 4 "}));
  ASSERT_EQ(unknown_lines.size(), 4u);
  EXPECT_EQ(linemap_get_expansion_line(&table.set, unknown_lines[1]), 2);
}

// A name after a namespace that expands its names, unknown and from a
// macro: the host reads the namespace and that name again, then the rest of
// the expansion, without expanding them again.
std::vector<unsigned int> unknown_flags;
// Skips padding and records two flags per token: TF_NO_EXPAND and TF_WHITE_BEFORE.
void on_unknown_flags(cpp_reader *pfile, location_t) {
  std::string seen;
  for (const cpp_token *t = cpp_get_token(pfile); t->type != CPP_EOF;
       t = cpp_get_token(pfile)) {
    if (t->type == CPP_PADDING)
      continue;
    seen += spell(pfile, t) + " ";
    unknown_flags.push_back(t->flags & (TF_NO_EXPAND | TF_WHITE_BEFORE));
  }
  unknown_first.push_back(seen);
}

TEST_F(Pragmas, UnknownPragmaNameFromAMacro) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, true);
  pfile->cb.unknown_pragma = on_unknown_flags;
  unknown_first.clear();
  unknown_flags.clear();
  // X expands to "bogus y", and omp expands its names. So the host gets omp, bogus, y and z, four
  // tokens: omp is marked not to expand, and bogus is also marked as preceded by white space.
  main_file("#define X bogus y\n#pragma omp X z\nend\n");
  EXPECT_EQ(rest(), "end");
  EXPECT_EQ(unknown_first, (std::vector<std::string>{"omp bogus y z "}));
  ASSERT_EQ(unknown_flags.size(), 4u);
  EXPECT_TRUE(unknown_flags[0] & TF_NO_EXPAND);
  EXPECT_EQ(unknown_flags[1], static_cast<unsigned int>(TF_NO_EXPAND | TF_WHITE_BEFORE));
  EXPECT_TRUE(messages.empty());
}

// The name after a namespace that expands its names, read past a macro
// that expands to nothing: the host reads the namespace and what followed
// the macro, as they stand apart in the line.
TEST_F(Pragmas, UnknownPragmaNameAfterAnEmptyMacro) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, true);
  pfile->cb.unknown_pragma = on_unknown_flags;
  unknown_first.clear();
  unknown_flags.clear();
  // E expands to nothing, so the first line gives "omp bogus z" and the second gives just "omp".
  main_file("#define E\n#pragma omp E bogus z\n#pragma omp E\nend\n");
  EXPECT_EQ(rest(), "end");
  EXPECT_EQ(unknown_first, (std::vector<std::string>{"omp bogus z ", "omp "}));
  EXPECT_TRUE(messages.empty());
}

// -1 means the handler has not run. Otherwise it holds prevent_expansion as the handler saw it.
int handler_prevent = -1;
std::string handler_arg;
void host_handler(cpp_reader *pfile) {
  handler_prevent = pfile->state.prevent_expansion;
  handler_arg = spell(pfile, cpp_get_token(pfile));
}
std::vector<std::string> line_changes;
void on_line_change(cpp_reader *pfile, const cpp_token *t, int) {
  line_changes.push_back(spell(pfile, t));
}

TEST_F(Pragmas, HostPragmasRunWithOrWithoutExpansion) {
  cpp_register_pragma(pfile, nullptr, "plain", host_handler, false);
  cpp_register_pragma(pfile, "host", "expanding", host_handler, true);
  pfile->cb.line_change = on_line_change;
  line_changes.clear();
  main_file("#pragma plain x\n#pragma host expanding y\nz\n");
  EXPECT_EQ(next(), "z");
  EXPECT_EQ(handler_arg, "y");
  EXPECT_EQ(handler_prevent, 0);
  // The pragma token is announced as a line for the host to print.
  EXPECT_EQ(line_changes, (std::vector<std::string>{"plain", "host", "z"}));
  EXPECT_EQ(pfile->state.prevent_expansion, 0);

  handler_prevent = -1;
  cpp_destroy(pfile);
  pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
  cpp_register_pragma(pfile, nullptr, "plain", host_handler, false);
  tree.write("main.c", "#pragma plain x\n");
  ASSERT_NE(cpp_read_main_file(pfile, tree.at("main.c").c_str()), nullptr);
  EXPECT_EQ(next(), "EOF");
  EXPECT_EQ(handler_prevent, 1);
  EXPECT_EQ(handler_arg, "x");
}

// A deferred pragma leaves a PRAGMA result token and the reader in the
// pragma's token stream.
TEST_F(Pragmas, DeferredPragmaBecomesThePragmaToken) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, false);
  cpp_register_deferred_pragma(pfile, nullptr, "ivdep", 9, true, false);
  struct {
    const char *text;
    unsigned int ident;
    bool allow;
    int prevent;
  } cases[] = {{"omp parallel for\n", 7, false, 1}, {"  ivdep\n", 9, true, 0}};
  main_file("x\n");
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    pfile->state = lexer_state();
    // The buffer length leaves out the trailing newline.
    cpp_push_buffer(pfile, reinterpret_cast<const unsigned char *>(c.text),
                    strlen(c.text) - 1, true);
    start_directive(pfile);
    _cpp_clean_line(pfile);
    do_pragma(pfile);
    const cpp_token &r = pfile->directive_result;
    EXPECT_EQ(r.type, CPP_PRAGMA);
    EXPECT_EQ(r.val.pragma, c.ident);
    // At the first name, with its flags.
    EXPECT_EQ((r.flags & TF_WHITE_BEFORE) != 0, c.text[0] == ' ');
    EXPECT_TRUE(pfile->state.in_deferred_pragma);
    EXPECT_EQ(pfile->state.pragma_allow_expansion, c.allow);
    EXPECT_EQ(pfile->state.prevent_expansion, c.prevent);
    // Pops the pushed buffer so that the next case starts from the main file again.
    _cpp_pop_buffer(pfile);
  }
}

// Enable once the token stream delivers directive results and the scanner
// ends deferred pragmas with PRAGMA_EOL.
TEST_F(Pragmas, DeferredPragmaTokenStream) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, false);
  main_file("#pragma omp parallel for X\nafter\n");
  const cpp_token *t = _cpp_lex_token(pfile);
  ASSERT_EQ(t->type, CPP_PRAGMA);
  EXPECT_EQ(t->val.pragma, 7u);
  EXPECT_EQ(linemap_get_expansion_line(&table.set, t->src_loc), 1);
  std::string seen;
  while ((t = _cpp_lex_token(pfile))->type != CPP_PRAGMA_EOL)
    seen += spell(pfile, t) + " ";
  EXPECT_EQ(seen, "for X ");
  EXPECT_FALSE(pfile->state.in_deferred_pragma);
  EXPECT_EQ(pfile->state.prevent_expansion, 0);
  EXPECT_EQ(next(), "after");
}

TEST_F(Pragmas, OnceInAHeaderAndInTheMainFile) {
  tree.write("a.h", "#pragma once\na\n");
  tree.write("b.h", "_Pragma(\"once\") b\n");
  main_file("#include \"a.h\"\n#include \"a.h\"\n#include \"b.h\"\n#include \"b.h\"\n"
            "#pragma once\nend\n");
  EXPECT_EQ(rest(), "a b end");
  EXPECT_EQ(messages, (msgs{{LEVEL_WARNING, "#pragma once in main file"}}));
}

TEST_F(Pragmas, PushAndPopRestoreTheDefinition) {
  main_file("#pragma push_macro(\"X\")\na\n#pragma pop_macro(\"X\")\nb\n"
            "#pragma pop_macro(\"X\")\nc\n");
  cpp_define(pfile, "X=1");
  // The line number and MACRO_USED flag are set on the pushed definition. After the pop they show
  // that the restored macro is that same definition, not a new one.
  node("X")->value.macro->line = 1234;
  node("X")->value.macro->flags |= MACRO_USED;
  EXPECT_EQ(next(), "a");
  cpp_undef(pfile, "X");
  cpp_define(pfile, "X=2");
  EXPECT_EQ(definition("X"), "X 2");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(definition("X"), "X 1");
  EXPECT_EQ(node("X")->value.macro->line, 1234u);
  EXPECT_TRUE(node("X")->value.macro->flags & MACRO_USED);
  // Nothing is left to pop.
  EXPECT_EQ(next(), "c");
  EXPECT_EQ(definition("X"), "X 1");
  EXPECT_TRUE(messages.empty());
}

TEST_F(Pragmas, PushesNestAndUndefinedNamesComeBackUndefined) {
  // Pushes nest: X=1 and X=2 come back in reverse order. Y, pushed while undefined, is undefined
  // again after its pop, and popping a name never pushed does nothing and reports nothing.
  main_file("#pragma push_macro(\"X\")\n1\n#pragma push_macro(\"X\")\n2\n"
            "#pragma push_macro(\"Y\")\n3\n#pragma pop_macro(\"Y\")\n"
            "#pragma pop_macro(\"X\")\n4\n#pragma pop_macro(\"X\")\n5\n"
            "#pragma pop_macro(\"never\")\n6\n");
  cpp_define(pfile, "X=1");
  EXPECT_EQ(next(), "1");
  cpp_undef(pfile, "X");
  cpp_define(pfile, "X=2");
  EXPECT_EQ(next(), "2");
  cpp_undef(pfile, "X");
  EXPECT_EQ(next(), "3");
  cpp_define(pfile, "Y=y");
  EXPECT_EQ(next(), "4");
  EXPECT_FALSE(cpp_macro_p(node("Y")));
  EXPECT_EQ(definition("X"), "X 2");
  EXPECT_EQ(next(), "5");
  EXPECT_EQ(definition("X"), "X 1");
  EXPECT_EQ(next(), "6");
  EXPECT_FALSE(cpp_macro_p(node("never")));
  EXPECT_TRUE(messages.empty());
}

// The definition a pop replaces goes as #undef would take it.
TEST_F(Pragmas, PopChecksTheReplacedDefinitionForUse) {
  // Y is defined after the push and never used. The pop removes it and warns that it was unused.
  pfile->opts.unused_macros_warning = true;
  main_file("#pragma push_macro(\"Y\")\n#define Y 2\n#pragma pop_macro(\"Y\")\nend\n");
  EXPECT_EQ(rest(), "end");
  EXPECT_FALSE(cpp_macro_p(node("Y")));
  EXPECT_EQ(messages, (msgs{{LEVEL_WARNING, "macro \"Y\" is not used"}}));
}

TEST_F(Pragmas, PushedBuiltInComesBackBuiltIn) {
  // Registers the special built-in macros, including __COUNTER__, so that one can be pushed and
  // then replaced by an ordinary definition.
  cpp_init_special_builtins(pfile);
  ASSERT_TRUE(cpp_builtin_macro_p(node("__COUNTER__")));
  main_file(
      "#pragma push_macro(\"__COUNTER__\")\na\n#pragma pop_macro(\"__COUNTER__\")\nb\n");
  EXPECT_EQ(next(), "a");
  cpp_undef(pfile, "__COUNTER__");
  cpp_define(pfile, "__COUNTER__=0");
  EXPECT_EQ(next(), "b");
  // After the pop, __COUNTER__ is the built-in again and not the user's definition.
  EXPECT_TRUE(cpp_builtin_macro_p(node("__COUNTER__")));
}

TEST_F(Pragmas, MacroNameArgumentsAreDestringized) {
  // An encoding prefix goes with the quote; escapes lose their backslash.
  main_file("#pragma push_macro(u8\"X\")\na\n#pragma pop_macro(L\"X\")\nb\n");
  cpp_define(pfile, "X=1");
  EXPECT_EQ(next(), "a");
  cpp_undef(pfile, "X");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(definition("X"), "X 1");
}

// The argument names the identifier it starts with, diagnosed as a use of
// that identifier; push and pop agree on it.
TEST_F(Pragmas, MacroNameArgumentIsLexedAsAnIdentifier) {
  // The first push names the poisoned P and draws the use error. "X (y)" pushes and pops X alone,
  // so no macro is created for the whole string.
  main_file("#pragma TOLVAR poison P\n#pragma push_macro(\"P\")\n"
            "#pragma push_macro(\"X (y)\")\na\n#pragma pop_macro(\"X (y)\")\nb\n");
  cpp_define(pfile, "X=1");
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(messages, (msgs{{LEVEL_ERROR, "attempt to use poisoned \"P\""},
                            {LEVEL_NOTE, "poisoned here"}}));
  EXPECT_FALSE(cpp_macro_p(node("X (y)")));
  cpp_undef(pfile, "X");
  cpp_define(pfile, "X=2");
  messages.clear();
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(definition("X"), "X 1");
  EXPECT_TRUE(messages.empty());
}

TEST_F(Pragmas, BadMacroNameArguments) {
  struct {
    const char *text;
    msgs expected;
  } cases[] = {
      {"#pragma push_macro X\nend\n",
       {{LEVEL_ERROR, "invalid #pragma push_macro directive"}}},
      {"#pragma pop_macro(\"X\"\nend\n",
       {{LEVEL_ERROR, "invalid #pragma pop_macro directive"}}},
      {"#pragma push_macro(1\nend\n",
       {{LEVEL_ERROR, "invalid #pragma push_macro directive"}}},
      {"#pragma pop_macro(\"X\") extra\nend\n",
       {{LEVEL_PEDANTIC, "extra tokens at end of #pragma directive"}}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    messages.clear();
    cpp_destroy(pfile);
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
    main_file(c.text);
    EXPECT_EQ(rest(), "end");
    EXPECT_EQ(messages, c.expected);
  }
}

TEST_F(Pragmas, Poison) {
  main_file("a\n#pragma TOLVAR poison P M\n#pragma TOLVAR poison P\n"
            "#pragma TOLVAR poison Q 3 R\nend\n");
  cpp_define(pfile, "M=1");
  EXPECT_EQ(rest(), "a end");
  EXPECT_EQ(messages, (msgs{{LEVEL_WARNING, "poisoning existing macro \"M\""},
                            {LEVEL_ERROR, "invalid #pragma TOLVAR poison directive"}}));
  for (const char *name : {"P", "M", "Q"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(node(name)->flags & (ID_POISONED | ID_DIAGNOSE), ID_POISONED | ID_DIAGNOSE);
    EXPECT_FALSE(cpp_macro_p(node(name)));
  }
  // The name after the error is not poisoned.
  EXPECT_FALSE(node("R")->flags & ID_POISONED);
  // The first poisoning is the one remembered.
  auto *extra = reinterpret_cast<cpp_hashnode_extra *>(
      ht_lookup(pfile->extra_hash_table, reinterpret_cast<const unsigned char *>("P"), 1,
                HT_NO_INSERT));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(linemap_get_expansion_line(&table.set, extra->poisoned_loc), 2);
  EXPECT_FALSE(pfile->state.poisoned_ok);
}

// Enable once the scanner reports poisoned identifiers.
TEST_F(Pragmas, UsingAPoisonedNameIsAnError) {
  main_file("#pragma TOLVAR poison P\nP\n");
  EXPECT_EQ(rest(), "P");
  EXPECT_EQ(messages, (msgs{{LEVEL_ERROR, "attempt to use poisoned \"P\""},
                            {LEVEL_NOTE, "poisoned here"}}));
}

TEST_F(Pragmas, SystemHeader) {
  tree.write("sys.h", "#pragma TOLVAR system_header\nin_sys\n");
  main_file("#pragma TOLVAR system_header\n#include \"sys.h\"\nend\n");
  EXPECT_EQ(next(), "in_sys");
  EXPECT_EQ(pfile->buffer->sysp, 1);
  EXPECT_EQ(LINEMAPS_LAST_ORDINARY_MAP(&table.set)->sysp, 1);
  EXPECT_EQ(next(), "end");
  EXPECT_EQ(messages, (msgs{{LEVEL_WARNING,
                             "#pragma system_header ignored outside include file"}}));
}

TEST_F(Pragmas, Dependency) {
  std::string dep = tree.write("newer.h", "");
  main_file("#pragma TOLVAR dependency \"missing.h\"\n"
            "#pragma TOLVAR dependency \"newer.h\"\n"
            "#pragma TOLVAR dependency \"newer.h\" rebuild  me\n"
            "#pragma TOLVAR dependency\n"
            "#pragma TOLVAR dependency \"main.c\"\nend\n");
  // newer.h is a minute younger than main.c.
  struct timeval times[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
  ASSERT_EQ(utimes(dep.c_str(), times), 0);
  EXPECT_EQ(rest(), "end");
  EXPECT_EQ(
      messages,
      (msgs{// The file layer's own report of the failed search.
            {LEVEL_FATAL, "missing.h: No such file or directory"},
            {LEVEL_WARNING, "cannot find source file missing.h"},
            {LEVEL_WARNING, "current file is older than newer.h"},
            {LEVEL_WARNING, "current file is older than newer.h"},
            {LEVEL_WARNING, "rebuild me"},
            {LEVEL_ERROR, "#pragma dependency expects \"FILENAME\" or <FILENAME>"}}));
}

TEST_F(Pragmas, WarningAndError) {
  // Only a plain, non-empty string is accepted. Escaped quotes lose their backslashes, while a
  // number, an empty string, no argument or an L string make the directive invalid.
  main_file("#pragma TOLVAR warning \"careful \\\"now\\\"\"\n"
            "#pragma TOLVAR error \"stop\"\n"
            "#pragma TOLVAR error 42\n"
            "#pragma TOLVAR warning \"\"\n"
            "#pragma TOLVAR warning\n"
            "#pragma TOLVAR warning L\"wide\"\nend\n");
  EXPECT_EQ(rest(), "end");
  EXPECT_EQ(messages,
            (msgs{{LEVEL_WARNING, "careful \"now\""},
                  {LEVEL_ERROR, "stop"},
                  {LEVEL_ERROR, "invalid \"#pragma TOLVAR error\" directive"},
                  {LEVEL_ERROR, "invalid \"#pragma TOLVAR warning\" directive"},
                  {LEVEL_ERROR, "invalid \"#pragma TOLVAR warning\" directive"},
                  {LEVEL_ERROR, "invalid \"#pragma TOLVAR warning\" directive"}}));
}

// _Pragma's string runs as a #pragma line whatever its encoding prefix.
TEST_F(Pragmas, PragmaOperatorStripsAnyEncodingPrefix) {
  main_file("a _Pragma(\"TOLVAR poison P0\") _Pragma(L\"TOLVAR poison P1\")"
            " _Pragma(u\"TOLVAR poison P2\") _Pragma(U\"TOLVAR poison P3\")"
            " _Pragma(u8\"TOLVAR poison P4\") _Pragma ( u8\"TOLVAR warning "
            "\\\"a\\\\\\\\b\\\"\" )"
            " b\n");
  EXPECT_EQ(rest(), "a b");
  for (const char *name : {"P0", "P1", "P2", "P3", "P4"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(node(name)->flags & ID_POISONED);
  }
  EXPECT_EQ(messages, (msgs{{LEVEL_WARNING, "a\\b"}}));
}

TEST_F(Pragmas, PragmaOperatorPushesPaddingAfterAnImmediatePragma) {
  // The buffer starts at the operator's "(", as though the _Pragma name had just been read.
  main_file("(\"TOLVAR poison Z\") after\n");
  ASSERT_TRUE(_cpp_do__Pragma(pfile, 0));
  ASSERT_NE(pfile->context, &pfile->base_context);
  const cpp_context *c = pfile->context;
  ASSERT_EQ(c->tokens_kind, TOKENS_KIND_DIRECT);
  ASSERT_EQ(c->u.iso.last.token - c->u.iso.first.token, 1);
  EXPECT_EQ(c->u.iso.first.token, &pfile->avoid_paste);
  EXPECT_EQ(pfile->directive_result.type, CPP_PADDING);
  EXPECT_FALSE(pfile->state.in_directive);
  pop_pushed_contexts(pfile);
  EXPECT_EQ(next(), "after");
}

TEST_F(Pragmas, PragmaOperatorWithoutAString) {
  struct {
    const char *text;
    const char *after;
  } cases[] = {
      {"(1) x\n", "x"}, {"\"once\"\n", "EOF"}, {"(\"once\" x\n", "EOF"}, {"(\n", "EOF"}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    messages.clear();
    cpp_destroy(pfile);
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
    main_file(c.text);
    EXPECT_FALSE(_cpp_do__Pragma(pfile, 0));
    EXPECT_EQ(messages,
              (msgs{{LEVEL_ERROR, "_Pragma takes a parenthesized string literal"}}));
    // What stopped the operator, when not "(" and a string, stays behind.
    if (std::string(c.text) != "(1) x\n")
      EXPECT_EQ(next(), c.after);
  }
}

// Enable once the scanner ends deferred pragmas with PRAGMA_EOL.
TEST_F(Pragmas, PragmaOperatorWithADeferredPragma) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, false);
  main_file("(\"omp parallel for\") after\n");
  // A location past every line: each token the operator produces must carry exactly this location.
  location_t where = table.set.highest_line + 5;
  ASSERT_TRUE(_cpp_do__Pragma(pfile, where));
  const cpp_context *c = pfile->context;
  ASSERT_NE(c, &pfile->base_context);
  ASSERT_EQ(c->tokens_kind, TOKENS_KIND_DIRECT);
  std::vector<std::string> seen;
  for (const cpp_token *t = c->u.iso.first.token; t != c->u.iso.last.token; t++) {
    seen.push_back(spell(pfile, t));
    EXPECT_EQ(t->src_loc, where);
    if (t == c->u.iso.first.token) {
      EXPECT_EQ(t->type, CPP_PRAGMA);
      EXPECT_EQ(t->val.pragma, 7u);
      EXPECT_TRUE(t->flags & TF_FROM_PRAGMA_OP);
    } else {
      EXPECT_TRUE(t->flags & TF_NO_EXPAND);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"PRAGMA", "for", "PRAGMA_EOL"}));
  pop_pushed_contexts(pfile);
  EXPECT_EQ(next(), "after");
}

// Through a macro: the pragma's tokens come out of the expansion, all at
// one location on the expansion's line, and are not expanded again.
TEST_F(Pragmas, PragmaOperatorInAMacroGivesThePragmaTokens) {
  cpp_register_deferred_pragma(pfile, "omp", "parallel", 7, false, false);
  cpp_init_special_builtins(pfile);
  main_file("#define for loop\n#define P _Pragma(\"omp parallel for\") x\na\nP\n");
  std::vector<std::string> seen;
  // Copies: the tokens live in a block their context gives back when it
  // is popped.
  std::vector<cpp_token> pragma_tokens;
  for (const cpp_token *t = cpp_get_token(pfile); t->type != CPP_EOF;
       t = cpp_get_token(pfile)) {
    if (t->type == CPP_PADDING)
      continue;
    seen.push_back(spell(pfile, t));
    if (seen.size() >= 2 && seen.size() <= 4)
      pragma_tokens.push_back(*t);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "PRAGMA", "for", "PRAGMA_EOL", "x"}));
  ASSERT_EQ(pragma_tokens.size(), 3u);
  EXPECT_EQ(pragma_tokens[0].val.pragma, 7u);
  EXPECT_TRUE(pragma_tokens[0].flags & TF_FROM_PRAGMA_OP);
  for (const cpp_token &t : pragma_tokens) {
    EXPECT_EQ(t.src_loc, pragma_tokens[0].src_loc);
    EXPECT_EQ(linemap_get_expansion_line(&table.set, t.src_loc), 4);
  }
  EXPECT_TRUE(messages.empty());
}

// _Pragma in a macro's arguments runs when the argument is expanded, before
// the directives on the following lines. Enable once macro expansion and
// the directive layer exist.
TEST(PragmaOperator, InMacroArguments) {
  ScratchDir tree;
  // X is pushed while it is 1, redefined to 2 and printed, then popped and printed again. The
  // expected "2", then "1", shows each _Pragma ran in argument order before the following
  // directives.
  std::string main_c = tree.write("main.c", "#define X 1\n"
                                            "#define ID(x) x\n"
                                            "ID(_Pragma(\"push_macro(\\\"X\\\")\"))\n"
                                            "#undef X\n"
                                            "#define X 2\n"
                                            "X\n"
                                            "ID(_Pragma(\"pop_macro(\\\"X\\\")\"))\n"
                                            "X\n");
  const char *argv[] = {"cpp_harness", "-lang=FERINC17", "-P", main_c.c_str()};
  char *out = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&out, &size);
  // The harness is run as a command line with -P, writing its output into the memory stream; 0 is
  // its success code.
  EXPECT_EQ(cpp_harness_run(4, argv, fp), 0);
  fclose(fp);
  EXPECT_STREQ(out, "2\n\n1\n");
  free(out);
}

} // namespace
