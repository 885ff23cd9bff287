// Macro expansion driven through cpp_get_token on a real file: locations
// at the three tracking levels, the limit on nested argument expansion,
// long pastes, the host's definition and use callbacks, conditional
// macros, deferred pragmas collected from arguments, and the operands the
// host's query callbacks read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/expanded_arrays.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/resource_bound.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_stack_thread.h"
#include "tests/support/stale_read.h"

namespace {

std::vector<std::string> *messages;

bool record(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
            const char *msgid, va_list *ap) {
  char buf[512];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages->push_back(buf);
  return true;
}

struct Tok {
  std::string text;
  location_t loc;
};

struct Macros : testing::Test {
  ScratchDir dir;
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;
  std::vector<std::string> diags;

  void SetUp() override { messages = &diags; }
  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
  }
  // A reader on SOURCE; SETUP may change options before they are final.
  void start(const std::string &source, int tracking = 2) {
    std::string path = dir.write("m.c", source);
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record;
    pfile->opts.macro_loc_tracking = static_cast<unsigned char>(tracking);
    cpp_post_options(pfile);
    ASSERT_NE(cpp_read_main_file(pfile, path.c_str()), nullptr);
  }
  // The non-padding tokens to the end, with their locations.
  std::vector<Tok> tokens() {
    std::vector<Tok> out;
    for (;;) {
      location_t loc;
      const cpp_token *t = cpp_get_token_with_location(pfile, &loc);
      if (t->type == CPP_EOF)
        break;
      if (t->type != CPP_PADDING)
        out.push_back({reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)), loc});
    }
    return out;
  }
  std::string text() {
    std::string s;
    for (auto &t : tokens())
      s += (s.empty() ? "" : " ") + t.text;
    return s;
  }
  int line_of(location_t loc, location_resolution_kind kind) {
    location_t r = linemap_resolve_location(&table.set, loc, kind, nullptr);
    return linemap_get_expansion_line(&table.set, r);
  }
  cpp_hashnode *node(const char *name) {
    return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                      static_cast<unsigned int>(strlen(name)));
  }
};

const char *const kLocSource = "#define obj a b\n"
                               "#define fn(x) [x]\n"
                               "obj\n"
                               "fn(\n"
                               "c)\n";

TEST_F(Macros, UntrackedExpansionsReportTheInvocationPoint) {
  start(kLocSource, 0);
  std::vector<Tok> t = tokens();
  ASSERT_EQ(t.size(), 5u);
  // "a b" at the invocation of obj; "[c]" all at "fn", line 4.
  EXPECT_EQ(t[0].loc, t[1].loc);
  EXPECT_FALSE(linemap_location_from_macro_expansion_p(&table.set, t[0].loc));
  EXPECT_EQ(line_of(t[0].loc, RESOLVE_TO_SPELLING), 3);
  for (int i = 2; i < 5; i++) {
    EXPECT_EQ(t[i].loc, t[2].loc);
    EXPECT_EQ(line_of(t[i].loc, RESOLVE_TO_SPELLING), 4);
  }
}

TEST_F(Macros, TrackedExpansionsKeepSpellingAndExpansionPoint) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    if (pfile)
      cpp_destroy(pfile);
    start(kLocSource, level);
    std::vector<Tok> t = tokens();
    ASSERT_EQ(t.size(), 5u);
    for (auto &tok : t)
      EXPECT_TRUE(linemap_location_from_macro_expansion_p(&table.set, tok.loc));
    EXPECT_EQ(line_of(t[0].loc, RESOLVE_TO_SPELLING), 1);
    EXPECT_EQ(line_of(t[0].loc, RESOLVE_TO_EXPANSION_POINT), 3);
    // The argument's token is spelled on line 5, inside fn's expansion.
    EXPECT_EQ(t[3].text, "c");
    EXPECT_EQ(line_of(t[3].loc, RESOLVE_TO_SPELLING), 5);
    EXPECT_EQ(line_of(t[3].loc, RESOLVE_TO_EXPANSION_POINT), 4);
    EXPECT_EQ(line_of(t[2].loc, RESOLVE_TO_SPELLING), 2);
  }
}

