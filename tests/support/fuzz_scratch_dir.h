// A private directory for the files of a fuzz target, under $TMPDIR (or
// /tmp), made once per process and gone with it however the process ends
// (a libFuzzer timeout or crash ends it without its exit hooks).
#ifndef TESTS_SUPPORT_FUZZ_SCRATCH_DIR_H
#define TESTS_SUPPORT_FUZZ_SCRATCH_DIR_H

#include <cstdlib>
#include <string>

#include "tests/support/watched_dir.h"

// The directory, named PREFIX-XXXXXX; empty when it could not be made.
inline const std::string &fuzz_scratch_dir(const char *prefix) {
  static std::string dir;
  if (dir.empty()) {
    const char *tmp = getenv("TMPDIR");
    dir = watched_dir(tmp && *tmp ? tmp : "/tmp", prefix);
  }
  return dir;
}

#endif
