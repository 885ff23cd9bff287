// The character tables, computed at compile time from the class rules.
#include "support/safe_ctype.h"

#include <array>

namespace {

// Each byte's mask comes from ASCII ranges alone, so bytes 0x80 to 0xff match no rule and get 0;
// '_' (0x5f), for example, gets PRINT, PUNCT and IDSTART.
constexpr unsigned short classify(int c) {
  unsigned short bits = 0;
  bool digit = c >= '0' && c <= '9';
  bool lower = c >= 'a' && c <= 'z';
  bool upper = c >= 'A' && c <= 'Z';
  if (c == '\t' || c == ' ')
    bits |= SCH_BLANK;
  if (c < 0x20 || c == 0x7f)
    bits |= SCH_CNTRL;
  if (digit)
    bits |= SCH_DIGIT;
  if (lower)
    bits |= SCH_LOWER;
  if (c >= 0x20 && c <= 0x7e)
    bits |= SCH_PRINT;
  // The four printable spans that lie between the digits, the capital letters and the small
  // letters.
  if ((c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
      (c >= 0x7b && c <= 0x7e))
    bits |= SCH_PUNCT;
  if ((c >= 0x09 && c <= 0x0d) || c == ' ')
    bits |= SCH_SPACE;
  if (upper)
    bits |= SCH_UPPER;
  if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
    bits |= SCH_XDIGIT;
  if (lower || upper || c == '_')
    bits |= SCH_IDSTART;
  if (c == '\n' || c == '\r')
    bits |= SCH_VSPACE;
  // NUL counts here but not in SPACE, so a line scan stops on neither NUL nor a horizontal blank
  // by this test alone.
  if (c == 0 || c == '\t' || c == '\v' || c == '\f' || c == ' ')
    bits |= SCH_NVSPACE;
  return bits;
}

constexpr unsigned char hex_digit_value(int c) {
  if (c >= '0' && c <= '9')
    return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<unsigned char>(c - 'A' + 10);
  // 99 lies outside 0-15, which is what hex_p tests for.
  return 99;
}

// Calls F once for each of the 256 byte values while the program is compiled.
template <typename T, typename F> constexpr std::array<T, 256> make_table(F f) {
  std::array<T, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<T>(f(c));
  return table;
}

} // namespace

// Constant-initialised: no start-up code runs before they are usable.
const std::array<unsigned short, 256> _sch_istable = make_table<unsigned short>(classify);
// Only ASCII letters change; every other byte, 0xc4 for example, maps to itself.
const std::array<unsigned char, 256> _sch_tolower = make_table<unsigned char>(
    [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
const std::array<unsigned char, 256> _sch_toupper = make_table<unsigned char>(
    [](int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
const std::array<unsigned char, 256> _hex_value =
    make_table<unsigned char>(hex_digit_value);