// Each token's definition location: an argument's tokens are defined at
// their parameter's use, every other token where it is spelled in the
// definition. Many uses of many parameters, in and out of order, nested.
TEST_F(Macros, DefinitionLocationsAreTheParametersUses) {
  const char *source = "#define G(a, b, c, d, e, f, g, h, i) i h a + b c d a e f g h i\n"
                       "#define H(p) [G(p, 1, 2, 3, 4, 5, 6, 7, p)]\n"
                       "G(x y, z, , w, v, u, t s, r, q)\n"
                       "H(k)\n";
  struct want {
    const char *text;
    int line, column;
  };
  // clang-format off
  const want wants[] = {
    {"q", 1, 38}, {"r", 1, 40}, {"x", 1, 42}, {"y", 1, 42}, {"+", 1, 44}, {"z", 1, 46},
    {"w", 1, 50}, {"x", 1, 52}, {"y", 1, 52}, {"v", 1, 54}, {"u", 1, 56}, {"t", 1, 58},
    {"s", 1, 58}, {"r", 1, 60}, {"q", 1, 62},
    {"[", 2, 14}, {"k", 1, 38}, {"7", 1, 40}, {"k", 1, 42}, {"+", 1, 44}, {"1", 1, 46},
    {"2", 1, 48}, {"3", 1, 50}, {"k", 1, 52}, {"4", 1, 54}, {"5", 1, 56}, {"6", 1, 58},
    {"7", 1, 60}, {"k", 1, 62}, {"]", 2, 43},
  };
  // clang-format on
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    if (pfile)
      cpp_destroy(pfile);
    start(source, level);
    std::vector<Tok> t = tokens();
    ASSERT_EQ(t.size(), std::size(wants));
    for (size_t i = 0; i < t.size(); i++) {
      const line_map_ordinary *map;
      location_t def =
          linemap_resolve_location(&table.set, t[i].loc, RESOLVE_TO_DEFINITION, &map);
      expanded_location where = linemap_expand_location(&table.set, map, def);
      EXPECT_EQ(t[i].text, wants[i].text) << i;
      EXPECT_EQ(where.line, wants[i].line) << i << " " << t[i].text;
      EXPECT_EQ(where.column, wants[i].column) << i << " " << t[i].text;
    }
  }
}

// The macro map of a substitution has one entry per output token the
// sizing allows for (level 2), or per expansion token plus two per
// parameter use (level 1). For f below: 3 expansion tokens; "a" adds its
// expansion (2 tokens) + 1, "#b" adds 2.
TEST_F(Macros, SubstitutionMapSizes) {
  for (auto [level, want] : {std::pair{1, 7u}, std::pair{2, 8u}}) {
    SCOPED_TRACE(level);
    if (pfile)
      cpp_destroy(pfile);
    start("#define f(a, b) a + #b\nf(x y, z)\n", level);
    EXPECT_EQ(text(), "x y + \"z\"");
    // The line table outlives the reader: f's map is the newest.
    const maps_info_macro &maps = table.set.info_macro;
    ASSERT_GT(maps.used, 0u);
    EXPECT_EQ(maps.maps[maps.used - 1].n_tokens, want);
  }
}

// A stringified __VA_OPT__ group becomes one new token that takes no slot
// in the macro map: it reports its own location, not a virtual one.
TEST_F(Macros, StringifiedVaOptGroupHasNoVirtualLocation) {
  start("#define q(x, ...) x #__VA_OPT__(x ## x) x\nq(y, 1)\n", 2);
  std::vector<Tok> t = tokens();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].text, "\"yy\"");
  EXPECT_TRUE(linemap_location_from_macro_expansion_p(&table.set, t[0].loc));
  EXPECT_FALSE(linemap_location_from_macro_expansion_p(&table.set, t[1].loc));
  EXPECT_TRUE(linemap_location_from_macro_expansion_p(&table.set, t[2].loc));
}

// Calls nested in arguments are expanded on a stack of the preprocessor's
// own, not one C stack frame per level: each expansion below runs on a
// thread whose stack holds 32 bytes per level. Deeper nesting than the
// limit is an error that leaves the inner calls as written.
const int kArgExpansionLimit = 10000;
const size_t kStackPerLevel = 32;

// DEPTH calls of f nested in one another's argument around a 0, in text:
// "0 + 1 ... + 1", a "+ 1" for each call. Each level's argument holds every
// call inside it, and its expansion the padding of every level inside it,
// so the cost grows with the square of the depth.
std::string nested(int depth) {
  std::string s = "#define f(x) x + 1\n";
  for (int i = 0; i < depth; i++)
    s += "f(";
  s += "0";
  for (int i = 0; i < depth; i++)
    s += ")";
  return s + "\n";
}

