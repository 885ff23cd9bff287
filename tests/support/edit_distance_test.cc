// Edit distances, the suggestion cutoff and the closest-string search.
#include "support/edit_distance.h"

#include "tests/support/plain_closest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

// The search skips measuring candidates that cannot win; on lists where
// ties, near cutoffs and "=" endings are common it must still choose the
// same candidate, the same object, as the plain search, also through one
// index asked again and again.
TEST(FindClosestString, AgreesWithThePlainSearchOnRandomLists) {
  std::mt19937 rng(41);
  const char alphabet[] = "abcAB-=";
  auto random_string = [&](size_t max_len) {
    std::string s(rng() % (max_len + 1), ' ');
    for (char &c : s)
      c = alphabet[rng() % 7];
    return s;
  };
  for (int round = 0; round < 1500; round++) {
    size_t max_len = round % 3 == 0 ? 24 : 9;
    std::vector<std::string> list(rng() % 40);
    for (std::string &text : list)
      text = random_string(max_len);
    auto_vec<const char *> candidates;
    for (const std::string &text : list)
      candidates.safe_push(text.c_str());
    closest_string_index *index = make_closest_string_index(&candidates);
    for (int ask = 0; ask < 4; ask++) {
      // Goals near some candidate as well as unrelated ones.
      std::string goal = random_string(max_len);
      if (!list.empty() && rng() % 2) {
        goal = list[rng() % list.size()];
        for (unsigned edits = rng() % 4; edits > 0 && !goal.empty(); edits--)
          goal[rng() % goal.size()] = alphabet[rng() % 7];
      }
      const char *want = plain_closest(goal, list);
      ASSERT_EQ(find_closest_string(goal.c_str(), &candidates), want)
          << "goal " << goal << " in round " << round;
      ASSERT_EQ(find_closest_string_in(goal.c_str(), index), want)
          << "goal " << goal << " in round " << round;
    }
    free_closest_string_index(index);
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
