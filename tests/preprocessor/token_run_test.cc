// Token runs over long lines: a line nobody holds tokens of goes round a
// few runs, one whose tokens may be held keeps them, and tokens pushed back
// across the point where the runs turn round come back in order.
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
      if (column)
        *column =
            linemap_expand_location(&table.set, linemap_lookup(&table.set, loc), loc)
                .column;
      return t->type == CPP_EOF
                 ? "<eof>"
                 : reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
    }
  }
  // Runs in the chain, counted from the base run.
  unsigned runs() const {
    unsigned n = 1;
    for (const tokenrun *r = pfile->base_run.next; r && r != &pfile->base_run;
         r = r->next)
      n++;
    return n;
  }
};

// Ten thousand tokens on one line come out in order at their columns
// while the runs stay few; the next line starts over at the base run.
TEST_F(Runs, PlainLongLineGoesRoundFewRuns) {
  const int n = 10000;
  start(numbered("t", n) + "\nafter\n");
  int column = 1;
  for (const std::string &want : numbered_tokens("t", n)) {
    int got_column;
    ASSERT_EQ(next(&got_column), want);
    // Columns past the last one tracked read 0.
    ASSERT_EQ(got_column, column < 4096 ? column : 0) << want;
    column += static_cast<int>(want.size()) + 1;
  }
  EXPECT_LE(runs(), 4u);
  EXPECT_EQ(next(), "after");
  EXPECT_EQ(pfile->base_run.prev, nullptr);
  EXPECT_EQ(next(), "<eof>");
}

// Once the runs have turned round, two tokens pushed back (the last before
// the turn and the first after it) come back in order, and the line goes
// on.
TEST_F(Runs, TokensPushedBackAcrossTheTurn) {
  const int n = 3000;
  start(numbered("t", n) + "\n");
  std::vector<std::string> want = numbered_tokens("t", n);
  int read = 0;
  while (!pfile->base_run.prev) {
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

// A long line whose runs have turned round, then a call whose argument is
// longer than all of them: the argument's tokens are held until the call
// is expanded, so they go into fresh runs, not over one another.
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
