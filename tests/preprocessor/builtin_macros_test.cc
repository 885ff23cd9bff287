// Built-in macros: their texts from a reader over files on a temporary tree
// (clang's __TIMESTAMP__ and __FILE__ as oracles), the source date, the
// host's queries, __has_include and its errors, and the token pushed for a
// use.
#include "preprocessor/builtin_macros.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "preprocessor/builtin_array.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_dir.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

struct message {
  int level;
  int reason;
  std::string text;
  bool operator==(const message &o) const {
    return level == o.level && reason == o.reason && text == o.text;
  }
};
std::ostream &operator<<(std::ostream &os, const message &m) {
  return os << "{" << m.level << ", " << m.reason << ", \"" << m.text << "\"}";
}

std::vector<message> messages;
bool record(cpp_reader *, cpp_diagnostic_level level, cpp_warning_reason reason,
            rich_location *, const char *msgid, va_list *ap) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back({level, reason, buf});
  return true;
}

// The host's source date and how often it was asked.
time_t source_date_value;
int source_date_calls;
time_t source_date(cpp_reader *) {
  source_date_calls++;
  return source_date_value;
}

// Every query the host answers: which one and with what flag.
std::vector<std::string> queries;
int attribute_query(cpp_reader *, bool std_syntax) {
  queries.push_back(std_syntax ? "attribute std" : "attribute");
  return 201904;
}
int builtin_query(cpp_reader *) {
  queries.push_back("builtin");
  return 1;
}
int feature_query(cpp_reader *, bool feature) {
  queries.push_back(feature ? "feature" : "extension");
  return feature ? 3 : 4;
}

const char *remap(const char *) { return "/remapped/dir/x.c"; }

