// The test host on fixture cases (each folder holds its input files, the
// flags in "args" and the output in "expected"), and its dependency output
// against clang's -M and -MM for the same include graph.
#include "tests/preprocessor/cpp_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/preprocessor/harness_run.h"
#include "tests/support/resource_bound.h"
#include "tests/support/scratch_dir.h"

namespace {

// Words separated by blanks; double quotes group.
std::vector<std::string> split_args(const std::string &line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\n')) {
      if (any)
        words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any)
    words.push_back(word);
  return words;
}

TEST(HarnessCases, EachCaseGivesItsExpectedOutput) {
  // A case whose macro expands without end fails here, not the machine.
  ResourceBound bound(60, 1024);
  std::string root = std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/harness_cases";
  int cases = 0;
  for (auto &entry : std::filesystem::directory_iterator(root)) {
    std::string dir = entry.path().string();
    SCOPED_TRACE(entry.path().filename().string());
    auto [out, rc] = run_harness_in(dir, split_args(read_file(dir + "/args")));
    EXPECT_EQ(out, read_file(dir + "/expected"));
    cases++;
  }
  EXPECT_GT(cases, 0);
}

// A call uses the definition in force where its name was read, though a
// directive or pragma among its arguments undefines, redefines or pops the
// macro: the same text at every tracking level, as the fixture cases give
// it at the default. Traditional mode keeps such lines as argument text; it
// must still end normally.
TEST(HarnessCases, DirectivesInACallsOwnArgumentsAtEveryTrackingLevel) {
  for (const char *name :
       {"macro_directive_in_own_arguments", "macro_pragma_in_own_arguments"}) {
    SCOPED_TRACE(name);
    std::string dir =
        std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/harness_cases/" + name;
    std::string expected = read_file(dir + "/expected");
    for (const char *level : {"0", "1", "2"}) {
      SCOPED_TRACE(level);
      auto [out, rc] = run_harness_in(
          dir, {"-P", "-lang=STDC17", std::string("-ftrack-macro-expansion=") + level,
                "main.c"});
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(out, expected);
    }
    std::string traditional = run_harness_in(dir, {"-P", "-traditional", "main.c"}).first;
    EXPECT_NE(traditional.find("end"), std::string::npos) << traditional;
  }
}

// A macro whose expansion pops or pushes and pops its own definition
// through _Pragma, or has another macro do it, stays disabled while that
// expansion is read, at every tracking level: its name there is left as it
// is instead of expanding without end. Once the expansion is read the name
// expands again. The mark is the name's: where the expansion restores
// another definition of its own name, the name in it stays unexpanded too
// (clang, which keeps the mark per definition, expands that one: "1 1").
TEST(HarnessCases, MacrosThatPopTheirOwnDefinitionAtEveryTrackingLevel) {
  ResourceBound bound(60, 1024);
  std::string dir = std::string(TOLVAR_SOURCE_DIR) +
                    "/tests/preprocessor/harness_cases/macro_pops_own_definition";
  std::string expected = read_file(dir + "/expected");
  ScratchDir other;
  other.write("main.c", "#define F 1\n"
                        "#pragma push_macro(\"F\")\n"
                        "#undef F\n"
                        "#define F _Pragma(\"pop_macro(\\\"F\\\")\") F\n"
                        "F F\n");
  for (const char *level : {"0", "1", "2"}) {
    SCOPED_TRACE(level);
    std::vector<std::string> args = {
        "-P", "-lang=STDC17", std::string("-ftrack-macro-expansion=") + level, "main.c"};
    auto [out, rc] = run_harness_in(dir, args);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, expected);
    auto [restored, restored_rc] = run_harness_in(other.path, args);
    EXPECT_EQ(restored_rc, 0);
    EXPECT_EQ(restored, "F 1\n");
  }
}

