// Search-prefix lists: insertion order, the candidate directories of each
// machine-suffix rule, file and program lookup, and the search-list text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/multilib.h"
#include "driver/search_prefixes.h"
#include "tests/support/scratch_dir.h"

namespace {

// Records each candidate directory as for_each_path offers it. The full candidate lists in the
// tests below show that a null return lets the walk go on.
void *collect(char *path, void *data) {
  static_cast<std::vector<std::string> *>(data)->push_back(path);
  return nullptr;
}

// With MULTI set, the multilib directories are walked in a first pass before the plain ones.
std::vector<std::string> candidates(const path_prefix &list, bool multi = false) {
  std::vector<std::string> seen;
  for_each_path(&list, multi, 0, collect, &seen);
  return seen;
}

// The machine suffix "T/V/" and the shorter "T/" make each suffix rule's candidates tell apart.
// The multilib directories are cleared so that only tests which set them see a multilib pass.
struct SearchPrefixesTest : testing::Test {
  path_prefix list{nullptr, 0, "test"};
  void SetUp() override {
    prefixes.machine_suffix = "T/V/";
    prefixes.just_machine_suffix = "T/";
    multilibs.multilib_dir = nullptr;
    multilibs.multilib_os_dir = nullptr;
    multilibs.multiarch_dir = nullptr;
  }
  // Frees the entries added by each test, so that the list starts empty again.
  void TearDown() override { path_prefix_reset(&list); }
};

// Priority 0 entries come before priority 1, and equal priorities keep their insertion order.
// max_len is the longest prefix, "/one/" at 5 characters.
TEST_F(SearchPrefixesTest, LowerPriorityFirstEqualPriorityInOrder) {
  add_prefix(&list, "/one/", nullptr, 1, 1, 0);
  add_prefix(&list, "/b1/", nullptr, 0, 1, 0);
  add_prefix(&list, "/two/", nullptr, 1, 1, 0);
  add_prefix(&list, "/b2/", nullptr, 0, 1, 0);
  EXPECT_EQ(candidates(list),
            (std::vector<std::string>{"/b1/T/V/", "/b2/T/V/", "/one/T/V/", "/two/T/V/"}));
  EXPECT_EQ(list.max_len, 5);
}

// The fifth argument picks the rule. With 0 the prefix is tried with the machine suffix and then
// bare; with 1, with the machine suffix only; with 2, with the full and then the just-machine
// suffix.
TEST_F(SearchPrefixesTest, CandidatesOfEachMachineSuffixRule) {
  add_prefix(&list, "/zero/", nullptr, 1, 0, 0);
  add_prefix(&list, "/one/", nullptr, 1, 1, 0);
  add_prefix(&list, "/two/", nullptr, 1, 2, 0);
  EXPECT_EQ(candidates(list),
            (std::vector<std::string>{"/zero/T/V/", "/zero/", "/one/T/V/", "/two/T/V/",
                                      "/two/T/"}));
}

// The last argument 1 makes /q/ use the multilib_os_dir ("os") in place of its bare multilib
// candidate.
TEST_F(SearchPrefixesTest, MultilibDirectoriesThenPlainOnes) {
  multilibs.multilib_dir = "m";
  multilibs.multilib_os_dir = "os";
  add_prefix(&list, "/p/", nullptr, 1, 0, 0);
  add_prefix(&list, "/q/", nullptr, 1, 0, 1);
  EXPECT_EQ(candidates(list, true),
            (std::vector<std::string>{"/p/T/V/m/", "/p/m/", "/q/T/V/m/", "/q/os/",
                                      "/p/T/V/", "/p/", "/q/T/V/", "/q/"}));
  // Without the multilib flag there is one pass.
  EXPECT_EQ(candidates(list, false),
            (std::vector<std::string>{"/p/T/V/", "/p/", "/q/T/V/", "/q/"}));
}

// For X_OK the directory first/tool is passed over and the executable in the later prefix is
// found.
TEST_F(SearchPrefixesTest, FindAFileSkipsDirectoriesForExecution) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.at("first/tool"));
  std::string tool = dir.write("second/tool", "#!/bin/sh\n");
  // Made executable so that the X_OK lookup accepts it.
  chmod(tool.c_str(), 0755);
  add_prefix(&list, (dir.at("first") + "/").c_str(), nullptr, 1, 0, 0);
  add_prefix(&list, (dir.at("second") + "/").c_str(), nullptr, 1, 0, 0);

  char *found = find_a_file(&list, "tool", X_OK, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(found), tool);
  free(found);

  // For reading, the directory in the first prefix is what is found.
  found = find_a_file(&list, "tool", R_OK, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(found), dir.at("first/tool"));
  free(found);

  EXPECT_EQ(find_a_file(&list, "missing", R_OK, false), nullptr);
}

