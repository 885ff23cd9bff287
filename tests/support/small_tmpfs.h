// A file system with few inodes, as a user meets a full temporary
// directory: a tmpfs mounted in a mount namespace of a child process's own.
// The mount is the namespace's alone and goes with it however the child
// ends, so nothing stays mounted even when the test is killed.
#ifndef TESTS_SUPPORT_SMALL_TMPFS_H
#define TESTS_SUPPORT_SMALL_TMPFS_H

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <vector>

#include "tests/support/child_result.h"

// What a run on the small file system gave.
struct SmallFsRun {
  std::string unavailable; // why this machine cannot give one; empty when fn ran
  int status = 0;          // the child's raw wait status
  std::string text;        // what fn returned
};

// In a forked child with a mount namespace of its own, mounts over DIR (an
// existing directory) a tmpfs of one MiB with INODES inodes, its root
// directory taking one of them, and runs fn there. Outside the child, DIR
// stays what it was: fn reports what it needs to know of the tmpfs.
inline SmallFsRun run_on_small_tmpfs(const std::string &dir, int inodes,
                                     const std::function<std::string()> &fn) {
  ChildOutput out = run_in_child([&] {
    // Killed with the test, so that its namespace and mount go then too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char *step = nullptr;
    std::string options = "size=1m,nr_inodes=" + std::to_string(inodes);
    if (unshare(CLONE_NEWNS) != 0)
      step = "unshare(CLONE_NEWNS)";
    // Else the mount could reach the parent's namespace through shared
    // propagation.
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      step = "making the mounts private";
    else if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                   options.c_str()) != 0)
      step = "mount -t tmpfs";
    if (step)
      return std::string("-") + step + ": " + strerror(errno);
    return "+" + fn();
  });
  SmallFsRun run;
  run.status = out.status;
  if (out.text.rfind('-', 0) == 0)
    run.unavailable = out.text.substr(1);
  else if (!out.text.empty())
    run.text = out.text.substr(1);
  return run;
}

// The names in DIR, sorted, one per line.
inline std::string listing(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string &n : names)
    text += n + "\n";
  return text;
}

#endif
