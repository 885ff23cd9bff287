// A fresh directory for one test, removed with everything in it, however
// the test ends.
#ifndef TESTS_SUPPORT_SCRATCH_DIR_H
#define TESTS_SUPPORT_SCRATCH_DIR_H

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/watched_dir.h"

// Where the tests keep their scratch files: a directory of the process's
// own under $TMPDIR (else /tmp), so that a run given its own TMPDIR keeps
// everything in it, and gone with the process when it is killed. An exit
// removes it when empty and keeps it otherwise, so that what a test left
// behind still shows. Forks share their parent's.
inline std::string scratch_parent() {
  struct parent_dir {
    std::string path;
    pid_t owner = getpid();
    int keep_fd = -1;
    parent_dir() {
      const char *tmpdir = getenv("TMPDIR");
      std::string tmp = tmpdir && *tmpdir ? tmpdir : "/tmp";
      path = watched_dir(tmp, "tolvar-run", &keep_fd);
      if (path.empty()) {
        ADD_FAILURE() << "cannot make a watched directory in " << tmp;
        path = tmp;
        return;
      }
      // Other users (a test that drops privileges) may need to reach inside.
      chmod(path.c_str(), 0755);
    }
    ~parent_dir() {
      if (getpid() == owner && keep_fd >= 0 && rmdir(path.c_str()) != 0 &&
          errno != ENOENT && write(keep_fd, &watched_dir_keep, 1) != 1)
        perror("scratch_parent");
    }
  };
  static parent_dir parent;
  return parent.path;
}

// A fresh directory for one test. Under the scratch parent by default; a
// directory made elsewhere is watched on its own.
struct ScratchDir {
  std::string path;
  int keep_fd = -1;

  explicit ScratchDir(const std::string &parent = scratch_parent()) {
    std::string made;
    if (parent == scratch_parent()) {
      made = parent + "/tolvar-test-XXXXXX";
      if (!mkdtemp(made.data()))
        made.clear();
    } else {
      made = watched_dir(parent, "tolvar-test", &keep_fd);
    }
    if (made.empty()) {
      ADD_FAILURE() << "cannot make a scratch directory in " << parent;
      path = parent + "/tolvar-test-not-made";
      return;
    }
    // Other users (a test that drops privileges) may need to reach inside.
    std::filesystem::permissions(made, std::filesystem::perms(0755));
    // Relocation compares resolved names, so the directory's own name is
    // resolved too.
    path = std::filesystem::canonical(made).string();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // Its watchdog, if any, sees end of file and finds nothing left.
    if (keep_fd >= 0)
      close(keep_fd);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  std::string at(const std::string &name) const { return path + "/" + name; }

  // Writes contents to name (binary) and returns the full name.
  std::string write(const std::string &name, const std::string &contents) const {
    std::string full = at(name);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
};

inline std::string read_file(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

#endif
