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

// What a run wrote: its exit code, standard output and error, and the
// files it left in the working directory with their text.
struct Written {
  int code;
  std::string out, err;
  std::vector<std::pair<std::string, std::string>> files;
};

struct Standin : testing::Test {
  ScratchDir dir;

  std::vector<std::string> inputs; // the files of the working directory given

  void SetUp() override {
    for (const char *name : {"brask", "sarnet", "as", "gathrin"})
      fs::create_symlink(STANDIN_PATH, dir.at(name));
    input("hello.c", "int hello;\n");
    input("calc.f90", "program calc\nend program calc\n");
    input("hello.o", "brask output from hello.c\n");
  }

  void input(const std::string &name, const std::string &text) {
    dir.write("work/" + name, text);
    inputs.push_back(name.substr(0, name.find('/')));
  }

  Result standin(const std::string &name, const std::vector<std::string> &args) {
    return run(dir.at(name), args, {{"STANDIN_RECORDS", ""}}, dir.path, dir.at("work"));
  }

  // The files of the working directory other than the inputs.
  std::vector<std::string> made() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir.at("work"))) {
      std::string name = e.path().filename().string();
      if (std::find(inputs.begin(), inputs.end(), name) == inputs.end())
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs TOOL with ARGS and checks what it wrote against WANT; the files it
  // made go, for the next run.
  void expect_written(const std::string &tool, const std::vector<std::string> &args,
                      const Written &want) {
    std::string label = tool + " " + testing::PrintToString(args);
    Result r = standin(tool, args);
    EXPECT_EQ(r.exit_code(), want.code) << label << "\n" << r.err;
    EXPECT_EQ(r.out, want.out) << label;
    EXPECT_EQ(r.err, want.err) << label;
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string &name : made())
      files.push_back({name, read_file(dir.at("work/" + name))});
    auto sorted = want.files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files, sorted) << label;
    for (const std::string &name : made())
      fs::remove(dir.at("work/" + name));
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

// Asked for dependencies, it writes a make rule as a compiler would: the
// object on the left, the source and the headers its #include "..." lines
// name (found beside the file naming them, or in -iquote and -I
// directories) on the right, and the names quoted for make.
TEST_F(Standin, WritesDependencyRules) {
  input("dep/main.c", "#include \"util.h\"\n  #  include \"sub/deep.h\"\n"
                      "#include <stdio.h>\n#include \"missing.h\"\n"
                      "#include \"util.h\"\nint main;\n");
  input("dep/util.h", "#include \"cfg.h\"\n");
  input("dep/sub/deep.h", "#include \"../util.h\"\n#include \"../main.c\"\n");
  input("dep/inc/cfg.h", "#include \"cfg.h\"\n");
  input("dep/sub/cfg.h", "");
  const std::string main_rule = "main.o: dep/main.c dep/util.h dep/sub/deep.h\n";
  const std::string with_cfg =
      "main.o: dep/main.c dep/util.h dep/inc/cfg.h dep/sub/deep.h\n";
  const std::string placeholder = "brask output from main.c\n";
  struct Case {
    std::string tool;
    Words args;
    Written want;
  } cases[] = {
      // clang-format off
      // -MD and -MMD name the file beside the compilation's own output.
      {"brask", {"-MD", "main.d", "dep/main.c", "-o", "main.s"}, {0, "", "", {{"main.d", main_rule}, {"main.s", placeholder}}}},
      {"brask", {"-MMD", "main.d", "dep/main.c", "-o", "main.s"}, {0, "", "", {{"main.d", main_rule}, {"main.s", placeholder}}}},
      // The include directories, joined or apart; -iquote before -I.
      {"brask", {"-MD", "main.d", "-I", "dep/inc", "dep/main.c"}, {0, "", "", {{"main.d", with_cfg}}}},
      {"brask", {"-MD", "main.d", "-Idep/inc", "dep/main.c"}, {0, "", "", {{"main.d", with_cfg}}}},
      {"brask", {"-MD", "main.d", "-I", "dep/sub", "-iquote", "dep/inc", "dep/main.c"}, {0, "", "", {{"main.d", with_cfg}}}},
      // -MP: an empty rule for each header, none for the source.
      {"brask", {"-MMD", "main.d", "-MP", "-Idep/inc", "dep/main.c"}, {0, "", "", {{"main.d", with_cfg + "dep/util.h:\ndep/inc/cfg.h:\ndep/sub/deep.h:\n"}}}},
      {"brask", {"-MD", "hello.d", "-MP", "hello.c"}, {0, "", "", {{"hello.d", "hello.o: hello.c\n"}}}},
      // -MT as given, before -MQ quoted for make; -MF names the file; "./" goes.
      {"brask", {"-MD", "x.d", "-MQ", "out dir/h$#.o", "-MT", "$(OBJ)", "-MF", "h.d", "./hello.c"}, {0, "", "", {{"h.d", "$(OBJ) out\\ dir/h$$\\#.o: hello.c\n"}}}},
      {"brask", {"-MD", "h.d", "-MTone", "-MQtwo:", "hello.c"}, {0, "", "", {{"h.d", "one two\\:: hello.c\n"}}}},
      // -M and -MM: the rule alone, to -MF, else -o, else standard output.
      {"brask", {"-E", "-M", "hello.c"}, {0, "hello.o: hello.c\n", "", {}}},
      {"brask", {"-E", "-MM", "-MF", "h.d", "hello.c", "-o", "h.i"}, {0, "", "", {{"h.d", "hello.o: hello.c\n"}}}},
      {"brask", {"-E", "-MM", "dep/main.c", "-o", "h.i"}, {0, "", "", {{"h.i", main_rule}}}},
      // -E with -MD: the preprocessed text and the rule.
      {"brask", {"-E", "-MD", "h.d", "hello.c"}, {0, "# 1 \"hello.c\"\nint hello;\n", "", {{"h.d", "hello.o: hello.c\n"}}}},
      // The Fortran compiler gets its source twice: one prerequisite.
      {"sarnet", {"calc.f90", "-cpp=x.fii", "-MD", "calc.d", "./calc.f90", "-o", "calc.s"}, {0, "", "", {{"calc.d", "calc.o: calc.f90\n"}, {"calc.s", "sarnet output from calc.f90 calc.f90\n"}}}},
      // Only the inputs read are prerequisites: not the words of options it does not know.
      {"brask", {"-MD", "h.d", "-x", "it", "hello.c"}, {0, "", "", {{"h.d", "hello.o: hello.c\n"}}}},
      // -MF alone asks for nothing.
      {"brask", {"-MF", "h.d", "hello.c", "-o", "h.s"}, {0, "", "", {{"h.s", "brask output from hello.c\n"}}}},
      // A name make cannot read fails the run.
      {"brask", {"-MD", "h.d", "-MQ", "a;b", "hello.c", "-o", "h.s"}, {1, "", "brask: error: cannot write 'a;b' as a Make dependency\n", {}}},
      // clang-format on
  };
  for (const Case &c : cases)
    expect_written(c.tool, c.args, c.want);
}

