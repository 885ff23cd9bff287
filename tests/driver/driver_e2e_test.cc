// The drivers run end to end from an installation tree made by the build's
// install step, with the stand-in program under every sibling's name: exit
// codes and signals, interrupted runs, failing inputs, the -### echo
// against what the stand-ins really receive, and the run's records. PATH
// holds same-named programs that fail loudly, so a lookup that misses the
// installation never runs this machine's own tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/under_asan.h"
#include "tests/driver/standin_log.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

const std::string install = TOLVAR_TEST_INSTALL;
const std::string target = TOLVAR_TARGET_TRIPLET;
const std::string version = TOLVAR_VERSION;
struct EndToEnd : testing::Test {
  ScratchDir dir;
  Env env;
  std::string bin = install + "/bin/";

  void SetUp() override {
    ASSERT_TRUE(fs::exists(bin + "tolvar")) << "no installation at " << install;
    for (const char *name : standin_siblings)
      make_executable(dir.at("loud/") + name, loud_script);
    fs::create_directories(dir.at("log"));
    fs::create_directories(dir.at("tmp"));
    fs::create_directories(dir.at("work"));
    env = driver_env(dir.at("loud"));
    env["STANDIN_RECORDS"] = dir.at("log");
    env["TMPDIR"] = dir.at("tmp");
  }

  // Every run leaves the temporary directory empty.
  void TearDown() override {
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(dir.at("tmp")))
      left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << testing::PrintToString(left);
  }

  std::string work(const std::string &name) const { return dir.at("work/" + name); }
  void source(const std::string &name, const std::string &text) const {
    dir.write("work/" + name, text);
  }

  Result driver(const std::string &program, const std::vector<std::string> &args) {
    return run(bin + program, args, env, dir.path, dir.at("work"));
  }

  // The stand-ins' runs in the order they began; the log is emptied.
  std::vector<StandinRun> runs() { return take_standin_runs(dir.at("log")); }
};

std::vector<std::string> tools_of(const std::vector<StandinRun> &runs) {
  std::vector<std::string> tools;
  for (const StandinRun &r : runs)
    tools.push_back(r.tool);
  return tools;
}

using Tools = std::vector<std::string>;

TEST_F(EndToEnd, CompileAndLinkRunTheInstalledTools) {
  source("a.c", "int main() { return 0; }\n");
  Result r = driver("tolvar", {"a.c", "-o", "prog"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<StandinRun> ran = runs();
  EXPECT_EQ(tools_of(ran), (Tools{"brask", "as", "gathrin"}));
  std::string libexec = install + "/libexec/tolvar/" + target + "/" + version + "/";
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(fs::canonical(ran[0].argv[0]), fs::canonical(libexec + "brask"));
  EXPECT_EQ(fs::canonical(ran[1].argv[0]),
            fs::canonical(install + "/" + target + "/bin/as"));
  EXPECT_EQ(ran[0].cwd, dir.at("work"));
  // The link step sees the driver's exports.
  EXPECT_EQ(ran[2].getenv("COLLECT_TOLVAR"), bin + "tolvar");
  // Paths are relative to the driver's own directory.
  EXPECT_EQ(ran[2]
                .getenv("COMPILER_PATH")
                .rfind(bin + "../libexec/tolvar/" + target + "/" + version + "/:", 0),
            0u)
      << ran[2].getenv("COMPILER_PATH");
  EXPECT_EQ(read_file(work("prog")).rfind("gathrin output from", 0), 0u);
}

TEST_F(EndToEnd, ExitStatusesAndSignalsOfTheStandins) {
  struct Case {
    std::string directive;
    std::vector<std::string> args;
    int code;
    std::string err; // a line the driver must write; "" for no output at all
  } cases[] = {
      {"exit 3", {}, 1, ""},
      {"exit 3", {"-pass-exit-codes"}, 3, ""},
      {"signal SEGV",
       {},
       4,
       "tolvar: internal compiler error: Segmentation fault signal terminated program "
       "brask"},
      {"signal KILL",
       {},
       1,
       "tolvar: fatal error: Killed signal terminated program brask"},
      {"signal TERM",
       {},
       1,
       "tolvar: fatal error: Terminated signal terminated program brask"},
      {"signal PIPE", {"-pipe"}, 2, ""},
  };
  for (const Case &c : cases) {
    source("a.c", "standin: " + c.directive + "\n");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-c", "a.c"});
    Result r = driver("tolvar", args);
    EXPECT_EQ(r.exit_code(), c.code) << c.directive << "\n" << r.err;
    if (c.err.empty())
      EXPECT_EQ(r.err, "") << c.directive;
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work("a.o"))) << c.directive;
    runs();
  }
}

TEST_F(EndToEnd, InterruptMidCompileKillsTheDriverAndCleansUp) {
  std::string release = dir.at("release");
  source("a.c", "standin: wait " + release + "\n");
  Started s = start(bin + "tolvar", {"-c", "a.c"}, env, dir.path, dir.at("work"));
  for (int i = 0; i < 600 && !fs::exists(release + ".running"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(release + ".running"));
  // As a terminal does: the whole process group.
  kill(-s.pid, SIGINT);
  Result r = finish(s);
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGINT) << r.status;
  EXPECT_FALSE(fs::exists(work("a.o")));
  runs();
}

// A compiler proper dying after an earlier failure: one line, without a
// line number the driver never had.
TEST_F(EndToEnd, SignalAfterAnEarlierErrorBailsOut) {
  source("a.c", "standin: exit 1\n");
  source("b.c", "standin: signal SEGV\n");
  Result r = driver("tolvar", {"-c", "a.c", "b.c"});
  EXPECT_EQ(r.exit_code(), 4);
  EXPECT_EQ(r.err, "tolvar: confused by earlier errors, bailing out\n");
  runs();
}

// In the sanitizer build the installed drivers are sanitized too: with
// leak detection on, an ordinary run that expanded a response file and
// read a spec set three times reports nothing.
TEST_F(EndToEnd, ResponseFilesAndReplacedSpecsLeakNothing) {
#if TOLVAR_UNDER_ASAN
  env["ASAN_OPTIONS"] = "detect_leaks=1";
#endif
  source("a.c", "int a;\n");
  source("twice.specs", "*cpp:\n-DONE\n\n*cpp:\n+ -DTWO\n\n*cpp:\n-DTHREE\n\n");
  source("link.rsp", "-specs=twice.specs a.c -o prog\n");
  source("compile.rsp", "-specs=twice.specs -c @more.rsp\n");
  source("more.rsp", "a.c\n");
  struct Case {
    std::string program;
    std::string rsp;
    Tools tools;
    bool cpp_spec; // the compiler proper gets the spec cpp (C++ has its own)
  } cases[] = {
      {"tolvar", "@link.rsp", {"brask", "as", "gathrin"}, true},
      {"vemmix", "@link.rsp", {"braskplus", "as", "gathrin"}, false},
      {"ostrel", "@compile.rsp", {"brask", "as"}, true},
  };
  for (const Case &c : cases) {
    Result r = driver(c.program, {c.rsp});
    EXPECT_EQ(r.exit_code(), 0) << c.program << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.program;
    std::vector<StandinRun> ran = runs();
    EXPECT_EQ(tools_of(ran), c.tools) << c.program;
    if (c.cpp_spec && !ran.empty())
      EXPECT_NE(std::find(ran[0].argv.begin(), ran[0].argv.end(), "-DTHREE"),
                ran[0].argv.end())
          << c.program << ": " << testing::PrintToString(ran[0].argv);
  }
}

