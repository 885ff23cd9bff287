// Macro expansion against clang: every fixture case that names clang's
// flags in a "clang" file is preprocessed by both (-P), and both outputs
// are lexed back into tokens and compared token for token. Spacing and
// blank lines may differ; the tokens may not. Cases where the dialects'
// rules differ from clang's (the comma of ", ## __VA_ARGS__" in strict C++)
// have no "clang" file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/preprocessor/clang_compare.h"
#include "tests/support/resource_bound.h"
#include "tests/support/scratch_dir.h"

namespace {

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

c_lang lang_of(const std::vector<std::string> &args) {
  for (auto &a : args)
    if (a.rfind("-lang=", 0) == 0)
      for (int row = 0; row <= ASM; row++)
        if (a.substr(6) == cpp_harness_lang_name(row))
          return static_cast<c_lang>(row);
  return FERINC17;
}

TEST(MacroClang, FixtureOutputsLexLikeClangs) {
  // A case whose macro expands without end fails here, not the machine.
  ResourceBound bound(60, 1024);
  std::string root = std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/harness_cases";
  int compared = 0;
  for (auto &entry : std::filesystem::directory_iterator(root)) {
    std::string dir = entry.path().string();
    if (!std::filesystem::exists(dir + "/clang"))
      continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<std::string> args = words(slurp(dir + "/args"));
    std::vector<std::string> flags = words(slurp(dir + "/clang"));
    flags.insert(flags.end(), {"-E", "-P", "main.c"});
    harness_output mine = run_harness(dir, args);
    EXPECT_EQ(mine.rc, 0) << mine.text;
    int rc = 0;
    std::string theirs = run_clang(dir, flags, &rc);
    c_lang lang = lang_of(args);
    EXPECT_EQ(token_difference(relex(lang, mine.text), relex(lang, theirs)), "");
    compared++;
  }
  EXPECT_GT(compared, 0);
}

// A built-in in the arguments of a function-like call takes its own line
// when macro expansion is tracked, though a directive among those
// arguments has undefined the macro or redefined it as object-like: what
// counts is the call's definition, not the one in force afterwards.
TEST(MacroClang, LineInACallWhoseMacroChangesAmongItsArguments) {
  ScratchDir dir;
  dir.write("main.c", "#define F(a) a\n"
                      "F(\n"
                      "#undef F\n"
                      "__LINE__)\n"
                      "#define G(a) a\n"
                      "G(\n"
                      "#define G 2\n"
                      "__LINE__\n"
                      ")\n"
                      "end\n");
  int rc = 0;
  std::string theirs = run_clang(dir.path, {"-std=c17", "-E", "-P", "main.c"}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(token_difference(relex(STDC17, "4 8 end"), relex(STDC17, theirs)), "");
  for (const char *level : {"1", "2"}) {
    SCOPED_TRACE(level);
    harness_output mine = run_harness(
        dir.path, {"-P", "-lang=STDC17", std::string("-ftrack-macro-expansion=") + level,
                   "main.c"});
    EXPECT_EQ(token_difference(relex(STDC17, mine.text), relex(STDC17, theirs)), "");
  }
}

// The lines of the errors in clang's messages (file:line:column: error:).
std::vector<int> clang_error_lines(const std::string &messages) {
  std::vector<int> lines;
  size_t pos = 0;
  for (size_t end; (end = messages.find('\n', pos)) != std::string::npos; pos = end + 1) {
    std::string line = messages.substr(pos, end - pos);
    if (line.rfind("main.c:", 0) == 0 && line.find(": error: ") != std::string::npos)
      lines.push_back(atoi(line.c_str() + 7));
  }
  return lines;
}

// The lines of the harness's errors.
std::vector<int> error_lines(const harness_output &out) {
  std::vector<int> lines;
  for (auto &d : out.diagnostics) {
    size_t at = d.find("\"line\": ");
    if (d.rfind("{\"level\": 3,", 0) == 0 && at != std::string::npos)
      lines.push_back(atoi(d.c_str() + at + 8));
  }
  return lines;
}

// A call with the wrong number of arguments, nested in a variable argument
// that a __VA_OPT__ group judges (and so is expanded before the outer call
// is entered), is reported on the line of its own ")", where its last
// argument ends, as clang reports it, and not on the line of the outer
// call's ")", where the lexer is by then.
TEST(MacroClang, ArgumentCountErrorsOfCallsNestedInAVaOptArgument) {
  ScratchDir dir;
  dir.write("main.c", "#define T(x, y) x y\n"
                      "#define V(...) __VA_OPT__(a)\n"
                      "#define V2(a, ...) a __VA_OPT__(<__VA_ARGS__>)\n"
                      "#define ID(x) x\n"
                      "V(\n"
                      "T(1,\n"
                      "2, 3)\n"
                      ")\n"
                      "V2(0,\n"
                      "T(1\n"
                      "),\n"
                      "x\n"
                      ")\n"
                      "ID(V(0,\n"
                      "  T(\n"
                      "    1, 2, 3)\n"
                      "  )\n"
                      ")\n");
  ScratchDir scratch;
  Result theirs =
      run("/usr/bin/env", {"clang", clang_target_flag, "-std=c2x", "-E", "-P", "main.c"},
          {}, scratch.path, dir.path);
  std::vector<int> want = clang_error_lines(theirs.err);
  ASSERT_EQ(want, (std::vector<int>{7, 11, 16})) << theirs.err;
  for (const char *level : {"0", "1", "2"}) {
    SCOPED_TRACE(level);
    harness_output mine = run_harness(
        dir.path, {"-P", "-lang=STDC23", std::string("-ftrack-macro-expansion=") + level,
                   "main.c"});
    EXPECT_EQ(error_lines(mine), want);
  }
}

// The "missing '(' after" errors in clang's messages, one "LINE: MESSAGE"
// each.
std::vector<std::string> clang_missing_paren_errors(const std::string &messages) {
  std::vector<std::string> errors;
  size_t pos = 0;
  for (size_t end; (end = messages.find('\n', pos)) != std::string::npos; pos = end + 1) {
    std::string line = messages.substr(pos, end - pos);
    size_t at = line.find(": error: missing '(' after");
    if (line.rfind("main.c:", 0) == 0 && at != std::string::npos)
      errors.push_back(std::to_string(atoi(line.c_str() + 7)) + ": " +
                       line.substr(at + 9));
  }
  return errors;
}

// The same from the harness's diagnostics.
std::vector<std::string> missing_paren_errors(const harness_output &out) {
  std::vector<std::string> errors;
  for (auto &d : out.diagnostics) {
    size_t line = d.find("\"line\": "),
           message = d.find("\"message\": \"missing '(' after");
    if (line != std::string::npos && message != std::string::npos)
      errors.push_back(std::to_string(atoi(d.c_str() + line + 8)) + ": " +
                       d.substr(message + 12, d.rfind('"') - message - 12));
  }
  return errors;
}

// Text without its line markers.
std::string without_line_markers(const std::string &text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(pos, 2, "# ") != 0)
      out.append(text, pos, end - pos);
    pos = end;
  }
  return out;
}

