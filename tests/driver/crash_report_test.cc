// The -freport-bug reproduction: a stand-in compiler proper that crashes
// deterministically, only sometimes, or with different messages, run by
// the driver's execute as the spec interpreter would.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/child_execution.h"
#include "driver/config.h"
#include "driver/crash_report.h"
#include "driver/queries.h"
#include "driver/spec_interpreter.h"
#include "support/alloc.h"
#include "tests/driver/start_up.h"
#include "tests/support/capture_output.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

// The compiler proper: logs its words, one bracketed line per run; rerun
// with -E it prints a preprocessed source, otherwise it crashes with status
// 4 as BRASK_MODE says.
const char brask_script[] = R"(#!/bin/sh
for a in "$@"; do printf '[%s]' "$a"; done >> "$BRASK_LOG"; echo >> "$BRASK_LOG"
run=$(grep -c '' "$BRASK_LOG")
case " $* " in
  *" -E "*)
    if [ "$run" -gt 1 ]; then
      [ "$BRASK_MODE" = segv-preprocessing ] && kill -SEGV $$
      printf '# 1 "a.c"\nint x;\n'
      exit 0
    fi ;;
esac
case "$BRASK_MODE" in
  once) [ "$run" -gt 1 ] && exit 0 ;;
  twice) [ "$run" -gt 2 ] && exit 0 ;;
  noisy) echo "crashed at run $run" >&2 ;;
  output) echo "output of run $run" ;;
  long) printf '%0300d\n' 7 >&2 ;;
  interrupt) [ "$run" -gt 1 ] && kill -INT $PPID ;;
esac
echo "a.c:1:1: internal compiler error: Segmentation fault" >&2
echo "partial output"
exit 4
)";

struct Crash {
  int status = 0;                 // the driver's wait status
  std::string err;                // the driver's standard error
  std::vector<std::string> runs;  // the compiler's words, one line per run
  std::vector<std::string> files; // what is left in the temporary directory
  std::string report;             // the one file left, if any
};

struct CrashReport : testing::Test {
  ScratchDir dir;
  void SetUp() override {
    make_executable(dir.at("bin/brask"), brask_script);
    fs::create_directories(dir.at("tmp"));
  }

  // The driver with ARGS runs WORDS as one command, with INPUT as the
  // current input file.
  Crash crash(const std::string &mode, std::vector<std::string> words,
              std::vector<std::string> args = {"-freport-bug"},
              const char *input = "a.c") {
    std::string err_name = dir.at("err");
    args.push_back("-B" + dir.at("bin/"));
    Vars vars = {
        {"TMPDIR", dir.at("tmp")}, {"BRASK_LOG", dir.at("log")}, {"BRASK_MODE", mode}};
    Crash c;
    c.status = driver_child(err_name, args, vars, [&] {
      int fd = open("/dev/null", O_WRONLY);
      dup2(fd, 1);
      close(fd);
      spec_state.tolvar_input_filename = input;
      for (const std::string &w : words)
        spec_state.argbuf.safe_push(xstrdup(w.c_str()));
      int result = execute();
      // As at the driver's exit.
      delete_temp_files();
      return result == 0 ? 0 : 1;
    });
    c.err = read_file(err_name);
    std::string log = read_file(dir.at("log"));
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos;
         at = end + 1)
      c.runs.push_back(log.substr(at, end - at));
    for (const auto &entry : fs::directory_iterator(dir.at("tmp")))
      c.files.push_back(entry.path().string());
    if (c.files.size() == 1)
      c.report = read_file(c.files[0]);
    fs::remove(dir.at("log"));
    for (const std::string &f : c.files)
      fs::remove(f);
    return c;
  }

  std::string brask() const { return dir.at("bin/brask"); }
};

const std::vector<std::string> crashing = {"brask", "-quiet", "a.c", "-o", "a.s"};
const std::string ice = "a.c:1:1: internal compiler error: Segmentation fault\n";
const std::string not_reproducible =
    "The bug is not reproducible, so it is likely a hardware or OS problem.\n";

std::string configuration() {
  capture_stderr();
  print_configuration(stderr);
  return captured_stderr();
}

// Every line of TEXT with "// " before it.
std::string commented(const std::string &text) {
  std::string out;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    out += "// " + text.substr(at, end - at + 1);
  return out;
}

TEST_F(CrashReport, ReproducibleCrashIsWrittenUp) {
  Crash c = crash("", crashing);
  const std::string rerun = "[-quiet][a.c][-o][-][-frandom-seed=0][-fdump-noaddr]";
  EXPECT_EQ(c.runs, (std::vector<std::string>{"[-quiet][a.c][-o][a.s]", rerun, rerun,
                                              rerun, rerun + "[-E]"}));
  ASSERT_EQ(c.files.size(), 1u);
  EXPECT_EQ(c.files[0].substr(c.files[0].size() - 4), ".out");
  EXPECT_EQ(c.err, ice + "Preprocessed source stored into " + c.files[0] +
                       " file, please attach this to your bugreport.\n");
  EXPECT_EQ(c.report, commented(configuration() + "\n" + ice) + "\n// " + brask() +
                          " -quiet a.c -o - -frandom-seed=0 -fdump-noaddr\n\n"
                          "# 1 \"a.c\"\nint x;\n");
}

TEST_F(CrashReport, JoinedOutputOptionBecomesStandardOutput) {
  Crash c = crash("", {"brask", "-oa.s", "-quiet", "a.c"});
  ASSERT_EQ(c.runs.size(), 5u);
  EXPECT_EQ(c.runs[1], "[-o-][-quiet][a.c][-frandom-seed=0][-fdump-noaddr]");
  EXPECT_EQ(c.files.size(), 1u);
}

