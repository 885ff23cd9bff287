// Relocation of configured directories against a fake installation tree,
// and the directory splitting under it.
#include "support/make_relative_prefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

TEST(SplitDirectories, KeepsTheSlashesAfterEachComponent) {
  const struct {
    const char *path;
    std::vector<std::string> dirs;
  } cases[] = {
      {"/a//b/c", {"/", "a//", "b/", "c"}},
      {"", {}},
      {"a", {"a"}},
      {"/", {"/"}},
      {"a/b/", {"a/", "b/"}},
      {"//x//", {"//", "x//"}},
      {"./../x", {"./", "../", "x"}},
  };
  for (const auto &c : cases) {
    int count = -1;
    char **dirs = split_directories(c.path, &count);
    ASSERT_NE(dirs, nullptr) << c.path;
    std::vector<std::string> got;
    for (char **p = dirs; *p; ++p)
      got.push_back(*p);
    EXPECT_EQ(got, c.dirs) << c.path;
    EXPECT_EQ(count, int(c.dirs.size())) << c.path;
    free_split_directories(dirs);
  }
  free_split_directories(nullptr);
}

// A tree under a scratch directory T:
//   T/inst/bin/tool           the installed program
//   T/links/tool -> ../inst/bin/tool
//   T/plain/tool              not executable
//   T/dir/tool/               a directory
// configured as installed in /opt/tv/bin/ with its library in
// /opt/tv/lib/tolvar/.
class Relocation : public testing::Test {
protected:
  ScratchDir tree;
  std::string saved_path;
  bool had_path = false;
  std::string saved_cwd;

  void SetUp() override {
    namespace fs = std::filesystem;
    std::string tool = tree.write("inst/bin/tool", "#!/bin/sh\n");
    fs::permissions(tool, fs::perms(0755));
    fs::create_directories(tree.at("inst/lib/tolvar"));
    fs::create_directories(tree.at("links"));
    fs::create_symlink("../inst/bin/tool", tree.at("links/tool"));
    fs::permissions(tree.write("plain/tool", "#!/bin/sh\n"), fs::perms(0644));
    fs::create_directories(tree.at("dir/tool"));
    fs::permissions(tree.at("dir/tool"), fs::perms(0755));

    if (const char *path = getenv("PATH")) {
      had_path = true;
      saved_path = path;
    }
    saved_cwd = fs::current_path().string();
  }
  void TearDown() override {
    if (had_path)
      setenv("PATH", saved_path.c_str(), 1);
    else
      unsetenv("PATH");
    std::filesystem::current_path(saved_cwd);
  }

  // "T" at the start of a name (or of a PATH element) stands for the tree.
  std::string in_tree(const std::string &s) const {
    std::string out;
    size_t start = 0;
    for (size_t t; (t = s.find("T/", start)) != std::string::npos;) {
      bool starts_a_name = t == 0 || s[t - 1] == ':';
      out += s.substr(start, t - start) + (starts_a_name ? tree.path : "T");
      start = t + 1;
    }
    return out + s.substr(start);
  }
};

struct RelocationCase {
  const char *progname;
  const char *bin_prefix;
  const char *prefix;
  const char *path;     // PATH while relocating; null leaves PATH unset
  const char *cwd;      // working directory, null for the tree
  const char *resolved; // make_relative_prefix, null for none
  const char *as_given; // make_relative_prefix_ignore_links
};

const char *const bin = "/opt/tv/bin/";
const char *const lib = "/opt/tv/lib/tolvar/";

const RelocationCase relocation_cases[] = {
    // Run by its full name.
    {"T/inst/bin/tool", bin, lib, nullptr, nullptr, "T/inst/bin/../lib/tolvar/",
     "T/inst/bin/../lib/tolvar/"},
    // Through a symbolic link: the link's target counts unless links are
    // ignored.
    {"T/links/tool", bin, lib, nullptr, nullptr, "T/inst/bin/../lib/tolvar/",
     "T/links/../lib/tolvar/"},
    {"T/inst/bin/../bin/tool", bin, lib, nullptr, nullptr, "T/inst/bin/../lib/tolvar/",
     "T/inst/bin/../bin/../lib/tolvar/"},
    // One "../" for each bin directory below the part shared with prefix.
    {"T/inst/bin/tool", "/opt/tv/libexec/tolvar/bin/", "/opt/tv/lib/", nullptr, nullptr,
     "T/inst/bin/../../../lib/", "T/inst/bin/../../../lib/"},
    {"T/inst/bin/tool", bin, "/usr/local/", nullptr, nullptr,
     "T/inst/bin/../../../usr/local/", "T/inst/bin/../../../usr/local/"},
    // Run from its configured place: nothing to relocate.
    {"/opt/tv/bin/tool", bin, lib, nullptr, nullptr, nullptr, nullptr},
    {"T/inst/bin/tool", "T/inst/bin/", "T/inst/lib/tolvar/", nullptr, nullptr, nullptr,
     nullptr},
    {"T/links/tool", "T/inst/bin/", "T/inst/lib/tolvar/", nullptr, nullptr, nullptr,
     "T/links/../lib/tolvar/"},
    // Nothing shared between the bin directory and the prefix.
    {"T/inst/bin/tool", "opt/tv/bin/", lib, nullptr, nullptr, nullptr, nullptr},

    // Run by bare name: found through PATH, skipping what is not an
    // executable regular file; with or without a '/' after each element.
    {"tool", bin, lib, "T/nothing:T/plain:T/dir:T/inst/bin", nullptr,
     "T/inst/bin/../lib/tolvar/", "T/inst/bin/../lib/tolvar/"},
    {"tool", bin, lib, "T/plain/:T/inst/bin/", nullptr, "T/inst/bin/../lib/tolvar/",
     "T/inst/bin/../lib/tolvar/"},
    {"tool", bin, lib, "T/links", nullptr, "T/inst/bin/../lib/tolvar/",
     "T/links/../lib/tolvar/"},
    // An empty element is the working directory.
    {"tool", bin, lib, "T/nothing::T/plain", "T/inst/bin", "T/inst/bin/../lib/tolvar/",
     "./../lib/tolvar/"},
    {"tool", bin, lib, "T/plain:", "T/inst/bin", "T/inst/bin/../lib/tolvar/",
     "./../lib/tolvar/"},
    {"tool", "T/inst/bin/", "T/inst/lib/tolvar/", "T/inst/bin", nullptr, nullptr,
     nullptr},
    // Found nowhere: the bare name has no directory of its own.
    {"tool", bin, lib, "T/nothing", nullptr, "../lib/tolvar/", "../lib/tolvar/"},
};