TEST_F(EndToEnd, OneFailingInputOfTwo) {
  struct Case {
    std::string failing; // the input whose tool fails after writing its output
    std::string text;
  } cases[] = {
      {"a.c", "standin: exit 1\n"},
      // The assembler writes a.o and then fails: a.o goes.
      {"a.s", "standin: fail-after-output 1\n"},
  };
  for (const Case &c : cases) {
    source(c.failing, c.text);
    source("b.c", "int b;\n");
    Result r = driver("tolvar", {"-c", c.failing, "b.c"});
    EXPECT_EQ(r.exit_code(), 1) << r.err;
    EXPECT_FALSE(fs::exists(work("a.o"))) << c.failing;
    EXPECT_EQ(read_file(work("b.o")).rfind("as output from", 0), 0u) << c.failing;
    EXPECT_EQ(tools_of(runs()).back(), "as");
    fs::remove(work("b.o"));
  }
}

// The words of each command line of a -### echo, as /bin/sh reads them.
std::vector<std::vector<std::string>> shell_words(const std::string &echo,
                                                  const ScratchDir &dir) {
  std::string script;
  for (size_t at = 0; at < echo.size();) {
    size_t end = echo.find('\n', at);
    std::string line = echo.substr(at, end - at);
    at = end == std::string::npos ? echo.size() : end + 1;
    if (line.rfind(" ", 0) == 0)
      script += "printf '%s\\0' " + line + "; printf '\\n\\0'\n";
  }
  dir.write("echo.sh", script);
  Result r = run("/bin/sh", {dir.at("echo.sh")}, {}, dir.path);
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::vector<std::vector<std::string>> commands(1);
  for (const std::string &w : split_nul(r.out)) {
    if (w == "\n")
      commands.emplace_back();
    else
      commands.back().push_back(w);
  }
  commands.pop_back();
  return commands;
}

TEST_F(EndToEnd, EchoedCommandsAreWhatTheToolsReceive) {
  source("my file.c", "int x;\n");
  std::vector<std::string> args = {"-save-temps", "-DQ=\"a b\"$c`d`\\e", "-I",
                                   "inc dir",     "my file.c",           "-o",
                                   "out prog"};
  std::vector<std::string> echo_args = args;
  echo_args.insert(echo_args.begin(), "-###");
  for (const char *program : {"tolvar", "vemmix"}) {
    Result echo = driver(program, echo_args);
    ASSERT_EQ(echo.exit_code(), 0) << echo.err;
    std::vector<std::vector<std::string>> echoed = shell_words(echo.err, dir);
    EXPECT_TRUE(runs().empty());
    Result real = driver(program, args);
    ASSERT_EQ(real.exit_code(), 0) << real.err;
    std::vector<StandinRun> ran = runs();
    ASSERT_EQ(echoed.size(), ran.size()) << echo.err;
    for (size_t i = 0; i < ran.size(); i++) {
      std::vector<std::string> received = ran[i].argv;
      // The echo shows the program as found, the tool gets its full path.
      EXPECT_EQ(fs::path(echoed[i][0]).filename(), ran[i].tool);
      received.erase(received.begin());
      echoed[i].erase(echoed[i].begin());
      EXPECT_EQ(echoed[i], received) << program << " command " << i;
    }
    for (const auto &e : fs::directory_iterator(dir.at("work")))
      if (e.path().filename() != "my file.c")
        fs::remove(e.path());
  }
}

TEST_F(EndToEnd, OutputNamesAreWrittenToTheRecordFile) {
  source("a.c", "int a;\n");
  std::string record = dir.at("outfiles");
  env["_TOLVAR_WRITE_OUTFILES"] = record;
  // The -o name of each run, and each output the specs mark as one (the
  // object of -c named after the input; the temporary object of a link).
  EXPECT_EQ(driver("tolvar", {"-c", "a.c", "-o", "x.o"}).exit_code(), 0);
  EXPECT_EQ(driver("tolvar", {"-c", "a.c"}).exit_code(), 0);
  EXPECT_EQ(driver("tolvar", {"a.c", "-o", "prog"}).exit_code(), 0);
  std::string text = read_file(record);
  std::string tmp = dir.at("tmp/");
  ASSERT_EQ(text.rfind("x.o\na.o\nprog\n" + tmp, 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 3), ".o\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  env["_TOLVAR_WRITE_OUTFILES"] = "";
  EXPECT_EQ(driver("tolvar", {"-c", "a.c", "-o", "y.o"}).exit_code(), 0);
  EXPECT_EQ(read_file(record), text);
  runs();
}

TEST_F(EndToEnd, TimeFileLinesGiveTimesAndTheCommand) {
  // Enough work in the stand-in to be measured.
  source("a.c", "standin: busy 30\n");
  std::string times = dir.at("times");
  Result r = driver("tolvar", {"-time=" + times, "-c", "a.c", "-DV=\"1 2\""});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::string text = read_file(times);
  ASSERT_FALSE(text.empty());
  // "USER SYSTEM PROGRAM WORDS...": each line of a command that took time.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(at, end - at);
    at = end + 1;
    double user = -1, sys = -1;
    char prog[64] = "";
    ASSERT_EQ(sscanf(line.c_str(), "%lg %lg %63s", &user, &sys, prog), 3) << line;
    EXPECT_GE(user, 0);
    EXPECT_GE(sys, 0);
    EXPECT_GT(user + sys, 0);
    EXPECT_TRUE(std::string(prog) == "brask" || std::string(prog) == "as") << line;
    if (std::string(prog) == "brask")
      EXPECT_NE(line.find(" -D \"V=\\\"1 2\\\"\" "), std::string::npos) << line;
  }
  runs();
}

