// Times two commands in alternation (A B A B ...), so that both sides see
// the same moments of a noisy machine, and prints the medians of their wall
// times and of the per-pair ratios B/A.
// Usage: paired_runs [--status=N] PAIRS A-PROGRAM A-ARGS... -- B-PROGRAM B-ARGS...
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
#include <sys/wait.h>
#include <vector>

#include "benchmarks/median.h"

extern char **environ;

namespace {

// Wall time of one run in milliseconds, or a negative value when the
// command could not start or did not end with EXPECTED_STATUS.
double run_ms(char *const *argv, int expected_status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int ret = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (ret != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) ||
      WEXITSTATUS(status) != expected_status)
    return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                   start)
      .count();
}

} // namespace

int main(int argc, char **argv) {
  int expected_status = 0;
  if (argc > 1 && strncmp(argv[1], "--status=", 9) == 0) {
    expected_status = atoi(argv[1] + 9);
    argv++;
    argc--;
  }
  int split = 0;
  for (int i = 2; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0)
      split = i;
  int pairs = argc > 1 ? atoi(argv[1]) : 0;
  if (pairs < 1 || split < 3 || split + 1 >= argc) {
    fprintf(stderr, "usage: paired_runs [--status=N] PAIRS A... -- B...\n");
    return 2;
  }
  argv[split] = nullptr;
  char *const *a = argv + 2, *const *b = argv + split + 1;

  std::vector<double> a_ms, b_ms, ratios;
  // Warm the caches and the page cache first; these runs do not count.
  for (int i = -pairs / 10 - 1; i < pairs; ++i) {
    double ta = run_ms(a, expected_status), tb = run_ms(b, expected_status);
    if (ta < 0 || tb < 0) {
      fprintf(stderr, "paired_runs: %s failed\n", ta < 0 ? a[0] : b[0]);
      return 1;
    }
    if (i < 0)
      continue;
    a_ms.push_back(ta);
    b_ms.push_back(tb);
    ratios.push_back(tb / ta);
  }
  printf("A %.3f ms  B %.3f ms  B/A %.2f  (medians of %d pairs)\n", median(a_ms),
         median(b_ms), median(ratios), pairs);
  return 0;
}