// A macro's tokens print on the line of its expansion point while the
// lexer, looking for the "(" of a call after the macro's last name, reads a
// line wide enough to need a new line map. With as many "#line" maps before
// it as the table holds, the new map moves the array between the macro's
// two tokens: the host must not print the second from the old one. (The
// address sanitizer build sees the stale read; here the lines must hold.)
TEST(HarnessOutput, MacroTokensKeepTheirLineWhileTheLineTableGrows) {
  ScratchDir tree;
  for (int maps = 230; maps <= 290; maps++) {
    SCOPED_TRACE(maps);
    std::string text;
    for (int i = 1; i <= maps; i++)
      text += "#line " + std::to_string(i * 10) + "\n";
    text += "#define f(x) x\n#define M a f\nM\n" + std::string(3000, ' ') + "z\n";
    tree.write("t.c", text);
    auto [out, rc] = run_harness_in(tree.path, {"-E", "t.c"});
    EXPECT_EQ(rc, 0);
    std::string tail = "# " + std::to_string(maps * 10 + 2) + " \"t.c\"\na f\nz\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  }
}

// A query at the end of a macro's expansion looks past it for its "(":
// the look-ahead reaches a line starting with "#" while the ended
// expansion's context is still there. The name after that "#", lexed
// straight from the file, goes back to the file: a line marker reads its
// number again, and an assembler's "# word" (not a directive) keeps both
// tokens. The text lines are compared without the blank lines, which
// follow the tracking level.
TEST(HarnessOutput, QueryLooksAheadPastALineStartingWithHash) {
  struct {
    const char *lang, *file, *source, *lines;
  } cases[] = {
      // clang-format off
      {"-lang=STDC17", "main.c", "#define M __has_feature\nM\n# 33 \"foo.c\"\n(x) __LINE__\n", "0\n33\n"},
      {"-lang=ASM", "main.S", "#define M __has_feature\nM\n# foo\n(x) y\n",
       "{\"level\": 3, \"reason\": 0, \"file\": \"main.S\", \"line\": 3, "
       "\"message\": \"missing '(' after '__has_feature'\"}\n0\nfoo\n(x) y\n"},
      // clang-format on
  };
  ScratchDir tree;
  for (auto &c : cases)
    for (const char *level : {"0", "1", "2"}) {
      SCOPED_TRACE(testing::Message() << c.source << " tracking " << level);
      tree.write(c.file, c.source);
      auto [out, rc] = run_harness_in(
          tree.path,
          {"-P", c.lang, std::string("-ftrack-macro-expansion=") + level, c.file});
      std::string lines;
      size_t pos = 0;
      for (size_t end; (end = out.find('\n', pos)) != std::string::npos; pos = end + 1)
        if (end > pos)
          lines += out.substr(pos, end + 1 - pos);
      EXPECT_EQ(lines, c.lines);
    }
}

std::string shell_output(const std::string &cmd) {
  FILE *p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p))
    out.append(buf, n);
  pclose(p);
  return out;
}

// The graph: the main file, command-line includes (one with a hostile
// name, one found in a system directory) and a missing header with -MG.
// Where the formats coincide the bytes must be equal; clang separates the
// phony rules of -MP by blank lines, which we do not write.
TEST(HarnessDeps, MakeRulesAgreeWithClang) {
  ScratchDir tree;
  tree.write("main.c", "int x;\n");
  tree.write("a b$c#d.h", "");
  tree.write("inc/in.h", "");
  tree.write("sys/s.h", "");
  struct {
    std::string flags;
  } cases[] = {
      {"-M -isystem sys -include 'a b$c#d.h' -include inc/in.h -include s.h main.c"},
      {"-MM -isystem sys -include 'a b$c#d.h' -include inc/in.h -include s.h main.c"},
      {"-M -MT 'my target' -MQ 'q$ t' -include inc/in.h main.c"},
      {"-M -MG -include missing.h main.c"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.flags);
    std::string clang = shell_output(
        "cd " + tree.path + " && clang --target=aarch64-apple-darwin20.0 " + c.flags);
    // The same words without the shell's quotes.
    std::string unquoted;
    for (char ch : c.flags)
      unquoted += ch == '\'' ? '"' : ch;
    auto [ours, rc] = run_harness_in(tree.path, split_args(unquoted));
    EXPECT_EQ(ours, clang);
  }
}

} // namespace