TEST_F(EndToEnd, CxxDriverUsesTheCxxCompilerAndLibrary) {
  source("a.c", "int a;\n");
  Result r = driver("vemmix", {"-###", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::vector<std::vector<std::string>> commands = shell_words(r.err, dir);
  ASSERT_EQ(commands.size(), 3u) << r.err;
  EXPECT_EQ(fs::path(commands[0][0]).filename(), "braskplus");
  EXPECT_EQ(fs::path(commands[2][0]).filename(), "gathrin");
  EXPECT_NE(std::find(commands[2].begin(), commands[2].end(), "-lcorvix"),
            commands[2].end());
  r = driver("vemmix", {"-###", "-c", "a.c"});
  commands = shell_words(r.err, dir);
  ASSERT_EQ(commands.size(), 2u) << r.err;
  EXPECT_EQ(fs::path(commands[0][0]).filename(), "braskplus");
  EXPECT_EQ(fs::path(commands[1][0]).filename(), "as");
}

// A -x holds for every input after it until the next -x; -x none leaves
// the inputs to their suffixes, which make C-style names C++ under vemmix.
TEST_F(EndToEnd, CxxDriverKeepsTheUsersLanguage) {
  struct Case {
    std::vector<std::string> args;
    Tools compilers; // the tool that first reads a.c, then b.c
  } cases[] = {
      // clang-format off
      {{"a.c"}, {"braskplus"}},
      {{"a.c", "b.c"}, {"braskplus", "braskplus"}},
      {{"-x", "c", "a.c"}, {"brask"}},
      {{"-x", "c", "a.c", "b.c"}, {"brask", "brask"}},
      {{"-x", "c++", "a.c"}, {"braskplus"}},
      {{"-x", "c++", "a.c", "b.c"}, {"braskplus", "braskplus"}},
      {{"-x", "none", "a.c"}, {"braskplus"}},
      {{"-x", "none", "a.c", "b.c"}, {"braskplus", "braskplus"}},
      {{"-x", "assembler", "a.c"}, {"as"}},
      {{"-x", "assembler", "a.c", "b.c"}, {"as", "as"}},
      {{"-x", "c", "a.c", "-x", "none", "b.c"}, {"brask", "braskplus"}},
      {{"-x", "assembler", "a.c", "-x", "c", "b.c"}, {"as", "brask"}},
      // clang-format on
  };
  source("a.c", "");
  source("b.c", "");
  for (const Case &c : cases) {
    std::vector<std::string> args = {"-c"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = driver("vemmix", args);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<StandinRun> ran = runs();
    Tools readers;
    for (const char *input : {"a.c", "b.c"}) {
      if (std::find(c.args.begin(), c.args.end(), input) == c.args.end())
        continue;
      auto reads = [&](const StandinRun &run) {
        return std::find(run.argv.begin() + 1, run.argv.end(), input) != run.argv.end();
      };
      auto first = std::find_if(ran.begin(), ran.end(), reads);
      readers.push_back(first == ran.end() ? "(none)" : first->tool);
    }
    EXPECT_EQ(readers, c.compilers) << testing::PrintToString(c.args);
  }
}

// The install step puts the two libraries beside the system.
TEST_F(EndToEnd, LibrariesBesideTheSystem) {
  for (const char *lib : {"libpkgconf.so.3", "libpcre2-8.so.0"}) {
    std::string text = read_file(install + "/lib/" + lib);
    EXPECT_EQ(text.substr(0, 4), "\x7f"
                                 "ELF")
        << lib;
  }
  // pkgconf's separate objects and PCRE2 as one object.
  std::string pcre2 = read_file(install + "/lib/libpcre2-8.o");
  EXPECT_EQ(pcre2.substr(0, 4), "\x7f"
                                "ELF");
  EXPECT_NE(pcre2.find("pcre2_compile_8"), std::string::npos);
  std::string parser = read_file(install + "/lib/libpkgconf/parser.o");
  EXPECT_EQ(parser.substr(0, 4), "\x7f"
                                 "ELF");
}

// A copy of the installation finds its own tools, not the original's.
TEST_F(EndToEnd, CopiedInstallationRunsItsOwnTools) {
  std::string copy = dir.at("copy");
  fs::copy(install, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  bin = copy + "/bin/";
  source("a.c", "int a;\n");
  Result r = driver("ostrel", {"-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::vector<StandinRun> ran = runs();
  ASSERT_EQ(ran.size(), 2u);
  for (const StandinRun &run : ran)
    EXPECT_EQ(run.argv[0].rfind(copy + "/", 0), 0u) << run.argv[0];
}

// The stand-ins answer as the programs they stand for would, so the drivers
// look as they would with real ones: a missing source fails, -E prints the
// preprocessed text, and runs that ask only for help or a version make
// nothing.
TEST_F(EndToEnd, DriversWithTheStandinsAsAUserSeesThem) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int code;
    std::string out; // a text standard output must hold
    std::string err; // a text standard error must hold
  } cases[] = {
      // clang-format off
      {"tolvar", {"-c", "nosuch.c"}, 1, "", "brask: error: nosuch.c: No such file or directory\n"},
      {"tolvar", {"-E", "hello.c"}, 0, "# 1 \"hello.c\"\nint hello;\n", ""},
      {"tolvar", {"--target-help"}, 0, "Linker options", ""},
      {"tolvar", {"--target-help", "hello.c"}, 0, "gathrin", ""},
      {"tolvar", {"-v", "--help"}, 0, "brask", ""},
      {"tolvar", {"-v", "--help", "-c", "hello.c"}, 0, "brask", ""},
      {"tolvar", {"-v", "--version"}, 0, "gathrin", ""},
      {"vemmix", {"-v", "--version"}, 0, "gathrin", ""},
      // The link step's help comes after the runtime's specs were looked for.
      {"ostrel", {"-v", "--help"}, 0, "gathrin", ""},
      // clang-format on
  };
  source("hello.c", "int hello;\n");
  for (const Case &c : cases) {
    std::string label = c.program + " " + testing::PrintToString(c.args);
    Result r = driver(c.program, c.args);
    EXPECT_EQ(r.exit_code(), c.code) << label << "\n" << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << label << "\n" << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << label << "\n" << r.err;
    std::vector<std::string> made;
    for (const auto &e : fs::directory_iterator(dir.at("work")))
      if (e.path().filename() != "hello.c")
        made.push_back(e.path().filename().string());
    EXPECT_TRUE(made.empty()) << label << ": " << testing::PrintToString(made);
    for (const std::string &name : made)
      fs::remove_all(work(name));
    runs();
  }
}

// A user's dependency files and response files, with the stand-ins in the
// installation: the rules are ones make reads, the link reads the objects
// through the driver's own response file, and a response file that cannot be
// read fails the run.
TEST_F(EndToEnd, DependencyAndResponseFilesAsAUserMeetsThem) {
  source("hello.c", "#include \"hello.h\"\nint hello;\n");
  source("hello.h", "int hello;\n");
  source("calc.f90", "program calc\nend program calc\n");
  source("hello.o", "brask output from hello.c\n");
  source("other one.o", "brask output from other one.c\n");
  source("objs.rsp", "hello.o 'other one.o'\n-o prog\n");
  const std::vector<std::string> given = {"calc.f90", "hello.c",     "hello.h",
                                          "hello.o",  "other one.o", "objs.rsp"};
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int code;
    std::string err;
    std::string file, text; // the file made, and what it holds
  } cases[] = {
      // clang-format off
      {"tolvar", {"-MD", "-c", "hello.c"}, 0, "", "hello.d", "hello.o: hello.c hello.h\n"},
      {"tolvar", {"-MM", "-MF", "main.d", "hello.c"}, 0, "", "main.d", "hello.o: hello.c hello.h\n"},
      {"tolvar", {"-MM", "-MP", "hello.c", "-o", "deps"}, 0, "", "deps", "hello.o: hello.c hello.h\nhello.h:\n"},
      {"vemmix", {"-x", "c++", "-MMD", "-MT", "$(OBJ)", "-E", "hello.c", "-o", "hello.ii"}, 0, "", "hello.d", "$(OBJ): hello.c hello.h\n"},
      {"ostrel", {"-cpp", "-MD", "-c", "calc.f90"}, 0, "", "calc.d", "calc.o: calc.f90\n"},
      {"tolvar", {"@objs.rsp"}, 0, "", "prog", "gathrin output from hello.o other one.o\n"},
      {"tolvar", {"@missing.rsp"}, 1, "gathrin: error: @missing.rsp: No such file or directory\n", "", ""},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::string label = c.program + " " + testing::PrintToString(c.args);
    Result r = driver(c.program, c.args);
    EXPECT_EQ(r.exit_code(), c.code) << label << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << label;
    std::vector<std::string> made;
    for (const auto &e : fs::directory_iterator(dir.at("work")))
      if (std::find(given.begin(), given.end(), e.path().filename()) == given.end())
        made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    if (c.file.empty()) {
      EXPECT_EQ(made, std::vector<std::string>{}) << label;
    } else {
      EXPECT_NE(std::find(made.begin(), made.end(), c.file), made.end())
          << label << ": " << testing::PrintToString(made);
      EXPECT_EQ(read_file(work(c.file)), c.text) << label;
    }
    for (const std::string &name : made)
      fs::remove_all(work(name));
    runs();
  }
}

// A Makefile as a C user writes it, with -MMD -MP, through the installed
// driver and stand-ins: after a full build make rebuilds only what a changed
// header touches, goes on when a header is removed, and otherwise does
// nothing. make runs with the fixture's PATH, so nothing but the
// installation compiles.
TEST_F(EndToEnd, MakefileWithGeneratedDependenciesRebuildsOnlyWhatChanged) {
  const std::string cc = bin + "tolvar";
  source("Makefile", "CC = " + cc +
                         "\n"
                         "OBJS = main.o util.o other.o\n"
                         "prog: $(OBJS)\n"
                         "\t$(CC) -o $@ $(OBJS)\n"
                         "%.o: %.c\n"
                         "\t$(CC) -MMD -MP -Iinclude -c $< -o $@\n"
                         "-include $(OBJS:.o=.d)\n");
  source("util.h", "int util(void);\n");
  source("include/config.h", "#define LEVEL 1\n");
  source("main.c", "#include \"util.h\"\nint main(void) { return util(); }\n");
  source("util.c", "#include \"util.h\"\nint util(void) { return 0; }\n");
  source("other.c", "#include \"config.h\"\nint other(void) { return LEVEL; }\n");
  Env make_env = env;
  for (const char *name :
       {"MAKEFLAGS", "MAKELEVEL", "MFLAGS", "MAKEFILES", "GNUMAKEFLAGS"})
    make_env[name] = "";
  make_env["LC_ALL"] = "C";
  auto make = [&] { return run(GNU_MAKE, {"-r"}, make_env, dir.path, dir.at("work")); };
  // Every file made older than now, the sources older than what was built
  // from them, so that a change made now is newer than every output.
  auto age = [&] {
    auto now = fs::file_time_type::clock::now();
    for (const auto &e : fs::recursive_directory_iterator(dir.at("work"))) {
      std::string ext = e.path().extension().string();
      bool made = ext == ".o" || ext == ".d" || e.path().filename() == "prog";
      fs::last_write_time(e.path(), now - std::chrono::seconds(made ? 60 : 120));
    }
  };
  auto compile = [&](const std::string &name) {
    return cc + " -MMD -MP -Iinclude -c " + name + ".c -o " + name + ".o\n";
  };
  const std::string link = cc + " -o prog main.o util.o other.o\n";
  const std::string up_to_date = "make: 'prog' is up to date.\n";

  Result r = make();
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.out, compile("main") + compile("util") + compile("other") + link);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(work("main.d")), "main.o: main.c util.h\nutil.h:\n");
  EXPECT_EQ(read_file(work("other.d")),
            "other.o: other.c include/config.h\ninclude/config.h:\n");
  EXPECT_EQ(read_file(work("prog")), "gathrin output from main.o util.o other.o\n");
  age();
  r = make();
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.out, up_to_date);

  // A changed header: the objects of the sources that include it.
  source("util.h", "int util(void); /* changed */\n");
  r = make();
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.out, compile("main") + compile("util") + link);
  r = make();
  EXPECT_EQ(r.out, up_to_date);

  // A header removed with its #include: -MP's empty rule lets make go on.
  age();
  fs::remove(work("include/config.h"));
  source("other.c", "int other(void) { return 1; }\n");
  r = make();
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.out, compile("other") + link);
  EXPECT_EQ(read_file(work("other.d")), "other.o: other.c\n");
  r = make();
  EXPECT_EQ(r.out, up_to_date);
  runs();
}

