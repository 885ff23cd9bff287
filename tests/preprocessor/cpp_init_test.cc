// Reader set-up: the predefined macros of every language row through the
// host's define callback, checked against clang's where the two agree;
// special built-ins, options after set-up, named operators and lookups;
// the leading line marker of preprocessed input.
#include "preprocessor/cpp_init.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "preprocessor/builtin_array.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/symtab.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

std::map<std::string, std::string> *defined_now;

void record_define(cpp_reader *pfile, location_t, cpp_hashnode *node) {
  std::string def = reinterpret_cast<const char *>(cpp_macro_definition(pfile, node));
  size_t blank = def.find(' ');
  (*defined_now)[def.substr(0, blank)] = def.substr(blank + 1);
}

int attribute_query(cpp_reader *, bool) { return 0; }

// #undef of a __STDC_ name warns.
bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

struct Reader : testing::Test {
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;
  std::map<std::string, std::string> defined;

  void create(c_lang lang) {
    if (pfile)
      cpp_destroy(pfile);
    defined.clear();
    defined_now = &defined;
    pfile = cpp_create_reader(lang, nullptr, &table.set);
    pfile->cb.define = record_define;
    pfile->cb.diagnostic = quiet;
    // Definitions are directives on a line of text: they need a file.
    cpp_change_file(pfile, LC_ENTER, "<built-in>");
  }
  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
  }
  cpp_hashnode *node(const char *name) {
    return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                      static_cast<unsigned int>(strlen(name)));
  }
  bool has_node(const char *name) {
    return ht_lookup(pfile->hash_table, reinterpret_cast<const unsigned char *>(name),
                     strlen(name), HT_NO_INSERT) != nullptr;
  }
};

// The macros clang predefines with -undef for each "STD LANG" pair, keyed by
// STD; one shell runs the clang processes four at a time.
std::map<std::string, std::map<std::string, std::string>>
clang_predefines(const std::vector<std::pair<std::string, bool>> &stds) {
  std::string cmd = "printf '%s\\n'";
  for (auto &s : stds)
    cmd += " '" + s.first + (s.second ? " c++" : " c") + "'";
  cmd += " | xargs -P4 -L1 sh -c 'clang -std=$0 -x $1 -dM -E -undef /dev/null 2>/dev/null"
         " | sed \"s/^#define /$0 /\"'";
  FILE *p = popen(cmd.c_str(), "r");
  std::map<std::string, std::map<std::string, std::string>> defs;
  char line[512];
  while (p && fgets(line, sizeof line, p)) {
    std::string s(line);
    s.pop_back();
    size_t std_end = s.find(' '), name_end = s.find(' ', std_end + 1);
    defs[s.substr(0, std_end)][s.substr(std_end + 1, name_end - std_end - 1)] =
        s.substr(name_end + 1);
  }
  if (p)
    pclose(p);
  return defs;
}

// Where clang agrees: __STDC__, __STDC_VERSION__, __STDC_HOSTED__ and
// __cplusplus, one row per value. Known differences, not compared: clang defines
// __STDC_UTF_16__ and __STDC_UTF_32__ for every language (we only where
// unicode literals are on, and never for C++98); its C++23 value is
// 202101L; it has no C++26 mode.
TEST_F(Reader, PredefinedMacrosAgreeWithClang) {
  struct {
    c_lang lang;
    const char *std;
    bool cxx;
  } rows[] = {
      // clang-format off
      {STDC89, "c89", false}, {STDC94, "iso9899:199409", false}, {FERINC99, "gnu99", false},
      {STDC11, "c11", false}, {FERINC17, "gnu17", false}, {STDC23, "c2x", false},
      {CXX98, "c++98", true}, {FERINCXX11, "gnu++11", true}, {CXX14, "c++14", true},
      {CXX17, "c++17", true}, {FERINCXX20, "gnu++20", true},
      // clang-format on
  };
  std::vector<std::pair<std::string, bool>> stds;
  for (auto &row : rows)
    stds.push_back({row.std, row.cxx});
  auto all = clang_predefines(stds);
  for (auto &row : rows) {
    SCOPED_TRACE(row.std);
    create(row.lang);
    cpp_init_builtins(pfile, true);
    std::map<std::string, std::string> &clang = all[row.std];
    ASSERT_FALSE(clang.empty());
    for (const char *name :
         {"__STDC__", "__STDC_VERSION__", "__STDC_HOSTED__", "__cplusplus"})
      EXPECT_EQ(defined.count(name) ? defined[name] : "-",
                clang.count(name) ? clang[name] : "-")
          << name;
  }
}