// DEPTH calls nested through arguments on a #if line, at a cost that grows
// with the depth alone: f's argument G1 expands to the next call, f(G2),
// and so on down to f(1), so each argument is one token, and expansions in
// a directive carry no padding. "yes" when the condition holds.
std::string chained(int depth) {
  std::string s = "#define f(x) x\n";
  for (int i = 1; i < depth - 1; i++)
    s += "#define G" + std::to_string(i) + " f(G" + std::to_string(i + 1) + ")\n";
  s += "#define G" + std::to_string(depth - 1) + " f(1)\n";
  return s + "#if f(G1)\nyes\n#else\nno\n#endif\n";
}

// The text of SOURCE, read on a stack of 32 bytes for each of DEPTH levels.
std::string text_on_small_stack(Macros &m, const std::string &source, int depth) {
  if (m.pfile)
    cpp_destroy(m.pfile);
  m.pfile = nullptr;
  std::string got;
  EXPECT_TRUE(run_with_stack(depth * kStackPerLevel, [&] {
    m.start(source, 0);
    got = m.text();
  }));
  return got;
}

TEST_F(Macros, TenThousandNestedCallsExpandWithoutCStack) {
  // Nested as written, two thousand levels are enough: their 64 KiB is more
  // than the frames around the expansion take, far less than a frame for
  // each level would.
  const int written = 2000;
  std::string want = "0";
  for (int i = 0; i < written; i++)
    want += " + 1";
  EXPECT_EQ(text_on_small_stack(*this, nested(written), written), want);
  EXPECT_EQ(text_on_small_stack(*this, chained(kArgExpansionLimit), kArgExpansionLimit),
            "yes");
  EXPECT_TRUE(diags.empty()) << diags[0];
}

TEST_F(Macros, DeeperNestedCallsAreAnError) {
  const std::string too_deep = "macro arguments nested more than 10000 levels deep; "
                               "the inner ones are not expanded";
  struct {
    int depth;
    const char *text;
    std::vector<std::string> diags;
  } cases[] = {
      // The innermost argument, a plain 1, stays as written.
      {kArgExpansionLimit + 1, "yes", {too_deep}},
      // Inside f's own expansion f is not expanded again: the calls left
      // read as "f (" and spoil the condition. The limit is reported once.
      {kArgExpansionLimit + 10,
       "no",
       {too_deep, "missing binary operator before token \"(\""}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.depth);
    diags.clear();
    EXPECT_EQ(text_on_small_stack(*this, chained(c.depth), c.depth), c.text);
    EXPECT_EQ(diags, c.diags);
  }
}

// The blocks of expanded arguments, from nested calls and from calls met
// while an argument is pre-expanded, go back to the reader: after the
// first line, lines of the same shape take only blocks already made.
TEST_F(Macros, ExpandedArgumentBlocksAreReused) {
  start("#define f(x) x\n#define g(x) f(x) f(x)\n"
        "g(g(1))\ng(g(2))\ng(g(3))\n");
  std::vector<std::set<const void *>> kept;
  std::string got;
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    if (t->type == CPP_EOF)
      break;
    if (t->type == CPP_PADDING)
      continue;
    std::string text = reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
    // The first token of a line comes once its calls are all entered.
    if (got.empty() || got.back() != text[0]) {
      std::set<const void *> blocks;
      for (expanded_block *b = pfile->expanded_pool.head; b; b = b->next)
        blocks.insert(b);
      kept.push_back(blocks);
    }
    got += text;
  }
  EXPECT_EQ(got, "111122223333");
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_GE(kept[0].size(), 2u);
  EXPECT_EQ(kept[1], kept[0]);
  EXPECT_EQ(kept[2], kept[0]);
}

// "P0 P1 ... P(N-1)".
std::string words(const char *prefix, int n) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += (i ? " " : "") + std::string(prefix) + std::to_string(i);
  return s;
}

// Calls of one shape on three lines, each with arguments longer than a
// location array starts with, calls in arguments and the same macros
// active at several levels: OUTER(A, B) gives B A A.
const char *const kNestedDefinitions = "#define ID(x) x\n"
                                       "#define TWO(a, b) ID(a) ID(b)\n"
                                       "#define OUTER(a, b) TWO(b, a) ID(a)\n";

