// Directives through a reader on files in a scratch directory: which
// directives run in which dialect and input kind and what they report;
// line markers and #line; includes; conditionals and include guards;
// definitions from the library's user; assertions.
#include "preprocessor/directives.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/locations/rich_location.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// Declared ahead so the callbacks below, which receive no pointer to the fixture, can reach the
// running test through current.
struct Directives;
// Set by make and cleared by TearDown; on_diagnostic and on_file_change write into this fixture's
// diags and changes, so make must run before a reader can report anything.
Directives *current;

// Each test runs inside its own scratch directory, builds readers through make, and records their
// diagnostics and file changes as strings. Tests can then compare these with plain vector
// equality.
struct Directives : testing::Test {
  // SetUp changes into this directory, so "main.c", "h.h", "inc" and "inc2" are all relative names
  // found here.
  ScratchDir tree;
  // Fresh for each reader: a file change must not reach back into the maps
  // of an earlier reader.
  std::unique_ptr<owned_line_table> table;
  // Owned by the fixture: make and TearDown destroy it. Loops that destroy it early set it to null
  // so the next make does not destroy it twice.
  cpp_reader *pfile = nullptr;
  // Kept as members so the chain stays valid for as long as a reader searches it; make links
  // inc_dir to next_dir.
  cpp_dir inc_dir = {}, next_dir = {};
  // Restored by TearDown so later tests start in the directory they started from.
  std::string saved_cwd;
  // "LEVEL message" where LEVEL is W (warning), S (warning shown in system
  // headers), P (pedantic), E (error); notes are not listed.
  std::vector<std::string> diags;
  // "reason file line sysp" of every file change.
  std::vector<std::string> changes;

  // Formats msgid with its arguments into a 1024-byte buffer, which cuts longer messages short. It
  // prefixes the level's letter and appends the endif-labels tag when that reason is given.
  // Returning true reports the diagnostic as handled.
  static bool on_diagnostic(cpp_reader *, cpp_diagnostic_level level,
                            cpp_warning_reason reason, rich_location *, const char *msgid,
                            va_list *ap) {
    char message[1024];
    vsnprintf(message, sizeof message, msgid, *ap);
    // Indexed directly by the level value; the cases here only expect W, S, P and E.
    static const char letters[] = "WSPEINF";
    std::string d = std::string(1, letters[level]) + " " + message;
    // The tag lets the Conditionals cases tell labels after #else and #endif from other
    // extra-token reports that use the same wording.
    if (reason == REASON_ENDIF_LABELS)
      d += " [endif-labels]";
    current->diags.push_back(d);
    return true;
  }
  // A null map is logged as "none". Otherwise the entry is the reason word, the file name relative
  // to the scratch directory, the map's first line and its system-header kind, for example "enter
  // inc/a.h 1 0".
  static void on_file_change(cpp_reader *, const line_map_ordinary *map) {
    if (!map) {
      current->changes.push_back("none");
      return;
    }
    // Indexed by map->reason, so the order here has to follow the reason values: enter, leave,
    // rename, verbatim.
    static const char *const reasons[] = {"enter", "leave", "rename", "verbatim"};
    std::string file = map->to_file ? map->to_file : "";
    // rfind with position 0 is a starts-with test. It strips "<tree>/" from absolute paths, and
    // names opened relatively such as "main.c" stay as they are.
    if (file.rfind(current->tree.path + "/", 0) == 0)
      file = file.substr(current->tree.path.size() + 1);
    current->changes.push_back(std::string(reasons[map->reason]) + " " + file + " " +
                               std::to_string(map->to_line) + " " +
                               std::to_string(map->sysp));
  }

  // Replaces any earlier reader with a new one on a new line table, then installs the callbacks
  // and the include chain. cpp_post_options is left to run, so options set between make and run
  // still take effect.
  void make(c_lang lang) {
    current = this;
    if (pfile)
      cpp_destroy(pfile);
    // The old reader is destroyed first, so it never outlives the table its maps live in.
    table.reset(new owned_line_table(0));
    pfile = cpp_create_reader(lang, nullptr, &table->set);
    pfile->cb.diagnostic = on_diagnostic;
    pfile->cb.file_change = on_file_change;
    // <...> searches "inc", then "inc2".
    inc_dir.path_name = const_cast<char *>("inc");
    next_dir.path_name = const_cast<char *>("inc2");
    inc_dir.next_dir = &next_dir;
    // Quoted and bracketed searches both enter the chain at inc_dir.
    cpp_set_include_chains(pfile, &inc_dir, &inc_dir, false);
  }
  // Relative names are found from the scratch directory.
  void SetUp() override {
    // If getcwd fails, the ASSERT stops SetUp, so no test body runs in an unknown directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    ASSERT_EQ(chdir(tree.path.c_str()), 0);
  }
  // The order matters: the reader is destroyed before its line table is released.
  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
    pfile = nullptr;
    table.reset();
    current = nullptr;
    // An EXPECT rather than an ASSERT, so a failed chdir is reported but the teardown still
    // finishes.
    EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
  }
  void write(const std::string &name, const std::string &text) { tree.write(name, text); }

  // Reads main.c and returns its tokens separated by blanks.
  std::string run(const std::string &main_text) {
    // Writes main.c into the scratch tree, then finalises the options and reads it. A failed read
    // gives "", which looks the same as a file with no tokens.
    write("main.c", main_text);
    cpp_post_options(pfile);
    return cpp_read_main_file(pfile, "main.c") ? tokens() : "";
  }
  // Drains the reader up to CPP_EOF and skips padding tokens. Spellings are joined by single
  // blanks, so the original spacing is not kept; "a\n#define X\nb" gives "a b".
  std::string tokens() {
    std::string out;
    for (;;) {
      const cpp_token *t = cpp_get_token(pfile);
      if (t->type == CPP_EOF)
        break;
      if (t->type == CPP_PADDING)
        continue;
      if (!out.empty())
        out += ' ';
      out += reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
    }
    return out;
  }
  std::string spelling_of(const cpp_token *t) {
    return reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
  }
  // Looks up the identifier's hash node; tests read its flags and value. Names such as "#cpu"
  // reach the nodes where assertions are stored.
  cpp_hashnode *node(const char *name) {
    return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                      static_cast<unsigned int>(strlen(name)));
  }
  // "-" when the reader gives no definition, as after cpp_undef. Otherwise the name, a blank and
  // the body, for example "X 1" for a bare cpp_define of X.
  std::string definition(const char *name) {
    const unsigned char *def = cpp_macro_definition(pfile, node(name));
    return def ? reinterpret_cast<const char *>(def) : "-";
  }
};

typedef std::vector<std::string> strings;

