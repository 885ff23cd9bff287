// The internal-error path every program has, with or without diagnostics.
#include "support/fancy_abort.h"

#include <cstdio>
#include <cstdlib>

static fancy_abort_handler handler;

void set_fancy_abort_handler(fancy_abort_handler h) { handler = h; }

// Skips the leading "../" of both names, walks their common prefix, then backs up to just after
// the last '/' inside it so that no name is cut in the middle: "a/bc/x.cc" against "a/bd/y.cc"
// shares "a/b" and gives "bc/x.cc".
const char *trim_source_name(const char *name, const char *reference) {
  const char *p = name;
  const char *q = reference;
  while (p[0] == '.' && p[1] == '.' && p[2] == '/')
    p += 3;
  while (q[0] == '.' && q[1] == '.' && q[2] == '/')
    q += 3;
  const char *start = p;
  while (*p == *q && *p != 0 && *q != 0)
    p++, q++;
  while (p > start && p[-1] != '/')
    p--;
  return p;
}

void fancy_abort(const char *file, int line, const char *function) {
  if (handler)
    handler(file, line, function);
  // Reached when no handler is set, or after a handler that returned.
  fprintf(stderr, "internal compiler error: in %s, at %s:%d\n", function,
          trim_source_name(file, __FILE__), line);
  abort();
}
