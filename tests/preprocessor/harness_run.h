// Running the test host in-process in a directory, as a test sees it.
#ifndef TESTS_PREPROCESSOR_HARNESS_RUN_H
#define TESTS_PREPROCESSOR_HARNESS_RUN_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/preprocessor/cpp_harness.h"

// The host's output and exit code for ARGS, run with DIR as the current
// directory.
inline std::pair<std::string, int> run_harness_in(const std::string &dir,
                                                  const std::vector<std::string> &args) {
  std::vector<const char *> argv = {"cpp_harness"};
  for (auto &a : args)
    argv.push_back(a.c_str());
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  int rc = cpp_harness_run(static_cast<int>(argv.size()), argv.data(), out);
  EXPECT_EQ(chdir(cwd), 0);
  fclose(out);
  std::string s(text, size);
  free(text);
  return {s, rc};
}

#endif