// An absolute name is checked as it stands, whether or not it exists.
TEST_F(SearchPrefixesTest, AbsoluteNameIsNeverCombinedWithAPrefix) {
  ScratchDir dir;
  std::string file = dir.write("f", "");
  add_prefix(&list, (dir.path + "/").c_str(), nullptr, 1, 0, 0);
  char *found = find_a_file(&list, file.c_str(), R_OK, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(found), file);
  free(found);
  EXPECT_EQ(find_a_file(&list, "/nonexistent/f", R_OK, false), nullptr);
}

// With the second argument true, /usr/lib and /lib are reported false with or without a trailing
// slash. "/usr/lib/.." is not one of those spellings, so it is true.
TEST(IsDirectory, LinkerDirectoriesAndLinks) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.at("d"));
  std::filesystem::create_directory_symlink(dir.at("d"), dir.at("link"));
  dir.write("file", "");
  EXPECT_TRUE(is_directory(dir.at("d").c_str(), false));
  EXPECT_TRUE(is_directory((dir.at("d") + "/").c_str(), false));
  EXPECT_TRUE(is_directory(dir.at("link").c_str(), false));
  EXPECT_FALSE(is_directory(dir.at("file").c_str(), false));
  EXPECT_FALSE(is_directory(dir.at("missing").c_str(), false));
  // The linker searches these itself.
  EXPECT_TRUE(is_directory("/usr/lib/", false));
  EXPECT_FALSE(is_directory("/usr/lib/", true));
  EXPECT_FALSE(is_directory("/usr/lib", true));
  EXPECT_FALSE(is_directory("/lib", true));
  EXPECT_TRUE(is_directory("/usr/lib/..", true));
}

// build_search_list returns a heap string, copied here and freed.
std::string search_list(const path_prefix &list, const char *name, bool check) {
  char *text = build_search_list(&list, name, check, false);
  std::string result = text;
  free(text);
  return result;
}

// With checking on, directories that do not exist are left out, leaving only "NAME=". real/ adds
// both real/T/V/ and real/, joined by ':'.
TEST_F(SearchPrefixesTest, SearchListText) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.at("real/T/V"));
  add_prefix(&list, "/nonexistent-a/", nullptr, 1, 1, 0);
  EXPECT_EQ(search_list(list, "LIBRARY_PATH", true), "LIBRARY_PATH=");
  EXPECT_EQ(search_list(list, "", false), "=/nonexistent-a/T/V/");
  add_prefix(&list, (dir.at("real") + "/").c_str(), nullptr, 1, 0, 0);
  EXPECT_EQ(search_list(list, "X", true),
            "X=" + dir.at("real/T/V/") + ":" + dir.at("real/"));
}

// The system root, then its suffix, then the prefix: "/sysroot/" + "/suffix" + "/usr/lib/" gives
// "/sysroot/suffix/usr/lib/". Without a system root, a relative prefix is a fatal error with exit
// code 1. Diagnostics are set up inside the death-test child.
TEST(SysrootedPrefix, PrefixGoesBelowTheSystemRoot) {
  path_prefix list{nullptr, 0, "test"};
  prefixes.target_system_root = "/sysroot/";
  prefixes.target_sysroot_suffix = "/suffix";
  add_sysrooted_prefix(&list, "/usr/lib/", nullptr, 1, 0, 0);
  ASSERT_TRUE(list.plist);
  EXPECT_STREQ(list.plist->prefix, "/sysroot/suffix/usr/lib/");
  path_prefix_reset(&list);
  prefixes.target_system_root = nullptr;
  prefixes.target_sysroot_suffix = nullptr;
  EXPECT_EXIT(
      {
        progname = "tolvar";
        global_dc->initialize(0);
        add_sysrooted_prefix(&list, "relative/", nullptr, 1, 0, 0);
      },
      testing::ExitedWithCode(1), "system path 'relative/' is not absolute");
}

} // namespace
