// Relocation of configured directories: keys resolved from the environment
// and the standard prefix, and the folding of "dir/../".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/config.h"
#include "driver/relocation.h"
#include "support/alloc.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string updated(const std::string &path, const char *key) {
  char *result = update_path(path.c_str(), key);
  std::string text = result;
  free(result);
  return text;
}

struct RelocationTest : testing::Test {
  void SetUp() override {
    unsetenv("TOLVAR_ROOT");
    std_prefix = configured_prefix;
  }
  void TearDown() override {
    unsetenv("TOLVAR_ROOT");
    unsetenv("RELOC_SELF");
    std_prefix = configured_prefix;
  }
};

TEST_F(RelocationTest, PathOutsideThePrefixIsCopied) {
  EXPECT_EQ(updated("/elsewhere/lib/", "TOLVAR"), "/elsewhere/lib/");
  EXPECT_EQ(updated("relative/dir/", nullptr), "relative/dir/");
}

TEST_F(RelocationTest, KeyRootVariableReplacesThePrefix) {
  setenv("TOLVAR_ROOT", "/opt/moved", 1);
  std::string configured = std::string(configured_prefix) + "/lib/tolvar/";
  EXPECT_EQ(updated(configured, "TOLVAR"), "/opt/moved/lib/tolvar/");
  // The prefix alone is relocated too.
  EXPECT_EQ(updated(configured_prefix, "TOLVAR"), "/opt/moved");
  // Without a key nothing is relocated.
  EXPECT_EQ(updated(configured, nullptr), configured);
}

TEST_F(RelocationTest, WithoutTheVariableTheStandardPrefixIsUsed) {
  set_std_prefix("/std/prefix/extra", 11);
  EXPECT_STREQ(std_prefix, "/std/prefix");
  EXPECT_EQ(updated("/std/prefix/lib/", "MERROW"), "/std/prefix/lib/");
  setenv("TOLVAR_ROOT", "/root", 1);
  EXPECT_EQ(updated("/std/prefix/lib/", "TOLVAR"), "/root/lib/");
  free(const_cast<char *>(std_prefix));
}

TEST_F(RelocationTest, SiblingWithTheSameStartIsNotRelocated) {
  setenv("TOLVAR_ROOT", "/opt/moved", 1);
  std::string sibling = std::string(configured_prefix) + "-other/lib/";
  EXPECT_EQ(updated(sibling, "TOLVAR"), sibling);
}

TEST_F(RelocationTest, DollarKeyNamesTheVariableItself) {
  setenv("RELOC_SELF", "/from/var", 1);
  std::string configured = std::string(configured_prefix) + "/bin/";
  EXPECT_EQ(updated(configured, "$RELOC_SELF"), "/from/var/bin/");
  unsetenv("RELOC_SELF");
  EXPECT_EQ(updated(configured, "$RELOC_SELF"), configured);
}

TEST_F(RelocationTest, VariableLeadingBackToItselfEnds) {
  setenv("RELOC_SELF", "$RELOC_SELF/x", 1);
  char *result = translate_name(xstrdup("$RELOC_SELF"));
  // Each round adds "/x"; the bound ends it with the last string.
  EXPECT_EQ(std::string(result).rfind("$RELOC_SELF/x", 0), 0u);
  free(result);
}

TEST_F(RelocationTest, DotDotFoldsOnlyWhereTheDirectoryCannotBeEntered) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.at("a/b"));
  // a/missing cannot be entered: folded.
  EXPECT_EQ(updated(dir.at("a/missing/../c"), nullptr), dir.at("a/c"));
  // a/b exists: left alone, and every later "/../" too.
  EXPECT_EQ(updated(dir.at("a/b/../c/missing/../d"), nullptr),
            dir.at("a/b/../c/missing/../d"));
  // "." components are skipped over.
  EXPECT_EQ(updated(dir.at("a/missing/./../c"), nullptr), dir.at("a/c"));
}

TEST_F(RelocationTest, FoldingStopsAtTheStart) {
  EXPECT_EQ(updated("/../x", nullptr), "/../x");
  EXPECT_EQ(updated("./../x", nullptr), "./../x");
  EXPECT_EQ(updated("nowhere-a/../x", nullptr), "x");
  EXPECT_EQ(updated("nowhere-a/nowhere-b/../../x", nullptr), "x");
}

} // namespace