// A crash message line longer than one read keeps a single "// ".
TEST_F(CrashReport, LongMessageLinesStayWhole) {
  Crash c = crash("long", crashing);
  std::string line = "// " + std::string(299, '0') + "7\n";
  EXPECT_NE(c.report.find("\n" + line + "// " + ice), std::string::npos) << c.report;
}

TEST_F(CrashReport, UnreproducibleCrashesLeaveNothing) {
  struct Case {
    const char *mode;
    size_t runs;
  } cases[] = {
      {"once", 2},   // attempt 1 succeeds
      {"twice", 3},  // attempt 2 succeeds
      {"noisy", 4},  // the messages differ between attempts
      {"output", 4}, // the output differs
  };
  for (const Case &k : cases) {
    Crash c = crash(k.mode, crashing);
    EXPECT_EQ(c.runs.size(), k.runs) << k.mode;
    EXPECT_EQ(c.files, std::vector<std::string>{}) << k.mode;
    EXPECT_EQ(c.err.substr(c.err.size() - not_reproducible.size()), not_reproducible)
        << k.mode;
    EXPECT_EQ(c.err.find("Preprocessed source"), std::string::npos) << k.mode;
  }
}

// A preprocessing run that dies of a signal is a failure: no report is
// kept and none is announced.
TEST_F(CrashReport, PreprocessingKilledBySignalKeepsNoReport) {
  Crash c = crash("segv-preprocessing", crashing);
  EXPECT_EQ(c.runs.size(), 5u);
  EXPECT_EQ(c.files, std::vector<std::string>{});
  EXPECT_EQ(c.err, ice);
}

// Interrupted during the reruns, the driver takes their files with it.
TEST_F(CrashReport, InterruptedReproductionLeavesNothing) {
  Crash c = crash("interrupt", crashing);
  EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGINT) << c.status;
  EXPECT_EQ(c.runs.size(), 2u);
  EXPECT_EQ(c.files, std::vector<std::string>{});
}

// No room in the temporary directory for an attempt's files (a tmpfs with
// few inodes, its root taking one): the report is given up quietly, the
// files made for it are deleted, and execute goes on to return the crash
// as a failure instead of ending the driver.
TEST_F(CrashReport, FullTemporaryDirectoryGivesUpTheReportQuietly) {
  struct Case {
    int inodes;
    size_t runs; // the crashed run and the attempts that had their files
  } cases[] = {
      {1, 1}, // no file at all
      {3, 2}, // attempt 1's files only
      {5, 3}, // attempts 1 and 2
      {6, 3}, // attempt 3's output file, not its error file
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.inodes);
    SmallFsRun got = run_on_small_tmpfs(dir.at("tmp"), k.inodes, [&] {
      Crash c = crash("", crashing);
      return std::to_string(c.status) + "\n" + std::to_string(c.runs.size()) + " runs\n" +
             c.err + "left: " + testing::PrintToString(c.files) + "\n";
    });
    if (!got.unavailable.empty())
      GTEST_SKIP() << "no small file system on this machine: " << got.unavailable;
    EXPECT_EQ(got.text, std::to_string(1 << 8) + "\n" + std::to_string(k.runs) +
                            " runs\n" + ice + "left: {}\n");
  }
}

TEST_F(CrashReport, OnlyQualifyingCommandsAreRerun) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> args;
    const char *input;
  } cases[] = {
      {{"brask", "a.c", "-o", "a.s"}, {"-freport-bug"}, "a.c"},
      {{"brask", "-quiet", "a.c", "-o", "a.s", "-ofoo"}, {"-freport-bug"}, "a.c"},
      {{"brask", "-quiet", "-E", "a.c", "-o", "a.s"}, {"-freport-bug"}, "a.c"},
      {{"brask", "-quiet", "-ftime-report", "a.c", "-o", "a.s"}, {"-freport-bug"}, "a.c"},
      {{"brask", "-quiet", "a.c"}, {"-freport-bug"}, "a.c"},
      {crashing, {"-freport-bug"}, "-"},
      {crashing, {"-freport-bug"}, nullptr},
      {crashing, {}, "a.c"},
  };
  for (const Case &k : cases) {
    Crash c = crash("", k.words, k.args, k.input);
    EXPECT_EQ(c.runs.size(), 1u) << testing::PrintToString(k.words);
    EXPECT_EQ(c.files, std::vector<std::string>{});
    EXPECT_EQ(c.err, ice);
  }
  // Only the compiler proper, and only as the first command, is rerun.
  make_executable(dir.at("bin/sarnet"), brask_script);
  Crash c = crash("", {"sarnet", "-quiet", "a.c", "-o", "a.s"});
  EXPECT_EQ(c.runs.size(), 1u);
  c = crash("",
            {"sarnet", "-quiet", "a.c", "-o", "a.s", "|", "brask", "-quiet", "-o", "x"});
  EXPECT_EQ(c.runs.size(), 2u);
}

TEST(FilesEqualP, ComparesEveryByte) {
  ScratchDir dir;
  std::string big(5000, 'x');
  std::string big_changed = big;
  big_changed[4500] = 'y';
  std::string a = dir.write("a", big);
  struct Case {
    std::string other;
    bool equal;
  } cases[] = {
      {dir.write("same", big), true},
      {dir.write("changed", big_changed), false},
      {dir.write("shorter", big.substr(1)), false},
      {dir.at("missing"), false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(files_equal_p(a.c_str(), c.other.c_str()), c.equal) << c.other;
    EXPECT_EQ(files_equal_p(c.other.c_str(), a.c_str()), c.equal) << c.other;
  }
  std::string empty = dir.write("empty", "");
  EXPECT_TRUE(files_equal_p(empty.c_str(), dir.write("empty2", "").c_str()));
}

} // namespace
