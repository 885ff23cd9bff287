// The wrappers' search lists: splitting PATH-like strings, order, and which
// candidates a search accepts.
#include "wrappers/file_find.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/capture_output.h"
#include "tests/support/scratch_dir.h"

namespace {

// Walks the singly linked list through next, collecting each node's prefix in list order.
std::vector<std::string> prefixes(const path_prefix &list) {
  std::vector<std::string> out;
  for (const search_prefix_node *n = list.plist; n; n = n->next)
    out.push_back(n->prefix);
  return out;
}

struct PrefixList : testing::Test {
  // The list starts empty with max_len 0. The destructor frees whatever a test added.
  path_prefix list = {nullptr, 0};
  ~PrefixList() override { free_prefix_list(&list); }
};

TEST_F(PrefixList, SplitsAtColonsAndEndsEachPieceWithSlash) {
  struct Case {
    const char *text;
    std::vector<std::string> expected;
  } cases[] = {
      // clang-format off
      {"/usr/bin", {"/usr/bin/"}},
      {"/a:/b/:c", {"/a/", "/b/", "c/"}},
      {"", {"./"}},
      {":/x:", {"./", "/x/", "./"}},
      {"/a::/b", {"/a/", "./", "/b/"}},
      {"/", {"/"}},
      // clang-format on
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Freeing before each case keeps the lists from piling up.
    free_prefix_list(&list);
    prefix_from_string(c.text, &list);
    EXPECT_EQ(prefixes(list), c.expected);
  }
}

// add_prefix appends and add_prefix_begin prepends. max_len tracks the longest prefix from either
// end; "/aaaaaa/" is 8 characters.
TEST_F(PrefixList, FrontAndBackInsertionKeepTheLongestLength) {
  add_prefix(&list, "/bb/");
  add_prefix(&list, "/c/");
  add_prefix_begin(&list, "/aaaaaa/");
  add_prefix(&list, "/d/");
  EXPECT_EQ(prefixes(list), (std::vector<std::string>{"/aaaaaa/", "/bb/", "/c/", "/d/"}));
  EXPECT_EQ(list.max_len, 8);
}

TEST_F(PrefixList, FromEnvironment) {
  setenv("FILE_FIND_TEST_PATH", "/p:/q", 1);
  prefix_from_env("FILE_FIND_TEST_PATH", &list);
  unsetenv("FILE_FIND_TEST_PATH");
  // An unset variable adds nothing, so only /p/ and /q/ remain.
  prefix_from_env("FILE_FIND_TEST_PATH", &list);
  EXPECT_EQ(prefixes(list), (std::vector<std::string>{"/p/", "/q/"}));
}

TEST_F(PrefixList, SearchTakesTheFirstExecutableFileInOrder) {
  ScratchDir dir;
  // one/tool is a directory, two/tool is not executable, three/ and four/
  // both hold an executable tool.
  std::filesystem::create_directories(dir.at("one/tool"));
  dir.write("two/tool", "");
  chmod(dir.at("two/tool").c_str(), 0644);
  for (const char *d : {"three/tool", "four/tool"}) {
    dir.write(d, "#!/bin/sh\n");
    chmod(dir.at(d).c_str(), 0755);
  }
  // Candidates are tried in list order. For X_OK the missing directory, the directory named tool
  // and the non-executable file are passed over, so three/ wins over four/.
  for (const char *d : {"missing/", "one/", "two/", "three/", "four/"})
    add_prefix(&list, dir.at(d).c_str());

  char *found = find_a_file(&list, "tool", X_OK);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), dir.at("three/tool"));
  free(found);

  // Readable is enough for R_OK: the plain file in two/ qualifies.
  found = find_a_file(&list, "tool", R_OK);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), dir.at("two/tool"));
  free(found);

  // Every string a search returns is heap memory the caller frees. Not found gives null.
  EXPECT_EQ(find_a_file(&list, "absent", X_OK), nullptr);
}

TEST_F(PrefixList, AbsoluteNamesIgnoreTheList) {
  ScratchDir dir;
  std::string tool = dir.write("tool", "");
  chmod(tool.c_str(), 0755);
  // An absolute name is checked as it stands and returned as given.
  char *found = find_a_file(&list, tool.c_str(), X_OK);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), tool);
  free(found);

  // Not found absolutely: the list (holding a directory with "tool") is not
  // consulted.
  add_prefix(&list, (dir.path + "/").c_str());
  std::string missing = dir.at("sub/tool");
  EXPECT_EQ(find_a_file(&list, missing.c_str(), X_OK), nullptr);
}

TEST_F(PrefixList, EmptyListFindsNothing) {
  EXPECT_EQ(find_a_file(&list, "sh", X_OK), nullptr);
}

TEST_F(PrefixList, DebugTrace) {
  ScratchDir dir;
  std::string tool = dir.write("tool", "");
  chmod(tool.c_str(), 0755);
  // With debugging on, parsing and searching report to stderr. It is switched off before the
  // comparison, so later tests stay quiet.
  find_file_set_debug(true);
  capture_stderr();
  // The trailing colon yields "./", shown as the second added prefix.
  prefix_from_string("/a:", &list);
  free(find_a_file(&list, tool.c_str(), X_OK));
  free(find_a_file(&list, "/nonexistent/tool", X_OK));
  path_prefix empty = {nullptr, 0};
  // The three lookups cover an absolute name found, an absolute name missing, and an empty list.
  free(find_a_file(&empty, "tool", X_OK));
  std::string trace = captured_stderr();
  find_file_set_debug(false);
  EXPECT_EQ(trace, "Convert string '/a:' into prefixes, separator = ':'\n"
                   "  - add prefix: /a/\n"
                   "  - add prefix: ./\n"
                   "Looking for '" +
                       tool +
                       "'\n"
                       "  - found: absolute path\n"
                       "Looking for '/nonexistent/tool'\n"
                       "  - failed to locate using absolute path\n"
                       "Looking for 'tool'\n"
                       "  - failed: no entries in prefix list\n");
}

} // namespace