TEST_F(Reader, PredefinedMacrosOfEveryRow) {
  struct {
    c_lang lang;
    const char *version; // __STDC_VERSION__ or __cplusplus, "-" for none
    bool utf;
  } rows[] = {
      // clang-format off
      {FERINC89, "-", false}, {FERINC99, "199901L", true}, {FERINC11, "201112L", true},
      {FERINC17, "201710L", true}, {FERINC23, "202000L", true}, {STDC89, "-", false},
      {STDC94, "199409L", false}, {STDC99, "199901L", false}, {STDC11, "201112L", true},
      {STDC17, "201710L", true}, {STDC23, "202000L", true}, {FERINCXX, "199711L", false},
      {CXX98, "199711L", false}, {FERINCXX11, "201103L", true}, {CXX11, "201103L", true},
      {FERINCXX14, "201402L", true}, {CXX14, "201402L", true}, {FERINCXX17, "201703L", true},
      {CXX17, "201703L", true}, {FERINCXX20, "202002L", true}, {CXX20, "202002L", true},
      {FERINCXX23, "202302L", true}, {CXX23, "202302L", true}, {FERINCXX26, "202400L", true},
      {CXX26, "202400L", true},
      // clang-format on
  };
  for (auto &row : rows) {
    create(row.lang);
    SCOPED_TRACE(static_cast<int>(row.lang));
    cpp_init_builtins(pfile, false);
    const char *key = pfile->opts.cplusplus_lang ? "__cplusplus" : "__STDC_VERSION__";
    EXPECT_EQ(defined.count(key) ? defined[key] : "-", row.version);
    EXPECT_EQ(defined.count("__STDC_UTF_16__"), row.utf ? 1u : 0u);
    EXPECT_EQ(defined["__STDC__"], "1");
    EXPECT_EQ(defined["__STDC_HOSTED__"], "0");
    EXPECT_EQ(defined.count("__ASSEMBLER__"), 0u);
  }
  // The host may turn unicode literals on; C++98 still gets no UTF macros.
  create(FERINCXX);
  pfile->opts.unicode_literals = true;
  cpp_init_builtins(pfile, true);
  EXPECT_EQ(defined.count("__STDC_UTF_16__"), 0u);
  create(ASM);
  pfile->opts.objc_mode = true;
  cpp_init_builtins(pfile, true);
  EXPECT_EQ(defined["__ASSEMBLER__"], "1");
  EXPECT_EQ(defined["__OBJC__"], "1");
  EXPECT_EQ(defined.count("__STDC_VERSION__"), 0u);
}

