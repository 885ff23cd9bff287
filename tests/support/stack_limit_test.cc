// stack_limit_increase under different starting limits, each set in a
// child process so that the test's own limit stays as it was.
#include "support/stack_limit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr rlim_t MiB = 1024 * 1024;
constexpr rlim_t unlimited = RLIM_INFINITY;

// The child's verdicts.
enum { as_expected = 0, setup_refused = 77, limit_differs = 1 };

// One starting soft and hard stack limit, the size asked of stack_limit_increase, and the soft
// limit the child must then see; the hard limit must come out unchanged.
struct limit_case {
  const char *name;
  rlim_t soft, hard;
  unsigned long request;
  rlim_t want_soft;
};

// Returns the child's verdict, or -1 when the fork or the wait fails or the child ends other than
// by exiting.
int run_case(const limit_case &c) {
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit start = {c.soft, c.hard};
    // Raising a hard limit can be refused, which is reported as setup_refused rather than as a
    // failure.
    if (setrlimit(RLIMIT_STACK, &start) != 0)
      _exit(setup_refused);
    stack_limit_increase(c.request);
    struct rlimit now;
    if (getrlimit(RLIMIT_STACK, &now) != 0)
      _exit(limit_differs);
    // For example, soft 1 MiB, hard 16 MiB and a request of 64 MiB expect a soft limit of 16 MiB
    // and the hard limit still at 16 MiB.
    _exit(now.rlim_cur == c.want_soft && now.rlim_max == c.hard ? as_expected
                                                                : limit_differs);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

TEST(StackLimitIncrease, RaisesButNeverLowers) {
  const limit_case cases[] = {
      {"low soft, unlimited hard", 1 * MiB, unlimited, 64 * MiB, 64 * MiB},
      {"low soft, higher hard", 1 * MiB, 128 * MiB, 64 * MiB, 64 * MiB},
      {"capped at a finite hard limit", 1 * MiB, 16 * MiB, 64 * MiB, 16 * MiB},
      {"soft already at the hard limit", 16 * MiB, 16 * MiB, 64 * MiB, 16 * MiB},
      {"soft above the request", 128 * MiB, unlimited, 64 * MiB, 128 * MiB},
      {"soft equal to the request", 64 * MiB, unlimited, 64 * MiB, 64 * MiB},
      {"unlimited stays unlimited", unlimited, unlimited, 64 * MiB, unlimited},
  };
  // Refused cases are passed over one by one, so the rest still run before the whole test is
  // marked skipped.
  bool skipped = false;
  for (const limit_case &c : cases) {
    int verdict = run_case(c);
    if (verdict == setup_refused) {
      // Raising a hard limit needs privileges the runner may lack.
      skipped = true;
      continue;
    }
    EXPECT_EQ(verdict, as_expected) << c.name;
  }
  if (skipped)
    GTEST_SKIP() << "some starting limits could not be set";
}

} // namespace
