// Token runs over long lines: every token of a line stays where it was
// lexed until the next line, tokens pushed back across a run's end come
// back in order, and a call's long argument keeps its tokens. The runs
// past the first few come from the reader's arena, across its regions, and
// go with the reader.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_run.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "support/region_arena.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

// "P0 P1 ... P(N-1)": tokens that tell where each came from.
std::string numbered(const char *prefix, int n) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += (i ? " " : "") + std::string(prefix) + std::to_string(i);
  return s;
}

std::vector<std::string> numbered_tokens(const char *prefix, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; i++)
    v.push_back(prefix + std::to_string(i));
  return v;
}

struct Runs : testing::Test {
  ScratchDir dir;
  owned_line_table table{5};
  cpp_reader *pfile = nullptr;
  const cpp_token *last = nullptr;

  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
  }
  void start(const std::string &source) {
    std::string path = dir.write("r.c", source);
    pfile = cpp_create_reader(STDC17, nullptr, &table.set);
    pfile->cb.diagnostic = quiet;
    cpp_post_options(pfile);
    ASSERT_NE(cpp_read_main_file(pfile, path.c_str()), nullptr);
  }
  // The next token that is not padding, as text, with its column.
  std::string next(int *column = nullptr) {
    for (;;) {
      location_t loc;
      const cpp_token *t = cpp_get_token_with_location(pfile, &loc);
      if (t->type == CPP_PADDING)
        continue;
      last = t;
      if (column)
        *column =
            linemap_expand_location(&table.set, linemap_lookup(&table.set, loc), loc)
                .column;
      return t->type == CPP_EOF
                 ? "<eof>"
                 : reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
    }
  }
};

// Ten thousand tokens on one line come out in order at their columns, and
// each stays intact until the line ends (a host may hold any of them); the
// next line starts over at the base run.
TEST_F(Runs, LongLineKeepsEveryTokenUntilTheNextLine) {
  const int n = 10000;
  start(numbered("t", n) + "\nafter\n");
  std::vector<const cpp_token *> held;
  int column = 1;
  for (const std::string &want : numbered_tokens("t", n)) {
    int got_column;
    ASSERT_EQ(next(&got_column), want);
    // Columns past the last one tracked read 0.
    ASSERT_EQ(got_column, column < 4096 ? column : 0) << want;
    column += static_cast<int>(want.size()) + 1;
    held.push_back(last);
  }
  std::vector<std::string> want = numbered_tokens("t", n);
  for (int i = 0; i < n; i++)
    ASSERT_EQ(reinterpret_cast<const char *>(cpp_token_as_text(pfile, held[i])), want[i])
        << i;
  EXPECT_EQ(next(), "after");
  EXPECT_EQ(pfile->cur_run, &pfile->base_run);
  EXPECT_EQ(next(), "<eof>");
}

// Two tokens pushed back, the last of one run and the first of the next,
// come back in order, and the line goes on.
TEST_F(Runs, TokensPushedBackAcrossARunsEnd) {
  const int n = 3000;
  start(numbered("t", n) + "\n");
  std::vector<std::string> want = numbered_tokens("t", n);
  int read = 0;
  while (pfile->cur_run == &pfile->base_run ||
         pfile->cur_token != pfile->cur_run->base + 1) {
    ASSERT_LT(read, n);
    ASSERT_EQ(next(), want[read]);
    read++;
  }
  ASSERT_GE(read, 2);
  cpp_backup_tokens(pfile, 2);
  for (int i = read - 2; i < n; i++)
    ASSERT_EQ(next(), want[i]) << i;
  EXPECT_EQ(next(), "<eof>");
}

// A long line, then a call whose argument spans many runs: the argument's
// tokens are held until the call is expanded.
TEST_F(Runs, HeldTokensOfALongLineKeepTheirRuns) {
  start("#define f(x) [x]\n#define o f\n" + numbered("p", 1500) + " f(" +
        numbered("q", 2500) + ") o " + numbered("r", 1500) + " o(" + numbered("s", 600) +
        ")\n");
  std::vector<std::string> want = numbered_tokens("p", 1500);
  want.push_back("[");
  for (auto &t : numbered_tokens("q", 2500))
    want.push_back(t);
  want.push_back("]");
  // "o" names f, which is not followed by "(": it stays a name.
  want.push_back("f");
  for (auto &t : numbered_tokens("r", 1500))
    want.push_back(t);
  want.push_back("[");
  for (auto &t : numbered_tokens("s", 600))
    want.push_back(t);
  want.push_back("]");
  for (size_t i = 0; i < want.size(); i++)
    ASSERT_EQ(next(), want[i]) << i;
  EXPECT_EQ(next(), "<eof>");
}

