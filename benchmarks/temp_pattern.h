// The mkdtemp pattern for a benchmark's scratch directory: under $TMPDIR,
// else /tmp.
#ifndef BENCHMARKS_TEMP_PATTERN_H
#define BENCHMARKS_TEMP_PATTERN_H

#include <cstdlib>
#include <string>

inline std::string temp_pattern(const char *name) {
  const char *tmpdir = getenv("TMPDIR");
  return std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/" + name + "-XXXXXX";
}

#endif