// Where the name NAME is written in SOURCE as a word of its own.
size_t spelled_at(const std::string &source, const std::string &name) {
  for (size_t at = source.find(name); at != std::string::npos;
       at = source.find(name, at + 1)) {
    char before = source[at - 1], after = source[at + name.size()];
    if ((before == ' ' || before == '(') &&
        (after == ' ' || after == ',' || after == ')'))
      return at;
  }
  return std::string::npos;
}

std::string nested_line(char line) {
  std::string p(1, 'p'), q(1, 'q'), r(1, 'r');
  p += line, q += line, r += line;
  return "OUTER(" + words(p.c_str(), 60) + ", TWO(" + words(q.c_str(), 70) + ", ID(" +
         words(r.c_str(), 55) + "))) ;\n";
}

// Every token keeps its own virtual location while the arrays that hold
// them are handed from one expansion to the next: each resolves to where
// its name is spelled (its line; with every token tracked, its column)
// and to the line of its outermost call.
TEST_F(Macros, ReusedLocationArraysKeepEachTokensLocation) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    if (pfile)
      cpp_destroy(pfile);
    std::string source = kNestedDefinitions;
    for (char line : {'a', 'b', 'c'})
      source += nested_line(line);
    start(source, level);
    std::vector<Tok> got = tokens();
    std::vector<std::string> want;
    for (char line : {'a', 'b', 'c'}) {
      const std::pair<char, int> parts[] = {{'q', 70}, {'r', 55}, {'p', 60}, {'p', 60}};
      for (auto [prefix, n] : parts)
        for (int k = 0; k < n; k++)
          want.push_back(std::string{prefix, line} + std::to_string(k));
      want.push_back(";");
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
      ASSERT_EQ(got[i].text, want[i]) << i;
      if (got[i].text == ";")
        continue;
      // The names are unique in the source: where each is spelled.
      size_t at = spelled_at(source, want[i]);
      ASSERT_NE(at, std::string::npos) << want[i];
      size_t line_start = source.rfind('\n', at) + 1;
      int line =
          1 + static_cast<int>(std::count(source.begin(), source.begin() + at, '\n'));
      location_t spelled =
          linemap_resolve_location(&table.set, got[i].loc, RESOLVE_TO_SPELLING, nullptr);
      expanded_location e = linemap_expand_location(
          &table.set, linemap_lookup(&table.set, spelled), spelled);
      ASSERT_EQ(e.line, line) << want[i];
      // With arguments tracked only, an argument's tokens share one slot.
      if (level == 2)
        ASSERT_EQ(e.column, static_cast<int>(at - line_start) + 1) << want[i];
      ASSERT_EQ(line_of(got[i].loc, RESOLVE_TO_EXPANSION_POINT), line) << want[i];
    }
    EXPECT_TRUE(diags.empty());
  }
}

// After the first line, lines of the same shape take only contexts and
// argument location arrays already made: each line leaves the same ones
// kept.
TEST_F(Macros, ContextsAndArgumentLocationArraysAreReused) {
  std::string source = kNestedDefinitions;
  for (char line : {'a', 'b', 'c'})
    source += nested_line(line);
  start(source);
  std::vector<std::set<const void *>> contexts, locs;
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    if (t->type == CPP_EOF)
      break;
    if (t->type != CPP_SEMICOLON)
      continue;
    // Read from the file: every context is popped.
    EXPECT_EQ(pfile->context, &pfile->base_context);
    std::set<const void *> c, l;
    for (cpp_context *x = pfile->spare_contexts; x; x = x->next)
      c.insert(x);
    for (expanded_block *b = pfile->arg_locs_pool.head; b; b = b->next)
      l.insert(b);
    contexts.push_back(c);
    locs.push_back(l);
  }
  ASSERT_EQ(contexts.size(), 3u);
  EXPECT_GE(contexts[0].size(), 3u);
  EXPECT_GE(locs[0].size(), 2u);
  EXPECT_EQ(contexts[1], contexts[0]);
  EXPECT_EQ(contexts[2], contexts[0]);
  EXPECT_EQ(locs[1], locs[0]);
  EXPECT_EQ(locs[2], locs[0]);
}

