// Relocation of configured directories: keys resolved from the environment
// and the standard prefix, and the folding of "dir/../".
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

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

// The fold over whole components, each holding its name and the '/' run
// after it: a ".." component folds with the nearest earlier one that does
// not start with '.', unless what comes before the ".." can be entered.
std::string model_fold(const std::string &path) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < path.size();) {
    size_t slash = path.find('/', i);
    size_t end =
        slash == std::string::npos ? path.size() : path.find_first_not_of('/', slash);
    if (end == std::string::npos)
      end = path.size();
    parts.push_back(path.substr(i, end - i));
    i = end;
  }
  for (size_t i = 1; i < parts.size();) {
    if (parts[i].compare(0, 3, "../") != 0) {
      i++;
      continue;
    }
    std::string before;
    for (size_t k = 0; k < i; k++)
      before += parts[k];
    if (access(before.c_str(), X_OK) == 0)
      break;
    size_t j = i - 1;
    while (j > 0 && parts[j][0] == '.')
      j--;
    if (parts[j][0] == '.' || parts[j][0] == '/')
      break;
    parts.erase(parts.begin() + long(j), parts.begin() + long(i) + 1);
    i = j > 0 ? j : 1;
  }
  std::string folded;
  for (const std::string &part : parts)
    folded += part;
  return folded;
}

// Relative names resolve in a scratch directory holding d/e and nothing
// else, so every other name cannot be entered.
struct FoldTest : RelocationTest {
  ScratchDir dir;
  std::string saved_cwd = std::filesystem::current_path().string();
  void SetUp() override {
    RelocationTest::SetUp();
    std::filesystem::create_directories(dir.at("d/e"));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_cwd.c_str()), 0);
    RelocationTest::TearDown();
  }
};

TEST_F(FoldTest, FoldInputs) {
  // clang-format off
  const struct { const char *path, *folded; } cases[] = {
      // Folds that remove the whole path end there, with nothing left.
      {"x/../", ""},
      {"x/y/../../", ""},
      {"x/../y/../", ""},
      {"x//..//", ""},
      {"x/./../", ""},
      {"", ""},
      // What is left after such a fold is scanned from its start.
      {"x/../../", "../"},
      {"x/../..", ".."},
      {"x/y/../../../z", "../z"},
      {"x/../y/z/../w", "y/w"},
      {"x/y/../z/../w/", "x/w/"},
      {"a..b/../c", "c"},
      // A component starting with '.' is stepped over.
      {"x/.h/../y", "y"},
      // Only a ".." followed by '/' folds.
      {"x/..", "x/.."},
      {"x/...//y", "x/...//y"},
      {"x/..y/z", "x/..y/z"},
      // Nothing to fold into at the start.
      {"../x", "../x"},
      {"./../x", "./../x"},
      {"/../x", "/../x"},
      {"//../x", "//../x"},
      {".", "."},
      {"/", "/"},
      // d can be entered: folding stops there for good.
      {"d/../x/../", "d/../x/../"},
      {"x/../d/../y/../", "d/../y/../"},
      {"d/e/../../", "d/e/../../"},
      {"d/x/../", "d/"},
  };
  // clang-format on
  for (const auto &c : cases) {
    EXPECT_EQ(updated(c.path, nullptr), c.folded) << '"' << c.path << '"';
    EXPECT_EQ(model_fold(c.path), c.folded) << "model: \"" << c.path << '"';
  }
}

TEST_F(FoldTest, AgreesWithTheComponentModel) {
  const char *const names[] = {"x", "y", "d", "e", ".", "..", ".h", "a..b", "..."};
  std::mt19937 random(4125);
  for (int n = 0; n < 20000; n++) {
    std::string path = random() % 4 == 0 ? "/" : "";
    for (unsigned k = random() % 7; k > 0; k--) {
      path += names[random() % (sizeof names / sizeof names[0])];
      path += random() % 5 == 0 ? "//" : "/";
    }
    if (random() % 3 == 0 && !path.empty())
      path.pop_back();
    ASSERT_EQ(updated(path, nullptr), model_fold(path)) << '"' << path << '"';
  }
}

} // namespace
