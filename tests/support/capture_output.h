// Standard output or error captured while a test runs. The text goes to a
// file under the scratch parent that is unlinked as soon as it is made, so a
// process that ends while capturing (a fatal error in a forked child)
// leaves nothing behind.
#ifndef TESTS_SUPPORT_CAPTURE_OUTPUT_H
#define TESTS_SUPPORT_CAPTURE_OUTPUT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

struct OutputCapture {
  int fd;
  FILE *stream;
  int saved = -1; // the stream's own descriptor while capturing
  int file = -1;
};

inline void capture_start(OutputCapture &c) {
  fflush(c.stream);
  std::string name = scratch_parent() + "/capture-XXXXXX";
  c.file = mkstemp(name.data());
  if (c.file < 0) {
    ADD_FAILURE() << "cannot make " << name;
    return;
  }
  unlink(name.c_str());
  c.saved = dup(c.fd);
  dup2(c.file, c.fd);
}

inline std::string capture_end(OutputCapture &c) {
  fflush(c.stream);
  if (c.file < 0)
    return "";
  dup2(c.saved, c.fd);
  close(c.saved);
  std::string text;
  char buffer[4096];
  ssize_t n;
  lseek(c.file, 0, SEEK_SET);
  while ((n = read(c.file, buffer, sizeof buffer)) > 0)
    text.append(buffer, size_t(n));
  close(c.file);
  c.file = c.saved = -1;
  return text;
}

inline OutputCapture &stderr_capture() {
  static OutputCapture capture{2, stderr};
  return capture;
}

inline OutputCapture &stdout_capture() {
  static OutputCapture capture{1, stdout};
  return capture;
}

inline void capture_stderr() { capture_start(stderr_capture()); }
inline std::string captured_stderr() { return capture_end(stderr_capture()); }
inline void capture_stdout() { capture_start(stdout_capture()); }
inline std::string captured_stdout() { return capture_end(stdout_capture()); }

#endif
