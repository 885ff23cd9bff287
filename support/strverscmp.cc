// Version ordering: a state machine over the common prefix decides how the
// first differing bytes compare.
#include "support/strverscmp.h"

namespace quenn {

namespace {

// Where the common prefix ends: outside a digit run, in a run that began
// with a nonzero digit, in a run of leading zeros followed by other digits,
// or in a run of zeros only.
enum state { normal, integral, fractional, leading_zeros };

enum char_class { other, digit, zero };

// How the first differing bytes decide: by their difference, by the
// lengths of the digit runs they start (then the difference), or fixed.
enum outcome { compare, length, less, greater };

char_class classify(unsigned char c) {
  if (c == '0')
    return zero;
  return c >= '1' && c <= '9' ? digit : other;
}

// Indexed by state, then the class of the next common byte.
constexpr state next_state[4][3] = {
    {normal, integral, leading_zeros},   // normal
    {normal, integral, integral},        // integral
    {normal, fractional, fractional},    // fractional
    {normal, fractional, leading_zeros}, // leading_zeros
};

// Indexed by state, then the class of the first differing byte, then that
// of the second. Entries for two equal zeros cannot be reached.
constexpr outcome result[4][3][3] = {
    // normal: a digit run begins at the difference.
    {{compare, compare, compare}, {compare, length, greater}, {compare, less, compare}},
    // integral: a run that goes on is the larger number.
    {{compare, less, less}, {greater, length, length}, {greater, length, compare}},
    // fractional: the bytes decide, digit by digit as in a decimal fraction.
    {{compare, compare, compare},
     {compare, compare, compare},
     {compare, compare, compare}},
    // leading_zeros: zeros alone count as zero, above every fraction; more
    // leading zeros sort first.
    {{compare, greater, greater}, {less, compare, greater}, {less, less, compare}},
};

int digit_run_length(const unsigned char *p) {
  int n = 0;
  while (p[n] >= '0' && p[n] <= '9')
    ++n;
  return n;
}

} // namespace

int strverscmp(const char *a, const char *b) {
  if (a == b)
    return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  state s = normal;
  while (*p == *q) {
    if (*p == '\0')
      return 0;
    s = next_state[s][classify(*p)];
    ++p;
    ++q;
  }
  int difference = *p - *q;
  switch (result[s][classify(*p)][classify(*q)]) {
  case compare:
    return difference;
  case less:
    return -1;
  case greater:
    return 1;
  case length: {
    int longer = digit_run_length(p) - digit_run_length(q);
    return longer != 0 ? longer : difference;
  }
  }
  return difference;
}

} // namespace quenn
