// The exits of the reporting pipeline, run in a separate program: exact
// standard error (and output), exit status or signal.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/scratch_dir.h"

namespace {

struct run_result {
  int status; // exit status, or 128 + signal
  std::string out;
  std::string err;
};

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

run_result run(const char *scenario, const char *program = EXIT_PROGRAM) {
  // CTest runs the cases in parallel: each gets files of its own.
  std::string stem =
      scratch_parent() + "/diagnostic_exit_" + scenario + "_" + std::to_string(getpid());
  std::string out = stem + ".out", err = stem + ".err";
  std::string cmd =
      "exec " + std::string(program) + " " + scenario + " >" + out + " 2>" + err;
  int raw = system(cmd.c_str());
  run_result r;
  // The shell reports a child killed by a signal as 128 + signal.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = slurp(out);
  r.err = slurp(err);
  remove(out.c_str());
  remove(err.c_str());
  return r;
}

const char tail_no_report_bug[] =
    "Please submit a full bug report, with preprocessed source (by using "
    "-freport-bug).\n";
// The page is the build's setting.
const char see_instructions[] = "See <" TOLVAR_BUG_REPORT_URL "> for instructions.\n";

struct exit_case {
  const char *scenario;
  int status;
  std::string err;
  std::string out;
  bool err_is_prefix = false; // the rest depends on line numbers
};

class DiagnosticExit : public testing::TestWithParam<exit_case> {};

TEST_P(DiagnosticExit, PrintsExactlyAndExitsWithItsStatus) {
  const exit_case &c = GetParam();
  run_result r = run(c.scenario);
  EXPECT_EQ(r.status, c.status);
  if (c.err_is_prefix)
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  else
    EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, c.out);
}

// Frames printed by the synthetic source: the reporting frame is skipped
// and the walk stops at main.
const std::string ice_frames = "0x20 driver::main\n\tdriver/driver.cc:42\n";

INSTANTIATE_TEST_SUITE_P(
    Scenarios, DiagnosticExit,
    testing::Values(
        exit_case{"fatal", 1,
                  "tolvar: fatal error: no input files\ncompilation terminated.\n", ""},
        exit_case{"max-errors", 1,
                  "tolvar: error: first 'a'\n"
                  "tolvar: note: a note\n"
                  "compilation terminated due to -fmax-errors=1.\n",
                  ""},
        exit_case{"werror-fatal-errors", 1,
                  "tolvar: error: unused x\n"
                  "compilation terminated due to -Wfatal-errors.\n"
                  "tolvar: all warnings being treated as errors\n",
                  ""},
        exit_case{"fatal-errors", 1,
                  "tolvar: error: one\ncompilation terminated due to -Wfatal-errors.\n",
                  ""},
        exit_case{"ice", 4,
                  "tolvar: internal compiler error: broken 3\n" + ice_frames +
                      tail_no_report_bug +
                      "Please include the complete backtrace with any bug report.\n" +
                      see_instructions,
                  ""},
        exit_case{"ice-report-bug", 4,
                  std::string("tolvar: internal compiler error: broken\n"
                              "Please submit a full bug report, with preprocessed "
                              "source.\n") +
                      see_instructions,
                  ""},
        exit_case{"ice-no-backtrace", 4,
                  "tolvar: internal compiler error: killed\n" +
                      std::string(tail_no_report_bug) + see_instructions,
                  ""},
        // Driver locations have no file: the program name stands alone.
        exit_case{"confused", 4,
                  "tolvar: error: first\n"
                  "tolvar: confused by earlier errors, bailing out\n",
                  ""},
        exit_case{"sorry-then-ice", 4,
                  "tolvar: sorry, unimplemented: not yet\n"
                  "tolvar: confused by earlier errors, bailing out\n",
                  ""},
        // A warning is not an earlier error.
        exit_case{"warning-then-ice", 4,
                  "tolvar: warning: w\ntolvar: internal compiler error: killed\n" +
                      std::string(tail_no_report_bug) + see_instructions,
                  ""},
        // With -dH the internal error is printed normally, then the run aborts.
        exit_case{"abort-on-error-ice", 128 + SIGABRT,
                  "tolvar: error: first\ntolvar: internal compiler error: killed\n", ""},
        exit_case{"abort-on-error-error", 128 + SIGABRT, "tolvar: error: first\n", ""},
        exit_case{"abort-on-error-fatal", 128 + SIGABRT,
                  "tolvar: fatal error: no input files\n", ""},
        // The half-printed report gets its line ended first.
        exit_case{"ice-inside-report", 4,
                  "\ntolvar: internal compiler error: nested ice\n" + ice_frames +
                      tail_no_report_bug +
                      "Please include the complete backtrace with any bug report.\n" +
                      see_instructions,
                  ""},
        // The error being printed is already counted: an earlier error.
        exit_case{"ice-inside-error", 4,
                  "\ntolvar: confused by earlier errors, bailing out\n", ""},
        // The callback runs before the report, the handler once after it.
        exit_case{"ice-hooks", 4,
                  "callback: broken %d / broken 5\n"
                  "tolvar: internal compiler error: broken 5\n"
                  "handler 1, still set: 0\n" +
                      std::string(tail_no_report_bug) + see_instructions,
                  ""},
        exit_case{"assert", 4,
                  "tolvar: internal compiler error: in failing_check, at "
                  "tests/diagnostics/failing_check.cc:6\n" +
                      ice_frames + tail_no_report_bug +
                      "Please include the complete backtrace with any bug report.\n" +
                      see_instructions,
                  ""},
        // Without a context: the bare report and the backtrace, then abort.
        exit_case{"assert-after-finish", 128 + SIGABRT,
                  "internal compiler error: in failing_check, at "
                  "tests/diagnostics/failing_check.cc:6\n" +
                      ice_frames,
                  ""},
        // A context without a format cannot report: the bare form again.
        exit_case{"assert-without-format", 128 + SIGABRT,
                  "internal compiler error: in failing_check, at "
                  "tests/diagnostics/failing_check.cc:6\n" +
                      ice_frames,
                  ""},
        exit_case{"assert-without-context", 128 + SIGABRT,
                  "internal compiler error: in failing_check, at "
                  "tests/diagnostics/failing_check.cc:6\n",
                  ""},
        exit_case{"reenter", 4,
                  // The half-printed report gets its line ended.
                  "\n"
                  "internal compiler error: error reporting routines re-entered.\n" +
                      ice_frames + tail_no_report_bug +
                      "Please include the complete backtrace with any bug report.\n" +
                      see_instructions,
                  ""},
        // Machine-readable output silences the notices, and every exit
        // writes the log.
        exit_case{"limit-writes-log", 1, "", "log written\n"},
        exit_case{"confused-writes-log", 4, "", "log written\n"},
        exit_case{"fatal-writes-log", 1, "", "log written\n"},
        exit_case{"kind-out-of-range", 4,
                  "tolvar: internal compiler error: in report_diagnostic, at "
                  "diagnostic_report.cc:",
                  "", true}),
    [](const testing::TestParamInfo<exit_case> &info) {
      std::string name = info.param.scenario;
      for (char &c : name)
        if (c == '-')
          c = '_';
      return name;
    });

// Built with another setting, the program names that page instead: the
// text comes from the setting, not from a copy of its value.
TEST(DiagnosticExitSetting, BugReportPageFollowsTheBuildSetting) {
  run_result r = run("ice-no-backtrace", EXIT_PROGRAM_OTHER_URL);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "tolvar: internal compiler error: killed\n" +
                       std::string(tail_no_report_bug) +
                       "See <https://bugs.example.invalid/report/> for instructions.\n");
}

} // namespace
