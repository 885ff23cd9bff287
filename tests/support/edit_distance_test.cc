// Edit distances, the suggestion cutoff and the closest-string search.
#include "support/edit_distance.h"

#include "support/safe_ctype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(EditDistance, KnownPairs) {
  struct {
    const char *s, *t;
    edit_distance_t distance;
  } cases[] = {
      {"ab", "ba", 2},     // one transposition
      {"Wall", "wall", 1}, // case only
      {"abc", "", 6},
      {"", "", 0},
      {"same", "same", 0},
      {"ABC", "abc", 3},        // three case changes
      {"kitten", "sitting", 6}, // two substitutions and an insertion
      {"abcd", "acbd", 2},      // transposition in the middle
      {"ca", "abc", 6},         // no edit of a transposed pair: 3, not 2
      {"aB", "ba", 4},          // a transposition needs exact bytes
      {"-Wunused", "-Wunsued", 2},
      {"flaw", "lawn", 4},
  };
  for (auto c : cases) {
    EXPECT_EQ(get_edit_distance(c.s, c.t), c.distance) << c.s << " / " << c.t;
    EXPECT_EQ(get_edit_distance(c.t, c.s), c.distance) << c.t << " / " << c.s;
  }
  // Counted lengths: only the given prefixes are compared.
  EXPECT_EQ(get_edit_distance("abcXYZ", 3, "abc---", 3), 0u);
  EXPECT_EQ(get_edit_distance("abc", 0, "xy", 2), 4u);
}

// The textbook recurrence over the whole matrix, for comparison.
edit_distance_t full_matrix_distance(const std::string &s, const std::string &t) {
  std::vector<std::vector<edit_distance_t>> d(t.size() + 1,
                                              std::vector<edit_distance_t>(s.size() + 1));
  for (size_t j = 0; j <= s.size(); j++)
    d[0][j] = 2 * j;
  for (size_t i = 1; i <= t.size(); i++) {
    d[i][0] = 2 * i;
    for (size_t j = 1; j <= s.size(); j++) {
      edit_distance_t cost = s[j - 1] == t[i - 1]                     ? 0
                             : TOLOWER(s[j - 1]) == TOLOWER(t[i - 1]) ? 1
                                                                      : 2;
      d[i][j] = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && s[j - 1] == t[i - 2] && s[j - 2] == t[i - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 2);
    }
  }
  return d[t.size()][s.size()];
}

TEST(EditDistance, AgreesWithTheFullMatrixOnRandomStrings) {
  std::mt19937 rng(5);
  const char alphabet[] = "abAB-=";
  auto random_string = [&] {
    std::string s(rng() % 9, ' ');
    for (char &c : s)
      c = alphabet[rng() % 6];
    return s;
  };
  for (int i = 0; i < 20000; i++) {
    std::string s = random_string(), t = random_string();
    ASSERT_EQ(get_edit_distance(s.c_str(), t.c_str()), full_matrix_distance(s, t))
        << s << " / " << t;
  }
}

TEST(EditDistance, Cutoff) {
  struct {
    size_t goal, candidate;
    edit_distance_t cutoff;
  } cases[] = {
      {0, 0, 0},  {1, 1, 0},  {0, 1, 0},  {1, 2, 2}, {2, 2, 2},  {5, 5, 2},
      {5, 4, 2},  {6, 6, 4},  {7, 6, 4},  {9, 9, 6}, {9, 10, 6}, {3, 5, 4},
      {2, 10, 8}, {2, 11, 8}, {11, 2, 8}, {0, 4, 4},
  };
  for (auto c : cases)
    EXPECT_EQ(get_edit_distance_cutoff(c.goal, c.candidate), c.cutoff)
        << c.goal << ", " << c.candidate;
}

const char *closest(const char *goal, std::initializer_list<const char *> list) {
  auto_vec<const char *> candidates;
  for (const char *c : list)
    candidates.safe_push(c);
  return find_closest_string(goal, &candidates);
}

TEST(FindClosestString, Suggestions) {
  struct {
    const char *goal;
    std::initializer_list<const char *> candidates;
    const char *expected; // null: no suggestion
  } cases[] = {
      {"-Wunused-varaible",
       {"-Wall", "-Wunused-value", "-Wunused-variable"},
       "-Wunused-variable"},
      {"-wall", {"-Wall", "-Wextra"}, "-Wall"},
      {"-WALL", {"-Wall"}, nullptr}, // three case changes exceed the cutoff of 2
      // An option taking an argument wins a tie, whatever the order...
      {"-fno-foo", {"-fno-fob", "-fno-foo="}, "-fno-foo="},
      {"-fno-foo", {"-fno-foo=", "-fno-fob"}, "-fno-foo="},
      // ...unless the goal takes one itself: then the first stays.
      {"-fno-foo=", {"-fno-fob=", "-fno-foo"}, "-fno-fob="},
      {"-fno-foo=", {"-fno-foo", "-fno-fob="}, "-fno-foo"},
      // A plain tie keeps the first.
      {"abcd", {"abce", "abcf"}, "abce"},
      {"abcd", {"abcf", "abce"}, "abcf"},
      // One-character strings are never close enough.
      {"a", {"b", "c"}, nullptr},
      {"a", {"ab"}, "ab"},
      // An exact match is no suggestion, even with a near miss beside it.
      {"-Wall", {"-Wall"}, nullptr},
      {"-Wall", {"-Walk", "-Wall"}, nullptr},
      // Lengths 11 and 10 against a goal of 2: beyond the cutoff of 8.
      {"ab", {"abcdefghijk"}, nullptr},
      {"ab", {"abcdefghij"}, nullptr},
      {"ab", {"abcd"}, "abcd"},
      {"", {"a", "ab"}, nullptr},
      {"x", {}, nullptr},
      // An empty candidate is measured like any other.
      {"ab", {"", "zz"}, nullptr},
      {"sanitize", {"address", "thread", "undefined", "sanitizer"}, "sanitizer"},
  };
  for (const auto &c : cases) {
    const char *got = closest(c.goal, c.candidates);
    if (c.expected == nullptr)
      EXPECT_EQ(got, nullptr) << c.goal << " -> " << got;
    else
      EXPECT_STREQ(got, c.expected) << c.goal;
  }
}

TEST(FindClosestString, ReturnsTheCandidatePointerItself) {
  const char *target = "-fsanitize=";
  auto_vec<const char *> candidates;
  candidates.safe_push("-fsanitize-recover=");
  candidates.safe_push(target);
  EXPECT_EQ(find_closest_string("-fsanitise=", &candidates), target);
}

TEST(FindClosestStringDeathTest, MissingArgumentsAreInternalErrors) {
  auto_vec<const char *> candidates;
  candidates.safe_push("abc");
  EXPECT_EXIT(find_closest_string(nullptr, &candidates), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in find_closest_string");
  EXPECT_EXIT(find_closest_string("abc", nullptr), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in find_closest_string");
  candidates.safe_push(nullptr);
  EXPECT_EXIT(find_closest_string("abd", &candidates), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in find_closest_string");
}

} // namespace