TEST_F(Reader, SpecialBuiltins) {
  create(STDC11);
  pfile->cb.attribute_query = attribute_query;
  cpp_init_builtins(pfile, true);
  EXPECT_TRUE(cpp_builtin_macro_p(node("__LINE__")));
  EXPECT_TRUE(node("__LINE__")->flags & ID_WARN);
  EXPECT_FALSE(node("__DATE__")->flags & ID_WARN);
  EXPECT_TRUE(cpp_builtin_macro_p(node("_Pragma")));
  EXPECT_TRUE(cpp_builtin_macro_p(node("__has_attribute")));
  EXPECT_FALSE(cpp_builtin_macro_p(node("__STDC__")));
  EXPECT_EQ(defined["__STDC__"], "1");

  // Without the host's attribute query, and for assembly, the four query
  // rows are left out; traditional mode stops before _Pragma.
  create(ASM);
  pfile->cb.attribute_query = attribute_query;
  cpp_init_special_builtins(pfile);
  EXPECT_FALSE(has_node("__has_attribute"));
  EXPECT_TRUE(cpp_builtin_macro_p(node("__has_include")));
  create(FERINC17);
  pfile->opts.traditional_mode = true;
  cpp_init_special_builtins(pfile);
  EXPECT_FALSE(has_node("__has_builtin"));
  EXPECT_FALSE(has_node("_Pragma"));
  EXPECT_TRUE(cpp_builtin_macro_p(node("__COUNTER__")));

  // A __STDC__ that is 0 in system headers is the nineteenth built-in.
  create(FERINC17);
  pfile->opts.system_header_stdc_zero = true;
  cpp_init_builtins(pfile, true);
  EXPECT_TRUE(cpp_builtin_macro_p(node("__STDC__")));
  EXPECT_EQ(node("__STDC__")->value.builtin, 7);
  EXPECT_EQ(defined.count("__STDC__"), 0u);
  create(STDC17);
  pfile->opts.system_header_stdc_zero = true;
  cpp_init_builtins(pfile, true);
  EXPECT_EQ(defined["__STDC__"], "1");

  // Restoring a saved name marks it again only when it is one of them.
  cpp_undef(pfile, "__STDC__");
  _cpp_restore_special_builtin(pfile, "__STDC__");
  EXPECT_TRUE(cpp_builtin_macro_p(node("__STDC__")));
  _cpp_restore_special_builtin(pfile, "__STDC");
  EXPECT_FALSE(has_node("__STDC"));
}

TEST_F(Reader, OptionsAfterSetUp) {
  create(STDC99);
  EXPECT_EQ(pfile->opts.trigraph_warning, 2);
  EXPECT_STREQ(pfile->opts.narrow_exec_charset, "UTF-8");
  EXPECT_EQ(pfile->opts.include_depth_limit, 200u);
  cpp_post_options(pfile);
  EXPECT_EQ(pfile->opts.trigraph_warning, 0); // trigraphs are on in ISO C
  create(FERINC99);
  cpp_post_options(pfile);
  EXPECT_EQ(pfile->opts.trigraph_warning, 1);
  create(FERINC99);
  pfile->opts.traditional_mode = true;
  cpp_post_options(pfile);
  EXPECT_EQ(pfile->opts.trigraph_warning, 0);
  EXPECT_EQ(pfile->opts.trigraph_seqs, 0);
  create(CXX17);
  pfile->opts.warn_traditional_c = true;
  pfile->opts.preprocessed_input = true;
  pfile->opts.traditional_mode = true;
  cpp_post_options(pfile);
  EXPECT_FALSE(pfile->opts.warn_traditional_c);
  EXPECT_FALSE(pfile->opts.traditional_mode);
  EXPECT_EQ(pfile->expansion_prevented, 1);

  // Every row is copied whole into the options.
  for (int lang = 0; lang <= ASM; lang++) {
    cpp_set_lang(pfile, static_cast<c_lang>(lang));
    EXPECT_EQ(memcmp(static_cast<lang_flags *>(&pfile->opts), &lang_defaults[lang],
                     sizeof(lang_flags)),
              0);
  }
}

TEST_F(Reader, NamedOperatorsAndModuleKeywords) {
  EXPECT_STREQ(cpp_named_operator2name(15), "and"); // &&
  EXPECT_STREQ(cpp_named_operator2name(35), "xor_eq");
  EXPECT_EQ(cpp_named_operator2name(4), nullptr); // +

  create(CXX20);
  pfile->opts.modules_mode = true;
  cpp_post_options(pfile);
  EXPECT_TRUE(node("and")->flags & ID_NAMED_OPERATOR);
  EXPECT_EQ(node("bitor")->directive_index, 10u);
  EXPECT_FALSE(node("and")->flags & ID_DIAGNOSE);
  EXPECT_TRUE(node("import")->flags & ID_MODULE);
  EXPECT_FALSE(node("import ")->flags & ID_MODULE);
  EXPECT_TRUE(node("__import")->flags & ID_MODULE);

  create(STDC11);
  cpp_post_options(pfile);
  EXPECT_FALSE(has_node("and"));
  create(STDC11);
  pfile->opts.operator_names_warning = true;
  cpp_post_options(pfile);
  EXPECT_EQ(node("or")->flags, ID_DIAGNOSE | ID_WARN_OPERATOR);
}

