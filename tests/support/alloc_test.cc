// The exiting allocators: sizes of zero, copies, formatting, exhaustion.
#include "support/alloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// Each zero-size request must still return a block that can hold one byte and be freed; xcalloc's
// byte reads as zero, and xrealloc of a null pointer acts as a fresh allocation.
TEST(Alloc, ZeroSizesGiveUsableBlocks) {
  char *a = static_cast<char *>(xmalloc(0));
  a[0] = 'x';
  free(a);
  char *c = static_cast<char *>(xcalloc(0, 8));
  EXPECT_EQ(c[0], 0);
  free(c);
  char *r = static_cast<char *>(xrealloc(nullptr, 0));
  r[0] = 'y';
  free(r);
}

TEST(Alloc, StringCopies) {
  char *s = xstrdup("hello");
  EXPECT_STREQ(s, "hello");
  free(s);
  char *n = xstrndup("hello", 3);
  EXPECT_STREQ(n, "hel");
  free(n);
  n = xstrndup("hi", 10);
  EXPECT_STREQ(n, "hi");
  free(n);
}

// Three bytes are copied into an eight-byte block, and the memcmp shows the other five bytes are
// zero.
TEST(Alloc, MemdupZeroFillsTheRest) {
  char *d = static_cast<char *>(xmemdup("abc", 3, 8));
  EXPECT_EQ(memcmp(d, "abc\0\0\0\0\0", 8), 0);
  free(d);
}

TEST(AllocDeathTest, MemdupCopyLargerThanBlockIsAnInternalError) {
  EXPECT_EXIT(xmemdup("abcdef", 6, 2), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in xmemdup");
}

TEST(Alloc, AsprintfSizesFromTheFormattedLength) {
  char *s = xasprintf("%s-%d-%c", "ab", 42, 'z');
  EXPECT_STREQ(s, "ab-42-z");
  free(s);
  // Conversions that a size estimate does not model still fit.
  std::string big(5000, 'q');
  // The precision takes 4000 of the 5000 characters, so the expected length is 4000 + 1 + 20 + 1 +
  // 6 = 4028 bytes.
  s = xasprintf("%.*s|%lld|%Lg", 4000, big.c_str(), LLONG_MIN, 1e300L);
  EXPECT_EQ(strlen(s), 4000 + 1 + strlen("-9223372036854775808") + 1 + strlen("1e+300"));
  free(s);
}

// A sanitizer runtime may print a warning line before the message.
TEST(AllocDeathTest, ExhaustionNamesTheProgramAndSize) {
  // The pattern wants a newline just before the message, either at the very start of stderr or
  // ending an earlier line, and nothing after the message's own newline.
  EXPECT_EXIT(
      {
        xmalloc_set_program_name("tolvar");
        xmalloc(SIZE_MAX / 2);
      },
      testing::ExitedWithCode(1),
      "(^|\n)\ntolvar: out of memory allocating " + std::to_string(SIZE_MAX / 2) +
          " bytes\n$");
}

TEST(AllocDeathTest, ExhaustionWithoutProgramName) {
  // With an empty name the message has no prefix, and the size shown is count times element size,
  // SIZE_MAX / 4 * 2.
  EXPECT_EXIT(
      {
        xmalloc_set_program_name("");
        xcalloc(SIZE_MAX / 4, 2);
      },
      testing::ExitedWithCode(1),
      "(^|\n)\nout of memory allocating " + std::to_string(SIZE_MAX / 4 * 2) +
          " bytes\n$");
}

void record_cleanup() { fputs("cleanup ran\n", stderr); }

TEST(AllocDeathTest, XexitRunsTheCleanupFirst) {
  EXPECT_EXIT(
      {
        _xexit_cleanup = record_cleanup;
        xexit(3);
      },
      testing::ExitedWithCode(3), "cleanup ran");
}

TEST(Alloc, XstrerrorNeverNull) {
  EXPECT_STREQ(xstrerror(ENOENT), strerror(ENOENT));
  EXPECT_NE(xstrerror(123456), nullptr);
}

} // namespace