// A popped context is kept for the next push with only its link readable:
// a stale read of what it held (its macro, its tokens, an extended
// context's own record) is reported. The next expansion takes it again,
// whole. A collected argument's location array given back is alike.
TEST_F(Macros, StaleReadsOfSpareContextsAreReported) {
  SKIP_UNLESS_POOLS_POISONED();
  start("#define fn(x) [x]\nfn(a);\nfn(b);\n");
  cpp_context *spare = nullptr;
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    ASSERT_NE(t->type, CPP_EOF);
    if (t->type == CPP_SEMICOLON)
      break;
  }
  ASSERT_EQ(pfile->context, &pfile->base_context);
  spare = pfile->spare_contexts;
  ASSERT_NE(spare, nullptr);
  unsigned kept = 0;
  for (cpp_context *x = spare; x; x = x->next)
    kept++;
  EXPECT_DEATH(stale_read(&spare->prev), "use-after-poison");
  EXPECT_DEATH(stale_read(&spare->c), "use-after-poison");
  EXPECT_DEATH(stale_read(&spare->own_mc), "use-after-poison");
  expanded_block *locs = pfile->arg_locs_pool.head;
  ASSERT_NE(locs, nullptr);
  EXPECT_DEATH(stale_read(locs + 1), "use-after-poison");

  EXPECT_EQ(text(), "[ b ] ;");
  unsigned kept_after = 0;
  for (cpp_context *x = pfile->spare_contexts; x; x = x->next)
    kept_after++;
  EXPECT_EQ(kept_after, kept);
}

// Pasting spells both operands into one text: operands larger than the
// stack of the thread that pastes them do not live on it.
TEST_F(Macros, LongOperandsPaste) {
  const size_t stack = 256 * 1024;
  std::string name(4 * stack, 'a');
  std::vector<Tok> t;
  ASSERT_TRUE(run_with_stack(stack, [&] {
    start("#define cat(a, b) a ## b\n"
          "#define str(x) #x ## y\n"
          "cat(" +
          name + ", b) str(" + name + ")\n");
    t = tokens();
  }));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, name + "b");
  EXPECT_EQ(t[1].text, "\"" + name + "\"");
  EXPECT_EQ(t[2].text, "y");
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].rfind("pasting \"\"aaa", 0), 0u);
}

cpp_macro *held;
std::vector<std::string> calls;
cpp_macro *deferred(cpp_reader *, location_t, cpp_hashnode *node) {
  std::string name = reinterpret_cast<const char *>(NODE_NAME(node));
  calls.push_back("deferred " + name);
  return name == "D" ? held : nullptr;
}
void lazy(cpp_macro *, unsigned int cookie) {
  calls.push_back("lazy " + std::to_string(cookie));
}
void used(cpp_reader *, location_t, cpp_hashnode *node) {
  calls.push_back(std::string("used ") + reinterpret_cast<const char *>(NODE_NAME(node)));
}
void used_undef(cpp_reader *, location_t, cpp_hashnode *node) {
  calls.push_back(std::string("undef ") +
                  reinterpret_cast<const char *>(NODE_NAME(node)));
}

// A definition the host hands over on first use, one it completes lazily,
// and the use notices.
TEST_F(Macros, DeferredAndLazyDefinitions) {
  calls.clear();
  start("#define D 1 2\n#define L 3\n#define N 4\nstart D D L L N\n");
  pfile->cb.deferred_macro = deferred;
  pfile->cb.lazy_macro = lazy;
  pfile->cb.used_define = used;
  // Read the definitions, then take D's away: the host now supplies it.
  cpp_get_token(pfile);
  cpp_hashnode *d = node("D");
  held = d->value.macro;
  d->value.macro = nullptr;
  d->flags &= ~(ID_USED | ID_DISABLED);
  cpp_define_lazily(pfile, node("L"), 7);
  // N has no definition and the host has none either: it stops being one.
  node("N")->value.macro = nullptr;
  node("N")->flags &= ~ID_USED;
  std::string rest = text();
  EXPECT_EQ(rest, "1 2 1 2 3 3 N");
  EXPECT_FALSE(cpp_macro_p(node("N")));
  std::vector<std::string> want = {"deferred D", "used D", "lazy 7", "used L",
                                   "deferred N"};
  EXPECT_EQ(calls, want);
}

