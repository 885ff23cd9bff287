// The queries answered before compiling, asked of the built drivers: the
// --help, --version and -v texts against golden files, and the -print-
// answers on a test tree of programs and libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string tolvar_path = TOLVAR_PATH;
const std::string vemmix_path = VEMMIX_PATH;

// A golden file with its build-dependent words filled in.
std::string golden(const std::string &name) {
  std::string text = read_file(std::string(TOLVAR_GOLDEN_DIR) + "/" + name);
  const std::pair<std::string, std::string> fills[] = {
      {"@VERSION@", TOLVAR_VERSION},
      {"@TARGET@", TOLVAR_TARGET_TRIPLET},
      {"@PREFIX@", TOLVAR_INSTALL_PREFIX},
      {"@BUG_URL@", TOLVAR_BUG_REPORT_URL}};
  for (auto &[key, value] : fills)
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  return text;
}

struct Queries : testing::Test {
  ScratchDir dir;
  Env env = {
      {"COMPILER_PATH", ""},           {"LIBRARY_PATH", ""},         {"LPATH", ""},
      {"TOLVAR_EXEC_PREFIX", ""},      {"TOLVAR_COMPARE_DEBUG", ""}, {"SDKROOT", ""},
      {"MACOSX_DEPLOYMENT_TARGET", ""}};

  Result tolvar(const std::vector<std::string> &args) {
    return run(tolvar_path, args, env, dir.path, dir.path);
  }
};

TEST_F(Queries, HelpVersionAndConfigurationMatchTheirGoldenTexts) {
  Result r = tolvar({"--help"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.out, golden("help.txt"));
  EXPECT_EQ(r.err, "");

  r = tolvar({"--version"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.out, golden("version.txt"));

  // -v alone reports the configuration last on stderr and stops.
  r = tolvar({"-v"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.out, "");
  std::string report = golden("configuration.txt");
  ASSERT_GE(r.err.size(), report.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - report.size()), report);

  // The program's own name stands in the usage text.
  r = run(vemmix_path, {"--help"}, env, dir.path, dir.path);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Usage: vemmix [options] file...");
  EXPECT_NE(r.out.find("sub-processes invoked by vemmix."), std::string::npos);
}

// Each option of the usage text, read back from the golden file: its
// description starts at column 27, or one blank after a longer option, and
// continuation lines are indented to that column.
TEST_F(Queries, HelpDescriptionsStartAtColumn27) {
  std::string help = golden("help.txt");
  size_t begin = help.find("Options:\n") + 9;
  size_t end = help.find("\n\n", begin);
  ASSERT_NE(end, std::string::npos);
  std::istringstream lines(help.substr(begin, end - begin));
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.substr(0, 2), "  ") << line;
    if (line[2] == '(') // the hint about "-v --help"
      continue;
    if (line[2] == ' ') {
      EXPECT_EQ(line.find_first_not_of(' '), 27u) << line;
      continue;
    }
    rows++;
    // Options hold single blanks ("-o <file>"); the padding is two or more,
    // or one after an option that reaches the column.
    size_t padding = line.find("  ", 2);
    size_t long_end = line.find(' ', 2);
    if (padding != std::string::npos)
      EXPECT_EQ(line.find_first_not_of(' ', padding), 27u) << line;
    else if (long_end != std::string::npos)
      EXPECT_GE(long_end, 26u) << line;
  }
  EXPECT_EQ(rows, 43);
}

TEST_F(Queries, PrintQueriesAnswerOnStandardOutput) {
  make_executable(dir.at("b/ld.mold"), "#!/bin/sh\n");
  make_executable(dir.at("b/ld"), "#!/bin/sh\n");
  dir.write("b/libq.a", "!<arch>\n");
  const std::string b = "-B" + dir.at("b/");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-print-file-name=missing"}, "missing\n"},
      {{b, "-print-file-name=libq.a"}, dir.at("b/libq.a") + "\n"},
      {{"-print-libtolvar-file-name"}, "libtolvar.a\n"},
      {{"-print-prog-name=ld"}, "ld\n"},
      {{b, "-print-prog-name=ld"}, dir.at("b/ld") + "\n"},
      {{"-fuse-ld=mold", b, "-print-prog-name=ld"}, dir.at("b/ld.mold") + "\n"},
      {{"-fuse-ld=kwobe", b, "-print-prog-name=ld"}, "ld.kwobe\n"},
      {{"-fuse-ld=mold", "-print-prog-name=as"}, "as\n"},
      {{"-print-sysroot"}, ""},
      {{"--sysroot=" + dir.path, "-print-sysroot"}, dir.path + "\n"},
      // Two queries: only the first in the drivers' order is answered.
      {{"-print-sysroot", "-print-file-name=missing"}, "missing\n"},
      {{"-print-prog-name=x", "-print-file-name=y"}, "y\n"},
      {{"--version", "-print-prog-name=x"}, "x\n"},
  };
  for (const Case &c : cases) {
    Result r = tolvar(c.args);
    EXPECT_EQ(r.exit_code(), 0) << testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "") << testing::PrintToString(c.args);
  }
}

// The macOS start-up edits reach the queries: SDKROOT becomes the system
// root unless one was given, and -arch is checked.
TEST_F(Queries, StartUpEditsReachTheQueries) {
  Result r = tolvar({"-arch", "x86_64", "-arch", "i386", "-print-sysroot"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(
      r.err,
      "tolvar: warning: this compiler does not support x86 ('-arch' option ignored)\n");

  // An unsupported one is an error that stops the run before compiling.
  dir.write("a.c", "");
  r = tolvar({"-arch", "mips", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err, "tolvar: error: this compiler does not support 'mips'\n");
  EXPECT_FALSE(std::filesystem::exists(dir.at("a.o")));

  env["SDKROOT"] = dir.path;
  r = tolvar({"-print-sysroot"});
  EXPECT_EQ(r.out, dir.path + "\n");
  r = tolvar({"-isysroot", "/usr", "-print-sysroot"});
  EXPECT_EQ(r.out, "");
  env["SDKROOT"] = "/";
  r = tolvar({"-print-sysroot"});
  EXPECT_EQ(r.out, "");
}

TEST_F(Queries, SearchDirsAndHeadersSuffix) {
  Result r = tolvar({"-print-search-dirs", "-print-file-name=x"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.out.substr(0, 9), "install: ");
  EXPECT_NE(r.out.find("\nprograms: ="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nlibraries: ="), std::string::npos) << r.out;

  // The built-in specs configure no headers suffix.
  r = tolvar({"-print-sysroot-headers-suffix"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tolvar: fatal error: not configured with sysroot headers suffix\n"
                   "compilation terminated.\n");
}

} // namespace
