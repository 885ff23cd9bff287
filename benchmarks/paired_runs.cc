// Times two commands in alternation (A B A B ...), so that both sides see
// the same moments of a noisy machine, and prints the medians of their wall
// times and of the per-pair ratios B/A; with --faults, the same for the
// page faults of each run (minor ones: pages mapped without a disk read,
// which bound the start-up of a short run).
// Usage: paired_runs [--status=N] [--faults] PAIRS A-PROGRAM A-ARGS... --
//        B-PROGRAM B-ARGS...
// Standard output and error of both go to /dev/null (a -### echo is not
// what is measured); a run that ends other than with exit status N (0 by
// default; runs that report errors end with 1) stops it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "benchmarks/median.h"

extern char **environ;

namespace {

struct run_cost {
  double ms;     // wall time; negative when the run failed
  double faults; // minor page faults
};

// The cost of one run; a negative time when the command could not start
// or did not end with EXPECTED_STATUS.
run_cost run(char *const *argv, int expected_status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int ret = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage;
  if (ret != 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
      WEXITSTATUS(status) != expected_status)
    return {-1, 0};
  return {
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
          .count(),
      static_cast<double>(usage.ru_minflt)};
}

} // namespace

int main(int argc, char **argv) {
  int expected_status = 0;
  bool faults = false;
  for (; argc > 1 && strncmp(argv[1], "--", 2) == 0 && argv[1][2] != '\0';
       argv++, argc--) {
    if (strncmp(argv[1], "--status=", 9) == 0) {
      expected_status = atoi(argv[1] + 9);
    } else if (strcmp(argv[1], "--faults") == 0) {
      faults = true;
    } else {
      fprintf(stderr, "paired_runs: unknown option %s\n", argv[1]);
      return 2;
    }
  }
  int split = 0;
  for (int i = 2; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0)
      split = i;
  int pairs = argc > 1 ? atoi(argv[1]) : 0;
  if (pairs < 1 || split < 3 || split + 1 >= argc) {
    fprintf(stderr, "usage: paired_runs [--status=N] [--faults] PAIRS A... -- B...\n");
    return 2;
  }
  argv[split] = nullptr;
  char *const *a = argv + 2, *const *b = argv + split + 1;

  std::vector<double> a_ms, b_ms, ratios, a_faults, b_faults, fault_ratios;
  // Warm the caches and the page cache first; these runs do not count.
  for (int i = -pairs / 10 - 1; i < pairs; ++i) {
    run_cost ra = run(a, expected_status), rb = run(b, expected_status);
    if (ra.ms < 0 || rb.ms < 0) {
      fprintf(stderr, "paired_runs: %s failed\n", ra.ms < 0 ? a[0] : b[0]);
      return 1;
    }
    if (i < 0)
      continue;
    a_ms.push_back(ra.ms);
    b_ms.push_back(rb.ms);
    ratios.push_back(rb.ms / ra.ms);
    a_faults.push_back(ra.faults);
    b_faults.push_back(rb.faults);
    fault_ratios.push_back(rb.faults / std::max(ra.faults, 1.0));
  }
  printf("A %.3f ms  B %.3f ms  B/A %.2f", median(a_ms), median(b_ms), median(ratios));
  if (faults)
    printf("  faults A %.0f  B %.0f  B/A %.3f", median(a_faults), median(b_faults),
           median(fault_ratios));
  printf("  (medians of %d pairs)\n", pairs);
  return 0;
}
