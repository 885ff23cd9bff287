// The printf size estimate: its formula on simple directives, argument
// stepping, and that it bounds what vsnprintf really writes.
#include "support/printf_size.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Gathers the variadic arguments into a va_list so the tests can call the estimate with literal
// argument lists.
int estimate(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int size = quenn_vprintf_buffer_size(format, args);
  va_end(args);
  return size;
}

// The estimate and the real formatting from one va_list: the estimate
// must leave it unread.
struct measured {
  int estimate;
  int needed;
};

// The estimate reads from args before vsnprintf does, so if it consumed any argument the real
// formatting would start at the wrong one; the format attribute lets the compiler check each
// case's arguments.
__attribute__((format(printf, 1, 2))) measured measure(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int size = quenn_vprintf_buffer_size(format, args);
  // With a null buffer and zero size vsnprintf only returns the length it would write, without the
  // terminating NUL, hence the one added below.
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  return {size, length + 1};
}

// From these rows: the format's length plus one for the NUL, plus 30 per directive (%% included),
// plus any width and precision written or passed, a negative star width by its magnitude, plus the
// string's length for %s. For %-+ #012.7d: 11 characters and the NUL give 12, then width 12,
// precision 7 and the margin 30. %f takes 338 in place of the margin, and %Lg and %lf both take
// 4962.
TEST(PrintfSize, FormulaOnSingleDirectives) {
  EXPECT_EQ(estimate(""), 1);
  EXPECT_EQ(estimate("plain"), 6);
  EXPECT_EQ(estimate("%%"), 3 + 30);
  EXPECT_EQ(estimate("%d", 5), 3 + 30);
  EXPECT_EQ(estimate("%-+ #012.7d", 5), 12 + 12 + 7 + 30);
  EXPECT_EQ(estimate("%*.*d", -9, 4, 1), 6 + 9 + 4 + 30);
  EXPECT_EQ(estimate("%s", "hello"), 3 + 30 + 5);
  EXPECT_EQ(estimate("%f", 1.0), 3 + 338);
  EXPECT_EQ(estimate("%Lg", 1.0L), 4 + 4962);
  EXPECT_EQ(estimate("%lf", 1.0), 4 + 4962);
  EXPECT_EQ(estimate("%hd", 1), 4 + 30);
}

// A %s late in the format must see its own argument after every kind of
// argument before it.
TEST(PrintfSize, StepsOverArgumentsOfEveryWidth) {
  std::string tail(1000, 't');
  // The two calls differ only in the final string, so a difference of exactly 1000 shows the
  // estimate reached it after stepping over ints, longs, size types, a pointer, a long double, a
  // double, a star width and its string.
  int base = estimate("%c%d%ld%lld%zu%td%jd%p%Lf%f%*s%s", 'c', 1, 2L, 3LL, size_t{4},
                      ptrdiff_t{5}, intmax_t{6}, static_cast<void *>(nullptr), 7.0L, 8.0,
                      3, "", "");
  int with_tail = estimate("%c%d%ld%lld%zu%td%jd%p%Lf%f%*s%s", 'c', 1, 2L, 3LL, size_t{4},
                           ptrdiff_t{5}, intmax_t{6}, static_cast<void *>(nullptr), 7.0L,
                           8.0, 3, "", tail.c_str());
  EXPECT_EQ(with_tail - base, 1000);
}

TEST(PrintfSize, BoundsTheFormattedLength) {
  std::string long_text(3000, 'x');
  const measured cases[] = {
      measure("no directives at all"),
      measure("%d|%i|%u|%o|%x|%X", INT_MIN, INT_MAX, UINT_MAX, UINT_MAX, 255u, 255u),
      measure("%ld %lld %llo %#llx", LONG_MIN, LLONG_MIN, ULLONG_MAX, ULLONG_MAX),
      measure("%hhd %hu %zu %td %jd", static_cast<signed char>(-128),
              static_cast<unsigned short>(65535), SIZE_MAX, PTRDIFF_MIN, INTMAX_MIN),
      measure("%+040.30d", INT_MIN),
      measure("%*d|%-*d", 100, 1, -100, 2),
      measure("%.*s|%*.*s", 5, "abcdefgh", -20, 3, "abcdefgh"),
      measure("%s%s", long_text.c_str(), long_text.c_str()),
      measure("%c%c%%%p", 'a', 0, static_cast<void *>(&long_text)),
      measure("%f", DBL_MAX),
      measure("%e %E %g %G", -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_MAX),
      measure("%.300f", DBL_TRUE_MIN),
      measure("%Lf", LDBL_MAX),
      measure("%Le|%Lg", -LDBL_MAX, LDBL_TRUE_MIN),
      measure("%#.0f %08.3e", 1e10, -1.5),
      measure("100%% done: %s", "yes"),
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_GE(cases[i].estimate, cases[i].needed) << "case " << i;
}

TEST(PrintfSize, NullStringStaysWithinTheMargin) {
  // A null string adds nothing past the per-directive margin.
  EXPECT_EQ(estimate("%s", static_cast<char *>(nullptr)), 3 + 30);
}

// Sizes saturate instead of wrapping into a small or negative number.
TEST(PrintfSize, HugeWidthsSaturate) {
  EXPECT_EQ(estimate("%99999999999999999999d", 1), INT_MAX);
  // Two INT_MIN star widths, each taken by magnitude, would overflow an int; the result stops at
  // INT_MAX.
  EXPECT_EQ(estimate("%*d%*d", INT_MIN, 1, INT_MIN, 1), INT_MAX);
}

TEST(PrintfSizeDeathTest, UncoveredConversionIsAnInternalError) {
  // Conversions the estimate has no rule for abort with an internal compiler error instead of
  // giving a size.
  EXPECT_EXIT(estimate("%a", 1.0), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in quenn_vprintf_buffer_size");
  EXPECT_EXIT(estimate("%ls", L"wide"), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in quenn_vprintf_buffer_size");
}

} // namespace
