// The tests' scratch directories go with their process however it ends: a
// test killed at its time limit leaves nothing, and an orderly exit leaves
// in sight only what a test did not remove.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The child program, started with MODE and TMPDIR, and the scratch
// directory it names.
struct Child {
  pid_t pid = -1;
  std::string dir;
};

Child start_child(const char *mode, const std::string &tmpdir) {
  Child c;
  int fds[2];
  if (pipe(fds) != 0)
    return c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    setenv("TMPDIR", tmpdir.c_str(), 1);
    execl(SCRATCH_DIR_CHILD, SCRATCH_DIR_CHILD, mode, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n')
    c.dir += ch;
  close(fds[0]);
  return c;
}

// The processes whose parent is PID.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  DIR *proc = opendir("/proc");
  while (dirent *e = proc ? readdir(proc) : nullptr) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
      continue;
    // After the name in parentheses: the state, then the parent.
    char state;
    int parent;
    if (sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 &&
        parent == pid)
      found.push_back(atoi(e->d_name));
  }
  if (proc)
    closedir(proc);
  return found;
}

// What ctest does to a test past its time limit: PID and every process
// below it get SIGKILL, each stopped first so that it starts no more.
void kill_tree(pid_t pid) {
  kill(pid, SIGSTOP);
  for (pid_t child : children_of(pid))
    kill_tree(child);
  kill(pid, SIGKILL);
}

bool gone_soon(const std::string &path) {
  for (int i = 0; i < 500 && fs::exists(path); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !fs::exists(path);
}

TEST(ScratchDir, GoesWithAKilledProcessTree) {
  ScratchDir tmp;
  Child c = start_child("wait", tmp.path);
  ASSERT_GT(c.pid, 0);
  ASSERT_TRUE(fs::exists(c.dir + "/sub/file")) << c.dir;
  // Under the process's own parent, itself under TMPDIR.
  std::string parent = fs::path(c.dir).parent_path().string();
  EXPECT_EQ(fs::path(parent).parent_path().string(), tmp.path);
  kill_tree(c.pid);
  waitpid(c.pid, nullptr, 0);
  EXPECT_TRUE(gone_soon(parent)) << parent;
  EXPECT_TRUE(fs::is_empty(tmp.path));
}

TEST(ScratchDir, AnExitLeavesOnlyWhatWasNotRemoved) {
  ScratchDir tmp;
  Child c = start_child("exit", tmp.path);
  ASSERT_GT(c.pid, 0);
  waitpid(c.pid, nullptr, 0);
  EXPECT_TRUE(fs::is_empty(tmp.path));

  c = start_child("leave", tmp.path);
  ASSERT_GT(c.pid, 0);
  waitpid(c.pid, nullptr, 0);
  // The watchdog, told to keep it, has no reason to be slow.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(fs::exists(c.dir + "/sub/file")) << c.dir;
}

} // namespace
