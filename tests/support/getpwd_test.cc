// getpwd: when PWD is trusted, the getcwd fallback with its growing buffer,
// and the cache of the first answer, including a failure. getpwd answers
// once per process, so every case runs in a child of its own.
#include "support/getpwd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// Ends the child: 0 when got is want, else 1 after saying what it got.
[[noreturn]] void finish(const char *got, const std::string &want) {
  if (got != nullptr && want == got)
    _exit(0);
  fprintf(stderr, "getpwd gave %s, wanted %s\n", got ? got : "(null)", want.c_str());
  _exit(1);
}

void enter(const std::string &dir, const char *pwd) {
  if (chdir(dir.c_str()) != 0)
    _exit(2);
  if (pwd != nullptr)
    setenv("PWD", pwd, 1);
  else
    unsetenv("PWD");
}

// root/real, root/other, and root/link pointing at real.
class GetpwdDeathTest : public testing::Test {
protected:
  std::string root;

  void SetUp() override {
    std::string pattern = scratch_parent() + "/getpwd_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The scratch parent itself may be reached through a link.
    char *real = realpath(pattern.c_str(), nullptr);
    root = real;
    free(real);
    ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/other").c_str(), 0700), 0);
    ASSERT_EQ(symlink("real", (root + "/link").c_str()), 0);
  }

  void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(GetpwdDeathTest, PwdThroughASymlinkIsKept) {
  EXPECT_EXIT(
      {
        enter(root + "/link", (root + "/link").c_str());
        finish(getpwd(), root + "/link");
      },
      testing::ExitedWithCode(0), "");
}

// PWD is used only when absolute and naming the current directory.
TEST_F(GetpwdDeathTest, UntrustedPwdFallsBackToGetcwd) {
  struct {
    const char *name;
    std::string pwd;
    bool unset;
  } const cases[] = {
      {"another directory", root + "/other", false},
      {"relative, same directory", "../link", false},
      {"missing", root + "/none", false},
      {"empty", "", false},
      {"unset", "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          enter(root + "/link", c.unset ? nullptr : c.pwd.c_str());
          finish(getpwd(), root + "/real");
        },
        testing::ExitedWithCode(0), "");
  }
}

// Longer than the first buffer and than its first doubling.
TEST_F(GetpwdDeathTest, LongDirectoryNamesGrowTheBuffer) {
  std::string component(120, 'd');
  std::string deep = root + "/real";
  ASSERT_EQ(chdir(deep.c_str()), 0);
  while (deep.size() <= 2200) {
    ASSERT_EQ(mkdir(component.c_str(), 0700), 0);
    ASSERT_EQ(chdir(component.c_str()), 0);
    deep += "/" + component;
  }
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EXIT(
      {
        enter(deep, nullptr);
        finish(getpwd(), deep);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(GetpwdDeathTest, FirstAnswerIsCached) {
  EXPECT_EXIT(
      {
        enter(root + "/real", nullptr);
        const char *first = getpwd();
        enter(root + "/other", (root + "/other").c_str());
        const char *second = getpwd();
        if (second != first)
          _exit(3);
        finish(second, root + "/real");
      },
      testing::ExitedWithCode(0), "");
}

// A removed current directory makes getcwd fail; the error sticks even
// after the directory is usable again.
TEST_F(GetpwdDeathTest, FailureIsRemembered) {
  std::string gone = root + "/gone";
  EXPECT_EXIT(
      {
        if (mkdir(gone.c_str(), 0700) != 0)
          _exit(2);
        enter(gone, nullptr);
        if (rmdir(gone.c_str()) != 0)
          _exit(2);
        errno = 0;
        if (getpwd() != nullptr || errno != ENOENT)
          _exit(3);
        enter(root + "/real", nullptr);
        errno = 0;
        if (getpwd() != nullptr || errno != ENOENT)
          _exit(4);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
