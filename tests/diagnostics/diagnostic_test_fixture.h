// A freshly initialised global context for each test, reporting as
// "tolvar", with standard error captured.
#ifndef TESTS_DIAGNOSTICS_DIAGNOSTIC_TEST_FIXTURE_H
#define TESTS_DIAGNOSTICS_DIAGNOSTIC_TEST_FIXTURE_H

#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "tests/support/capture_output.h"

class DiagnosticTest : public testing::Test {
protected:
  void SetUp() override {
    progname = "tolvar";
    global_dc->initialize(0);
  }
  // Whatever finishing prints (the -Werror summary) is not the test's.
  void TearDown() override {
    capture_stderr();
    global_dc->finish();
    captured_stderr();
  }

  static void capture() { capture_stderr(); }
  static std::string captured() { return captured_stderr(); }
};

#endif