// Cases fill these fields in declaration order with braces, so {false, false, true} turns on objc
// alone. The default -1 for c11_c23_compat is overridden with 1 in the one STDC23 row that expects
// a W report.
struct option_set {
  bool pedantic = false, preprocessed = false, objc = false, traditional_warn = false;
  signed char c11_c23_compat = -1;
};

// Each directive in each kind of input: run or passed on as tokens, and
// what it says.
TEST_F(Directives, ByLanguageRow) {
  // One row per input: the dialect, the options, the text of main.c, the expected token spellings
  // and the expected reports in order.
  struct {
    c_lang lang;
    option_set o;
    const char *input;
    const char *tokens;
    strings diags;
  } cases[] = {
      // Extensions under pedantic; #warning by language; deprecated ones.
      {STDC17, {true}, "#ident \"v1\"\nx", "x", {"P #ident is a TOLVAR extension"}},
      {STDC17, {}, "#sccs \"v1\"\n#ident v2\nx", "x", {"E invalid #ident directive"}},
      {STDC17,
       {true},
       "#warning w  1\n",
       "",
       {"P #warning before C23 is a TOLVAR extension", "S #warning w 1"}},
      {CXX17,
       {true},
       "#warning w\n",
       "",
       {"P #warning before C++23 is a TOLVAR extension", "S #warning w"}},
      {STDC23, {true}, "#warning w\n", "", {"S #warning w"}},
      {CXX23, {true}, "#warning w\n", "", {"S #warning w"}},
      {STDC23,
       {false, false, false, false, 1},
       "#warning w\n",
       "",
       {"W #warning before C23 is a TOLVAR extension", "S #warning w"}},
      {FERINC17, {}, "#error a \"b\"  c\n", "", {"E #error a \"b\" c"}},
      {FERINC17,
       {},
       "#assert a(b)\n",
       "",
       {"W #assert is a deprecated TOLVAR extension"}},
      {FERINC17, {true}, "#unassert a\n", "", {"P #unassert is a TOLVAR extension"}},
      {FERINC17,
       {},
       "#import \"h.h\"\n#import \"h.h\"\n",
       "h",
       {"W #import is a deprecated TOLVAR extension",
        "W #import is a deprecated TOLVAR extension"}},
      {FERINC17, {false, false, true}, "#import \"h.h\"\n#include \"h.h\"\n", "h", {}},
      {FERINC17, {true, false, true}, "#import \"h.h\"\n", "h", {}},
      // Unknown directives, the null directive, numbers; assembler keeps
      // them as tokens.
      {STDC17, {}, "#bogus x\n#\ny", "y", {"E invalid preprocessing directive #bogus"}},
      {STDC17, {}, "#if 0\n#bogus x\n#endif\ny", "y", {}},
      {STDC17, {}, "#\"s\"\n", "", {"E invalid preprocessing directive #\"s\""}},
      {ASM, {}, "#bogus x\n# 1 \"f\"\n#\n#define X\ny", "# bogus x # 1 \"f\" y", {}},
      {ASM, {}, "#if 0\n#bogus x\n#endif\n", "", {}},
      {STDC17,
       {true},
       "# 7 \"f.c\"\n",
       "",
       {"P style of line directive is a TOLVAR extension"}},
      {STDC17, {true}, "#if 0\n# 7 \"f.c\"\n#endif\n", "", {}},
      // #elifdef is unknown in strict modes before C23 and C++23.
      {STDC17,
       {},
       "#if 1\na\n#elifdef X\nb\n#endif\n",
       "a b",
       {"E invalid preprocessing directive #elifdef"}},
      {CXX20,
       {},
       "#if 1\na\n#elifndef X\nb\n#endif\n",
       "a b",
       {"E invalid preprocessing directive #elifndef"}},
      {STDC17, {}, "#if 0\na\n#elifndef X\nb\n#endif\n", "", {}},
      {FERINC17, {}, "#if 1\na\n#elifdef X\nb\n#endif\n", "a", {}},
      {STDC23, {true}, "#if 0\na\n#elifndef X\nb\n#endif\n", "b", {}},
      {CXX23, {true}, "#if 0\na\n#elifndef X\nb\n#endif\n", "b", {}},
      // Preprocessed input: only non-indented #define, #undef, #pragma,
      // #ident and line markers run.
      {FERINC17,
       {false, true},
       "#define X 1\n #define Y\n#ifdef X\n#include \"h.h\"\n#endif\n# 5 \"f.c\"\n",
       "# define Y # ifdef X # include \"h.h\" # endif",
       {}},
      // -Wtraditional, also in skipped groups.
      {FERINC17,
       {false, false, false, true},
       " #define X\n#if 0\n#elif 1\n #elif 1\n#endif\n#pragma p\n # pragma q\n",
       "",
       {"W traditional C ignores #define with the # indented",
        "W suggest not using #elif in traditional C",
        "W suggest not using #elif in traditional C",
        "W suggest hiding #pragma from traditional C with an indented #"}},
  };
  // Each case gets a fresh reader. Options are set after make but before run, because run's
  // cpp_post_options must see them.
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    make(c.lang);
    // h.h is written again for every case so the #import and #include rows always find it in the
    // scratch directory.
    write("h.h", "h\n");
    pfile->opts.pedantic_mode = c.o.pedantic;
    pfile->opts.preprocessed_input = c.o.preprocessed;
    pfile->opts.objc_mode = c.o.objc;
    pfile->opts.warn_traditional_c = c.o.traditional_warn;
    pfile->opts.c11_c23_compat_warning = c.o.c11_c23_compat;
    EXPECT_EQ(run(c.input), c.tokens);
    EXPECT_EQ(diags, c.diags);
    // Destroyed and nulled here so the next make starts clean; diags is cleared because the
    // fixture keeps it across cases.
    cpp_destroy(pfile);
    pfile = nullptr;
    diags.clear();
  }
}

// Gives the first candidate with the same length and first letter as the goal, as long as it
// differs from it. "defien" and "define" are both six letters starting with d, so define is
// offered; "zzz" matches nothing and gets null, so no hint is added.
const char *suggest(cpp_reader *, const char *goal, const char *const *candidates) {
  for (; *candidates; candidates++)
    if (strlen(goal) == strlen(*candidates) && goal[0] == (*candidates)[0] &&
        strcmp(goal, *candidates) != 0)
      return *candidates;
  return nullptr;
}

TEST_F(Directives, UnknownDirectiveWithTheHostsSuggestion) {
  make(STDC17);
  pfile->cb.directive_suggestion = suggest;
  EXPECT_EQ(run("#defien X\n#zzz\n"), "");
  EXPECT_EQ(diags, (strings{"E invalid preprocessing directive #defien; did you mean "
                            "#define?",
                            "E invalid preprocessing directive #zzz"}));
  // directive_names is indexed by directive number and ends with a null entry at N_DIRECTIVES.
  EXPECT_STREQ(directive_names[T_SCCS], "sccs");
  EXPECT_EQ(directive_names[N_DIRECTIVES], nullptr);
}