// A chain of runs, with and without an arena: each run follows the one
// before, no two share a slot (the arena's runs span its first regions),
// and freeing the chain gives everything back.
TEST(RunChain, RunsKeepTheirSlotsAndGoWithTheChain) {
  for (bool with_arena : {false, true}) {
    SCOPED_TRACE(with_arena ? "arena" : "heap");
    region_arena arena{};
    tokenrun base{};
    _cpp_init_tokenrun(&base, 250);
    base.arena = with_arena ? &arena : nullptr;
    // About 7 MiB of tokens: past the first two regions (2 and 4 MiB).
    const unsigned int n = 1200;
    std::vector<tokenrun *> runs{&base};
    for (unsigned int i = 1; i < n; i++)
      runs.push_back(next_tokenrun(runs.back()));
    EXPECT_EQ(with_arena, arena.regions != nullptr);
    if (with_arena)
      EXPECT_GT(arena.next_size, size_t(4) << 20);
    for (unsigned int i = 0; i < n; i++) {
      ASSERT_EQ(runs[i]->index, i);
      ASSERT_EQ(runs[i]->limit - runs[i]->base, 250);
      ASSERT_EQ(runs[i]->arena, base.arena);
      if (i)
        ASSERT_EQ(runs[i]->prev, runs[i - 1]);
      for (int k = 0; k < 250; k++)
        runs[i]->base[k].src_loc = i * 250 + k;
    }
    // An existing run is found again, not made anew.
    EXPECT_EQ(next_tokenrun(runs[n / 2]), runs[n / 2 + 1]);
    for (unsigned int i = 0; i < n; i++)
      for (int k = 0; k < 250; k++)
        ASSERT_EQ(runs[i]->base[k].src_loc, i * 250 + k) << i << " " << k;
    _cpp_free_tokenruns(&base);
    EXPECT_EQ(base.base, nullptr);
    EXPECT_EQ(base.next, nullptr);
    EXPECT_EQ(arena.regions, nullptr);
  }
}

// Lines that fit the heap runs map no region. A line long enough to cross
// from one region into the next keeps every token until the next line,
// and the next line as long reuses the same runs.
TEST_F(Runs, OnlyLongLinesTakeRegionsAndTheyServeEveryLongLine) {
  const int short_n = 250 * TOKENRUN_HEAP_RUNS - 100;
  // Past the first region (2 MiB of runs, under 87,000 tokens).
  const int long_n = 100000;
  start(numbered("s", short_n) + "\n" + numbered("t", long_n) + "\n" +
        numbered("u", long_n) + "\n");
  for (const std::string &want : numbered_tokens("s", short_n))
    ASSERT_EQ(next(), want);
  EXPECT_EQ(pfile->token_arena.regions, nullptr);

  std::vector<const cpp_token *> held;
  for (const std::string &want : numbered_tokens("t", long_n)) {
    ASSERT_EQ(next(), want);
    held.push_back(last);
  }
  std::vector<std::string> want = numbered_tokens("t", long_n);
  for (int i = 0; i < long_n; i++)
    ASSERT_EQ(reinterpret_cast<const char *>(cpp_token_as_text(pfile, held[i])), want[i])
        << i;
  EXPECT_NE(pfile->token_arena.regions, nullptr);
  EXPECT_GT(pfile->token_arena.next_size, size_t(4) << 20);

  // Lexing the next line's first token may add the run after the last.
  std::vector<std::string> next_line = numbered_tokens("u", long_n);
  ASSERT_EQ(next(), next_line[0]);
  void *regions = pfile->token_arena.regions;
  size_t left = pfile->token_arena.left;
  for (int i = 1; i < long_n; i++)
    ASSERT_EQ(next(), next_line[i]);
  EXPECT_EQ(next(), "<eof>");
  EXPECT_EQ(pfile->token_arena.regions, regions);
  EXPECT_EQ(pfile->token_arena.left, left);
}

} // namespace
