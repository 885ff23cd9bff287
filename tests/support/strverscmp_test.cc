// Version ordering: documented cases, a full ordering chain, and agreement
// with the C library's routine of the same name on random strings.
#include "support/strverscmp.h"

#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace {

int sign(int x) { return (x > 0) - (x < 0); }

// The header's name must not lead to the C library's routine (an alias or
// a forwarding declaration would): the answers coincide, so only the
// address tells them apart. That the programs call this one is checked on
// their symbols (tests/driver).
TEST(Strverscmp, NamespacedNameIsNotTheLibrarys) {
  int (*ours)(const char *, const char *) = &quenn::strverscmp;
  int (*library)(const char *, const char *) = &::strverscmp;
  EXPECT_NE(reinterpret_cast<void *>(ours), reinterpret_cast<void *>(library));
}

TEST(Strverscmp, DocumentedCases) {
  struct {
    const char *a, *b;
    int sign;
  } const cases[] = {
      {"a9", "a10", -1},     {"1.010", "1.09", -1},   {"000", "00", -1},
      {"10.9", "10.10", -1}, {"abc", "abc", 0},       {"", "", 0},
      {"", "0", -1},         {"item2b", "item2a", 1}, {"a1b2", "a1b10", -1},
      {"x007", "x07", -1},   {"1.2.3", "1.2.3a", -1}, {"9", "10", -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(sign(quenn::strverscmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(quenn::strverscmp(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
  const char *same = "x10";
  EXPECT_EQ(quenn::strverscmp(same, same), 0);
}

// Every pair of this chain must be strictly ordered, in both directions.
TEST(Strverscmp, LeadingZerosSortAsFractions) {
  const char *const chain[] = {"000", "00", "01", "010", "09", "0", "1", "9", "10"};
  const int n = sizeof chain / sizeof chain[0];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      EXPECT_EQ(sign(quenn::strverscmp(chain[i], chain[j])), sign(i - j))
          << chain[i] << " vs " << chain[j];
}

// Random strings over a small alphabet, often sharing a prefix so that the
// difference falls inside digit runs in every state.
TEST(Strverscmp, AgreesWithTheCLibraryInSign) {
  const char alphabet[] = "0019a.";
  std::mt19937 random(20240611);
  auto pick = [&] { return alphabet[random() % (sizeof alphabet - 1)]; };
  for (int i = 0; i < 200000; ++i) {
    std::string a, b;
    for (unsigned k = random() % 8; k > 0; --k)
      a += pick();
    if (random() % 2)
      b = a.substr(0, random() % (a.size() + 1));
    for (unsigned k = random() % 4; k > 0; --k)
      b += pick();
    int want = sign(::strverscmp(a.c_str(), b.c_str()));
    ASSERT_EQ(sign(quenn::strverscmp(a.c_str(), b.c_str())), want)
        << '"' << a << "\" vs \"" << b << '"';
  }
}

} // namespace
