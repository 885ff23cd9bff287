// The token stream: look-ahead, backing up, the line-change notice and
// printing lines.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

std::vector<std::string> line_starts;
void on_line_change(cpp_reader *pfile, const cpp_token *token, int) {
  line_starts.push_back(TOKEN_SPELL(token) == SK_NONE
                            ? token_spellings[token->type].name
                            : reinterpret_cast<char *>(cpp_token_as_text(pfile, token)));
}

struct Stream : testing::Test {
  one_file_line_table table{"t.c", 0, 126};
  cpp_reader *pfile = nullptr;
  std::unique_ptr<unsigned char[]> text;

  void SetUp() override { line_starts.clear(); }
  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
  }
  void start(const std::string &input) {
    pfile = cpp_create_reader(STDC99, nullptr, &table.set);
    pfile->cb.diagnostic = quiet;
    pfile->cb.line_change = on_line_change;
    text.reset(new unsigned char[input.size() + 1]);
    memcpy(text.get(), input.data(), input.size());
    text[input.size()] = '\n';
    cpp_push_buffer(pfile, text.get(), input.size(), false);
  }
  std::string next() {
    return reinterpret_cast<char *>(cpp_token_as_text(pfile, _cpp_lex_token(pfile)));
  }
};

TEST_F(Stream, PeekConsumesNothing) {
  start("a b\nc d\ne");
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(std::string(reinterpret_cast<char *>(
                cpp_token_as_text(pfile, cpp_peek_token(pfile, 2)))),
            "d");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");
  EXPECT_EQ(next(), "d");
  EXPECT_EQ(next(), "e");
  EXPECT_EQ(_cpp_lex_token(pfile)->type, CPP_EOF);
  // Peeking does not announce lines; re-delivered line starts are announced
  // once, when they are read.
  EXPECT_EQ(line_starts, (std::vector<std::string>{"a", "c", "e", "EOF"}));
}

TEST_F(Stream, PeekStopsAtEof) {
  start("a");
  EXPECT_EQ(cpp_peek_token(pfile, 5)->type, CPP_EOF);
  EXPECT_EQ(next(), "a");
}

TEST_F(Stream, BackupAcrossRuns) {
  std::string input;
  for (int i = 0; i < 300; i++)
    input += "t" + std::to_string(i) + " ";
  start(input);
  for (int i = 0; i < 260; i++)
    next();
  cpp_backup_tokens(pfile, 20);
  for (int i = 240; i < 300; i++)
    EXPECT_EQ(next(), "t" + std::to_string(i));
}

TEST_F(Stream, SkippedTokensAreDropped) {
  start("a b");
  pfile->state.skipping = true;
  EXPECT_EQ(_cpp_lex_token(pfile)->type, CPP_EOF);
}

TEST_F(Stream, OutputLine) {
  start("  a+ b (c)\nx");
  char *out = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&out, &size);
  cpp_output_line(pfile, fp);
  fclose(fp);
  // A token at a line start without white space joins the line.
  EXPECT_STREQ(out, "a+ b (c)x\n");
  free(out);
}

TEST_F(Stream, OutputLineToString) {
  start("x  <% y");
  unsigned char *s =
      cpp_output_line_to_string(pfile, reinterpret_cast<const unsigned char *>("error"));
  EXPECT_STREQ(reinterpret_cast<char *>(s), "#error x <% y");
  free(s);
}

} // namespace