// The flags after a line marker's file name, and the nesting check of flag 2.
TEST_F(Directives, LinemarkerFlags) {
  // changes lists what follows the entry into main.c. Flag 1 gives enter, flag 3 sets the
  // system-header kind to 1, and 3 4 sets it to 2; for example "# 5 \"f.h\" 1 3" logs "enter f.h 5
  // 1".
  struct {
    const char *input;
    strings changes; // after entering main.c
    strings diags;
  } cases[] = {
      {"# 5 \"f.h\"\n", {"verbatim f.h 5 0"}, {}},
      {"# 5\n", {"verbatim main.c 5 0"}, {}},
      {"# 5 \"f.h\" 1\n", {"enter f.h 5 0"}, {}},
      {"# 5 \"f.h\" 1 3\n", {"enter f.h 5 1"}, {}},
      {"# 5 \"f.h\" 1 3 4\n", {"enter f.h 5 2"}, {}},
      {"# 5 \"f.h\" 3\n", {"verbatim f.h 5 1"}, {}},
      {"# 5 \"f.h\" 3 4\n", {"verbatim f.h 5 2"}, {}},
      {"# 5 \"f.h\" 4\n",
       {"verbatim f.h 5 0"},
       {"E invalid flag \"4\" in line directive"}},
      {"# 5 \"f.h\" 1 2\n",
       {"enter f.h 5 0"},
       {"E invalid flag \"2\" in line directive"}},
      {"# 5 \"f.h\" 3 3\n",
       {"verbatim f.h 5 1"},
       {"E invalid flag \"3\" in line directive"}},
      {"# 5 \"f.h\" 0\n",
       {"verbatim f.h 5 0"},
       {"E invalid flag \"0\" in line directive"}},
      {"# 5 \"f.h\" 5\n",
       {"verbatim f.h 5 0"},
       {"E invalid flag \"5\" in line directive"}},
      {"# 5 \"f.h\" x\n",
       {"verbatim f.h 5 0"},
       {"E invalid flag \"x\" in line directive"}},
      {"# 5 \"f.h\" 1 3 4 4\n",
       {"enter f.h 5 2"},
       {"P extra tokens at end of ## directive"}},
      {"# 5 \"f.h\" 2\n",
       {},
       {"W file \"f.h\" linemarker ignored due to incorrect nesting"}},
      {"# 1 \"a.h\" 1\n# 9 \"main.c\" 2\n", {"enter a.h 1 0", "leave main.c 9 0"}, {}},
      {"# 1 \"a.h\" 1\n# 9 \"\" 2 3\n", {"enter a.h 1 0", "leave main.c 9 1"}, {}},
      {"# 1 \"a.h\" 1\n# 9 \"b.h\" 2\n",
       {"enter a.h 1 0"},
       {"W file \"b.h\" linemarker ignored due to incorrect nesting"}},
      {"# 5 x\n", {}, {"E \"x\" is not a valid filename"}},
      {"# 5 L\"w\"\n", {}, {"E \"L\"w\"\" is not a valid filename"}},
      {"# 0x5 \"f\"\n", {}, {"E \"0x5\" after # is not a positive integer"}},
  };
  // Every case starts from a new reader, so each log begins with "enter main.c 1 0".
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    make(FERINC17);
    run(c.input);
    strings expected = {"enter main.c 1 0"};
    expected.insert(expected.end(), c.changes.begin(), c.changes.end());
    // Not the change at the end of the input.
    ASSERT_FALSE(changes.empty());
    // The last change comes from the end of the input, not from the directive under test, so it is
    // dropped before comparing.
    changes.pop_back();
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(diags, c.diags);
    cpp_destroy(pfile);
    pfile = nullptr;
    diags.clear();
    changes.clear();
  }
}