// Redefining a macro whose definition the host was to supply: with none
// from the host there is no previous definition, so nothing is diagnosed;
// with one, the two are compared.
TEST_F(Macros, RedefiningADeferredMacro) {
  calls.clear();
  start("#define D 1 2\n#define N 4\nstart\n#define N 5\n#define D 1 2\nN D\n"
        "#define D 3\n");
  pfile->cb.deferred_macro = deferred;
  cpp_get_token(pfile);
  cpp_hashnode *d = node("D");
  held = d->value.macro;
  d->value.macro = nullptr;
  node("N")->value.macro = nullptr;
  EXPECT_EQ(text(), "5 1 2");
  std::vector<std::string> want = {"deferred N", "deferred D"};
  EXPECT_EQ(calls, want);
  ASSERT_EQ(diags.size(), 2u);
  EXPECT_EQ(diags[0], "\"D\" redefined");
  EXPECT_EQ(diags[1], "this is the location of the previous definition");
}

TEST_F(Macros, UseNoticeForANameThatIsNotAMacro) {
  calls.clear();
  start("x\n");
  pfile->cb.used_undef = used_undef;
  EXPECT_TRUE(_cpp_notify_macro_use(pfile, node("x"), 0));
  EXPECT_EQ(calls, std::vector<std::string>{"undef x"});
  EXPECT_TRUE(node("x")->flags & ID_USED);
}

// A call whose macro a directive among its arguments undefines or
// redefines: the use notice is the call's own definition's (completed
// first when it is lazy), not given again when that definition's use was
// notified before, and a new definition has a notice of its own at its
// first use.
TEST_F(Macros, UseNoticeOfACallWhoseMacroChangesAmongItsArguments) {
  calls.clear();
  start("#define F(a) a\n#define G(a) a\n#define H(a) a\nstart\n"
        "F(0) F(\n#undef F\n1)\n"
        "G(\n#undef G\n2)\n"
        "H(\n#define H 3\n4) H\n");
  pfile->cb.used_define = used;
  pfile->cb.used_undef = used_undef;
  pfile->cb.lazy_macro = lazy;
  cpp_get_token(pfile);
  cpp_define_lazily(pfile, node("G"), 7);
  EXPECT_EQ(text(), "0 1 2 4 3");
  std::vector<std::string> want = {"used F", "lazy 7", "used G", "used H", "used H"};
  EXPECT_EQ(calls, want);
}

cpp_hashnode *expand_when_called(cpp_reader *pfile, const cpp_token *token) {
  const cpp_token *next = cpp_peek_token(pfile, 0);
  return next->type == CPP_OPEN_PAREN ? token->val.node.node : nullptr;
}

// A conditional macro is expanded only where the host says so.
TEST_F(Macros, ConditionalMacrosAskTheHost) {
  start("#define vector(x) V x\nvector vector(1) vector\n");
  const cpp_token *first = cpp_get_token(pfile);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(cpp_token_as_text(pfile, first))),
            "vector");
  node("vector")->flags |= ID_CONDITIONAL;
  EXPECT_EQ(text(), "vector ( 1 ) vector");
  cpp_destroy(pfile);
  pfile = nullptr;

  start("#define vector(x) V x\nvector vector(1) vector\n");
  pfile->cb.macro_to_expand = expand_when_called;
  first = cpp_get_token(pfile);
  node("vector")->flags |= ID_CONDITIONAL;
  EXPECT_EQ(text(), "V 1 vector");
}

// A deferred #pragma inside the arguments comes out before the expansion.
TEST_F(Macros, PragmaTokensInArgumentsComeFirst) {
  start("#define f(a, b) <a b>\nstart x\n");
  cpp_get_token(pfile);
  auto name = [&](const char *s) {
    cpp_token t = {};
    t.type = CPP_NAME;
    t.val.node.node = t.val.node.spelling = node(s);
    return t;
  };
  auto op = [](cpp_ttype type) {
    cpp_token t = {};
    t.type = static_cast<unsigned char>(type);
    return t;
  };
  cpp_token pragma = op(CPP_PRAGMA), eol = op(CPP_PRAGMA_EOL);
  cpp_token input[] = {name("f"), op(CPP_OPEN_PAREN), name("p"),   op(CPP_COMMA),
                       pragma,    name("omp"),        name("for"), eol,
                       name("q"), op(CPP_CLOSE_PAREN)};
  _cpp_push_token_context(pfile, nullptr, input, sizeof input / sizeof *input);
  std::vector<std::string> seen;
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    if (t->type == CPP_EOF)
      break;
    seen.push_back(TOKEN_SPELL(t) == SK_NONE
                       ? token_spellings[t->type].name
                       : reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)));
  }
  std::vector<std::string> want = {"PRAGMA",  "omp",     "for", "PRAGMA_EOL", "PADDING",
                                   "PADDING", "<",       "p",   "PADDING",    "PADDING",
                                   "q",       "PADDING", ">",   "PADDING",    "x"};
  // The padding between the parts may vary; the order may not.
  std::vector<std::string> solid, solid_want;
  for (auto &s : seen)
    if (s != "PADDING")
      solid.push_back(s);
  for (auto &s : want)
    if (s != "PADDING")
      solid_want.push_back(s);
  EXPECT_EQ(solid, solid_want);
  EXPECT_EQ(seen[4], "PADDING");
}

} // namespace

