// Process-wide start-up and the exit code.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "diagnostics/diagnostic_core.h"
#include "driver/child_execution.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "support/alloc.h"
#include "tests/support/capture_output.h"
#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string disposition(int signum) {
  struct sigaction action;
  sigaction(signum, nullptr, &action);
  if (action.sa_handler == SIG_IGN)
    return "ignored";
  if (action.sa_handler == SIG_DFL)
    return "default";
  return action.sa_handler == fatal_signal ? "fatal" : "other";
}

// A signal the parent ignored stays ignored; the others get the handler
// that cleans up; SIGABRT gets it always, since abort() ends the run even
// when it is ignored; SIGCHLD is always back to its default.
TEST(GlobalInitializations, SignalDispositions) {
  std::string result = child_result([] {
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_DFL);
    signal(SIGABRT, SIG_IGN);
    signal(SIGCHLD, SIG_IGN);
    driver d(false, false);
    d.global_initializations();
    std::string text;
    for (int signum : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGABRT, SIGCHLD})
      text += disposition(signum) + " ";
    return text;
  });
  EXPECT_EQ(result, "ignored fatal fatal fatal fatal default ");
}

// However the run ends before its final actions (an abort, the
// out-of-memory exit, a fatal signal), its temporary files go first.
TEST(GlobalInitializations, EarlyEndsDeleteTheTemporaryFiles) {
  ScratchDir dir;
  struct Case {
    const char *what;
    void (*end)();
    bool signaled; // else exited
    int code;      // the signal or the exit status
  } cases[] = {
      {"abort", [] { abort(); }, true, SIGABRT},
      {"out of memory", [] { xmalloc_failed(1 << 20); }, false, 1},
      {"SIGTERM", [] { raise(SIGTERM); }, true, SIGTERM},
  };
  for (const Case &c : cases) {
    std::string always = dir.write("always", "x");
    std::string on_failure = dir.write("on-failure", "x");
    ChildOutput out = run_in_child(
        [&] {
          driver d(false, false);
          d.global_initializations();
          record_temp_file(always.c_str(), 1, 0);
          record_temp_file(on_failure.c_str(), 0, 1);
          c.end();
          return std::string();
        },
        true);
    if (c.signaled)
      EXPECT_TRUE(WIFSIGNALED(out.status) && WTERMSIG(out.status) == c.code)
          << c.what << ": " << out.status;
    else
      EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == c.code)
          << c.what << ": " << out.status;
    EXPECT_FALSE(std::filesystem::exists(always)) << c.what;
    // The out-of-memory exit keeps the outputs, as any exit does.
    EXPECT_EQ(std::filesystem::exists(on_failure), !c.signaled) << c.what;
    std::filesystem::remove(on_failure);
  }
}

TEST(GetExitCode, SignalsErrorsAndPassExitCodes) {
  struct Case {
    int signals;
    bool error;
    bool pass_exit_codes;
    int greatest;
    int want;
  } cases[] = {
      {0, false, false, 1, 0}, {0, true, false, 7, 1},  {0, true, true, 7, 7},
      {0, true, true, 1, 1},   {1, false, false, 1, 2}, {1, true, true, 7, 2},
  };
  for (const Case &c : cases) {
    std::string result = child_result([&] {
      progname = "tolvar";
      global_dc->initialize(0);
      capture_stderr();
      if (c.error)
        error("something failed");
      captured_stderr();
      signal_count = c.signals;
      greatest_status = c.greatest;
      dopts.pass_exit_codes = c.pass_exit_codes;
      driver d(false, false);
      return std::to_string(d.get_exit_code());
    });
    EXPECT_EQ(result, std::to_string(c.want))
        << c.signals << " " << c.error << " " << c.pass_exit_codes;
  }
}

} // namespace