// Line numbers past the limit of the dialect warn only with pedantic;
// numbers past 32 bits always.
TEST_F(Directives, LineLimits) {
  // A value that does not fit in 32 bits wraps: 10000000000 - 2 * 4294967296 = 1410065408, the
  // line the change reports. Dialect limits such as 32767 for STDC89 only warn under pedantic.
  struct {
    c_lang lang;
    bool pedantic;
    const char *input;
    const char *change; // "-" for none
    strings diags;
  } cases[] = {
      {STDC89, true, "#line 32767\n", "verbatim main.c 32767 0", {}},
      {STDC89,
       true,
       "#line 32768\n",
       "verbatim main.c 32768 0",
       {"P line number out of range"}},
      {STDC89, false, "#line 32768\n", "verbatim main.c 32768 0", {}},
      {STDC99, true, "#line 2147483647\n", "verbatim main.c 2147483647 0", {}},
      {STDC99,
       true,
       "#line 2147483648\n",
       "verbatim main.c 2147483648 0",
       {"P line number out of range"}},
      {STDC99, true, "#line 0\n", "verbatim main.c 0 0", {"P line number out of range"}},
      {STDC99, false, "#line 0\n", "verbatim main.c 0 0", {}},
      {STDC99, false, "#line 4294967295\n", "verbatim main.c 4294967295 0", {}},
      {STDC99,
       false,
       "#line 10000000000\n",
       "verbatim main.c 1410065408 0",
       {"W line number out of range"}},
      {STDC99,
       true,
       "#line 10000000000\n",
       "verbatim main.c 1410065408 0",
       {"P line number out of range"}},
      {STDC99, false, "#line 7 \"n.c\"\n", "verbatim n.c 7 0", {}},
      {STDC99,
       false,
       "#line 7 \"n\\\\.c\" x\n",
       "verbatim n\\.c 7 0",
       {"P extra tokens at end of #line directive"}},
      {STDC99, false, "#line\n", "-", {"E unexpected end of file after #line"}},
      {STDC99,
       false,
       "#line x\n",
       "-",
       {"E \"x\" after #line is not a positive integer"}},
      {STDC99,
       false,
       "#line -1\n",
       "-",
       {"E \"-\" after #line is not a positive integer"}},
      {STDC99,
       false,
       "#line 1e3\n",
       "-",
       {"E \"1e3\" after #line is not a positive integer"}},
      {STDC99, false, "#line 7 x\n", "-", {"E \"x\" is not a valid filename"}},
      {CXX14, false, "#line 1'000\n", "verbatim main.c 1000 0", {}},
      {CXX14,
       false,
       "#line 1''0\n",
       "-",
       {"E adjacent digit separators",
        "E \"1''0\" after #line is not a positive integer"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    make(c.lang);
    pfile->opts.pedantic_mode = c.pedantic;
    run(c.input);
    strings expected = {"enter main.c 1 0"};
    // "-" means the directive was rejected, so no change is expected beyond entering main.c.
    if (strcmp(c.change, "-") != 0)
      expected.push_back(c.change);
    ASSERT_FALSE(changes.empty());
    changes.pop_back();
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(diags, c.diags);
    // The table's flag has to be set exactly when a line change happened; rejected directives
    // leave it false.
    EXPECT_EQ(table->set.seen_line_directive, strcmp(c.change, "-") != 0);
    cpp_destroy(pfile);
    pfile = nullptr;
    diags.clear();
    changes.clear();
  }
}

// #line and a line marker without a file name keep the system-header kind
// of the file they are in.
TEST_F(Directives, LineKeepsTheSystemHeaderKind) {
  make(FERINC17);
  write("sys.h", "#pragma TOLVAR system_header\n#line 5\n# 9\n#line 7 \"n.h\"\n");
  run("#include \"sys.h\"\n");
  // changes[0] is main.c and changes[1] is the entry into sys.h; the guard keeps the slice 2..6
  // within bounds.
  ASSERT_GE(changes.size(), 6u);
  EXPECT_EQ(strings(changes.begin() + 2, changes.begin() + 6),
            (strings{"rename sys.h 2 1", "verbatim sys.h 5 1", "verbatim sys.h 9 1",
                     "verbatim n.h 7 1"}));
  EXPECT_TRUE(diags.empty());
}

// A token after #line is on the line it names.
TEST_F(Directives, LineRenumbersTheFollowingLines) {
  make(STDC99);
  write("main.c", "a\n#line 20 \"n.c\"\nb\n\nc\n");
  cpp_post_options(pfile);
  ASSERT_TRUE(cpp_read_main_file(pfile, "main.c"));
  std::vector<std::pair<std::string, int>> where;
  for (const cpp_token *t; (t = cpp_get_token(pfile))->type != CPP_EOF;)
    where.push_back({linemap_get_expansion_filename(&table->set, t->src_loc),
                     linemap_get_expansion_line(&table->set, t->src_loc)});
  EXPECT_EQ(where, (std::vector<std::pair<std::string, int>>{
                       {"main.c", 1}, {"n.c", 20}, {"n.c", 22}}));
}

// Headers: q.h in the scratch root, a.h and "x y.h" in inc, and an n.h in inc whose #include_next
// reaches inc2/n.h. The tokens show which file was read.
TEST_F(Directives, Includes) {
  struct {
    c_lang lang;
    bool pedantic;
    const char *input;
    const char *tokens;
    strings diags;
  } cases[] = {
      {FERINC17, false, "#include \"q.h\"\n#include <a.h>\nz", "q a z", {}},
      {FERINC17, false, "#include <a.h> // c\nz", "a z", {}},
      {FERINC17,
       false,
       "#include <a.h> x\nz",
       "a z",
       {"P extra tokens at end of #include directive"}},
      {FERINC17,
       false,
       "#include\nz",
       "z",
       {"E #include expects \"FILENAME\" or <FILENAME>"}},
      {FERINC17,
       false,
       "#include x.h\nz",
       "z",
       {"E #include expects \"FILENAME\" or <FILENAME>"}},
      {FERINC17,
       false,
       "#import L\"q.h\"\nz",
       "z",
       {"W #import is a deprecated TOLVAR extension",
        "E #import expects \"FILENAME\" or <FILENAME>"}},
      {CXX11,
       false,
       "#include R\"(q.h)\"\nz",
       "z",
       {"E #include expects \"FILENAME\" or <FILENAME>"}},
      {FERINC17, false, "#include \"\"\nz", "z", {"E empty filename in #include"}},
      {FERINC17, false, "#include <>\nz", "z", {"E empty filename in #include"}},
      // The main file has no next directory: #include_next is #include.
      {FERINC17,
       false,
       "#include_next \"q.h\"\nz",
       "q z",
       {"W #include_next in primary source file"}},
      {FERINC17,
       true,
       "#include_next <a.h>\nz",
       "a z",
       {"P #include_next is a TOLVAR extension",
        "W #include_next in primary source file"}},
      // A header's #include_next goes on after the directory it was found in.
      {FERINC17, false, "#include <n.h>\nz", "n2 z", {}},
      // A "<" from a macro: the name is glued from the expansion's tokens,
      // with a blank where the definition had white space.
      {FERINC17, false, "#define H <a.h>\n#include H\nz", "a z", {}},
      {FERINC17, false, "#define H <x y.h>\n#include H\nz", "xy z", {}},
      // Without a ">" the tokens are glued up to the end of the line.
      {FERINC17, false, "#include <a.h\nz", "a z", {"E missing terminating > character"}},
  };
  // The headers are written again for every case before run, so each case searches the same tree.
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    make(c.lang);
    pfile->opts.pedantic_mode = c.pedantic;
    write("q.h", "q\n");
    write("inc/a.h", "a\n");
    write("inc/n.h", "#include_next <n.h>\n");
    write("inc2/n.h", "n2\n");
    write("inc/x y.h", "xy\n");
    EXPECT_EQ(run(c.input), c.tokens);
    EXPECT_EQ(diags, c.diags);
    cpp_destroy(pfile);
    pfile = nullptr;
    diags.clear();
  }
}

// 200 is taken as the default depth limit, so that row leaves the option untouched; the other row
// sets it to 3.
TEST_F(Directives, IncludeDepthLimit) {
  struct {
    unsigned int limit;
    std::string message;
  } cases[] = {
      {200, "E #include nested depth 200 exceeds maximum of 200 (use "
            "-fmax-include-depth=DEPTH to increase the maximum)"},
      {3, "E #include nested depth 3 exceeds maximum of 3 (use "
          "-fmax-include-depth=DEPTH to increase the maximum)"},
  };
  for (auto &c : cases) {
    make(FERINC17);
    if (c.limit != 200)
      pfile->opts.include_depth_limit = c.limit;
    // self.h includes itself with no guard, so nesting stops only at the depth limit.
    write("self.h", "s\n#include \"self.h\"\n");
    std::string out = run("#include \"self.h\"\nz");
    // The main file is depth 1: the limit allows limit - 1 nested copies.
    std::string expected;
    // With limit 3: main.c is depth 1, and self.h at depths 2 and 3... one copy per level below
    // the limit gives "s s z", and one error.
    for (unsigned int i = 1; i < c.limit; i++)
      expected += "s ";
    EXPECT_EQ(out, expected + "z");
    EXPECT_EQ(diags, strings{c.message});
    cpp_destroy(pfile);
    pfile = nullptr;
    diags.clear();
  }
}

// What on_include saw. angle is 0 for a quoted name and 1 for a bracketed one in these cases.
// comments records whether a list came at all, and count how many entries it had before the null.
struct include_record {
  std::string directive, name;
  int angle;
  bool comments;
  int count = 0; // of the comments
};
// A global because the include callback receives no user data; the test that installs on_include
// points it at a local vector.
std::vector<include_record> *includes_seen;

// Counts the entries of the null-terminated comment list; a null list gives count 0 and comments
// false.
void on_include(cpp_reader *, location_t, const unsigned char *directive,
                const char *name, int angle, const cpp_token **comments) {
  int count = 0;
  for (const cpp_token **c = comments; c && *c; c++)
    count++;
  includes_seen->push_back({reinterpret_cast<const char *>(directive), name, angle,
                            comments != nullptr, count});
}

// With comments kept the host also gets the (null-terminated) list of the
// comments after the name.
TEST_F(Directives, IncludeCallbackGetsTheName) {
  std::vector<include_record> seen;
  includes_seen = &seen;
  make(FERINC17);
  pfile->cb.include = on_include;
  // Comments are kept, so every include report comes with a list.
  pfile->opts.drop_comments = false;
  write("q.h", "");
  write("inc/a.h", "");
  run("#include \"q.h\" /* c */\n#import <a.h>\n"
      "#include \"q.h\" /* 1 */ x /* 2 */ /* 3 */ /* 4 */ /* 5 */ /* 6 */ /* 7 */ /* 8 "
      "*/\n");
  ASSERT_EQ(seen.size(), 3u);
  // Any other token after the name is an extra token.
  EXPECT_EQ(seen[2].count, 8);
  EXPECT_EQ(seen[0].directive, "include");
  EXPECT_EQ(seen[0].name, "q.h");
  EXPECT_EQ(seen[0].angle, 0);
  EXPECT_TRUE(seen[0].comments);
  EXPECT_EQ(seen[1].directive, "import");
  EXPECT_EQ(seen[1].name, "a.h");
  EXPECT_EQ(seen[1].angle, 1);
  EXPECT_EQ(diags, (strings{"W #import is a deprecated TOLVAR extension",
                            "P extra tokens at end of #include directive"}));
}

// The name between "<" and ">" as written, a blank where one stood.
TEST_F(Directives, BracketIncludeGluesTheTokens) {
  // Only "main.c" is read; no directive is lexed. _cpp_bracket_include reads from the current
  // position up to ">" as if a "<" had just been seen.
  make(FERINC17);
  write("main.c", "sys /  a.h >rest\n");
  cpp_post_options(pfile);
  ASSERT_TRUE(cpp_read_main_file(pfile, "main.c"));
  char *name = _cpp_bracket_include(pfile);
  // The two blanks before a.h collapse into one, and the ">" is consumed but not returned.
  EXPECT_STREQ(name, "sys / a.h");
  // The glued name belongs to the caller and is released with free.
  free(name);
  // Whatever follows ">" on the line is still there for the normal token stream.
  EXPECT_EQ(tokens(), "rest");
}

// Past the first kilobyte the buffer grows.
TEST_F(Directives, BracketIncludeOfALongName) {
  make(FERINC17);
  std::string name;
  // Even steps add "dir_N/" and odd steps add " d/". After 700 steps the name is several kilobytes
  // long, and its single blanks must come back unchanged.
  for (int i = 0; i < 700; i++)
    name += i % 2 ? " d/" : "dir_" + std::to_string(i) + "/";
  write("main.c", name + "h>\n");
  cpp_post_options(pfile);
  ASSERT_TRUE(cpp_read_main_file(pfile, "main.c"));
  char *glued = _cpp_bracket_include(pfile);
  EXPECT_EQ(glued, name + "h");
  free(glued);
  EXPECT_TRUE(diags.empty());
}

// One conditional case: dialect, pedantic flag, main.c text, expected tokens and expected reports.
struct cond_case {
  c_lang lang;
  bool pedantic;
  const char *input;
  const char *tokens;
  strings diags;
};

// Runs each case on a new reader. deprecated_warning is a parameter so Assertions can turn off the
// deprecation report that every #assert would otherwise add.
void run_cond_cases(Directives *t, const std::vector<cond_case> &cases,
                    bool deprecated_warning = true) {
  for (auto &c : cases) {
    SCOPED_TRACE(c.input);
    // make replaces the previous reader; the loop still destroys and nulls it at the end of each
    // case, so the last reader does not wait for TearDown.
    t->make(c.lang);
    t->pfile->opts.pedantic_mode = c.pedantic;
    t->pfile->opts.deprecated_warning = deprecated_warning;
    EXPECT_EQ(t->run(c.input), c.tokens);
    EXPECT_EQ(t->diags, c.diags);
    cpp_destroy(t->pfile);
    t->pfile = nullptr;
    t->diags.clear();
  }
}

// Covers taken and skipped groups, nesting inside skipped text, misplaced #else and #elif, labels
// after #else and #endif, and invalid macro names in #define, #undef, #ifdef and #ifndef.
TEST_F(Directives, Conditionals) {
  run_cond_cases(
      this,
      {
          {FERINC17,
           false,
           "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\ne",
           "b e",
           {}},
          {FERINC17, false, "#if 1\na\n#elif 1\nb\n#else\nc\n#endif", "a", {}},
          {FERINC17, false, "#if 0\na\n#elif 0\nb\n#else\nc\n#endif", "c", {}},
          {FERINC17, false, "#ifdef X\na\n#else\nb\n#endif", "b", {}},
          {FERINC17, false, "#define X\n#ifdef X\na\n#else\nb\n#endif", "a", {}},
          {FERINC17, false, "#define X\n#undef X\n#ifndef X\na\n#endif", "a", {}},
          // Nothing but conditionals runs in a skipped group, and they only
          // keep count.
          {FERINC17,
           false,
           "#if 0\n#if 1\na\n#else\nb\n#endif\n#bogus\n#define Y\n#error e\n#endif\n"
           "#ifdef Y\ny\n#endif\nc",
           "c",
           {}},
          {FERINC17, false, "#if 0\n#elif 1\n#if 0\n#else\nb\n#endif\n#endif", "b", {}},
          // Errors of structure.
          {FERINC17,
           false,
           "#if 1\na\n#else\nb\n#else\nc\n#endif\nd",
           "a d",
           {"E #else after #else", "E the conditional began here"}},
          {FERINC17,
           false,
           "#if 0\n#else\nb\n#elif 1\nc\n#endif",
           "b",
           {"E #elif after #else", "E the conditional began here"}},
          // The type of the last directive names an open conditional.
          {FERINC17,
           false,
           "#if 1\na\n#else\n#else\n",
           "a",
           {"E #else after #else", "E the conditional began here",
            "E unterminated #else"}},
          {FERINC17, false, "a\n#endif\nb", "a b", {"E #endif without #if"}},
          {FERINC17, false, "#else\nb", "b", {"E #else without #if"}},
          {FERINC17, false, "#elif 1\nb", "b", {"E #elif without #if"}},
          {FERINC17, false, "#elifndef X\nb", "b", {"E #elifndef without #if"}},
          // Labels after #else and #endif.
          {FERINC17,
           false,
           "#if 1\n#else X\n#endif X\na",
           "a",
           {"P extra tokens at end of #else directive [endif-labels]",
            "P extra tokens at end of #endif directive [endif-labels]"}},
          {FERINC17, false, "#if 0\n#if 1\n#else X\n#endif X\n#endif\na", "a", {}},
          {FERINC17,
           false,
           "#ifdef X Y\n#endif\n#ifndef X Y\n#endif",
           "",
           {"P extra tokens at end of #ifdef directive",
            "P extra tokens at end of #ifndef directive"}},
          // Macro names.
          {FERINC17,
           false,
           "#ifdef\na\n#endif\nb",
           "b",
           {"E no macro name given in #ifdef directive"}},
          {FERINC17,
           false,
           "#ifndef 3\na\n#endif\nb",
           "b",
           {"E macro names must be identifiers"}},
          {FERINC17,
           false,
           "#define defined\n#undef defined\n#ifdef defined\n#endif",
           "",
           {"E \"defined\" cannot be used as a macro name",
            "E \"defined\" cannot be used as a macro name"}},
          {CXX17,
           false,
           "#define and\n#ifdef xor\n#endif",
           "",
           {"E \"and\" cannot be used as a macro name as it is an operator in C++",
            "E \"xor\" cannot be used as a macro name as it is an operator in C++"}},
          {FERINC17,
           false,
           "#define 3\n#define\n#undef \"s\"\n#undef",
           "",
           {"E macro names must be identifiers",
            "E no macro name given in #define directive",
            "E macro names must be identifiers",
            "E no macro name given in #undef directive"}},
          {FERINC17,
           false,
           "#undef X Y\n",
           "",
           {"P extra tokens at end of #undef directive"}},
      });
}

// #elifdef and #elifndef before C23 and C++23 in the extended modes: with
// pedantic they warn when they decide which group is used.
TEST_F(Directives, ElifdefByDialect) {
  // In extended C17 and C++17 the pedantic report only comes when the #elifdef or #elifndef test
  // is actually evaluated. After a taken group, or inside a skipped outer group, a bare #elifdef
  // gives no report.
  run_cond_cases(this,
                 {
                     {FERINC17,
                      true,
                      "#if 1\na\n#elifdef X\nb\n#endif",
                      "a",
                      {"P #elifdef before C23 is a TOLVAR extension"}},
                     {FERINCXX17,
                      true,
                      "#if 1\na\n#elifndef X\nb\n#endif",
                      "a",
                      {"P #elifndef before C++23 is a TOLVAR extension"}},
                     {FERINC17, false, "#if 1\na\n#elifdef X\nb\n#endif", "a", {}},
                     {FERINC17,
                      true,
                      "#if 0\na\n#elifndef X\nb\n#endif",
                      "b",
                      {"P #elifndef before C23 is a TOLVAR extension"}},
                     {FERINC17, true, "#if 0\na\n#elifdef X\nb\n#endif", "", {}},
                     {FERINC17,
                      true,
                      "#define X\n#if 0\na\n#elifdef X\nb\n#else\nc\n#endif",
                      "b",
                      {"P #elifdef before C23 is a TOLVAR extension"}},
                     {FERINC17, true, "#if 0\n#if 1\n#elifdef X\n#endif\n#endif", "", {}},
                     {FERINC17,
                      true,
                      "#if 0\n#elifdef\nb\n#endif",
                      "",
                      {"E no macro name given in #elifdef directive"}},
                     {STDC23, true, "#if 1\na\n#elifdef X\nb\n#endif", "a", {}},
                     {STDC23,
                      true,
                      "#define X\n#if 0\n#elifdef X\nb\n#elifdef X\nc\n#endif",
                      "b",
                      {}},
                     {CXX23, true, "#if 0\n#elifndef X\nb\n#endif", "b", {}},
                 });
}

// Built-ins exist only after a file named "<built-in>" has been entered. Undefining __LINE__,
// __DATE__ or a user __STDC_ name warns, while an ordinary macro or an unknown name does not.
TEST_F(Directives, UndefWarnings) {
  make(FERINC17);
  cpp_change_file(pfile, LC_ENTER, "<built-in>");
  cpp_init_builtins(pfile, true);
  EXPECT_EQ(run("#undef __LINE__\n#undef __DATE__\n#define __STDC_X 1\n#undef __STDC_X\n"
                "#define Y\n#undef Y\n#undef nothing\n"),
            "");
  EXPECT_EQ(diags, (strings{"W undefining \"__LINE__\"", "W undefining \"__DATE__\"",
                            "W undefining \"__STDC_X\""}));
  EXPECT_FALSE(cpp_macro_p(node("__LINE__")));
  EXPECT_FALSE(cpp_macro_p(node("__STDC_X")));
  EXPECT_FALSE(cpp_macro_p(node("Y")));
  diags.clear();
  make(FERINC17);
  // With this option off, __DATE__ is undefined without a report, but __LINE__ still warns.
  pfile->opts.builtin_redefined_warning = false;
  cpp_change_file(pfile, LC_ENTER, "<built-in>");
  cpp_init_builtins(pfile, true);
  run("#undef __DATE__\n#undef __LINE__\n");
  EXPECT_EQ(diags, (strings{"W undefining \"__LINE__\""}));
}

// Shared by the host callbacks below through log_now, because they receive no user data.
struct callback_log {
  strings events;
};
callback_log *log_now;

void log_define(cpp_reader *, location_t, cpp_hashnode *node) {
  log_now->events.push_back(std::string("define ") +
                            reinterpret_cast<const char *>(NODE_NAME(node)));
}
void log_undef(cpp_reader *, location_t, cpp_hashnode *node) {
  log_now->events.push_back(std::string("undef ") +
                            reinterpret_cast<const char *>(NODE_NAME(node)));
}
void log_used(cpp_reader *, location_t, cpp_hashnode *node) {
  log_now->events.push_back(std::string("used ") +
                            reinterpret_cast<const char *>(NODE_NAME(node)));
}
void log_before(cpp_reader *) { log_now->events.push_back("before"); }

// Expected order: "before" precedes each #define and #undef. #ifdef A and #ifndef C report use,
// but #ifndef B inside a skipped group and #elifdef A after a taken group report nothing.
// Undefining D, which was never defined, still logs.
TEST_F(Directives, HostCallbacksOfDefinitionsAndTests) {
  callback_log log;
  log_now = &log;
  make(FERINC17);
  pfile->cb.define = log_define;
  pfile->cb.undef = log_undef;
  pfile->cb.macro_used = log_used;
  pfile->cb.before_define = log_before;
  run("#define A 1\n#ifdef A\n#endif\n#if 0\n#ifndef B\n#endif\n#endif\n"
      "#ifndef C\n#elifdef A\n#endif\n#undef A\n#undef D\n");
  EXPECT_EQ(log.events, (strings{"before", "define A", "used A", "used C", "before",
                                 "undef A", "before", "undef D"}));
  EXPECT_FALSE(cpp_macro_p(node("A")));
  // A test marks the node used; a definition clears the mark.
  EXPECT_TRUE(node("C")->flags & ID_USED);
}

// The include guard: the outermost #ifndef X or #if !defined X around the
// whole file, with nothing else outside it.
TEST_F(Directives, IncludeGuardDetection) {
  // Each header is included twice. tokens shows whether the second inclusion was skipped: "x g x"
  // means the text outside the #ifndef ran again, so no guard was recorded.
  struct {
    const char *header;
    const char *guard;  // "-" for none
    const char *tokens; // of two inclusions
  } cases[] = {
      {"#ifndef G\n#define G\ng\n#endif\n", "G", "g"},
      {"// comment\n\n#ifndef G\n#define G\ng\n#endif\n\n", "G", "g"},
      {"#if !defined G\n#define G\ng\n#endif\n", "G", "g"},
      {"#if !defined(G)\n#define G\ng\n#endif\n", "G", "g"},
      {"#ifndef G\n#define G\n#if 1\ng\n#endif\n#endif\n", "G", "g"},
      {"#ifndef G\n#define G\ng\n#else\n#endif\n", "-", "g"},
      {"#ifndef G\n#define G\ng\n#elif 1\n#endif\n", "-", "g"},
      {"#ifdef G\n#else\n#define G\ng\n#endif\n", "-", "g"},
      {"x\n#ifndef G\n#define G\ng\n#endif\n", "-", "x g x"},
      {"#ifndef G\n#define G\ng\n#endif\ny\n", "-", "g y y"},
      {"#define H\n#ifndef G\n#define G\ng\n#endif\n", "-", "g"},
      {"#ifndef G\n#define G\ng\n#endif\n#ifndef K\n#endif\n", "-", "g"},
  };
  // A new reader for each header, so the file list holds only this case's files.
  for (auto &c : cases) {
    SCOPED_TRACE(c.header);
    make(FERINC17);
    write("g.h", c.header);
    EXPECT_EQ(run("#include \"g.h\"\n#include \"g.h\"\n"), c.tokens);
    EXPECT_TRUE(diags.empty());
    const cpp_hashnode *guard = nullptr;
    bool found = false;
    // Walks the reader's file list to find g.h's entry and reads the guard macro it recorded;
    // found checks that g.h was entered at all.
    for (_cpp_file *f = pfile->files_list; f; f = f->next_in_list)
      if (strcmp(f->written_name, "g.h") == 0) {
        guard = f->guard_macro;
        found = true;
      }
    EXPECT_TRUE(found);
    EXPECT_STREQ(guard ? reinterpret_cast<const char *>(NODE_NAME(guard)) : "-", c.guard);
    cpp_destroy(pfile);
    pfile = nullptr;
    diags.clear();
  }
}

// "X" alone is defined as 1, and the first "=" splits name from body, so "Y=a=b" has the body
// "a=b" and "Z=" gives an empty body. _cpp_define_builtin takes the name and body separated by a
// blank instead.
TEST_F(Directives, DefinitionsOfTheLibrarysUser) {
  make(FERINC17);
  run("");
  cpp_define(pfile, "X");
  cpp_define(pfile, "Y=a=b");
  cpp_define(pfile, "Z=");
  EXPECT_TRUE(cpp_user_macro_p(node("Z")));
  cpp_define_formatted(pfile, "N=%d", 42);
  _cpp_define_builtin(pfile, "B 2 3");
  EXPECT_EQ(definition("X"), "X 1");
  EXPECT_EQ(definition("Y"), "Y a=b");
  EXPECT_EQ(definition("N"), "N 42");
  EXPECT_EQ(definition("B"), "B 2 3");
  cpp_undef(pfile, "Y");
  EXPECT_EQ(definition("Y"), "-");
  // Defining U and V through the unused variants leaves the warning option as it was set.
  pfile->opts.unused_macros_warning = true;
  cpp_define_unused(pfile, "U");
  cpp_define_formatted_unused(pfile, "V=%s", "v");
  EXPECT_TRUE(pfile->opts.unused_macros_warning);
  EXPECT_EQ(definition("V"), "V v");
  EXPECT_TRUE(diags.empty());
}

// A value of any length (a -D from a response file, say) is defined whole.
TEST_F(Directives, LongDefinitionFromTheUser) {
  make(FERINC17);
  run("");
  // 1 << 24 is 16777216 bytes of body, which checks that a user definition is not cut to a fixed
  // buffer size.
  std::string value(1 << 24, 'v');
  cpp_define(pfile, ("L=" + value).c_str());
  EXPECT_EQ(definition("L"), "L " + value);
  EXPECT_TRUE(diags.empty());
}

// Covers assertions: tests with and without an answer, #unassert of one answer or of all of them,
// answers compared by tokens and not by spacing ("( b  c)" matches "b c"), and the malformed
// forms.
TEST_F(Directives, Assertions) {
  run_cond_cases(
      this,
      {
          {FERINC17,
           false,
           "#assert machine(vax)\n#if #machine(vax)\ny\n#endif",
           "y",
           {}},
          {FERINC17, false, "#assert machine(vax)\n#if #machine(pdp)\ny\n#endif", "", {}},
          {FERINC17, false, "#assert machine(vax)\n#if #machine\ny\n#endif", "y", {}},
          {FERINC17, false, "#if #machine\ny\n#endif", "", {}},
          {FERINC17,
           false,
           "#assert machine(vax)\n#unassert machine\n#if #machine\ny\n#endif",
           "",
           {}},
          {FERINC17,
           false,
           "#assert m(a)\n#assert m(b c)\n#unassert m(a)\n#if #m(a)\nA\n#endif\n"
           "#if #m( b  c)\nB\n#endif\n#if #m(b)\nb\n#endif",
           "B",
           {}},
          {FERINC17,
           false,
           "#assert machine(vax)\n#assert machine( vax)\n",
           "",
           {"W \"machine\" re-asserted"}},
          {FERINC17, false, "#assert machine\n", "", {"E missing '(' after predicate"}},
          {FERINC17, false, "#unassert machine\n#unassert m(x)\n", "", {}},
          {FERINC17, false, "#assert\n", "", {"E assertion without predicate"}},
          {FERINC17, false, "#assert 3(x)\n", "", {"E predicate must be an identifier"}},
          {FERINC17, false, "#assert m(x\n", "", {"E missing ')' to complete answer"}},
          {FERINC17, false, "#assert m()\n", "", {"E predicate's answer is empty"}},
          {FERINC17,
           false,
           "#assert m(x) y\n",
           "",
           {"P extra tokens at end of #assert directive"}},
          {FERINC17, false, "#if #\ny\n#endif\n", "", {"E assertion without predicate"}},
      },
      false);
}

// "cpu=x86" asserts the answer x86 for the predicate cpu. The predicate lives on the node "#cpu"
// as a macro of assertion kind, and removing its only answer leaves that value null.
TEST_F(Directives, AssertionsOfTheLibrarysUser) {
  make(FERINC17);
  pfile->opts.deprecated_warning = false;
  run("");
  cpp_assert(pfile, "cpu=x86");
  cpp_assert(pfile, "system=unix");
  cpp_hashnode *cpu = node("#cpu");
  ASSERT_NE(cpu->value.macro, nullptr);
  EXPECT_EQ(cpu->value.macro->count, 1u);
  EXPECT_EQ(macro_kind(cpu->value.macro), cmk_assert);
  cpp_unassert(pfile, "cpu=x86");
  EXPECT_EQ(cpu->value.macro, nullptr);
  // Without "=" an unassert removes the whole predicate.
  cpp_unassert(pfile, "system");
  EXPECT_EQ(node("#system")->value.macro, nullptr);
  EXPECT_TRUE(diags.empty());
}

// -U of everything: macros, built-ins and assertions are gone.
TEST_F(Directives, UndefAll) {
  // The special built-ins need "<built-in>" entered first. After cpp_undef_all the macros,
  // assertions and the poison flag are all gone, but directive names keep their is_directive flag.
  make(FERINC17);
  pfile->opts.deprecated_warning = false;
  cpp_change_file(pfile, LC_ENTER, "<built-in>");
  cpp_init_special_builtins(pfile);
  run("#assert m(x)\n");
  node("P")->flags |= ID_POISONED;
  cpp_undef_all(pfile);
  EXPECT_FALSE(cpp_macro_p(node("__LINE__")));
  EXPECT_EQ(node("#m")->value.macro, nullptr);
  EXPECT_FALSE(node("P")->flags & ID_POISONED);
  EXPECT_TRUE(node("define")->is_directive);
}

} // namespace

