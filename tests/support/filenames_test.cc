// File-name comparison, hashing, base names and real paths.
#include "support/filenames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// Maps any int to -1, 0 or 1, because filename_cmp is checked only by sign except in the one
// exact-value check.
int sign(int x) { return (x > 0) - (x < 0); }

TEST(FilenameCmp, FoldsCaseAndOrdersByFoldedBytes) {
  struct {
    const char *a, *b;
    int sign;
  } const cases[] = {
      {"", "", 0},
      {"Foo/BAR.c", "foo/bar.C", 0},
      {"a", "ab", -1},
      {"ab", "a", 1},
      // Folded: '_' (0x5f) sorts before 'a' (0x61) but after 'A' (0x41).
      {"_", "A", -1},
      {"a/b", "a\\b", -1},
      // Bytes above 127 are not letters and compare unsigned.
      {"\xc3\xa9", "\xc3\x89", 1},
      {"\x80", "a", 1},
  };
  // Each case runs both ways, so the order must be antisymmetric, and filename_eq must agree with
  // a zero result; the "a/b" case shows that '/' (0x2f) and '\\' (0x5c) stay apart here, although
  // the hash treats them alike.
  for (const auto &c : cases) {
    EXPECT_EQ(sign(filename_cmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(filename_cmp(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    EXPECT_EQ(filename_eq(c.a, c.b) != 0, c.sign == 0) << c.a << " vs " << c.b;
  }
  // The exact result is the difference of the first differing folded bytes: 'D' folds to 'd',
  // giving 'c' - 'd' = -1.
  EXPECT_EQ(filename_cmp("abc", "abD"), 'c' - 'd');
}

TEST(FilenameNcmp, StopsAfterNBytesOrAtTheEnd) {
  struct {
    const char *a, *b;
    size_t n;
    int sign;
  } const cases[] = {
      {"/usr/LIB/x", "/usr/lib/y", 8, 0},
      {"/usr/LIB/x", "/usr/lib/y", 10, -1},
      {"abc", "abd", 0, 0},
      {"ab", "ab", 100, 0},
      {"ab", "abc", 100, -1},
      {"ABC", "abc", 3, 0},
  };
  // With n = 8 only "/usr/LIB" and "/usr/lib" are compared, equal after folding; n = 10 reaches
  // 'x' against 'y'; n = 0 compares nothing.
  for (const auto &c : cases)
    EXPECT_EQ(sign(filename_ncmp(c.a, c.b, c.n)), c.sign)
        << c.a << " vs " << c.b << " n=" << c.n;
}

// Names equal for filename_eq must hash alike; the hash also treats '\\'
// as '/'.
TEST(FilenameHash, AgreesWithEquality) {
  EXPECT_EQ(filename_hash("Dir/File.C"), filename_hash("dir/file.c"));
  EXPECT_EQ(filename_hash("dir\\file"), filename_hash("dir/file"));
  EXPECT_NE(filename_hash("dir/file"), filename_hash("dir/filf"));
  EXPECT_NE(filename_hash("ab"), filename_hash("ba"));
  EXPECT_EQ(filename_hash(""), 0u);
  // One byte: its folded value less 113, as unsigned 32-bit.
  EXPECT_EQ(filename_hash("A"), static_cast<uint32_t>('a' - 113));
  EXPECT_EQ(filename_hash("\x01"), static_cast<uint32_t>(1 - 113));
  // Each further byte multiplies the running value by 67 before adding: 'a' gives -16, then -16 *
  // 67 + ('b' - 113) = -1087, wrapped to unsigned, which is also why "ab" and "ba" differ.
  EXPECT_EQ(filename_hash("ab"), static_cast<uint32_t>(('a' - 113) * 67 + 'b' - 113));
}

TEST(Lbasename, PartAfterTheLastSlash) {
  struct {
    const char *path, *unix_base, *dos_base;
  } const cases[] = {
      {"", "", ""},
      {"file.c", "file.c", "file.c"},
      {"/usr/lib/libc.a", "libc.a", "libc.a"},
      {"dir/", "", ""},
      {"/", "", ""},
      {"a\\b/c\\d", "c\\d", "d"},
      {"c:file", "c:file", "file"},
      {"C:\\dir\\file", "C:\\dir\\file", "file"},
      {"1:file", "1:file", "1:file"},
  };
  // All three variants split after the last '/', so "dir/" and "/" give ""; only dos_lbasename
  // also splits at '\\' and after a letter drive prefix, which "1:file" lacks.
  for (const auto &c : cases) {
    EXPECT_STREQ(lbasename(c.path), c.unix_base) << c.path;
    EXPECT_STREQ(unix_lbasename(c.path), c.unix_base) << c.path;
    EXPECT_STREQ(dos_lbasename(c.path), c.dos_base) << c.path;
  }
  // The result points into the argument.
  const char *path = "x/y";
  // The result is a pointer into the argument, not a copy, so it lives as long as the argument and
  // must not be freed.
  EXPECT_EQ(lbasename(path), path + 2);
}

// A directory with a file and a symbolic link to it.
class RealPath : public testing::Test {
protected:
  std::string root;

  void SetUp() override {
    std::string pattern = scratch_parent() + "/filenames_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // root holds the resolved name so that expected strings match what lrealpath returns even when
    // the scratch parent is reached through a link.
    char *real = realpath(pattern.c_str(), nullptr);
    root = real;
    free(real);
    ASSERT_EQ(mkdir((root + "/dir").c_str(), 0700), 0);
    FILE *f = fopen((root + "/dir/file.c").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The link target is relative, so it resolves against root to root/dir.
    ASSERT_EQ(symlink("dir", (root + "/link").c_str()), 0);
  }

  // Entries go first, since rmdir only removes empty directories.
  void TearDown() override {
    unlink((root + "/link").c_str());
    unlink((root + "/dir/file.c").c_str());
    rmdir((root + "/dir").c_str());
    rmdir(root.c_str());
  }
};

TEST_F(RealPath, ResolvesLinksAndDots) {
  // link/.. is the parent of the link's target, root, so the path lands on root/dir/file.c.
  char *r = lrealpath((root + "/link/../link/./file.c").c_str());
  EXPECT_EQ(r, root + "/dir/file.c");
  free(r);
}

TEST_F(RealPath, MissingPathIsCopied) {
  // A component that does not exist stops resolution, and the name comes back exactly as written,
  // with the link and ".." left in place.
  std::string missing = root + "/link/none/../x";
  char *r = lrealpath(missing.c_str());
  EXPECT_EQ(r, missing);
  free(r);
}

// Both sides are resolved before comparing, so a path through the link equals the path through
// dir.
TEST_F(RealPath, CanonicalEqualityFollowsLinks) {
  EXPECT_TRUE(canonical_filename_eq((root + "/link/file.c").c_str(),
                                    (root + "/dir/../dir/file.c").c_str()));
  EXPECT_FALSE(
      canonical_filename_eq((root + "/link/file.c").c_str(), (root + "/dir").c_str()));
  // Unresolvable names still compare, as written and without case.
  EXPECT_TRUE(canonical_filename_eq("/no/such/FILE", "/no/such/file"));
  EXPECT_FALSE(canonical_filename_eq("/no/such/file", "/no/such/other"));
}

} // namespace
