// The stand-in run under the names of the programs it stands for, as the
// drivers run it: what it writes, what it reads, and how it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Standin : testing::Test {
  ScratchDir dir;

  void SetUp() override {
    for (const char *name : {"brask", "sarnet", "as", "gathrin"})
      fs::create_symlink(STANDIN_PATH, dir.at(name));
    dir.write("work/hello.c", "int hello;\n");
    dir.write("work/calc.f90", "program calc\nend program calc\n");
    dir.write("work/hello.o", "brask output from hello.c\n");
  }

  Result standin(const std::string &name, const std::vector<std::string> &args) {
    return run(dir.at(name), args, {{"STANDIN_RECORDS", ""}}, dir.path, dir.at("work"));
  }

  // The files of the working directory other than the inputs.
  std::vector<std::string> made() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir.at("work"))) {
      std::string name = e.path().filename().string();
      if (name != "hello.c" && name != "calc.f90" && name != "hello.o")
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

using Words = std::vector<std::string>;

TEST_F(Standin, AnswersAsItsProgramWould) {
  struct Case {
    std::string tool;
    Words args;
    int code;
    std::string out; // standard output; "*" for any text naming the tool
    std::string err;
    Words made; // files it leaves in the working directory
  } cases[] = {
      // clang-format off
      // An input it cannot read fails the run, and nothing is written.
      {"brask", {"-quiet", "nosuch.c", "-o", "nosuch.s"}, 1, "", "brask: error: nosuch.c: No such file or directory\n", {}},
      {"as", {"-arch", "arm64", "-o", "nosuch.o", "nosuch.s"}, 1, "", "as: error: nosuch.s: No such file or directory\n", {}},
      {"gathrin", {"-o", "a.out", "hello.o", "gone.o"}, 1, "", "gathrin: error: gone.o: No such file or directory\n", {}},
      // Preprocessing without -o: the input after a line marker, on standard output.
      {"brask", {"-E", "-quiet", "hello.c", "-dumpbase", "hello.c"}, 0, "# 1 \"hello.c\"\nint hello;\n", "", {}},
      {"sarnet", {"calc.f90", "-cpp=x.fii", "-E"}, 0, "# 1 \"calc.f90\"\nprogram calc\nend program calc\n", "", {}},
      // With -o the output goes to the file.
      {"brask", {"-E", "hello.c", "-o", "hello.i"}, 0, "", "", {"hello.i"}},
      // Asked for help or a version it writes nothing, and reads no input.
      {"brask", {"-quiet", "help-dummy", "--help", "-dumpbase", "help-dummy"}, 0, "*", "", {}},
      {"brask", {"-quiet", "help-dummy", "--help=warnings"}, 0, "*", "", {}},
      {"as", {"--target-help", "-o", "x.o", "missing.s"}, 0, "*", "", {}},
      {"gathrin", {"-demangle", "--version", "-o", "a.out", "missing.o"}, 0, "*", "", {}},
      {"gathrin", {"--help", "-o", "a.out", "hello.o"}, 0, "*", "", {}},
      // The values of options are not inputs.
      {"sarnet", {"calc.f90", "-fintrinsic-modules-path", "finclude", "-o", "calc.s"}, 0, "", "", {"calc.s"}},
      {"gathrin", {"-platform_version", "macos", "11.0", "0.0", "-arch", "arm64", "-rpath", "@loader_path", "-o", "prog", "hello.o", "-lostrel"}, 0, "", "", {"prog"}},
      // Nor are the words of options it does not know, unless they name files.
      {"as", {"-x", "it's", "-o", "x.o", "hello.o"}, 0, "", "", {"x.o"}},
      // Its own failures name the program it stands for.
      {"as", {"-o", "no/dir/x.o", "hello.o"}, 96, "", "as: cannot write no/dir/x.o\n", {}},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::string label = c.tool + " " + testing::PrintToString(c.args);
    Result r = standin(c.tool, c.args);
    EXPECT_EQ(r.exit_code(), c.code) << label << "\n" << r.err;
    if (c.out == "*")
      EXPECT_NE(r.out.find(c.tool), std::string::npos) << label << "\n" << r.out;
    else
      EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
    EXPECT_EQ(made(), c.made) << label;
    for (const std::string &name : made())
      fs::remove(dir.at("work/" + name));
  }
}

TEST_F(Standin, RecordFailureNamesTheProgram) {
  Result r = run(dir.at("brask"), {"hello.c", "-o", "hello.s"},
                 {{"STANDIN_RECORDS", dir.at("no-such-dir")}}, dir.path, dir.at("work"));
  EXPECT_EQ(r.exit_code(), 97);
  EXPECT_EQ(r.err, "brask: cannot record the run in " + dir.at("no-such-dir") + "\n");
}

} // namespace
