// The multiplicative string hash shared by htab, the hash table template's
// string keys and the identifier table. Inline: keys are short, and a call
// costs as much as hashing one.
#ifndef SUPPORT_STRING_HASH_H
#define SUPPORT_STRING_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// The per-byte recurrence is a polynomial in 67, so a word's bytes can be
// weighed independently and joined to the running value with one
// multiplication, instead of a chain of 8.
namespace string_hash_detail {

constexpr uint32_t power_of_67(int n) { return n == 0 ? 1 : 67 * power_of_67(n - 1); }

// What n bytes of value 113 add: they cancel the "- 113" of each step.
constexpr uint32_t bias(int n) { return n == 0 ? 0 : bias(n - 1) * 67 + 113; }

inline constexpr uint32_t powers[9] = {power_of_67(0), power_of_67(1), power_of_67(2),
                                       power_of_67(3), power_of_67(4), power_of_67(5),
                                       power_of_67(6), power_of_67(7), power_of_67(8)};
inline constexpr uint32_t biases[9] = {bias(0), bias(1), bias(2), bias(3), bias(4),
                                       bias(5), bias(6), bias(7), bias(8)};

// The 8 bytes of w, first byte in the low bits, as
// b0 * 67^7 + b1 * 67^6 + ... + b7: adjacent bytes are joined in 16-bit
// lanes, then adjacent lanes in 32-bit ones; no lane can overflow
// (255 * 68 < 2^16, 17340 * 4490 < 2^32).
inline uint32_t weigh8(uint64_t w) {
  const uint64_t bytes = 0x00ff00ff00ff00ffull, halves = 0x0000ffff0000ffffull;
  uint64_t pairs = (w & bytes) * powers[1] + ((w >> 8) & bytes);
  uint64_t quads = (pairs & halves) * powers[2] + ((pairs >> 16) & halves);
  return static_cast<uint32_t>(quads) * powers[4] + static_cast<uint32_t>(quads >> 32);
}

inline uint64_t load64_le(const unsigned char *p) {
  uint64_t w;
  memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

} // namespace string_hash_detail

// HASH carried on over LENGTH bytes with hash = hash * 67 + byte - 113 (in
// unsigned 32-bit arithmetic), the same value a byte loop gives, several
// bytes per step.
inline uint32_t string_hash_bytes(uint32_t hash, const unsigned char *bytes,
                                  size_t length) {
  using namespace string_hash_detail;
  const unsigned char *p = bytes;
  if (length < 8) {
    for (; p < bytes + length; p++)
      hash = hash * 67 + *p - 113;
    return hash;
  }
  const unsigned char *end = bytes + length;
  // Two words a step: their weights are independent, so only one
  // multiply-add per 16 bytes waits on the previous step.
  constexpr uint32_t p8 = powers[8], b8 = biases[8];
  for (; end - p > 16; p += 16)
    hash = hash * (p8 * p8) + weigh8(load64_le(p)) * p8 + weigh8(load64_le(p + 8)) -
           (b8 * p8 + b8);
  if (end - p > 8) {
    hash = hash * p8 + weigh8(load64_le(p)) - b8;
    p += 8;
  }
  // The last 1 to 8 bytes in the top of the word that ends the string,
  // with the bytes already hashed below them cleared: zero bytes weigh
  // nothing.
  int n = static_cast<int>(end - p);
  uint64_t last = load64_le(end - 8) & (~uint64_t{0} << (8 * (8 - n)));
  return hash * powers[n] + weigh8(last) - biases[n];
}

// htab_hash_string's value for a NUL-terminated string.
inline uint32_t string_hash(const char *s) {
  return string_hash_bytes(0, reinterpret_cast<const unsigned char *>(s), strlen(s));
}

#endif
