// A freshly initialised global context for each test, reporting as
// "tolvar", with standard error captured.
#ifndef TESTS_DIAGNOSTICS_DIAGNOSTIC_TEST_FIXTURE_H
#define TESTS_DIAGNOSTICS_DIAGNOSTIC_TEST_FIXTURE_H

#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"

class DiagnosticTest : public testing::Test {
protected:
  void SetUp() override {
    progname = "tolvar";
    global_dc->initialize(0);
  }
  // Whatever finishing prints (the -Werror summary) is not the test's.
  void TearDown() override {
    testing::internal::CaptureStderr();
    global_dc->finish();
    testing::internal::GetCapturedStderr();
  }

  static void capture() { testing::internal::CaptureStderr(); }
  static std::string captured() { return testing::internal::GetCapturedStderr(); }
};

#endif