// TZ set to UTC for the life of one test.
struct utc_zone {
  std::string saved;
  bool had;
  utc_zone() {
    const char *tz = getenv("TZ");
    had = tz != nullptr;
    if (had)
      saved = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ~utc_zone() {
    if (had)
      setenv("TZ", saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

// The spelling as a string literal's contents would be written in C.
std::string c_quoted(const std::string &s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    if (c == '"' || c == '\\')
      r += '\\';
    r += c;
  }
  return r + "\"";
}

std::string shell_output(const std::string &cmd) {
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

struct Builtins : testing::Test {
  ScratchDir tree;
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;
  std::vector<cpp_dir *> dirs;
  std::string long_name; // outlives the reader that points to it

  void SetUp() override {
    messages.clear();
    queries.clear();
    source_date_calls = 0;
    source_date_value = 0;
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record;
    if (!pfile->context)
      pfile->context = &pfile->base_context;
  }
  void TearDown() override {
    while (pfile->context && pfile->context != &pfile->base_context)
      _cpp_pop_context(pfile);
    cpp_destroy(pfile);
    for (cpp_dir *d : dirs) {
      free(d->path_name);
      free(d);
    }
    dirs.clear();
  }

  // Reads NAME (written with CONTENTS) as the main file, its first line
  // ready to be lexed.
  std::string start(const std::string &name, const std::string &contents) {
    std::string path = tree.write(name, contents);
    EXPECT_NE(cpp_read_main_file(pfile, path.c_str()), nullptr);
    ready_line();
    return path;
  }
  // Cleans the current buffer's next line; then a directive may be
  // simulated on it.
  void ready_line() { EXPECT_TRUE(_cpp_get_fresh_line(pfile)); }

  cpp_hashnode *node(const char *name) {
    for (const struct builtin_macro &b : builtin_array)
      if (strcmp(b.name, name) == 0) {
        cpp_hashnode *n =
            cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(b.name), b.len);
        n->type = IDK_BUILTIN_MACRO;
        n->value.builtin = b.kind;
        return n;
      }
    ADD_FAILURE() << name << " is not built in";
    return nullptr;
  }
  std::string text(const char *name, location_t loc = 0) {
    return reinterpret_cast<const char *>(
        _cpp_builtin_macro_text(pfile, node(name), loc));
  }
  std::string next_token() {
    return reinterpret_cast<const char *>(
        cpp_token_as_text(pfile, _cpp_lex_token(pfile)));
  }
  cpp_dir *dir(const std::string &path) {
    cpp_dir *d = static_cast<cpp_dir *>(calloc(1, sizeof(cpp_dir)));
    d->path_name = strdup(path.c_str());
    if (!dirs.empty())
      dirs.back()->next_dir = d;
    dirs.push_back(d);
    return d;
  }
};

const int W = LEVEL_WARNING, E = LEVEL_ERROR;

TEST_F(Builtins, DateAndTimeFromTheSourceDate) {
  struct {
    time_t when;
    const char *date, *time;
  } cases[] = {
      {0, "\"Jan  1 1970\"", "\"00:00:00\""},
      {1700000000, "\"Nov 14 2023\"", "\"22:13:20\""},
      {253402300799, "\"Dec 31 9999\"", "\"23:59:59\""},
      // Five digits of year do not fit the usual field.
      {253402300800, "\"Jan  1 10000\"", "\"00:00:00\""},
      {-86400, "\"Dec 31 1969\"", "\"00:00:00\""},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.date);
    TearDown();
    SetUp();
    pfile->cb.source_date = source_date;
    source_date_value = c.when;
    start("main.c", "\n");
    // The time first: either use makes both texts.
    EXPECT_EQ(text("__TIME__"), c.time);
    EXPECT_EQ(text("__DATE__"), c.date);
    EXPECT_EQ(text("__TIME__"), c.time);
    EXPECT_EQ(source_date_calls, 1);
    EXPECT_TRUE(messages.empty());
  }
}

// A source date that gmtime cannot break down gives the placeholders and a
// warning, once.
TEST_F(Builtins, UnconvertibleDateGivesPlaceholders) {
  pfile->cb.source_date = source_date;
  source_date_value = LLONG_MAX;
  start("main.c", "\n");
  EXPECT_EQ(text("__DATE__"), "\"??? ?? ????\"");
  EXPECT_EQ(text("__TIME__"), "\"??:??:??\"");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, W);
  EXPECT_EQ(messages[0].text,
            std::string("could not determine date and time: ") + strerror(EOVERFLOW));
}

TEST_F(Builtins, GetDateStatuses) {
  time_t t;
  // No callback: the current time.
  time_t before = time(nullptr);
  EXPECT_EQ(cpp_get_date(pfile, &t), -2);
  EXPECT_GE(t, before);
  EXPECT_LE(t, time(nullptr));
  // Decided once per reader.
  pfile->cb.source_date = source_date;
  source_date_value = 42;
  EXPECT_EQ(cpp_get_date(pfile, &t), -2);
  EXPECT_EQ(source_date_calls, 0);

  TearDown();
  SetUp();
  pfile->cb.source_date = source_date;
  source_date_value = 42;
  EXPECT_EQ(cpp_get_date(pfile, &t), -1);
  EXPECT_EQ(t, 42);
  EXPECT_EQ(cpp_get_date(pfile, &t), -1);
  EXPECT_EQ(source_date_calls, 1);

  // A host with no fixed date answers -1: the current time.
  TearDown();
  SetUp();
  pfile->cb.source_date = source_date;
  source_date_value = -1;
  EXPECT_EQ(cpp_get_date(pfile, &t), -2);
  EXPECT_NE(t, -1);
}

TEST_F(Builtins, DateTimeWarning) {
  pfile->cb.source_date = source_date;
  start("main.c", "\n");
  for (bool on : {false, true}) {
    messages.clear();
    pfile->opts.date_time_warning = on;
    text("__DATE__");
    text("__TIME__");
    text("__TIMESTAMP__");
    text("__LINE__");
    if (!on) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    std::vector<message> want;
    for (const char *name : {"__DATE__", "__TIME__", "__TIMESTAMP__"})
      want.push_back(
          {W, REASON_DATE_TIME,
           std::string("macro \"") + name + "\" might prevent reproducible builds"});
    EXPECT_EQ(messages, want);
  }
}

// The modification time, written as clang writes it, cached per buffer.
TEST_F(Builtins, TimestampOfTheCurrentFile) {
  utc_zone utc;
  std::string path = tree.write("a\"b\\c.c", "__TIMESTAMP__ __FILE__ __FILE_NAME__\n");
  struct timeval tv[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimes(path.c_str(), tv), 0);
  ASSERT_NE(cpp_read_main_file(pfile, path.c_str()), nullptr);
  std::string ours =
      text("__TIMESTAMP__") + " " + text("__FILE__") + " " + text("__FILE_NAME__") + "\n";
  EXPECT_EQ(ours,
            "\"Tue Nov 14 22:13:20 2023\" " + c_quoted(path) + " \"a\\\"b\\\\c.c\"\n");
  std::string clang = shell_output("TZ=UTC0 clang -E -P -x c '" + path + "' 2>/dev/null");
  EXPECT_EQ(ours, clang);

  // Cached: a later change of the file is not seen.
  pfile->buffer->file->stat_info.st_mtime = 0;
  EXPECT_EQ(text("__TIMESTAMP__"), "\"Tue Nov 14 22:13:20 2023\"");
  EXPECT_TRUE(messages.empty());
}

TEST_F(Builtins, TimestampEdgeCases) {
  utc_zone utc;
  start("main.c", "\n");
  // Five digits of year.
  pfile->buffer->file->stat_info.st_mtime = 253402300800;
  EXPECT_EQ(text("__TIMESTAMP__"), "\"Sat Jan  1 00:00:00 10000\"");
  EXPECT_TRUE(messages.empty());

  // A time localtime cannot break down.
  TearDown();
  SetUp();
  start("main.c", "\n");
  pfile->buffer->file->stat_info.st_mtime = LLONG_MAX;
  EXPECT_EQ(text("__TIMESTAMP__"), "\"??? ??? ?? ??:??:?? ????\"");
  EXPECT_EQ(text("__TIMESTAMP__"), "\"??? ??? ?? ??:??:?? ????\"");
  EXPECT_EQ(messages,
            (std::vector<message>{{W, 0,
                                   std::string("could not determine file timestamp: ") +
                                       strerror(EOVERFLOW)}}));

  // Text the preprocessor made itself has no file: the number 1.
  static const unsigned char line[] = "x\n";
  cpp_push_buffer(pfile, line, 1, true);
  EXPECT_EQ(text("__TIMESTAMP__"), "1");
  _cpp_pop_buffer(pfile);
}

TEST_F(Builtins, FileNamesAreQuoted) {
  struct {
    const char *name;
    const char *base;
  } cases[] = {
      {"plain.c", "\"plain.c\""},
      {"q\"uote.c", "\"q\\\"uote.c\""},
      {"back\\slash.c", "\"back\\\\slash.c\""},
      {"new\nline.c", "\"new\\nline.c\""},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string path = start(c.name, "\n");
    EXPECT_EQ(text("__FILE__"), c_quoted(path));
    EXPECT_EQ(text("__FILE_NAME__"), c.base);
    EXPECT_EQ(text("__BASE_FILE__"), c_quoted(path));
  }
}

TEST_F(Builtins, IncludedFile) {
  std::string main = start("main.c", "\n");
  EXPECT_EQ(text("__INCLUDE_LEVEL__"), "0");
  tree.write("inc/h.h", "\n");
  ASSERT_TRUE(cpp_push_include(pfile, (tree.path + "/inc/h.h").c_str()));
  EXPECT_EQ(text("__INCLUDE_LEVEL__"), "1");
  EXPECT_EQ(text("__FILE__"), c_quoted(tree.path + "/inc/h.h"));
  EXPECT_EQ(text("__FILE_NAME__"), "\"h.h\"");
  EXPECT_EQ(text("__BASE_FILE__"), c_quoted(main));
}

TEST_F(Builtins, RemappedNamesOutsideDirectives) {
  std::string main = start("dir/main.c", "\n");
  pfile->cb.remap_filename = remap;
  EXPECT_EQ(text("__FILE__"), "\"/remapped/dir/x.c\"");
  EXPECT_EQ(text("__FILE_NAME__"), "\"x.c\"");
  EXPECT_EQ(text("__BASE_FILE__"), "\"/remapped/dir/x.c\"");
  pfile->state.in_directive = 1;
  EXPECT_EQ(text("__FILE__"), c_quoted(main));
  EXPECT_EQ(text("__FILE_NAME__"), "\"main.c\"");
}

TEST_F(Builtins, LineOfTheExpansionPoint) {
  start("main.c", "\n");
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(&table.set);
  location_t at5 = linemap_position_for_line_and_column(&table.set, map, 5, 3);
  location_t at7 = linemap_position_for_line_and_column(&table.set, map, 7, 1);
  EXPECT_EQ(text("__LINE__", at5), "5");
  // A token of an expansion at line 7, spelled at line 5.
  const line_map_macro *mm = linemap_enter_macro(&table.set, node("__LINE__"), at7, 1);
  ASSERT_NE(mm, nullptr);
  location_t virt = linemap_add_macro_token(mm, 0, at5, at5);
  EXPECT_EQ(text("__LINE__", virt), "7");
  // Traditional mode: the line being read.
  pfile->opts.traditional_mode = true;
  EXPECT_EQ(text("__LINE__", at5), "1");
}

TEST_F(Builtins, CounterAndStdc) {
  start("main.c", "\n");
  EXPECT_EQ(text("__COUNTER__"), "0");
  EXPECT_EQ(text("__COUNTER__"), "1");
  EXPECT_EQ(text("__COUNTER__"), "2");
  // In a directive it is fine, unless only directives are handled.
  pfile->state.in_directive = 1;
  EXPECT_EQ(text("__COUNTER__"), "3");
  EXPECT_TRUE(messages.empty());
  pfile->opts.directives_only_mode = true;
  EXPECT_EQ(text("__COUNTER__"), "4");
  EXPECT_EQ(messages,
            (std::vector<message>{
                {E, 0, "__COUNTER__ expanded inside directive with -fdirectives-only"}}));

  EXPECT_EQ(text("__STDC__"), "1");
  pfile->buffer->sysp = 1;
  EXPECT_EQ(text("__STDC__"), "0");
  pfile->buffer->sysp = 0;
}

TEST_F(Builtins, StdcWithoutABuffer) { EXPECT_EQ(text("__STDC__"), "1"); }

TEST_F(Builtins, UnknownKindIsAnInternalError) {
  start("main.c", "\n");
  cpp_hashnode *n = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>("odd"), 3);
  n->type = IDK_BUILTIN_MACRO;
  n->value.builtin = 99;
  EXPECT_STREQ(reinterpret_cast<const char *>(_cpp_builtin_macro_text(pfile, n, 0)), "1");
  EXPECT_EQ(messages, (std::vector<message>{
                          {LEVEL_INTERNAL, 0, "invalid built-in macro \"odd\""}}));
}

