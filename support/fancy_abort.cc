// Minimal internal-error report, used until a diagnostic context exists.
#include "support/fancy_abort.h"

#include <cstdio>
#include <cstdlib>

void fancy_abort(const char *file, int line, const char *function) {
  fprintf(stderr, "internal compiler error: in %s, at %s:%d\n", function, file, line);
  exit(4);
}
