// The preprocessor's test host as a program (tests run it on fixtures).
#include <stdio_ext.h>

#include <cstdio>

#include "tests/preprocessor/cpp_harness.h"

int main(int argc, char **argv) {
  // One thread writes the output a token at a time: stdio's per-call lock
  // and a small buffer would be most of its cost on large inputs.
  __fsetlocking(stdout, FSETLOCKING_BYCALLER);
  static char buffer[1 << 16];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return cpp_harness_run(argc, argv, stdout);
}