TEST_F(Relocation, AgainstAFakeInstallationTree) {
  for (const RelocationCase &c : relocation_cases) {
    if (c.path)
      setenv("PATH", in_tree(c.path).c_str(), 1);
    else
      unsetenv("PATH");
    std::filesystem::current_path(c.cwd ? in_tree(c.cwd) : tree.path);
    std::string progname = in_tree(c.progname);
    std::string bin_prefix = in_tree(c.bin_prefix);
    std::string prefix = in_tree(c.prefix);
    std::string what = progname + " (" + bin_prefix + ", " + prefix +
                       ") PATH=" + (c.path ? in_tree(c.path) : "<unset>");

    char *resolved =
        make_relative_prefix(progname.c_str(), bin_prefix.c_str(), prefix.c_str());
    char *as_given = make_relative_prefix_ignore_links(
        progname.c_str(), bin_prefix.c_str(), prefix.c_str());
    if (c.resolved)
      EXPECT_STREQ(resolved, in_tree(c.resolved).c_str()) << what;
    else
      EXPECT_EQ(resolved, nullptr) << what << " gave " << resolved;
    if (c.as_given)
      EXPECT_STREQ(as_given, in_tree(c.as_given).c_str()) << what;
    else
      EXPECT_EQ(as_given, nullptr) << what << " gave " << as_given;
    // Resolving the name first, once, and relocating it as given is the
    // same as relocating with links resolved.
    char *full = full_program_name(progname.c_str(), true);
    ASSERT_NE(full, nullptr) << what;
    char *resolved_once =
        make_relative_prefix_ignore_links(full, bin_prefix.c_str(), prefix.c_str());
    EXPECT_STREQ(resolved_once, resolved) << what << " resolved as " << full;
    free(full);
    free(resolved_once);
    free(resolved);
    free(as_given);
  }
}

// A PATH too long for the candidate buffer on the stack.
TEST_F(Relocation, SearchesAVeryLongPath) {
  std::string path;
  for (int i = 0; i < 600; ++i)
    path += tree.at("missing" + std::to_string(i)) + ":";
  path += tree.at("inst/bin");
  ASSERT_GT(path.size(), 8192u);
  setenv("PATH", path.c_str(), 1);
  char *result = make_relative_prefix("tool", bin, lib);
  EXPECT_STREQ(result, (tree.path + "/inst/bin/../lib/tolvar/").c_str());
  free(result);
}

// An empty PATH is one empty element, "./": its candidate is two bytes
// longer than the element, which a heap buffer must hold too.
TEST_F(Relocation, EmptyPathWithALongBareName) {
  setenv("PATH", "", 1);
  for (size_t len : {size_t(4029), size_t(4030), size_t(5000)}) {
    std::string name(len, 'x');
    char *result = make_relative_prefix_ignore_links(name.c_str(), bin, lib);
    EXPECT_STREQ(result, "../lib/tolvar/") << len;
    free(result);
  }
  // Found in the working directory through the empty element.
  std::filesystem::current_path(tree.at("inst/bin"));
  char *result = make_relative_prefix_ignore_links("tool", bin, lib);
  EXPECT_STREQ(result, "./../lib/tolvar/");
  free(result);
}

TEST_F(Relocation, NullArgumentsGiveNull) {
  std::string tool = tree.at("inst/bin/tool");
  EXPECT_EQ(make_relative_prefix(nullptr, bin, lib), nullptr);
  EXPECT_EQ(make_relative_prefix(tool.c_str(), nullptr, lib), nullptr);
  EXPECT_EQ(make_relative_prefix_ignore_links(tool.c_str(), bin, nullptr), nullptr);
}

} // namespace
