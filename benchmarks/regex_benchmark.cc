// The regular-expression engine against the platform's regcomp/regexec:
// compile-and-match of typical patterns, and searches through a long
// subject. Each case runs as _Ours and _Platform; benchmarks/regex_bench
// prints their ratio.
#include "support/regex.h"
#include "tests/support/regex_oracle.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

struct typical {
  const char *pattern;
  int cflags;
  const char *subject;
};

// What a driver-like program asks: version numbers, option-like words,
// file names, a back reference.
const typical kTypical[] = {
    {"^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$", REG_EXTENDED | REG_NOSUB, "10.14.6"},
    {"^-f(no-)?[a-z][a-z0-9-]*(=.*)?$", REG_EXTENDED, "-fno-strict-aliasing"},
    {"\\.(c|cc|cpp|cxx|f90|s)$", REG_EXTENDED | REG_ICASE, "src/main.CPP"},
    {"lib\\([a-z]*\\)\\.\\(a\\|so\\)", 0, "/usr/lib/libsupport.a"},
    {"^\\(a*\\)b\\1$", 0, "aaabaaa"},
};
constexpr int kTypicalCount = sizeof kTypical / sizeof kTypical[0];

void BM_CompileAndMatch_Ours(benchmark::State &state) {
  const typical &t = kTypical[state.range(0)];
  for (auto _ : state) {
    regex_t re;
    xregcomp(&re, t.pattern, t.cflags);
    regmatch_t m[4];
    benchmark::DoNotOptimize(xregexec(&re, t.subject, 4, m, 0));
    xregfree(&re);
  }
}

void BM_CompileAndMatch_Platform(benchmark::State &state) {
  const typical &t = kTypical[state.range(0)];
  for (auto _ : state) {
    std::string error;
    platform_regex *re = platform_regex_compile(t.pattern, t.cflags, &error);
    int start, end;
    benchmark::DoNotOptimize(platform_regex_match(re, t.subject, 0, &start, &end));
    platform_regex_free(re);
  }
}

// About a megabyte of words and numbers, the sought text at its very end.
const std::string &long_subject() {
  static const std::string text = [] {
    std::mt19937 rng(1);
    const char *words[] = {"alpha", "beta", "gamma",  "delta",   "option", "file",
                           "2024",  "-O2",  "main.c", "include", "define", "x86"};
    std::string s;
    while (s.size() < (1u << 20)) {
      s += words[rng() % 12];
      s += rng() % 8 ? ' ' : '\n';
    }
    return s + "needle-1234-56 foobaz";
  }();
  return text;
}

const char *const kLong[] = {"needle", "[0-9]{4}-[0-9]{2} ", "(foo|bar)baz",
                             "^[a-z]+ needle"};
constexpr int kLongCount = sizeof kLong / sizeof kLong[0];

void BM_LongSubject_Ours(benchmark::State &state) {
  regex_t re;
  xregcomp(&re, kLong[state.range(0)], REG_EXTENDED | REG_NEWLINE);
  const std::string &s = long_subject();
  for (auto _ : state) {
    regmatch_t m[1];
    benchmark::DoNotOptimize(xregexec(&re, s.c_str(), 1, m, 0));
  }
  state.SetBytesProcessed(state.iterations() * s.size());
  xregfree(&re);
}

void BM_LongSubject_Platform(benchmark::State &state) {
  std::string error;
  platform_regex *re =
      platform_regex_compile(kLong[state.range(0)], REG_EXTENDED | REG_NEWLINE, &error);
  const std::string &s = long_subject();
  for (auto _ : state) {
    int start, end;
    benchmark::DoNotOptimize(platform_regex_match(re, s.c_str(), 0, &start, &end));
  }
  state.SetBytesProcessed(state.iterations() * s.size());
  platform_regex_free(re);
}

BENCHMARK(BM_CompileAndMatch_Ours)->DenseRange(0, kTypicalCount - 1);
BENCHMARK(BM_CompileAndMatch_Platform)->DenseRange(0, kTypicalCount - 1);
BENCHMARK(BM_LongSubject_Ours)->DenseRange(0, kLongCount - 1);
BENCHMARK(BM_LongSubject_Platform)->DenseRange(0, kLongCount - 1);

} // namespace

BENCHMARK_MAIN();
