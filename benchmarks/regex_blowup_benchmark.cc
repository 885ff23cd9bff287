// Patterns on which a backtracking matcher's work explodes, against the
// platform's regcomp/regexec: the two run in alternating pairs (ours first,
// then the platform first in the next pair), each timing repeated enough to
// take a few milliseconds. Prints per case the median times and the median
// of the per-pair ratios ours / platform (below 1: ours is faster), in
// processor time. Cases the platform cannot finish in reasonable time are
// timed for ours alone.
//
//   regex_blowup_benchmark [PAIRS]
#include "support/regex/regex.h"
#include "tests/support/regex/regex_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "benchmarks/median.h"

namespace {

struct blowup {
  const char *pattern;
  int n;            // how many a's
  const char *tail; // after them
  bool platform;    // whether the platform's engine is run too
};

const char kBackReference[] = "(.*)*(.*|)*(()*.*|)*(|&+|)\\19";

const blowup kCases[] = {
    {"(a*)*b", 1000, "", true},       {"(a*)*b", 10000, "", true},
    {"(a*)*b", 10000, "cab", true},   {"a*b", 10000, "", true},
    {"a*b", 100000, "", true},        {kBackReference, 16, "", true},
    {kBackReference, 128, "", false},
};

// Processor time, so that a busy machine's other work does not count.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One side of a pair: compiled once, timed over REPS searches.
struct side {
  virtual ~side() = default;
  virtual void search(const std::string &subject) = 0;
  double time(const std::string &subject, int reps) {
    double start = cpu_seconds();
    for (int i = 0; i < reps; i++)
      search(subject);
    return (cpu_seconds() - start) / reps;
  }
};

struct ours : side {
  regex_t re;
  explicit ours(const char *pattern) {
    if (xregcomp(&re, pattern, REG_EXTENDED) != 0) {
      fprintf(stderr, "ours: %s does not compile\n", pattern);
      exit(1);
    }
  }
  ~ours() override { xregfree(&re); }
  void search(const std::string &subject) override {
    regmatch_t m[10];
    volatile int result = xregexec(&re, subject.c_str(), 10, m, 0);
    (void)result;
  }
};

struct platform : side {
  platform_regex *re;
  explicit platform(const char *pattern) {
    std::string error;
    re = platform_regex_compile(pattern, ORACLE_EXTENDED, &error);
    if (!re) {
      fprintf(stderr, "platform: %s does not compile: %s\n", pattern, error.c_str());
      exit(1);
    }
  }
  ~platform() override { platform_regex_free(re); }
  void search(const std::string &subject) override {
    int offsets[20];
    volatile bool result =
        platform_regex_match_groups(re, subject.c_str(), 0, offsets, 10);
    (void)result;
  }
};

} // namespace

int main(int argc, char **argv) {
  int pairs = argc > 1 ? atoi(argv[1]) : 9;
  if (pairs < 1)
    pairs = 1;
  printf("%-32s %-16s %12s %12s %8s\n", "pattern", "subject", "ours ms", "platform ms",
         "ratio");
  for (const blowup &c : kCases) {
    std::string subject = std::string(static_cast<size_t>(c.n), 'a') + c.tail;
    std::string shown = std::to_string(c.n) + " a's" + (*c.tail ? " " : "") + c.tail;
    ours a(c.pattern);
    if (!c.platform) {
      std::vector<double> times;
      for (int p = 0; p < pairs; p++)
        times.push_back(a.time(subject, 1));
      printf("%-32s %-16s %12.3f %12s %8s\n", c.pattern, shown.c_str(),
             median(times) * 1e3, "-", "-");
      continue;
    }
    platform b(c.pattern);
    // Enough repetitions for a few milliseconds on the slower side.
    double once = std::max(a.time(subject, 1), b.time(subject, 1));
    int reps = static_cast<int>(std::min(10000.0, std::max(1.0, 0.005 / once)));
    std::vector<double> mine, theirs, ratios;
    for (int p = 0; p < pairs; p++) {
      double x, y;
      if (p % 2) {
        y = b.time(subject, reps);
        x = a.time(subject, reps);
      } else {
        x = a.time(subject, reps);
        y = b.time(subject, reps);
      }
      mine.push_back(x);
      theirs.push_back(y);
      ratios.push_back(x / y);
    }
    printf("%-32s %-16s %12.3f %12.3f %8.2f\n", c.pattern, shown.c_str(),
           median(mine) * 1e3, median(theirs) * 1e3, median(ratios));
  }
  printf("(%d pairs; ratio: median of the per-pair ratios)\n", pairs);
  return 0;
}
