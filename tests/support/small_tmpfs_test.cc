// The small file system of the full-disk tests, for a user with and
// without the privilege to mount.
#include "tests/support/small_tmpfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <unistd.h>

#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

namespace {

// Whether NAME can be made in the small file system, or why not.
std::string make_file(const std::string &name) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0)
    return strerror(errno);
  close(fd);
  return "made";
}

// The tmpfs holds as many files as it has inodes but one, its root taking
// that one; the directory below it is left as it was. Root mounts it
// directly; a user without privileges, where the kernel gives such a user a
// namespace, in a user namespace of its own, so that the full-disk tests
// run rather than skip.
TEST(SmallTmpfs, HoldsOneFileLessThanItsInodes) {
  ScratchDir dir;
  std::string small = dir.at("small");
  std::filesystem::create_directories(small);
  for (bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "unprivileged" : "as the test runs");
    if (unprivileged) {
      ChildOutput probe = run_in_child([&] {
        drop_root();
        // A scratch directory below one closed to others (mktemp -d makes
        // TMPDIR 0700) is out of that user's reach, mounted over or not.
        if (access(small.c_str(), X_OK) != 0)
          return std::string("the scratch directory is closed to other users");
        return std::string(unshare(CLONE_NEWUSER) == 0 ? "" : strerror(errno));
      });
      if (!probe.text.empty()) {
        GTEST_SKIP() << "no user namespace for an unprivileged user: " << probe.text;
      }
    }
    std::string got = child_result([&] {
      if (unprivileged)
        drop_root();
      SmallFsRun run = run_on_small_tmpfs(small, 3, [&] {
        std::string text;
        for (const char *name : {"one", "two", "three"})
          text += std::string(name) + ": " + make_file(small + "/" + name) + "\n";
        return text;
      });
      return run.unavailable.empty() ? run.text : "unavailable: " + run.unavailable;
    });
    if (!unprivileged && got.rfind("unavailable: ", 0) == 0)
      GTEST_SKIP() << got;
    EXPECT_EQ(got, "one: made\ntwo: made\nthree: No space left on device\n");
    EXPECT_TRUE(std::filesystem::is_empty(small));
  }
}

} // namespace