// ostrel links with its runtime. The runtime's specs file is read when the
// installation has one; a file of that name in the current directory is the
// user's and is never read.
TEST_F(EndToEnd, FortranLinkReadsTheRuntimeSpecsOfTheInstallationOnly) {
  std::string copy = dir.at("copy");
  fs::copy(install, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  bin = copy + "/bin/";
  source("hello.f90", "program hello\nend program hello\n");
  auto link_words = [&](const std::vector<std::string> &args, Result *r) {
    *r = driver("ostrel", args);
    std::vector<StandinRun> ran = runs();
    return ran.empty() ? std::vector<std::string>{} : ran.back().argv;
  };
  auto has = [](const std::vector<std::string> &words, const std::string &word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };

  // No specs file anywhere: the link runs with the runtime library.
  Result r;
  std::vector<std::string> words = link_words({"hello.f90", "-o", "hello"}, &r);
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(fs::path(words[0]).filename(), "gathrin");
  EXPECT_TRUE(has(words, "-lostrel")) << testing::PrintToString(words);
  EXPECT_EQ(read_file(work("hello")).rfind("gathrin output from", 0), 0u);
  // -v says it was not found, as a specs file's %include_noerr does.
  words = link_words({"-v", "hello.f90", "-o", "hello"}, &r);
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_NE(r.err.find("\ncould not find specs file libostrel.spec\n"), std::string::npos)
      << r.err;

  // One only in the current directory is not read, also when an empty
  // element of LIBRARY_PATH makes the current directory a prefix; nor one
  // in a directory that a relative element names.
  source("libostrel.spec", "*lib:\n-lFROM_CWD\n\n");
  source("sub/libostrel.spec", "*lib:\n-lFROM_CWD\n\n");
  for (const std::string &library_path :
       {std::string(), dir.at("nolib") + ":", std::string("sub:") + dir.at("nolib")}) {
    env["LIBRARY_PATH"] = library_path;
    words = link_words({"-v", "hello.f90", "-o", "hello"}, &r);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.err.find("Reading specs from"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\ncould not find specs file libostrel.spec\n"),
              std::string::npos);
    EXPECT_FALSE(has(words, "-lFROM_CWD")) << testing::PrintToString(words);
    EXPECT_TRUE(has(words, "-lostrel"));
  }
  env["LIBRARY_PATH"] = "";

  // The installation's is read, and its *lib is used.
  dir.write("copy/lib/tolvar/" + target + "/" + version + "/libostrel.spec",
            "*lib:\n-lFROM_INSTALL\n\n");
  words = link_words({"-v", "hello.f90", "-o", "hello"}, &r);
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_NE(r.err.find("Reading specs from "), std::string::npos) << r.err;
  EXPECT_TRUE(has(words, "-lFROM_INSTALL")) << testing::PrintToString(words);
  EXPECT_FALSE(has(words, "-lFROM_CWD"));
  EXPECT_TRUE(has(words, "-lostrel"));
}

} // namespace

