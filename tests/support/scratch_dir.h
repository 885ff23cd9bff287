// A fresh directory for one test, removed with everything in it.
#ifndef TESTS_SUPPORT_SCRATCH_DIR_H
#define TESTS_SUPPORT_SCRATCH_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// Where the tests keep their scratch files: $TMPDIR, else /tmp, so that a
// run given its own TMPDIR keeps everything in it.
inline std::string scratch_parent() {
  const char *tmpdir = getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

struct ScratchDir {
  std::string path;

  explicit ScratchDir(const std::string &parent = scratch_parent()) {
    std::string pattern = parent + "/tolvar-test-XXXXXX";
    char *name = pattern.data();
    if (!mkdtemp(name))
      ADD_FAILURE() << "mkdtemp failed in " << parent;
    // Other users (a test that drops privileges) may need to reach inside.
    std::filesystem::permissions(name, std::filesystem::perms(0755));
    // Relocation compares resolved names, so the directory's own name is
    // resolved too.
    path = std::filesystem::canonical(name).string();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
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