// A query built-in whose "(" is missing is an error, and the token in the
// "(" place is taken, as clang takes it: a function-like macro's name
// there, whose own "(" was looked for past the end of the expansion it
// came from, included. Last, a query at the end of an expansion looks for
// its "(" past a line marker. The same tokens and errors as clang's, at
// every tracking level, with and without line markers.
TEST(MacroClang, QueriesMissingTheirParenthesis) {
  std::string text = "#define F(a) a\n#define G(a) a\n";
  for (const char *q :
       {"__has_attribute", "__has_builtin", "__has_feature", "__has_extension"}) {
    std::string name = q;
    text += "#define X " + name +
            " F\n"
            "X X\n"
            "G(X) G(X)\n"
            "#define Y(y) " +
            name +
            " F\n"
            "Y(1) Y(2)\n"
            "#define Z(y) " +
            name +
            " y\n"
            "Z(F) Z(F) z\n"
            "" +
            name +
            " x y\n"
            "#if " +
            name +
            "\nwrong\n#endif\n"
            "#if " +
            name +
            " x\nwrong\n#endif\n"
            "#undef X\n#undef Y\n#undef Z\n";
  }
  text += "#define M __has_feature\nM\n# 300 \"main.c\"\n(x) __LINE__\n";
  ScratchDir dir;
  dir.write("main.c", text);
  ScratchDir scratch;
  Result theirs = run(
      "/usr/bin/env",
      {"clang", clang_target_flag, "-std=c17", "-ferror-limit=0", "-E", "-P", "main.c"},
      {}, scratch.path, dir.path);
  std::vector<std::string> want = clang_missing_paren_errors(theirs.err);
  // Eleven for each name; the one after the line marker has its "(".
  ASSERT_EQ(want.size(), 44u) << theirs.err;
  std::vector<Tok> clang_tokens = relex(STDC17, theirs.out);
  for (const char *mode : {"-P", "-E"})
    for (const char *level : {"0", "1", "2"}) {
      SCOPED_TRACE(testing::Message() << mode << " tracking " << level);
      harness_output mine = run_harness(
          dir.path, {mode, "-lang=STDC17",
                     std::string("-ftrack-macro-expansion=") + level, "main.c"});
      EXPECT_EQ(
          token_difference(relex(STDC17, without_line_markers(mine.text)), clang_tokens),
          "");
      EXPECT_EQ(missing_paren_errors(mine), want);
    }
}

// Calls nested a thousand deep in one another's arguments, through
// function-like and object-like macros, "#", "##" and __VA_OPT__, give
// clang's tokens. (clang 14 here takes 18 s for 2,000 levels and dies of
// its stack at 4,000. Given an unlimited stack and -fno-integrated-cc1 it
// expands macro_test's ten thousand levels to the tokens that test expects,
// but takes minutes and 7 GB, too much for the suite.)
TEST(MacroClang, DeeplyNestedCallsLexLikeClangs) {
  const int depth = 1000;
  std::string text = "#define f(x) x + 1\n"
                     "#define g(x) [x]\n"
                     "#define s(x) x #x\n"
                     "#define v(a, ...) a __VA_OPT__(, __VA_ARGS__)\n"
                     "#define c(a, b) a ## b\n"
                     "#define O g\n";
  std::string close;
  for (int i = 0; i < depth; i++) {
    static const char *const opens[] = {"f(", "g(", "v(z, ", "O(", "c(p, q) + f("};
    // A few stringified levels near the middle; their text is the rest of
    // the nest as written.
    text += i >= depth - 3 ? "s(" : opens[i % 5];
    close += ")";
  }
  text += "0" + close + "\n";
  ScratchDir dir;
  dir.write("main.c", text);
  harness_output mine =
      run_harness(dir.path, {"-P", "-ftrack-macro-expansion=0", "main.c"});
  EXPECT_EQ(mine.rc, 0) << mine.text;
  int rc = 0;
  std::string theirs = run_clang(dir.path, {"-E", "-P", "main.c"}, &rc);
  EXPECT_EQ(rc, 0);
  std::vector<Tok> a = relex(FERINC17, mine.text), b = relex(FERINC17, theirs);
  EXPECT_GT(b.size(), 2u * depth);
  EXPECT_EQ(token_difference(a, b), "");
}

} // namespace