// An @FILE word stands for the words the file holds, quoted as the system
// writes them; one that cannot be read fails the run, named as given.
TEST_F(Standin, ReadsResponseFiles) {
  input("sp ace.o", "brask output from sp ace.c\n");
  input("objs.rsp", "hello.o 'sp ace.o'\n-o \"my prog\" @more.rsp\n");
  input("more.rsp", "-lostrel\n");
  input("deps.rsp", "-MMD hello.d -MP\n");
  input("gone.rsp", "hello.o gone.o -o prog\n");
  struct Case {
    std::string tool;
    Words args;
    Written want;
  } cases[] = {
      // clang-format off
      {"gathrin", {"-demangle", "@objs.rsp"}, {0, "", "", {{"my prog", "gathrin output from hello.o sp ace.o\n"}}}},
      {"brask", {"@deps.rsp", "hello.c", "-o", "h.s"}, {0, "", "", {{"h.s", "brask output from hello.c\n"}, {"hello.d", "hello.o: hello.c\n"}}}},
      {"as", {"-o", "x.o", "@missing.rsp"}, {1, "", "as: error: @missing.rsp: No such file or directory\n", {}}},
      {"gathrin", {"@missing"}, {1, "", "gathrin: error: @missing: No such file or directory\n", {}}},
      {"gathrin", {"@gone.rsp"}, {1, "", "gathrin: error: gone.o: No such file or directory\n", {}}},
      // clang-format on
  };
  for (const Case &c : cases)
    expect_written(c.tool, c.args, c.want);
}

TEST_F(Standin, RecordFailureNamesTheProgram) {
  Result r = run(dir.at("brask"), {"hello.c", "-o", "hello.s"},
                 {{"STANDIN_RECORDS", dir.at("no-such-dir")}}, dir.path, dir.at("work"));
  EXPECT_EQ(r.exit_code(), 97);
  EXPECT_EQ(r.err, "brask: cannot record the run in " + dir.at("no-such-dir") + "\n");
}

} // namespace
