// Shared pieces of the option tests: argument vectors, a fresh diagnostic
// context with standard error captured, and fresh option records.
#ifndef TESTS_OPTIONS_OPTION_TEST_SUPPORT_H
#define TESTS_OPTIONS_OPTION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/obstack.h"

// A null-terminated, writable argument vector.
struct Words {
  std::vector<std::string> storage;
  std::vector<char *> argv;
  Words(std::initializer_list<const char *> words) {
    for (const char *w : words)
      storage.emplace_back(w);
    for (std::string &s : storage)
      argv.push_back(&s[0]);
    argv.push_back(nullptr);
  }
  unsigned argc() const { return unsigned(argv.size() - 1); }
};

class OptionsWithDiagnostics : public testing::Test {
protected:
  tolvar_options opts{}, opts_set{};

  void SetUp() override {
    if (opts_obstack.chunk == nullptr)
      init_opts_obstack();
    init_options_struct(&opts, &opts_set);
    progname = "tolvar";
    global_dc->initialize(int(cl_options_count));
  }
  void TearDown() override {
    testing::internal::CaptureStderr();
    global_dc->finish();
    testing::internal::GetCapturedStderr();
  }

  static void capture() { testing::internal::CaptureStderr(); }
  static std::string captured() { return testing::internal::GetCapturedStderr(); }

  int *int_var(size_t opt, tolvar_options *o) {
    return static_cast<int *>(option_flag_var(opt, o));
  }
};

#endif