TEST_F(Builtins, HostQueries) {
  start("main.c", "(a) after\n");
  pfile->cb.attribute_query = attribute_query;
  pfile->cb.builtin_query = builtin_query;
  pfile->cb.feature_query = feature_query;
  EXPECT_EQ(text("__has_attribute"), "201904");
  EXPECT_EQ(text("__has_cpp_attribute"), "201904");
  EXPECT_EQ(text("__has_c_attribute"), "201904");
  EXPECT_EQ(text("__has_builtin"), "1");
  EXPECT_EQ(text("__has_feature"), "3");
  EXPECT_EQ(text("__has_extension"), "4");
  EXPECT_EQ(queries, (std::vector<std::string>{"attribute", "attribute", "attribute std",
                                               "builtin", "feature", "extension"}));
  // The callbacks read the operand themselves.
  EXPECT_EQ(next_token(), "(");
}

// A host without the callback knows of nothing: 0, and the operand is read.
TEST_F(Builtins, MissingQueryCallbacksAnswerZero) {
  const char *names[] = {"__has_attribute", "__has_cpp_attribute", "__has_c_attribute",
                         "__has_builtin",   "__has_feature",       "__has_extension"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    start("main.c", "(x(y) (z)) after\n");
    pfile->state.in_directive = 1;
    EXPECT_EQ(text(name), "0");
    EXPECT_EQ(next_token(), "after");
    EXPECT_TRUE(messages.empty());
  }
  // Without the "(" it is an error, and the token in its place is taken,
  // as clang takes it; an unclosed operand stops at the end of the line,
  // and there a missing "(" takes nothing.
  TearDown();
  SetUp();
  start("main.c", "after (x\n");
  pfile->state.in_directive = 1;
  EXPECT_EQ(text("__has_feature"), "0");
  EXPECT_EQ(messages,
            (std::vector<message>{{E, 0, "missing '(' after '__has_feature'"}}));
  EXPECT_EQ(text("__has_extension"), "0");
  EXPECT_EQ(text("__has_builtin"), "0");
  EXPECT_EQ(messages,
            (std::vector<message>{{E, 0, "missing '(' after '__has_feature'"},
                                  {E, 0, "missing '(' after '__has_builtin'"}}));
  EXPECT_EQ(_cpp_lex_token(pfile)->type, CPP_EOF);
}