TEST_F(Reader, LookupAndDefined) {
  create(STDC11);
  EXPECT_TRUE(node("__VA_ARGS__")->flags & ID_DIAGNOSE);
  EXPECT_EQ(pfile->spec_nodes.n_defined, node("defined"));
  unsigned int before = pfile->hash_table->element_count;
  EXPECT_FALSE(cpp_defined(pfile, reinterpret_cast<const unsigned char *>("unseen"), 6));
  EXPECT_EQ(pfile->hash_table->element_count, before);
  cpp_define(pfile, "VALUE=3");
  EXPECT_TRUE(cpp_defined(pfile, reinterpret_cast<const unsigned char *>("VALUE"), 5));
  EXPECT_EQ(defined["VALUE"], "3");
  node("VALUE")->flags |= ID_CONDITIONAL;
  EXPECT_FALSE(cpp_defined(pfile, reinterpret_cast<const unsigned char *>("VALUE"), 5));
}

// A host may supply its own tables; the reader then leaves them alone.
TEST_F(Reader, HostTables) {
  ht *own = ht_create(8), *own_extra = ht_create(4);
  own->make_node = own_extra->make_node = [](ht *) -> hashnode {
    static cpp_hashnode pool[64];
    static int used;
    return reinterpret_cast<hashnode>(&pool[used++ % 64]);
  };
  cpp_reader *r = cpp_create_reader(CXX11, own, &table.set, own_extra);
  EXPECT_EQ(r->hash_table, own);
  EXPECT_EQ(own->owner, r);
  EXPECT_FALSE(r->our_hashtable);
  cpp_destroy(r);
  EXPECT_NE(
      ht_lookup(own, reinterpret_cast<const unsigned char *>("defined"), 7, HT_NO_INSERT),
      nullptr);
  ht_destroy(own);
  ht_destroy(own_extra);
}

// What the host hears while a preprocessed main file is read.
std::vector<std::string> *heard;

void hear_file_change(cpp_reader *, const line_map_ordinary *map) {
  static const char *const reasons[] = {"enter", "leave", "rename", "verbatim"};
  if (map)
    heard->push_back(std::string(reasons[map->reason]) + " " + map->to_file + " " +
                     std::to_string(map->to_line) + " " + std::to_string(map->sysp));
}
void hear_dir_change(cpp_reader *, const char *dir) {
  heard->push_back(std::string("dir ") + dir);
}