namespace {

// Points at the test's own vector, because the ident callback receives no user data.
std::vector<std::string> *idents_seen;
// str arrives as a cpp_string; its text still includes the quotes, so "\"one\"" is what gets
// stored.
void on_ident(cpp_reader *, location_t, const void *str) {
  const cpp_string *s = static_cast<const cpp_string *>(str);
  idents_seen->push_back(std::string(reinterpret_cast<const char *>(s->text), s->len));
}

// #sccs with a trailing x is still passed on, with a pedantic report. A #ident with no string is
// an error and is not passed on.
TEST_F(Directives, IdentGoesToTheHost) {
  std::vector<std::string> seen;
  idents_seen = &seen;
  make(FERINC17);
  pfile->cb.ident = on_ident;
  EXPECT_EQ(run("#ident \"one\"\n#sccs \"two\" x\n#ident\n"), "");
  EXPECT_EQ(seen, (strings{"\"one\"", "\"two\""}));
  EXPECT_EQ(diags, (strings{"P extra tokens at end of #sccs directive",
                            "E invalid #ident directive"}));
}

// A directive inside the arguments of a macro call ends nothing: argument
// collection goes on after it, with expansion held back.
TEST_F(Directives, DirectiveInsideMacroArguments) {
  make(FERINC17);
  pfile->opts.pedantic_mode = true;
  write("main.c", "a\n#define X\nb\n");
  cpp_post_options(pfile);
  ASSERT_TRUE(cpp_read_main_file(pfile, "main.c"));
  EXPECT_EQ(spelling_of(_cpp_lex_token(pfile)), "a");
  // A non-zero parsing_args makes the reader act as if it were collecting macro arguments when it
  // lexes the #define line.
  pfile->state.parsing_args = 2;
  // The #define still runs and lexing continues to b. Argument collection stays at 2, and
  // expansion is held back at 1 afterwards.
  EXPECT_EQ(spelling_of(_cpp_lex_token(pfile)), "b");
  EXPECT_EQ(pfile->state.parsing_args, 2);
  EXPECT_EQ(pfile->state.prevent_expansion, 1);
  EXPECT_TRUE(cpp_user_macro_p(node("X")));
  EXPECT_EQ(diags,
            strings{"P embedding a directive within macro arguments is not portable"});
}

// With -fdirectives-only preprocessed input runs every directive.
TEST_F(Directives, PreprocessedInputWithDirectivesOnly) {
  // Compare ByLanguageRow's preprocessed row: there the indented #ifdef came out as tokens, but
  // with directives-only set it runs, so only x is kept.
  make(FERINC17);
  pfile->opts.preprocessed_input = true;
  pfile->opts.directives_only_mode = true;
  EXPECT_EQ(run("#define X\n #ifdef X\nx\n#else\ny\n#endif\n"), "x");
  EXPECT_TRUE(diags.empty());
}

} // namespace

namespace {

// "# 0 FILE" right after FILE was entered at line 0 (two lines in) adds no
// empty map: the position goes back to the map's start.
TEST_F(Directives, FileChangeToLineZeroOfTheSameFileKeepsTheMap) {
  make(FERINC17);
  line_maps *set = &table->set;
  _cpp_do_file_change(pfile, LC_ENTER, "f.c", 0, 0);
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
  linemap_line_start(set, 2, 80);
  unsigned int maps = set->info_ordinary.used;
  _cpp_do_file_change(pfile, LC_RENAME_VERBATIM, "f.c", 0, 0);
  EXPECT_EQ(set->info_ordinary.used, maps);
  EXPECT_EQ(set->highest_line, map->start_location);
  EXPECT_EQ(set->highest_location, map->start_location);
  // Elsewhere, or for another file, a map is added.
  _cpp_do_file_change(pfile, LC_RENAME_VERBATIM, "g.c", 0, 0);
  EXPECT_EQ(set->info_ordinary.used, maps + 1);
  EXPECT_EQ(changes, (strings{"enter f.c 0 0", "enter f.c 0 0", "verbatim g.c 0 0"}));
}

} // namespace
