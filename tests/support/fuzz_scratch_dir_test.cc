// The fuzz targets' private directory: under TMPDIR, and gone once its
// process is, however the process ends.
#include "tests/support/fuzz_scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace {

// exit runs exit hooks, _exit skips them, and SIGKILL ends the child without running any of its
// code.
enum class ending { exit, exit_hooks_skipped, killed };

// Runs a child that makes the directory, fills it and ends as ENDING;
// returns the directory's name.
std::string run_child(const std::string &tmpdir, ending how) {
  // The pipe carries the directory name from the child to the parent, ended by a newline.
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // TMPDIR is set before the first call, because fuzz_scratch_dir keeps the name it made first.
    setenv("TMPDIR", tmpdir.c_str(), 1);
    const std::string &dir = fuzz_scratch_dir("fuzz-test");
    std::filesystem::create_directory(dir + "/sub");
    std::ofstream(dir + "/sub/file") << "x";
    std::string line = dir + "\n";
    if (write(fds[1], line.data(), line.size()) != ssize_t(line.size()))
      _exit(2);
    if (how == ending::exit)
      exit(0);
    if (how == ending::exit_hooks_skipped)
      _exit(0);
    // In the killed case the child waits for the parent's SIGKILL; _exit(3) runs only if some
    // other signal wakes it.
    pause();
    _exit(3);
  }
  close(fds[1]);
  std::string dir;
  char c;
  // Reads up to the newline; if the child fails before writing, the name stays empty.
  while (read(fds[0], &c, 1) == 1 && c != '\n')
    dir += c;
  close(fds[0]);
  // The kill comes only after the name is read, so the directory exists and is filled first.
  if (how == ending::killed)
    kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  return dir;
}

bool gone_soon(const std::string &dir) {
  // Removal can lag the child's end, so this polls up to 500 times at 20 ms, about ten seconds.
  for (int i = 0; i < 500 && std::filesystem::exists(dir); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !std::filesystem::exists(dir);
}

TEST(FuzzScratchDir, GoesWithItsProcessHoweverItEnds) {
  const char *tmp = getenv("TMPDIR");
  ScratchDir parent(tmp && *tmp ? tmp : "/tmp");
  for (ending how : {ending::exit, ending::exit_hooks_skipped, ending::killed}) {
    SCOPED_TRACE(int(how));
    std::string dir = run_child(parent.path, how);
    // rfind with position 0 is a prefix test: the name must start with the parent and
    // "fuzz-test-".
    EXPECT_EQ(dir.rfind(parent.path + "/fuzz-test-", 0), 0u) << dir;
    EXPECT_TRUE(gone_soon(dir)) << dir;
  }
  // After all three endings nothing may be left under the parent.
  EXPECT_TRUE(std::filesystem::is_empty(parent.path));
}

} // namespace
