// Joining strings: allocation, copying in place, and reuse of the old block.
#include "support/concat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A list made of the terminator alone is valid, but the sentinel check
// wants one variadic argument before it.
#pragma clang diagnostic ignored "-Wsentinel"

TEST(Concat, JoinsAllArguments) {
  char *s = concat("usr", "/", "", "lib", static_cast<char *>(nullptr));
  EXPECT_STREQ(s, "usr/lib");
  free(s);
}

TEST(Concat, NoArgumentsGiveANewEmptyString) {
  char *s = concat(static_cast<char *>(nullptr));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  free(s);
}

TEST(Concat, LongArgumentsAreCopiedWhole) {
  std::string a(5000, 'a'), b(3000, 'b');
  char *s = concat(a.c_str(), b.c_str(), a.c_str(), static_cast<char *>(nullptr));
  EXPECT_EQ(s, a + b + a);
  free(s);
}

TEST(Reconcat, ArgumentsMayPointIntoTheOldString) {
  char *old = concat("prefix/", "name", static_cast<char *>(nullptr));
  char *s = reconcat(old, old + 7, "-", old, static_cast<char *>(nullptr));
  EXPECT_STREQ(s, "name-prefix/name");
  free(s);
}

TEST(Reconcat, NullOldIsAllowed) {
  char *s = reconcat(nullptr, "a", "b", static_cast<char *>(nullptr));
  EXPECT_STREQ(s, "ab");
  free(s);
}

TEST(ConcatLength, SumsTheLengths) {
  EXPECT_EQ(concat_length(static_cast<char *>(nullptr)), 0u);
  EXPECT_EQ(concat_length("ab", "", "cde", static_cast<char *>(nullptr)), 5u);
}

// The copy ends exactly at the terminator: the sentinel bytes stay.
TEST(ConcatCopy, WritesIntoTheGivenBufferAndTerminates) {
  char buffer[16];
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(concat_copy(buffer, "ab", "cd", static_cast<char *>(nullptr)), buffer);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], '#');

  memset(buffer, '#', sizeof buffer);
  quenn_concat_ptr = buffer;
  EXPECT_EQ(concat_copy2("x", "yz", static_cast<char *>(nullptr)), buffer);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(buffer[4], '#');
  EXPECT_STREQ(concat_copy2(static_cast<char *>(nullptr)), "");
}

} // namespace