// The leading marker names the original file from its first line; a second
// marker naming a directory ("DIR//") goes to the host and is consumed,
// any other is read as usual.
TEST(MainFile, LeadingLineMarkerOfPreprocessedInput) {
  struct test_case {
    const char *text;
    const char *result; // what cpp_read_main_file returns
    unsigned int maps;  // ordinary maps after it
    std::vector<std::string> heard;
    const char *tokens; // "file:line spelling" of each token
    c_lang lang = FERINC17;
  };
  const test_case cases[] = {
      {"# 1 \"orig.c\"\nint a;\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 0"},
       "orig.c:1 int orig.c:1 a orig.c:1 ;"},
      // The directory line is not a line marker of its own: it stays a line
      // of the original file.
      {"# 1 \"orig.c\"\n# 1 \"/some/dir//\"\nint a;\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 0", "dir /some/dir"},
       "orig.c:2 int orig.c:2 a orig.c:2 ;"},
      {"# 1 \"orig.c\"\n# 7 \"other.c\"\nint a;\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 0", "verbatim other.c 7 0"},
       "other.c:7 int other.c:7 a other.c:7 ;"},
      // Too short to be a directory; not a string; no name at all.
      {"# 1 \"orig.c\"\n# 0 \"//\"\nx\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 0", "verbatim // 0 0"},
       "//:0 x"},
      {"# 1 \"orig.c\"\n# 1 ident\nx\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 0"},
       "orig.c:2 x"},
      {"# 1 \"orig.c\"\n# 9 \ny\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 0", "verbatim orig.c 9 0"},
       "orig.c:9 y"},
      // Flags: a system header; an entered file keeps the main file's map.
      {"# 1 \"orig.c\" 3\nx\n",
       "orig.c",
       1,
       {"enter main.i 0 0", "verbatim orig.c 1 1"},
       "orig.c:1 x"},
      {"# 1 \"a.h\" 1\nx\n",
       "a.h",
       2,
       {"enter main.i 0 0", "enter a.h 1 0", "leave main.i 1 0"},
       "a.h:1 x"},
      // No marker (only "# 0 " and "# 1 " start one): the file is its own,
      // from line 1; a later marker is read as usual.
      {"int a;\n",
       "main.i",
       2,
       {"enter main.i 0 0", "verbatim main.i 1 0"},
       "main.i:1 int main.i:1 a main.i:1 ;"},
      {"#  1 \"orig.c\"\nx\n",
       "main.i",
       2,
       {"enter main.i 0 0", "verbatim main.i 1 0", "verbatim orig.c 1 0"},
       "orig.c:1 x"},
      // In assembler "# 1" is not a directive: no marker.
      {"# 1 \"orig.c\"\nx\n",
       "main.i",
       2,
       {"enter main.i 0 0", "verbatim main.i 1 0"},
       "main.i:1 # main.i:1 1 main.i:1 \"orig.c\" main.i:2 x",
       ASM},
      // Four bytes are too few to be a marker; it is then read as one.
      {"# 1 ",
       "main.i",
       2,
       {"enter main.i 0 0", "verbatim main.i 1 0", "verbatim main.i 1 0"},
       ""},
  };
  for (const test_case &c : cases) {
    SCOPED_TRACE(c.text);
    ScratchDir tree;
    std::string path = tree.write("main.i", c.text);
    owned_line_table table(0);
    cpp_reader *pfile = cpp_create_reader(c.lang, nullptr, &table.set);
    std::vector<std::string> changes;
    heard = &changes;
    pfile->cb.file_change = hear_file_change;
    pfile->cb.on_dir_change = hear_dir_change;
    pfile->cb.diagnostic = quiet;
    pfile->opts.preprocessed_input = true;
    cpp_post_options(pfile);
    const char *result = cpp_read_main_file(pfile, path.c_str());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), c.result == std::string("main.i") ? path : c.result);
    // A renaming marker's map takes the place of the entered one.
    const line_map_ordinary *first = &table.set.info_ordinary.maps[0];
    EXPECT_EQ(table.set.info_ordinary.used, c.maps);
    EXPECT_EQ(first->reason, LC_ENTER);
    if (c.maps == 1)
      EXPECT_STREQ(first->to_file, result);
    std::string tokens;
    for (const cpp_token *t; (t = cpp_get_token(pfile))->type != CPP_EOF;) {
      if (t->type == CPP_PADDING)
        continue;
      std::string file = linemap_get_expansion_filename(&table.set, t->src_loc);
      if (file == path)
        file = "main.i";
      if (!tokens.empty())
        tokens += ' ';
      tokens += file + ":" +
                std::to_string(linemap_get_expansion_line(&table.set, t->src_loc)) + " " +
                reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
    }
    EXPECT_EQ(tokens, c.tokens);
    for (std::string &h : changes)
      if (size_t at = h.find(path); at != std::string::npos)
        h.replace(at, path.size(), "main.i");
    EXPECT_EQ(changes, c.heard);
    cpp_destroy(pfile);
    heard = nullptr;
  }
}

} // namespace