namespace {

// The macro's own name inside its expansion is marked never to expand, so
// that a later rescan (an enclosing macro's) leaves it alone too.
TEST_F(Macros, SelfReferenceIsMarkedNotToExpand) {
  start("#define r r + 1\n#define id(x) x\nr id(r)\n");
  std::vector<const cpp_token *> names;
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    if (t->type == CPP_EOF)
      break;
    if (t->type == CPP_NAME)
      names.push_back(t);
  }
  ASSERT_EQ(names.size(), 2u);
  for (const cpp_token *t : names) {
    EXPECT_EQ(t->val.node.node, node("r"));
    EXPECT_TRUE(t->flags & TF_NO_EXPAND);
  }
}

// A host's query callback, which answers 7, reads its operand as a host
// would: "(" to the matching ")", giving back (cpp_give_back_token) any
// token it took and does not use, at the location it was read at.
// READ_PEEKS picks the reading: as cpp_get_token_no_padding reads, which
// hands out an EOF without taking it, or past the padding, taking it.
bool read_peeks;
const cpp_token *next_operand_token(cpp_reader *pfile, location_t *loc) {
  for (;;) {
    const cpp_token *peeked = cpp_peek_token(pfile, 0);
    if (read_peeks && peeked->type == CPP_EOF) {
      *loc = 0;
      return peeked;
    }
    const cpp_token *token = cpp_get_token_with_location(pfile, loc);
    if (token->type != CPP_PADDING)
      return token;
  }
}
int read_query_operand(cpp_reader *pfile) {
  location_t loc;
  const cpp_token *token = next_operand_token(pfile, &loc);
  if (token->type != CPP_OPEN_PAREN) {
    cpp_give_back_token(pfile, token, loc);
    return 7;
  }
  for (unsigned int depth = 1; depth;) {
    token = next_operand_token(pfile, &loc);
    if (token->type == CPP_EOF) {
      cpp_give_back_token(pfile, token, loc);
      break;
    }
    if (token->type == CPP_OPEN_PAREN)
      depth++;
    else if (token->type == CPP_CLOSE_PAREN)
      depth--;
  }
  return 7;
}
int attribute_query(cpp_reader *pfile, bool) { return read_query_operand(pfile); }
int builtin_query(cpp_reader *pfile) { return read_query_operand(pfile); }
int feature_query(cpp_reader *pfile, bool) { return read_query_operand(pfile); }

enum operand_reader { PEEKING_HOST, TAKING_HOST, LIBRARY };

// A new reader of SOURCE whose queries are answered by the host reading as
// READER picks, or, for __has_feature, by the library itself.
void start_with_reader(Macros &m, const char *source, operand_reader reader,
                       int tracking) {
  read_peeks = reader != TAKING_HOST;
  if (m.pfile)
    cpp_destroy(m.pfile);
  m.start(source, tracking);
  m.pfile->cb.attribute_query = attribute_query;
  m.pfile->cb.builtin_query = builtin_query;
  m.pfile->cb.feature_query = reader == LIBRARY ? nullptr : feature_query;
  cpp_init_special_builtins(m.pfile);
}

