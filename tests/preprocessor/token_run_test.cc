// Token runs over long lines: every token of a line stays where it was
// lexed until the next line, tokens pushed back across a run's end come
// back in order, and a call's long argument keeps its tokens.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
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

} // namespace
