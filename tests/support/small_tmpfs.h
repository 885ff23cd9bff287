// A file system with few inodes, as a user meets a full temporary
// directory: a tmpfs mounted in a mount namespace of a child process's own.
// The mount is the namespace's alone and goes with it however the child
// ends, so nothing stays mounted even when the test is killed. A user
// without the privilege to mount gets it in a user namespace of the child's
// own, where the kernel allows one.
#ifndef TESTS_SUPPORT_SMALL_TMPFS_H
#define TESTS_SUPPORT_SMALL_TMPFS_H

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "tests/support/child_result.h"

// What a run on the small file system gave.
struct SmallFsRun {
  std::string unavailable; // why this machine cannot give one; empty when fn ran
  int status = 0;          // the child's raw wait status
  std::string text;        // what fn returned
};

// Writes TEXT to the file NAME, which exists; false when that fails.
inline bool write_whole(const char *name, const std::string &text) {
  int fd = open(name, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  return close(fd) == 0 && ok;
}

// Makes the calling process root of a new user namespace (the user mapped
// to root there, its group to root's group) with a new mount namespace, in
// which it may mount a tmpfs. The failing step, or null.
inline const char *enter_user_and_mount_namespaces() {
  std::string uid_map = "0 " + std::to_string(geteuid()) + " 1\n";
  std::string gid_map = "0 " + std::to_string(getegid()) + " 1\n";
  // A process that changed its user (a test that dropped root) is not
  // dumpable, and then its /proc/self files are root's, not its own.
  prctl(PR_SET_DUMPABLE, 1);
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return "unshare(CLONE_NEWUSER | CLONE_NEWNS)";
  // An unprivileged process may map its group only once it gave up
  // setgroups.
  if (!write_whole("/proc/self/setgroups", "deny"))
    return "writing /proc/self/setgroups";
  if (!write_whole("/proc/self/uid_map", uid_map))
    return "writing /proc/self/uid_map";
  if (!write_whole("/proc/self/gid_map", gid_map))
    return "writing /proc/self/gid_map";
  return nullptr;
}

// Mounts over DIR a tmpfs of one MiB with INODES inodes, in a mount
// namespace of the calling process's own; the failing step, or null.
inline const char *mount_small_tmpfs(const std::string &dir, int inodes) {
  if (unshare(CLONE_NEWNS) != 0) {
    if (errno != EPERM)
      return "unshare(CLONE_NEWNS)";
    // No privilege here, but all of it in a user namespace of our own.
    if (const char *step = enter_user_and_mount_namespaces())
      return step;
  }
  // Else the mount could reach the parent's namespace through shared
  // propagation.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "making the mounts private";
  std::string options = "size=1m,nr_inodes=" + std::to_string(inodes);
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return "mount -t tmpfs";
  return nullptr;
}

// In a forked child with a mount namespace of its own, mounts over DIR (an
// existing directory) a tmpfs of one MiB with INODES inodes, its root
// directory taking one of them, and runs fn there. Outside the child, DIR
// stays what it was: fn reports what it needs to know of the tmpfs.
inline SmallFsRun run_on_small_tmpfs(const std::string &dir, int inodes,
                                     const std::function<std::string()> &fn) {
  ChildOutput out = run_in_child([&] {
    // Killed with the test, so that its namespace and mount go then too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (const char *step = mount_small_tmpfs(dir, inodes))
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