// __has_include on a temporary tree: found.h exists next to the main file
// and in the system directory, missing.h nowhere.
TEST_F(Builtins, HasInclude) {
  struct {
    const char *line;
    const char *value;
    bool in_directive;
    std::vector<message> messages;
    const char *name = "__has_include";
  } cases[] = {
      {"(\"found.h\")", "1", true, {}},
      {"(<found.h>)", "1", true, {}},
      {"(\"missing.h\")", "0", true, {}},
      {"(<missing.h>)", "0", true, {}},
      {"( \"found.h\" )", "1", true, {}},
      {"(\"found.h\")",
       "1",
       false,
       {{E, 0, "\"__has_include\" used outside of preprocessing directive"}}},
      // Without "(" the token read is the operand.
      {"\"found.h\"",
       "1",
       true,
       {{E, 0, "missing '(' before \"__has_include\" operand"}}},
      {"(found)",
       "0",
       true,
       {{E, 0, "operator \"__has_include\" requires a header-name"}}},
      // The ")" is taken as the operand.
      {"()",
       "0",
       true,
       {{E, 0, "operator \"__has_include\" requires a header-name"},
        {E, 0, "missing ')' after \"__has_include\" operand"}}},
      {"(L\"found.h\")",
       "0",
       true,
       {{E, 0, "operator \"__has_include\" requires a header-name"}}},
      {"(\"found.h\"",
       "1",
       true,
       {{E, 0, "missing ')' after \"__has_include\" operand"}}},
      {"(\"found.h\" x)",
       "1",
       true,
       {{E, 0, "missing ')' after \"__has_include\" operand"}}},
      {"",
       "0",
       true,
       {{E, 0, "missing '(' before \"__has_include\" operand"},
        {E, 0, "operator \"__has_include\" requires a header-name"}}},
      // The messages name the operator used; from the main file the next
      // header is looked for in the bracket chain.
      {"<found.h>",
       "1",
       false,
       {{E, 0, "\"__has_include_next\" used outside of preprocessing directive"},
        {E, 0, "missing '(' before \"__has_include_next\" operand"}},
       "__has_include_next"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    tree.write("sys/found.h", "");
    tree.write("found.h", "");
    cpp_dir *sys = dir(tree.at("sys"));
    cpp_set_include_chains(pfile, sys, sys, false);
    start("main.c", std::string(c.line) + "\n");
    pfile->state.in_directive = c.in_directive;
    messages.clear();
    EXPECT_EQ(text(c.name), c.value);
    EXPECT_EQ(messages, c.messages);
    EXPECT_FALSE(pfile->state.angled_headers);
  }
}

// The quoted form looks next to the current file first; an operand that is
// not evaluated is not looked up.
TEST_F(Builtins, HasIncludeSearch) {
  tree.write("sys/only_sys.h", "");
  tree.write("only_here.h", "");
  cpp_dir *sys = dir(tree.at("sys"));
  cpp_set_include_chains(pfile, sys, sys, false);
  start("main.c", "(\"only_here.h\") (<only_here.h>) (\"only_sys.h\") (<only_sys.h>)\n");
  pfile->state.in_directive = 1;
  EXPECT_EQ(text("__has_include"), "1");
  EXPECT_EQ(text("__has_include"), "0");
  EXPECT_EQ(text("__has_include"), "1");
  pfile->unevaluated_depth = 1;
  EXPECT_EQ(text("__has_include"), "0");
  EXPECT_TRUE(messages.empty());
}

// From a header found in the first directory of the chain, the search goes
// on in the next one.
TEST_F(Builtins, HasIncludeNext) {
  tree.write("d1/x.h", "");
  tree.write("d2/x.h", "");
  tree.write("d1/only1.h", "");
  tree.write("d2/only2.h", "");
  tree.write("d1/cur.h", "(<x.h>) (<only1.h>) (<only2.h>) (\"x.h\")\n");
  cpp_dir *d1 = dir(tree.at("d1"));
  dir(tree.at("d2"));
  cpp_set_include_chains(pfile, d1, d1, false);
  start("main.c", "\n");
  ASSERT_TRUE(_cpp_stack_include(pfile, "cur.h", true, IT_INCLUDE, 0));
  ready_line();
  pfile->state.in_directive = 1;
  EXPECT_EQ(text("__has_include_next"), "1");
  EXPECT_EQ(text("__has_include_next"), "0");
  EXPECT_EQ(text("__has_include_next"), "1");
  EXPECT_EQ(text("__has_include_next"), "1");
  EXPECT_TRUE(messages.empty());
  // The same names with __has_include.
  _cpp_pop_buffer(pfile);
  pfile->state.in_directive = 0;
  ASSERT_TRUE(_cpp_stack_include(pfile, "cur.h", true, IT_INCLUDE, 0));
  ready_line();
  pfile->state.in_directive = 1;
  EXPECT_EQ(text("__has_include"), "1");
  EXPECT_EQ(text("__has_include"), "1");
  EXPECT_EQ(text("__has_include"), "1");
  EXPECT_EQ(text("__has_include"), "1");
}

// A use becomes one token at the use's location in a one-token context.
TEST_F(Builtins, UsePushesOneToken) {
  start("main.c", "rest\n");
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(&table.set);
  location_t use = linemap_position_for_line_and_column(&table.set, map, 3, 4);
  cpp_buffer *file_buffer = pfile->buffer;
  ASSERT_EQ(builtin_macro(pfile, node("__LINE__"), use, use), 1);
  EXPECT_EQ(pfile->buffer, file_buffer);
  cpp_context *c = pfile->context;
  ASSERT_NE(c, &pfile->base_context);
  ASSERT_EQ(c->tokens_kind, TOKENS_KIND_DIRECT);
  EXPECT_EQ(c->u.iso.last.token - c->u.iso.first.token, 1);
  const cpp_token *t = c->u.iso.first.token;
  EXPECT_EQ(t->type, CPP_NUMBER);
  EXPECT_STREQ(reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)), "3");
  EXPECT_EQ(t->src_loc, use);
  _cpp_pop_context(pfile);

  // The file name is a string token; the file's own line is untouched.
  ASSERT_EQ(builtin_macro(pfile, node("__FILE_NAME__"), use, use), 1);
  t = pfile->context->u.iso.first.token;
  EXPECT_EQ(t->type, CPP_STRING);
  EXPECT_STREQ(reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)), "\"main.c\"");
  _cpp_pop_context(pfile);
  EXPECT_EQ(next_token(), "rest");
  EXPECT_TRUE(messages.empty());
}

