// What the preprocessor benchmarks share: a diagnostic sink and the median.
#ifndef BENCHMARKS_PREPROCESSOR_BENCH_H
#define BENCHMARKS_PREPROCESSOR_BENCH_H

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "benchmarks/median.h"
#include "preprocessor/cpp_reader.h"

// Drops every diagnostic: a benchmark measures, it does not report.
inline bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
                  const char *, va_list *) {
  return true;
}

#endif
