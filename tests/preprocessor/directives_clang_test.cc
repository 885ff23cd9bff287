// Conditionals and includes against clang -E -P: the fixture files of
// directives_corpus give the same tokens, clang's output re-lexed by our
// scanner. The fixtures use no macro in their text and only "defined" and
// numbers in #if, so that the comparison is about the directives.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

int errors;

bool count_errors(cpp_reader *, cpp_diagnostic_level level, cpp_warning_reason,
                  rich_location *, const char *, va_list *) {
  if (level >= LEVEL_ERROR)
    errors++;
  return true;
}

std::string spelling(cpp_reader *pfile, const cpp_token *t) {
  return reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
}

// With directives run; <...> searches inc, then inc2.
std::vector<std::string> ours(const std::string &dir, const std::string &file) {
  owned_line_table table(0);
  cpp_reader *pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
  pfile->cb.diagnostic = count_errors;
  std::string inc_path = dir + "/inc", inc2_path = dir + "/inc2";
  cpp_dir inc = {}, inc2 = {};
  inc.path_name = inc_path.data();
  inc2.path_name = inc2_path.data();
  inc.next_dir = &inc2;
  cpp_set_include_chains(pfile, &inc, &inc, false);
  cpp_post_options(pfile);
  std::vector<std::string> out;
  if (cpp_read_main_file(pfile, (dir + "/" + file).c_str()))
    for (const cpp_token *t; (t = cpp_get_token(pfile))->type != CPP_EOF;)
      if (t->type != CPP_PADDING)
        out.push_back(spelling(pfile, t));
  cpp_destroy(pfile);
  return out;
}

// The tokens of a file, directives and all.
std::vector<std::string> lexed(const std::string &path) {
  owned_line_table table(0);
  cpp_reader *pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
  pfile->cb.diagnostic = count_errors;
  cpp_post_options(pfile);
  std::vector<std::string> out;
  if (cpp_read_main_file(pfile, path.c_str()))
    for (const cpp_token *t; (t = _cpp_lex_direct(pfile))->type != CPP_EOF;)
      out.push_back(spelling(pfile, t));
  cpp_destroy(pfile);
  return out;
}

std::string clang_output(const std::string &dir, const std::string &file) {
  std::string cmd = "cd '" + dir +
                    "' && clang --target=aarch64-apple-darwin20.0 -E -P -x c -std=gnu17 "
                    "-I inc -I inc2 " +
                    file + " 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p))
    text.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  return text;
}

TEST(DirectivesAgainstClang, ConditionalsAndIncludesGiveTheSameTokens) {
  std::string dir =
      std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/directives_corpus";
  for (const char *file : {"conditionals.c", "includes.c"}) {
    SCOPED_TRACE(file);
    errors = 0;
    ScratchDir scratch;
    std::string theirs = scratch.write("clang.i", clang_output(dir, file));
    std::vector<std::string> expected = lexed(theirs);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ours(dir, file), expected);
    EXPECT_EQ(errors, 0);
  }
}

} // namespace