// The line's text is the expansion location's, the token's location the
// use's.
TEST_F(Builtins, LineComesFromTheExpansionLocation) {
  start("main.c", "\n");
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(&table.set);
  location_t use = linemap_position_for_line_and_column(&table.set, map, 4, 1);
  location_t invocation = linemap_position_for_line_and_column(&table.set, map, 2, 1);
  ASSERT_EQ(builtin_macro(pfile, node("__LINE__"), use, invocation), 1);
  const cpp_token *t = pfile->context->u.iso.first.token;
  EXPECT_STREQ(reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)), "2");
  EXPECT_EQ(t->src_loc, use);
}

// Inside a tracked expansion the token gets a virtual location in a map of
// its own, spelled at the built-in location.
TEST_F(Builtins, TrackedUseGetsAVirtualLocation) {
  start("main.c", "\n");
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(&table.set);
  location_t use = linemap_position_for_line_and_column(&table.set, map, 6, 2);
  // An enclosing tracked expansion.
  _cpp_buff *outer = _cpp_get_buff(pfile, sizeof(cpp_token *));
  location_t *outer_locs = static_cast<location_t *>(malloc(sizeof(location_t)));
  push_extended_tokens_context(pfile, nullptr, outer, outer_locs,
                               reinterpret_cast<const cpp_token **>(outer->base), 0);

  cpp_hashnode *n = node("__COUNTER__");
  ASSERT_EQ(builtin_macro(pfile, n, use, use), 1);
  cpp_context *c = pfile->context;
  ASSERT_EQ(c->tokens_kind, TOKENS_KIND_EXTENDED);
  EXPECT_EQ(c->c.mc->macro_node, n);
  EXPECT_EQ(c->u.iso.last.ptoken - c->u.iso.first.ptoken, 1);
  const cpp_token *t = *c->u.iso.first.ptoken;
  EXPECT_STREQ(reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)), "0");
  EXPECT_EQ(t->src_loc, use);
  location_t virt = c->c.mc->virt_locs[0];
  EXPECT_TRUE(linemap_location_from_macro_expansion_p(&table.set, virt));
  EXPECT_EQ(
      linemap_resolve_location(&table.set, virt, RESOLVE_TO_EXPANSION_POINT, nullptr),
      use);
  EXPECT_EQ(linemap_resolve_location(&table.set, virt, RESOLVE_TO_SPELLING, nullptr),
            table.set.builtin_location);
}

