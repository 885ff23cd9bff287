// The support library's own internal-error path: the bare report, the
// handler the diagnostics put in front of it, and the name trimming.
#include "support/fancy_abort.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The expected reports name this line, 15.
void check_that_fails() { tolvar_assert(1 + 1 == 3); }

void exiting_handler(const char *file, int line, const char *function) {
  fprintf(stderr, "handler: %s %d %s\n", trim_source_name(file, __FILE__), line,
          function);
  _exit(7);
}

void returning_handler(const char *, int, const char *) {
  fprintf(stderr, "handler returned\n");
}

TEST(FancyAbort, BareReportWithoutHandler) {
  EXPECT_EXIT(check_that_fails(), testing::KilledBySignal(SIGABRT),
              "^internal compiler error: in check_that_fails, at "
              "tests/support/fancy_abort_test.cc:15\n$");
}

TEST(FancyAbort, HandlerReportsInstead) {
  EXPECT_EXIT(
      {
        set_fancy_abort_handler(exiting_handler);
        check_that_fails();
      },
      testing::ExitedWithCode(7), "^handler: fancy_abort_test.cc 15 check_that_fails\n$");
  // A handler that comes back still ends the run.
  EXPECT_EXIT(
      {
        set_fancy_abort_handler(returning_handler);
        check_that_fails();
      },
      testing::KilledBySignal(SIGABRT),
      "^handler returned\ninternal compiler error: in check_that_fails");
}

TEST(TrimSourceName, DropsSharedDirectoriesAndLeadingParents) {
  struct {
    const char *name, *reference, *trimmed;
  } cases[] = {
      {"/src/support/alloc.cc", "/src/support/fancy_abort.cc", "alloc.cc"},
      {"/src/tests/support/x_test.cc", "/src/support/fancy_abort.cc",
       "tests/support/x_test.cc"},
      // A shared start that ends inside a directory name keeps that name.
      {"/src/supported/a.cc", "/src/support/fancy_abort.cc", "supported/a.cc"},
      {"../../support/alloc.cc", "/src/support/fancy_abort.cc", "support/alloc.cc"},
      {"../support/alloc.cc", "../../support/fancy_abort.cc", "alloc.cc"},
      {"plain.cc", "/src/support/fancy_abort.cc", "plain.cc"},
      {"", "/src/x.cc", ""},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(trim_source_name(c.name, c.reference), c.trimmed) << c.name;
}

} // namespace