// A query name whose operand is missing, last in the file, in a directive
// line, in a macro's argument or in its expansion: the EOF after it stays
// in the stream, and the name is not read again. Each reading, at each
// tracking level; __has_feature also without the host's callback, where
// the library reads the operand itself: it answers 0 and, where the "("
// is missing, reports it and takes the token in its place.
TEST_F(Macros, QueryOperandsEndingAtAnEof) {
  // Reading the same name again would expand it without end.
  ResourceBound bound(60, 1024);
  struct {
    const char *source;
    const char *host, *library;
    size_t library_errors;
  } cases[] = {
      // clang-format off
      {"x __has_feature", "x 7", "x 0", 1},
      {"x __has_feature\n", "x 7", "x 0", 1},
      {"x __has_feature /* c */", "x 7", "x 0", 1},
      {"#define M y __has_feature\nx M", "x y 7", "x y 0", 1},
      {"#if __has_feature\nyes\n#endif\nz", "yes z", "z", 1},
      {"#if __has_builtin\nyes\n#endif\nz", "yes z", "yes z", 0},
      {"#define F(a) a\nx F(__has_feature) y", "x 7 y", "x 0 y", 1},
      {"#define F(a) a\n#define G(a) F(a)\nG(G(__has_attribute)) y", "7 y", "7 y", 0},
      {"#define F(a) a\n#define M __has_feature\n#if F(M)\nyes\n#endif\nz", "yes z", "z", 1},
      // An operand that does not end, and names that have one.
      {"#if __has_feature(a\nyes\n#endif\nz", "yes z", "z", 0},
      {"x __has_feature(a", "x 7", "x 0", 0},
      {"x __has_feature(a) y", "x 7 y", "x 0 y", 0},
      {"x __has_feature y", "x 7 y", "x 0", 1},
      {"x __has_feature\n(a) y", "x 7 y", "x 0 y", 0},
      // clang-format on
  };
  for (operand_reader reader : {PEEKING_HOST, TAKING_HOST, LIBRARY})
    for (int tracking : {0, 1, 2})
      for (auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source << " reader " << reader << " tracking " << tracking);
        start_with_reader(*this, c.source, reader, tracking);
        EXPECT_EQ(text(), reader == LIBRARY ? c.library : c.host);
        std::vector<std::string> want(reader == LIBRARY ? c.library_errors : 0,
                                      "missing '(' after '__has_feature'");
        EXPECT_EQ(diags, want);
        diags.clear();
      }
}

// A query's operand reader given a function-like macro's name in place of
// the "(": looking for that name's own "(" ended the context the name came
// from and pushed a padding, so the name is no longer the current
// context's to back up. The host gives it back, and it is read again after
// the answer, at the location it was read at; the library takes it, as
// clang does. At the end of an object-like and of a function-like macro,
// in an argument, and read right after the query's name.
TEST_F(Macros, QueryGivesBackANameFromAnEndedContext) {
  ResourceBound bound(60, 1024);
  struct {
    const char *source;
    const char *host, *library;
    size_t library_errors;
  } cases[] = {
      // clang-format off
      {"#define F(a) a\n#define X __has_feature F\nX X", "7 F 7 F", "0 0", 2},
      {"#define F(a) a\n#define X __has_feature F\n#define G(a) a\nG(X) G(X)", "7 F 7 F", "0 0", 2},
      {"#define F(a) a\n#define X(y) __has_feature F\nX(1) X(2)", "7 F 7 F", "0 0", 2},
      {"#define F(a) a\n#define X(y) __has_feature y\nX(F) X(F) z", "7 F 7 F z", "0 0 z", 2},
      {"#define F(a) a\n__has_feature F x", "7 F x", "0 x", 1},
      // clang-format on
  };
  for (operand_reader reader : {PEEKING_HOST, TAKING_HOST, LIBRARY})
    for (int tracking : {0, 1, 2})
      for (auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source << " reader " << reader << " tracking " << tracking);
        start_with_reader(*this, c.source, reader, tracking);
        std::string s;
        bool from_macro = strstr(c.source, "#define X") != nullptr;
        int last_line =
            static_cast<int>(std::count(c.source, c.source + strlen(c.source), '\n')) + 1;
        for (const Tok &t : tokens()) {
          s += (s.empty() ? "" : " ") + t.text;
          // With tracking, every token stands on the line of its expansion
          // point, and a name given back keeps its virtual location.
          if (!tracking)
            continue;
          EXPECT_EQ(line_of(t.loc, RESOLVE_TO_EXPANSION_POINT), last_line) << t.text;
          if (t.text == "F" && from_macro)
            EXPECT_TRUE(linemap_location_from_macro_expansion_p(&table.set, t.loc));
        }
        EXPECT_EQ(s, reader == LIBRARY ? c.library : c.host);
        std::vector<std::string> want(reader == LIBRARY ? c.library_errors : 0,
                                      "missing '(' after '__has_feature'");
        EXPECT_EQ(diags, want);
        diags.clear();
      }
}

} // namespace
