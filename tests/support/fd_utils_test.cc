// Open-descriptor checks and the stream openers.
#include "support/fd_utils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// The pipe's two ends start valid; closing one end must leave the other valid, and -1 must test
// invalid too.
TEST(IsValidFd, OpenClosedAndImpossibleDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_TRUE(is_valid_fd(fds[0]));
  EXPECT_TRUE(is_valid_fd(fds[1]));
  close(fds[1]);
  EXPECT_TRUE(is_valid_fd(fds[0]));
  EXPECT_FALSE(is_valid_fd(fds[1]));
  close(fds[0]);
  EXPECT_FALSE(is_valid_fd(fds[0]));
  EXPECT_FALSE(is_valid_fd(-1));
}

TEST(StreamOpeners, OpenReopenAndWrapADescriptor) {
  std::string name = scratch_parent() + "/fd_utils_test.XXXXXX";
  // mkstemp fills in the XXXXXX in place, so pattern, taken from the same buffer, names the file
  // it made.
  int fd = mkstemp(name.data());
  const char *pattern = name.c_str();
  ASSERT_GE(fd, 0);
  close(fd);

  FILE *f = fopen_unlocked(pattern, "w");
  ASSERT_NE(f, nullptr);
  fputs("first", f);
  // Reopening in append mode keeps "first", so the file becomes "first second"; f must be replaced
  // by the returned stream.
  f = freopen_unlocked(pattern, "a", f);
  ASSERT_NE(f, nullptr);
  fputs(" second", f);
  fclose(f);

  EXPECT_EQ(fopen_unlocked("/nonexistent/dir/file", "r"), nullptr);

  FILE *in = fdopen_unlocked(open(pattern, O_RDONLY), "r");
  ASSERT_NE(in, nullptr);
  char line[32] = {};
  // The file has no newline, so fgets stops at end of file with the whole text in the 32-byte
  // buffer.
  ASSERT_NE(fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "first second");
  fclose(in);
  unlink(pattern);
}

} // namespace