// Text of any length: a file name of 16 MiB.
TEST_F(Builtins, LongFileName) {
  start("main.c", "\n");
  long_name.assign(16u << 20, 'n');
  long_name[5] = '"';
  _cpp_do_file_change(pfile, LC_RENAME, long_name.c_str(), 1, 0);
  ASSERT_EQ(builtin_macro(pfile, node("__FILE__"), 0, 0), 1);
  const cpp_token *t = pfile->context->u.iso.first.token;
  EXPECT_EQ(t->type, CPP_STRING);
  EXPECT_EQ(t->val.str.len, long_name.size() + 3);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Builtins, NestingIsLimited) {
  // Each level reads its operand through the next one: deep enough to
  // exhaust the stack without a limit.
  for (const char *name : {"__has_include", "_Pragma"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    std::string line;
    for (int i = 0; i < 100000; i++)
      line += std::string(name) + "(";
    start("main.c", line + "\"x\"\n");
    cpp_hashnode *n = node(name);
    messages.clear();
    builtin_macro(pfile, n, 0, 0);
    EXPECT_EQ(pfile->builtin_depth, 0u);
    message limit = {E, 0,
                     "built-in macro \"" + std::string(name) +
                         "\" nested more than 200 levels deep"};
    EXPECT_NE(std::find(messages.begin(), messages.end(), limit), messages.end());
  }
}

TEST_F(Builtins, PragmaIsLeftInDirectives) {
  start("main.c", "(\"x\")\n");
  cpp_hashnode *n = node("_Pragma");
  pfile->state.in_directive = 1;
  EXPECT_EQ(builtin_macro(pfile, n, 0, 0), 0);
  pfile->state.in_directive = 0;
  pfile->state.in_deferred_pragma = true;
  EXPECT_EQ(builtin_macro(pfile, n, 0, 0), 0);
  EXPECT_EQ(pfile->context, &pfile->base_context);
  EXPECT_EQ(next_token(), "(");
}

} // namespace