namespace {

// Multilib strings from a -specs= file: the directory the switches select,
// the list of multilibs, and the exclusions.
TEST_F(EndToEnd, MultilibSelectionFromASpecsFile) {
  std::string specs = dir.write("ml.specs", "*multilib:\n"
                                            ". !static !pthread;\n"
                                            "st:../lib-st:st-arch static;\n"
                                            "pt pthread !static;\n"
                                            "\n"
                                            "*multilib_matches:\n"
                                            "static static;pthread pthread;\n"
                                            "\n"
                                            "*multilib_exclusions:\n"
                                            "static pthread;\n"
                                            "\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      // clang-format off
      {{"-print-multi-directory"}, ".\n"},
      {{"-print-multi-os-directory"}, ".\n"},
      {{"-print-multiarch"}, "\n"},
      {{"-static", "-print-multi-directory"}, "st\n"},
      {{"-static", "-print-multi-os-directory"}, "../lib-st\n"},
      {{"-static", "-print-multiarch"}, "st-arch\n"},
      {{"-pthread", "-print-multi-directory"}, "pt\n"},
      {{"-pthread", "-print-multi-os-directory"}, "pt\n"},
      // An exclusion holds: no multilib at all.
      {{"-static", "-pthread", "-print-multi-directory"}, ".\n"},
      {{"-print-multi-lib"}, ".;\nst;@static\npt;@pthread\n"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"-specs=" + specs};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = driver("tolvar", args);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
  // A default multilib word holds without its switch, and the entry made
  // of default words alone is not listed.
  std::string defaults = dir.write("defaults.specs", "*multilib:\n"
                                                     "st static;\n"
                                                     "sh shared;\n"
                                                     "\n"
                                                     "*multilib_matches:\n"
                                                     "static static;shared shared;\n"
                                                     "\n"
                                                     "*multilib_defaults:\n"
                                                     "static\n"
                                                     "\n"
                                                     "*multilib_options:\n"
                                                     "static/shared\n"
                                                     "\n");
  EXPECT_EQ(driver("tolvar", {"-specs=" + defaults, "-print-multi-directory"}).out,
            "st\n");
  EXPECT_EQ(driver("tolvar", {"-specs=" + defaults, "-print-multi-lib"}).out,
            "sh;@shared\n");
  // A matched switch stands for its replacement, which the select string
  // tests: -mfoo counts as mbar.
  std::string renamed = dir.write("renamed.specs", "*multilib:\n"
                                                   ". !mbar;\n"
                                                   "bar mbar;\n"
                                                   "\n"
                                                   "*multilib_matches:\n"
                                                   "mfoo mbar;\n"
                                                   "\n");
  EXPECT_EQ(
      driver("tolvar", {"-specs=" + renamed, "-mfoo", "-print-multi-directory"}).out,
      "bar\n");
  EXPECT_EQ(driver("tolvar", {"-specs=" + renamed, "-print-multi-directory"}).out, ".\n");
  // The built-in strings: one multilib, the default.
  EXPECT_EQ(driver("tolvar", {"-print-multi-lib"}).out, ".;\n");
  EXPECT_EQ(driver("tolvar", {"-print-multi-directory"}).out, ".\n");
}

TEST_F(EndToEnd, InvalidMultilibStringsAreFatal) {
  struct Case {
    std::string specs;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"*multilib:\nnoblank;\n\n",
       {"-c", "a.c"},
       "tolvar: fatal error: multilib select 'noblank;' '' is invalid\n"},
      {"*multilib:\nnoblank;\n\n",
       {"-print-multi-lib"},
       "tolvar: fatal error: multilib select 'noblank;' '' is invalid\n"},
      {"*multilib_exclusions:\nstatic\n\n",
       {"-c", "a.c"},
       "tolvar: fatal error: multilib exclusions 'static' is invalid\n"},
      {"*multilib_matches:\nstatic;\n\n*multilib:\n. x;\n\n",
       {"-c", "a.c"},
       "tolvar: fatal error: multilib spec 'static;' is invalid\n"},
  };
  source("a.c", "");
  for (const Case &c : cases) {
    std::string specs = dir.write("bad.specs", c.specs);
    std::vector<std::string> args = {"-specs=" + specs};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = driver("tolvar", args);
    EXPECT_EQ(r.exit_code(), 1) << c.specs;
    EXPECT_EQ(r.err, c.err + "compilation terminated.\n");
    EXPECT_TRUE(runs().empty());
  }
}

// A user's specs file comes after the built-in specs: its definitions win
// and its self spec is applied last; what it mentions is accepted.
TEST_F(EndToEnd, UserSpecsFileOverridesAndAddsSelfSpecs) {
  std::string specs = dir.write("user.specs", "*self_spec:\n"
                                              "-DFROM_SELF %{fmine:-DMINE}\n"
                                              "\n"
                                              "*cpp:\n"
                                              "-DUSER_CPP\n"
                                              "\n");
  source("a.c", "");
  Result r = driver("tolvar", {"-specs=" + specs, "-fmine", "-###", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::vector<std::vector<std::string>> commands = shell_words(r.err, dir);
  ASSERT_FALSE(commands.empty());
  std::string cc;
  for (const std::string &w : commands[0])
    cc += w + " ";
  for (const char *words : {" -DUSER_CPP ", " -D FROM_SELF ", " -D MINE "})
    EXPECT_NE(cc.find(words), std::string::npos) << words << "\n" << r.err;
  EXPECT_EQ(cc.find("-D__DYNAMIC__"), std::string::npos);
  // Without the file, -fmine is unknown.
  r = driver("tolvar", {"-fmine", "-###", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 1);
}

// A spec that a specs file replaces while the inputs are expanded (here
// %:include, run for each input) is read as its new text from then on: the
// old text is freed, and the new one, of the same length but with its
// alternatives elsewhere, may take its place in memory.
TEST_F(EndToEnd, SpecReplacedBetweenInputsIsReadAfresh) {
  const std::string first = "%{!fno-such:-DFIRST;:-DNEVER}";
  const std::string second = "%{fno-such:-DNEVER;:-DSECOND}";
  ASSERT_EQ(first.size(), second.size());
  source("second.specs", "*pick:\n" + second + "\n\n");
  std::string specs = dir.write("user.specs", "*pick:\n" + first + "\n\n" +
                                                  "*cpp:\n+ %(pick) %:include(" +
                                                  work("second.specs") + ")\n\n");
  source("a.c", "");
  source("b.c", "");
  Result r = driver("tolvar", {"-specs=" + specs, "-###", "-c", "a.c", "b.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::vector<std::string> defines;
  for (const std::vector<std::string> &command : shell_words(r.err, dir))
    for (const std::string &w : command)
      if (w.rfind("-D", 0) == 0 && w != "-D__DYNAMIC__")
        defines.push_back(w);
  EXPECT_EQ(defines, (std::vector<std::string>{"-DFIRST", "-DSECOND"})) << r.err;
}

// The driver remembers where it found each program only until it runs a
// child: a program that an earlier step makes is found by the later ones.
TEST_F(EndToEnd, ProgramMadeByAnEarlierStepIsFoundByTheLaterOnes) {
  source("a.c", "int a;\n");
  source("b.c", "int b;\n");
  // A compiler in a -B directory that, compiling b.c, moves an assembler
  // in beside itself; before that, the installation's assembler is the one.
  std::string bdir = dir.at("bdir");
  make_executable(dir.at("spare/as"), "#!/bin/sh\n: >'" + bdir + "/as-ran'\n");
  std::string move = "/bin/mv '" + dir.at("spare/as") + "' '" + bdir + "/as'";
  make_executable(bdir + "/brask", "#!/bin/sh\nfor arg; do\n  [ \"$arg\" = b.c ] && " +
                                       move + "\ndone\nexit 0\n");
  Result r = driver("tolvar", {"-B" + bdir + "/", "-c", "a.c", "b.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  // The installation's assembler ran for a.c alone, the new one for b.c.
  EXPECT_EQ(tools_of(runs()), (Tools{"as"}));
  EXPECT_TRUE(fs::exists(bdir + "/as-ran"));
}

TEST_F(EndToEnd, InputChecksBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{}, 1, "tolvar: fatal error: no input files\ncompilation terminated.\n"},
      {{"-c", "-o", "x.o", "a.c", "b.c"},
       1,
       "tolvar: fatal error: cannot specify '-o' with '-c', '-S' or '-E' with multiple "
       "files\ncompilation terminated.\n"},
      // Its own -x gives the second input another compiler: still two outputs
      // for the one -o file.
      {{"-c", "-o", "x.o", "-x", "c", "a.c", "-x", "assembler", "b.s"},
       1,
       "tolvar: fatal error: cannot specify '-o' with '-c', '-S' or '-E' with multiple "
       "files\ncompilation terminated.\n"},
      {{"x.m"},
       1,
       "tolvar: error: x.m: Objective-C compiler not installed on this system\n"},
  };
  source("a.c", "");
  source("b.c", "");
  source("b.s", "");
  source("x.m", "");
  for (const Case &c : cases) {
    Result r = driver("tolvar", c.args);
    EXPECT_EQ(r.exit_code(), c.code) << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(runs().empty());
  }
  Result r = driver("tolvar", {"-c", "-o", "x.o", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(tools_of(runs()), (Tools{"brask", "as"}));
}

// An -o naming the input under another name (a hard link, a symbolic
// link, another spelling) is refused before anything runs; the source is
// untouched. A copy is another file and may be overwritten.
TEST_F(EndToEnd, OutputThatIsTheInputUnderAnotherName) {
  const std::string text = "int main() { return 0; }\n";
  source("a.c", text);
  fs::create_hard_link(work("a.c"), work("hard.c"));
  fs::create_symlink("a.c", work("soft.c"));
  fs::create_directories(work("sub"));
  fs::create_hard_link(work("a.c"), work("sub/hard.o"));
  fs::copy_file(work("a.c"), work("copy.c"));
  for (const char *output : {"hard.c", "soft.c", "./a.c", "sub/../a.c", "sub/hard.o"}) {
    SCOPED_TRACE(output);
    Result r = driver("tolvar", {"-c", "a.c", "-o", output});
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.err, std::string("tolvar: fatal error: input file '") + output +
                         "' is the same as output file\ncompilation terminated.\n");
    EXPECT_TRUE(runs().empty());
    EXPECT_EQ(read_file(work("a.c")), text);
  }
  // The input named through the link is checked the same way.
  Result r = driver("tolvar", {"-c", "hard.c", "-o", "a.c"});
  EXPECT_EQ(r.exit_code(), 1) << r.err;
  EXPECT_EQ(read_file(work("a.c")), text);
  r = driver("tolvar", {"-c", "a.c", "-o", "copy.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(tools_of(runs()), (Tools{"brask", "as"}));
  EXPECT_EQ(read_file(work("a.c")), text);
}

TEST_F(EndToEnd, LinkerInputsUnusedWithoutALink) {
  source("x.o", "");
  Result r = driver("tolvar", {"-c", "x.o"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.err, "tolvar: warning: x.o: linker input file unused because linking not "
                   "done\n");
  r = driver("tolvar", {"-c", "gone.o"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err,
            "tolvar: warning: gone.o: linker input file unused because linking not "
            "done\ntolvar: error: gone.o: linker input file not found: No such file "
            "or directory\n");
  EXPECT_TRUE(runs().empty());
}

TEST_F(EndToEnd, TargetHelpBannerComesBeforeTheLink) {
  source("a.c", "");
  Result r = driver("tolvar", {"--target-help", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_NE(r.out.find("\nLinker options\n==============\n\nUse \"-Wl,OPTION\" to pass "
                       "\"OPTION\" to the linker.\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(tools_of(runs()).back(), "gathrin");
}

TEST_F(EndToEnd, CompareDebugRunsTwiceAndComparesTheDumps) {
  source("a.c", "int a;\n");
  Result r = driver("tolvar", {"-fcompare-debug", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<StandinRun> ran = runs();
  ASSERT_EQ(tools_of(ran), (Tools{"brask", "as", "brask"}));
  auto has = [](const StandinRun &run, const std::string &word) {
    return std::find(run.argv.begin(), run.argv.end(), word) != run.argv.end();
  };
  // Only the second compilation gets what the second run adds.
  EXPECT_FALSE(has(ran[0], "-fcompare-debug-second"));
  EXPECT_TRUE(has(ran[2], "-fcompare-debug-second"));
  EXPECT_TRUE(has(ran[2], "-gtoggle"));

  r = driver("tolvar", {"-v", "-fcompare-debug", "-c", "a.c"});
  EXPECT_NE(r.err.find("tolvar: note: recompiling with '-fcompare-debug'\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tolvar: note: comparing final insns dumps\n"), std::string::npos);
  runs();

  source("a.c", "standin: dump-differs\n");
  r = driver("tolvar", {"-fcompare-debug", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err, "tolvar: error: a.c: '-fcompare-debug' failure (length)\n");
  EXPECT_FALSE(fs::exists(work("a.o")));
  runs();
}

} // namespace

namespace {

// The fixture's TearDown checks, after each of these, that TMPDIR is empty;
// tests of several cases check after each case too.

// The names in DIR, sorted; with CLEAR, they are removed.
std::vector<std::string> names_in(const std::string &dir, bool clear = false) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
    if (clear)
      fs::remove_all(e.path());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// -fsyntax-only writes its output to %j; under -save-temps that is a fresh
// temporary file, not the input's base name, which a user's file may hold.
TEST_F(EndToEnd, SaveTempsSyntaxOnlyLeavesAFileNamedLikeTheInputAlone) {
  source("a.c", "int a;\n");
  source("a", "the user's program\n");
  Result r = driver("tolvar", {"-save-temps", "-fsyntax-only", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(read_file(work("a")), "the user's program\n");
  std::vector<StandinRun> ran = runs();
  ASSERT_FALSE(ran.empty());
  const std::vector<std::string> &argv = ran.back().argv;
  auto o = std::find(argv.begin(), argv.end(), "-o");
  ASSERT_NE(o, argv.end());
  ASSERT_NE(o + 1, argv.end());
  EXPECT_EQ(o[1].rfind(dir.at("tmp/cc"), 0), 0u) << o[1];
}

// The compiler proper leaves the driver no file descriptor to spare, so the
// driver cannot make the temporary object of the link: it says so and
// exits with status 1, and its assembler file goes first.
TEST_F(EndToEnd, TemporaryFileThatCannotBeMadeEndsTheRunAfterCleaningUp) {
#if TOLVAR_UNDER_ASAN
  // The exit's leak check needs a descriptor to read the process's threads.
  env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  source("a.c", "standin: parent-files 0\n");
  Result r = driver("tolvar", {"a.c", "-o", "prog"});
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << r.status;
  EXPECT_EQ(r.err, "Cannot create temporary file in " + dir.at("tmp") +
                       "/: Too many open files\n");
  EXPECT_EQ(tools_of(runs()), (Tools{"brask"}));
  EXPECT_FALSE(fs::exists(work("prog")));
}

// TMPDIR is a file system with room for two temporary files: the first
// input's assembler file (which the second reuses) and object. The second
// input's object cannot be made: the run ends with status 1, no signal,
// and the files it made are gone.
TEST_F(EndToEnd, FullTemporaryDirectoryEndsTheRunWithStatusOne) {
  std::string tmp = dir.at("tmp");
  struct Case {
    std::string program, suffix, compiler;
  } cases[] = {
      {"tolvar", ".c", "brask"},
      {"vemmix", ".cc", "braskplus"},
      {"ostrel", ".f90", "sarnet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    source("a" + c.suffix, "");
    source("b" + c.suffix, "");
    SmallFsRun got = run_on_small_tmpfs(tmp, 3, [&] {
      Result r = driver(c.program, {"a" + c.suffix, "b" + c.suffix, "-o", "prog"});
      return std::to_string(r.status) + "\n" + r.err + "left:\n" + listing(tmp);
    });
    if (!got.unavailable.empty())
      GTEST_SKIP() << "no small file system on this machine: " << got.unavailable;
    EXPECT_EQ(got.text, std::to_string(1 << 8) + "\nCannot create temporary file in " +
                            tmp + "/: No space left on device\nleft:\n");
    EXPECT_EQ(tools_of(runs()), (Tools{c.compiler, "as", c.compiler}));
    EXPECT_FALSE(fs::exists(work("prog")));
  }
}

// A compiler proper's internal error under -freport-bug, with TMPDIR on a
// file system without an inode left: the reproduction, which needs files
// there, is given up, and the driver ends as the crash makes it end (its
// status 4 with -pass-exit-codes), not with status 1 for the full disk.
TEST_F(EndToEnd, FullTemporaryDirectoryKeepsTheInternalErrorOfReportBug) {
  std::string tmp = dir.at("tmp");
  source("a.c", "standin: exit 4\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    Tools tools; // sorted: under -pipe both start at once
  } cases[] = {
      {{"-pass-exit-codes", "-S", "a.c", "-o", "a.s"}, 4, {"brask"}},
      {{"-pass-exit-codes", "-pipe", "-c", "a.c"}, 4, {"as", "brask"}},
      {{"-S", "a.c", "-o", "a.s"}, 1, {"brask"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"-freport-bug"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SmallFsRun got = run_on_small_tmpfs(tmp, 1, [&] {
      Result r = driver("tolvar", args);
      return std::to_string(r.status) + "\n" + r.err + "left:\n" + listing(tmp);
    });
    if (!got.unavailable.empty())
      GTEST_SKIP() << "no small file system on this machine: " << got.unavailable;
    EXPECT_EQ(got.text, std::to_string(c.status << 8) + "\nleft:\n");
    Tools ran = tools_of(runs());
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, c.tools);
  }
}

// About 6,000 options from an @file: every command's environment holds
// them all in COLLECT_TOLVAR_OPTIONS, one string over the system's limit,
// though each command line is short. The driver names that variable and
// its size, runs nothing and leaves no temporary file.
TEST_F(EndToEnd, OptionsStringOverTheSystemsLimitIsNamed) {
  size_t limit = 32 * size_t(sysconf(_SC_PAGESIZE));
  std::string options;
  for (int i = 0; i < 6000; i++)
    options += "-DOPTION_NUMBER_" + std::to_string(i) + "=1\n";
  source("opts.rsp", options);
  source("a.c", "int a;\n");
  Result r = driver("tolvar", {"@opts.rsp", "a.c", "-o", "prog"});
  EXPECT_EQ(r.exit_code(), 1);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.err, m,
      std::regex("tolvar: fatal error: environment variable 'COLLECT_TOLVAR_OPTIONS' is "
                 "([0-9]+) bytes, over the system's limit of " +
                 std::to_string(limit) +
                 " for one variable\ncompilation terminated\\.\n")))
      << r.err;
  size_t size = std::stoul(m[1]);
  EXPECT_GT(size, limit);
  EXPECT_LT(size, 2 * options.size());
  EXPECT_TRUE(runs().empty());
  EXPECT_FALSE(fs::exists(work("prog")));
}

// A specs file that sets the tessaly spec, which the start-up sets again
// to the program it found: the run ends cleanly, with no block lost (a
// leak would end a sanitizer build's driver with LeakSanitizer's report).
TEST_F(EndToEnd, SpecsFileSettingTessalyLosesNothing) {
#if TOLVAR_UNDER_ASAN
  env["ASAN_OPTIONS"] = "detect_leaks=1";
#endif
  std::string specs = dir.write("tessaly.specs", "*tessaly:\nfrom-the-specs-file\n\n");
  source("a.c", "int main() { return 0; }\n");
  Result r = driver("tolvar", {"-specs=" + specs, "a.c", "-o", "prog"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tools_of(runs()), (Tools{"brask", "as", "gathrin"}));
}

// A user's spec that expands itself, or a specs file that includes itself,
// only for the assembler input: the C input is compiled, then the driver
// stops with a fatal error and deletes its temporary files.
TEST_F(EndToEnd, RecursiveSpecsEndInAFatalError) {
  dir.write("work/self.specs", "%include <self.specs>\n");
  dir.write("work/one.specs", "%include <two.specs>\n");
  dir.write("work/two.specs", "%include <one.specs>\n");
  struct Case {
    std::string specs;
    std::string err;
  } cases[] = {
      {"*asm_debug:\n%(asm_debug)\n", "spec 'asm_debug' expands itself"},
      {"*asm_debug:\n%(asm_options)\n\n*asm_options:\n+ %{.s:%(asm_debug)}\n",
       "spec 'asm_debug' expands itself"},
      {"*asm_debug:\n%:include(self.specs)\n", "specs file 'self.specs' includes itself"},
      {"*asm_debug:\n%:include(one.specs)\n", "specs file 'one.specs' includes itself"},
  };
  source("a.c", "int a;\n");
  source("d.s", "");
  for (const Case &c : cases) {
    std::string specs = dir.write("user.specs", c.specs);
    Result r = driver("tolvar", {"-specs=" + specs, "-c", "a.c", "d.s"});
    EXPECT_EQ(r.exit_code(), 1) << c.specs;
    EXPECT_EQ(r.err, "tolvar: fatal error: " + c.err + "\ncompilation terminated.\n");
    EXPECT_EQ(tools_of(runs()), (Tools{"brask", "as"})) << c.specs;
    EXPECT_TRUE(fs::exists(work("a.o")));
    fs::remove(work("a.o"));
  }
}

// Specs whose text doubles at every level, each naming the one below twice
// (only for the assembler input): past a bound far above any real command
// the expansion stops with a fatal error, after the C input was compiled,
// and the temporary files go. The words come from a long -D, so that the
// bound is crossed quickly: many words, or one word that keeps growing.
TEST_F(EndToEnd, SpecWhoseTextMultipliesEndsInAFatalError) {
  const std::string define = "-D" + std::string(60000, 'x');
  struct Case {
    std::string leaf;
    int levels;
  } cases[] = {
      {"%{D*}", 13},
      {"%{D*:-%*-}", 13},
  };
  source("a.c", "int a;\n");
  source("d.s", "");
  for (const Case &c : cases) {
    std::string specs = "*asm_options:\n+ %{.s:%(s" + std::to_string(c.levels) +
                        ")}\n\n*s0:\n" + c.leaf + "\n\n";
    for (int i = 1; i <= c.levels; i++) {
      std::string below = "%(s" + std::to_string(i - 1) + ")";
      std::string twice = c.leaf[3] == ':' ? below + below : below + " " + below;
      specs += "*s" + std::to_string(i) + ":\n" + twice + "\n\n";
    }
    std::string file = dir.write("user.specs", specs);
    Result r = driver("tolvar", {"-specs=" + file, define, "-c", "a.c", "d.s"});
    EXPECT_EQ(r.exit_code(), 1) << c.leaf;
    EXPECT_EQ(r.err, "tolvar: fatal error: spec expansion produces more than 268435456 "
                     "bytes of command text\ncompilation terminated.\n");
    EXPECT_EQ(tools_of(runs()), (Tools{"brask", "as"})) << c.leaf;
    EXPECT_TRUE(fs::exists(work("a.o")));
    fs::remove(work("a.o"));
  }
}

// The sanitizer runtime's own warnings where /proc is hidden: it cannot
// read the program's name or find its stack, and says so.
std::string without_sanitizer_warnings(const std::string &err) {
  static const std::regex warnings(
      "==[0-9]+==WARNING: [^\n]*\n|False positive error reports may follow\n|"
      "For details see https://github.com/google/sanitizers/issues/189\n");
  return std::regex_replace(err, warnings, "");
}

// Under a stack limit the driver cannot raise (a user's "ulimit -s 512"
// sets the hard limit too), specs nested 900 deep for the assembler input
// (450 named specs, each a conditional naming the next) would overflow the
// stack: the driver stops first, after the C input, and deletes that
// input's assembler file. Conditionals nested deeper still, which only the
// check of the switches that specs name reads, stop the driver before it
// runs anything. With the stack the driver normally has, both are read and
// the first expands. At 128 KiB the error itself must still fit below the
// point where nesting stops (the sanitizer build's frames are the larger).
// Where /proc is hidden (a chroot, a minimal container) the stack is found
// from where it began: the same specs stop as before, 999 braces stop
// before the first input's assembler step and its temporary file goes,
// while 60 braces still expand.
TEST_F(EndToEnd, SpecNestedDeeperThanTheStackAllowsIsFatal) {
  std::string expanded = "*asm_options:\n+ %{.s:%(s0)}\n\n";
  for (int i = 0; i < 450; i++)
    expanded += "*s" + std::to_string(i) + ":\n%{!v:" +
                (i + 1 < 450 ? "%(s" + std::to_string(i + 1) + ")" : "-deep") + "}\n\n";
  std::string validated = "*unused:\n";
  for (int i = 0; i < 20000; i++)
    validated += "%{!v:";
  validated += "x" + std::string(20000, '}') + "\n";
  auto braces = [](int n) {
    std::string text = "*asm_options:\n+ ";
    for (int i = 0; i < n; i++)
      text += "%{!v:";
    return text + "-deep" + std::string(n, '}') + "\n\n";
  };
  const std::string too_deep =
      "tolvar: fatal error: spec nesting too deep\ncompilation terminated.\n";
  // 999 braces stop the first input's assembler step; with the sanitizer
  // build's larger frames, the check of the switches stops them first.
#if TOLVAR_UNDER_ASAN
  const Tools braces_tools = {};
#else
  const Tools braces_tools = {"brask"};
#endif
  // 60 braces fit a 128 KiB stack in the release build; the sanitizer
  // build's frames would overflow it, so there the check stops them.
#if TOLVAR_UNDER_ASAN
  const int small_braces_code = 1;
  const std::string small_braces_err = too_deep;
  const Tools small_braces_tools = {"brask"};
#else
  const int small_braces_code = 0;
  const std::string small_braces_err;
  const Tools small_braces_tools = {"brask", "as", "as"};
#endif
  struct Case {
    std::string label;
    std::string specs;
    int stack_kib; // 0: the limit the driver has
    bool hide_proc;
    int code;
    std::string err;
    Tools tools;
  } cases[] = {
      {"expanded", expanded, 0, false, 0, "", {"brask", "as", "as"}},
      {"expanded", expanded, 512, false, 1, too_deep, {"brask", "as"}},
      {"expanded", expanded, 128, false, 1, too_deep, {"brask", "as"}},
      {"validated", validated, 0, false, 0, "", {"brask", "as", "as"}},
      {"validated", validated, 512, false, 1, too_deep, {}},
      {"validated", validated, 128, false, 1, too_deep, {}},
      {"expanded", expanded, 512, true, 1, too_deep, {"brask", "as"}},
      {"validated", validated, 512, true, 1, too_deep, {}},
      {"999 braces", braces(999), 512, true, 1, too_deep, braces_tools},
      {"60 braces", braces(60), 512, true, 0, "", {"brask", "as", "as"}},
      {"60 braces", braces(60), 128, false, small_braces_code, small_braces_err,
       small_braces_tools},
  };
  source("a.c", "int a;\n");
  source("d.s", "");
  for (const Case &c : cases) {
    std::string label = c.label + " at " + std::to_string(c.stack_kib) + " KiB" +
                        (c.hide_proc ? " without /proc" : "");
    std::string file = dir.write("user.specs", c.specs);
    std::vector<std::string> args = {"-specs=" + file, "-c", "a.c", "d.s"};
    if (c.stack_kib)
      args.insert(args.begin(),
                  {"-c",
                   "ulimit -s " + std::to_string(c.stack_kib) + " && exec \"$0\" \"$@\"",
                   bin + "tolvar"});
    auto run_driver = [&] {
      return c.stack_kib ? run("/bin/sh", args, env, dir.path, dir.at("work"))
                         : driver("tolvar", args);
    };
    Result r;
    if (c.hide_proc) {
      SmallFsRun got = run_on_small_tmpfs("/proc", 4, [&] {
        // The sanitizer runtime reads its options from /proc/self/environ
        // before the C library starts: the hidden /proc holds that file
        // alone, turning off the leak check, which lists the threads
        // through /proc.
        fs::create_directories("/proc/self");
        std::ofstream("/proc/self/environ") << "ASAN_OPTIONS=detect_leaks=0" << '\0';
        Result in = run_driver();
        return std::to_string(in.status) + "\n" + in.err;
      });
      if (!got.unavailable.empty())
        GTEST_SKIP() << "no mount namespace to hide /proc in: " << got.unavailable;
      size_t split = got.text.find('\n');
      r.status = std::stoi(got.text.substr(0, split));
      r.err = without_sanitizer_warnings(got.text.substr(split + 1));
    } else {
      r = run_driver();
    }
    EXPECT_EQ(r.exit_code(), c.code) << label << ": " << r.status;
    EXPECT_EQ(r.err, c.err) << label;
    std::vector<StandinRun> ran = runs();
    EXPECT_EQ(tools_of(ran), c.tools) << label;
    // The assembler of d.s got the word at the bottom of the chain.
    if (c.code == 0 && c.specs != validated && ran.size() == 3)
      EXPECT_NE(std::find(ran[2].argv.begin(), ran[2].argv.end(), "-deep"),
                ran[2].argv.end())
          << label;
    fs::remove(work("a.o"));
    fs::remove(work("d.o"));
  }
}

// A chain of specs files each including the next, read at start-up: on a
// small stack a chain well within the bound on the number of files would
// overflow it, so the driver stops with a fatal error before it runs
// anything. A chain that fits the stack is read to its end, whose
// definition reaches the compiler.
TEST_F(EndToEnd, SpecsFilesIncludedDeeperThanTheStackAllowsAreFatal) {
  const std::string too_deep =
      "tolvar: fatal error: specs file nesting too deep\ncompilation terminated.\n";
  struct Case {
    int files;
    int stack_kib; // 0: the limit the driver has
    int code;
    std::string err;
    Tools tools;
  } cases[] = {
      {199, 64, 1, too_deep, {}},
      {150, 88, 1, too_deep, {}},
      {199, 0, 0, "", {"brask", "as"}},
      {16, 88, 0, "", {"brask", "as"}},
  };
  source("a.c", "int a;\n");
  for (const Case &c : cases) {
    std::string label =
        std::to_string(c.files) + " files at " + std::to_string(c.stack_kib) + " KiB";
    std::string chain = dir.at("chain" + std::to_string(c.files) + "/");
    for (int i = 0; i < c.files; i++)
      dir.write("chain" + std::to_string(c.files) + "/" + std::to_string(i) + ".specs",
                i + 1 < c.files
                    ? "%include <" + chain + std::to_string(i + 1) + ".specs>\n"
                    : "*cpp:\n+ -DDEEP\n\n");
    std::vector<std::string> args = {"-specs=" + chain + "0.specs", "-c", "a.c"};
    if (c.stack_kib)
      args.insert(args.begin(),
                  {"-c",
                   "ulimit -s " + std::to_string(c.stack_kib) + " && exec \"$0\" \"$@\"",
                   bin + "tolvar"});
    Result r = c.stack_kib ? run("/bin/sh", args, env, dir.path, dir.at("work"))
                           : driver("tolvar", args);
    EXPECT_EQ(r.exit_code(), c.code) << label << ": " << r.status;
    EXPECT_EQ(r.err, c.err) << label;
    std::vector<StandinRun> ran = runs();
    EXPECT_EQ(tools_of(ran), c.tools) << label;
    if (!ran.empty())
      EXPECT_NE(std::find(ran[0].argv.begin(), ran[0].argv.end(), "-DDEEP"),
                ran[0].argv.end())
          << label;
    fs::remove(work("a.o"));
  }
}

// A temporary name glued to other text in a word, or made just before the
// spec fails, is deleted all the same. (The words are options, so that the
// assembler does not look for them as inputs.)
TEST_F(EndToEnd, TemporaryFilesInsideLongerWordsAreDeleted) {
  struct Case {
    std::string spec;
    int code;
    std::string err;
  } cases[] = {
      {"+ --tag=%g.x,y", 0, ""},
      {"+ --tag=x%u.x=y", 0, ""},
      {"+ %g%:!()", 1,
       "tolvar: fatal error: malformed spec function name\n"
       "compilation terminated.\n"},
  };
  source("a.c", "int a;\n");
  for (const Case &c : cases) {
    std::string specs = dir.write("user.specs", "*asm_options:\n" + c.spec + "\n");
    Result r = driver("tolvar", {"-specs=" + specs, "-c", "a.c"});
    EXPECT_EQ(r.exit_code(), c.code) << c.spec;
    EXPECT_EQ(r.err, c.err) << c.spec;
    EXPECT_EQ(names_in(dir.at("tmp"), true), std::vector<std::string>{}) << c.spec;
    runs();
  }
}

// The response file of the include switches, written on a full disk: the
// part written goes, with or without -save-temps.
TEST_F(EndToEnd, ResponseFileThatCannotBeWrittenIsDeleted) {
  std::string options;
  for (int i = 0; i < 2000; i++)
    options += "-I include/directory/number/" + std::to_string(i) + "\n";
  source("opts", options);
  source("a.c", "int a;\n");
  for (bool save_temps : {false, true}) {
    std::vector<std::string> args = {"@opts", "-c", "a.c"};
    if (save_temps)
      args.insert(args.begin(), "-save-temps");
    Result r = run("/bin/sh", with_small_file_limit(bin + "tolvar", args), env, dir.path,
                   dir.at("work"));
    EXPECT_EQ(r.exit_code(), 1) << save_temps;
    EXPECT_EQ(r.err.rfind("tolvar: fatal error: could not write to temporary response "
                          "file ",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(names_in(dir.at("tmp"), true), std::vector<std::string>{}) << save_temps;
    EXPECT_EQ(names_in(dir.at("work")), (std::vector<std::string>{"a.c", "opts"}))
        << save_temps;
    EXPECT_TRUE(runs().empty());
  }
}

} // namespace
