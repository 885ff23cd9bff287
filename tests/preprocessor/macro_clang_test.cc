// Macro expansion against clang: every fixture case that names clang's
// flags in a "clang" file is preprocessed by both (-P), and both outputs
// are lexed back into tokens and compared token for token. Spacing and
// blank lines may differ; the tokens may not. Cases where the dialects'
// rules differ from clang's (the comma of ", ## __VA_ARGS__" in strict C++)
// have no "clang" file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/cpp_harness.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

std::string slurp(const std::string &path) {
  std::string s;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, f))
      s.append(buf, n);
    fclose(f);
  }
  return s;
}

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\n'))
      i++;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\n')
      j++;
    if (j > i)
      w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// TEXT's tokens, lexed in LANG.
std::vector<std::string> relex(c_lang lang, const std::string &text) {
  ScratchDir dir;
  std::string path = dir.write("out.i", text);
  owned_line_table table(0);
  cpp_reader *pfile = cpp_create_reader(lang, nullptr, &table.set);
  pfile->cb.diagnostic = quiet;
  cpp_post_options(pfile);
  std::vector<std::string> tokens;
  if (cpp_read_main_file(pfile, path.c_str())) {
    for (;;) {
      const cpp_token *t = _cpp_lex_direct(pfile);
      if (t->type == CPP_EOF)
        break;
      tokens.push_back(reinterpret_cast<const char *>(cpp_token_as_text(pfile, t)));
    }
  }
  cpp_destroy(pfile);
  return tokens;
}

std::string ours(const std::string &dir, const std::vector<std::string> &args, int *rc) {
  std::vector<const char *> argv = {"cpp_harness"};
  for (auto &a : args)
    argv.push_back(a.c_str());
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  *rc = cpp_harness_run(static_cast<int>(argv.size()), argv.data(), out);
  EXPECT_EQ(chdir(cwd), 0);
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

std::string clang_output(const std::string &dir, const std::string &flags) {
  std::string cmd = "cd '" + dir + "' && clang " + flags + " -E -P main.c 2>/dev/null";
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p))
    out += buf;
  if (p)
    pclose(p);
  return out;
}

c_lang lang_of(const std::vector<std::string> &args) {
  for (auto &a : args)
    if (a.rfind("-lang=", 0) == 0)
      for (int row = 0; row <= ASM; row++)
        if (a.substr(6) == cpp_harness_lang_name(row))
          return static_cast<c_lang>(row);
  return FERINC17;
}

TEST(MacroClang, FixtureOutputsLexLikeClangs) {
  std::string root = std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/harness_cases";
  int compared = 0;
  for (auto &entry : std::filesystem::directory_iterator(root)) {
    std::string dir = entry.path().string();
    if (!std::filesystem::exists(dir + "/clang"))
      continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<std::string> args = words(slurp(dir + "/args"));
    std::string flags = slurp(dir + "/clang");
    while (!flags.empty() && flags.back() == '\n')
      flags.pop_back();
    int rc = 0;
    std::string mine = ours(dir, args, &rc);
    EXPECT_EQ(rc, 0) << mine;
    c_lang lang = lang_of(args);
    EXPECT_EQ(relex(lang, mine), relex(lang, clang_output(dir, flags)));
    compared++;
  }
  EXPECT_GT(compared, 0);
}

} // namespace
