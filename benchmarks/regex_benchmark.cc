// The regular-expression engine against the platform's regcomp/regexec:
// compile-and-match of typical patterns, and searches through a long
// subject. Each case runs as _Ours and _Platform, one right after the other
// (the platform first with --platform-first); benchmarks/regex_bench runs
// rounds of pairs and prints the median of their ratios.
#include "support/regex/regex.h"
#include "tests/support/regex/regex_oracle.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

const char *const kLong[] = {
    "needle", "[0-9]{4}-[0-9]{2} ", "(foo|bar)baz", "^[a-z]+ needle",
    // Twenty words, none in the subject, most starting like words in it.
    "alphabet|betamax|gammaray|deltoid|optimize|filename|mainline|included|defined|"
    "x86_64|override|register|static|volatile|extern|typedef|struct|union|switch|"
    "return"};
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

// Registers each case as a pair, in the order asked for.
void register_pairs(bool platform_first) {
  struct side {
    const char *name;
    void (*run)(benchmark::State &);
  };
  struct family {
    side ours, platform;
    int count;
  } families[] = {
      {{"BM_CompileAndMatch_Ours", BM_CompileAndMatch_Ours},
       {"BM_CompileAndMatch_Platform", BM_CompileAndMatch_Platform},
       kTypicalCount},
      {{"BM_LongSubject_Ours", BM_LongSubject_Ours},
       {"BM_LongSubject_Platform", BM_LongSubject_Platform},
       kLongCount},
  };
  for (const family &f : families) {
    for (int i = 0; i < f.count; i++) {
      const side &first = platform_first ? f.platform : f.ours;
      const side &second = platform_first ? f.ours : f.platform;
      benchmark::RegisterBenchmark(first.name, first.run)->Arg(i);
      benchmark::RegisterBenchmark(second.name, second.run)->Arg(i);
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  bool platform_first = false;
  int kept = 1;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--platform-first") == 0)
      platform_first = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  register_pairs(platform_first);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
