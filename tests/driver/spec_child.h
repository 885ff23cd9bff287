// Runs a piece of spec-table work in a child process with the built-in
// tables in place, and reports what it printed, returned and how it ended.
#ifndef TESTS_DRIVER_SPEC_CHILD_H
#define TESTS_DRIVER_SPEC_CHILD_H

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/spec_tables.h"
#include "support/alloc.h"
#include "tests/support/child_result.h"

struct ChildRun {
  int status = -1; // exit status, or -1 when it did not exit
  std::string err; // standard error
  std::string out; // what the function returned
};

// The live compiler table as start-up makes it: a copy of the built-in one.
inline void copy_default_compilers() {
  compilers = (compiler *)xmalloc(sizeof default_compilers);
  memcpy(compilers, default_compilers, sizeof default_compilers);
  n_compilers = n_default_compilers;
  compilers_capacity = n_default_compilers + 1;
}

// FN in a child whose diagnostics go to a pipe; the spec list is empty and
// the compiler table is the built-in one when FN starts.
inline ChildRun in_child(const std::function<std::string()> &fn) {
  ChildOutput child = run_in_child(
      [&] {
        progname = "tolvar";
        global_dc->initialize(0);
        copy_default_compilers();
        return '\1' + fn();
      },
      true);
  ChildRun run;
  run.status = WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
  size_t split = child.text.find('\1');
  run.err = child.text.substr(0, split);
  if (split != std::string::npos)
    run.out = child.text.substr(split + 1);
  return run;
}

// The current value of the named spec NAME, or "(none)".
inline std::string spec_value(const char *name) {
  spec_entry *sl = find_spec(name, strlen(name));
  if (!sl)
    return "(none)";
  return *sl->value ? *sl->value : "(null)";
}

#endif
