// The multiplicative string hash shared by htab, the hash table template's
// string keys and the identifier table. Inline: keys are short, and a call
// costs as much as hashing one.
#ifndef SUPPORT_STRING_HASH_H
#define SUPPORT_STRING_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-byte recurrence is a polynomial in 67: every byte's weight is a
// power of 67 fixed by its distance from the end, so a block of bytes can be
// weighed at once and joined to the running value with one multiplication,
// instead of a chain of one per byte.
namespace string_hash_detail {

constexpr uint32_t power_of_67(int n) {
  uint32_t p = 1;
  for (int i = 0; i < n; i++)
    p *= 67;
  return p;
}

// What n bytes of value 113 add: they cancel the "- 113" of each step.
constexpr uint32_t bias(int n) {
  uint32_t b = 0;
  for (int i = 0; i < n; i++)
    b = b * 67 + 113;
  return b;
}

// Weights of the four 4-byte groups of a 16-byte block followed by `after`
// more bytes, laid out for _mm_mul_epu32: groups 0 and 2 in `even`, 1 and 3
// in `odd`, each in the low half of a 64-bit lane.
struct block_weights {
  alignas(16) uint32_t even[4];
  alignas(16) uint32_t odd[4];
};

constexpr block_weights weights_of_groups(uint32_t w0, uint32_t w1, uint32_t w2,
                                          uint32_t w3) {
  return {{w0, 0, w2, 0}, {w1, 0, w3, 0}};
}

struct tables {
  uint32_t powers[33];
  uint32_t biases[33];
  // A whole block followed by 0 to 16 bytes.
  block_weights block[17];
  // Strings of 8 to 16 bytes as one block: the first 8 bytes, then the last
  // 8 with the ones already in the first cleared.
  block_weights short_string[17];
};

constexpr tables make_tables() {
  tables t{};
  for (int n = 0; n <= 32; n++) {
    t.powers[n] = power_of_67(n);
    t.biases[n] = bias(n);
  }
  for (int after = 0; after <= 16; after++)
    t.block[after] = weights_of_groups(power_of_67(12 + after), power_of_67(8 + after),
                                       power_of_67(4 + after), power_of_67(after));
  for (int length = 8; length <= 16; length++)
    t.short_string[length] = weights_of_groups(
        power_of_67(length - 4), power_of_67(length - 8), power_of_67(4), 1);
  return t;
}

inline constexpr tables weights = make_tables();

// The 8 bytes of w, first byte in the low bits, as
// b0 * 67^7 + b1 * 67^6 + ... + b7: adjacent bytes are joined in 16-bit
// lanes, then adjacent lanes in 32-bit ones; no lane can overflow
// (255 * 68 < 2^16, 17340 * 4490 < 2^32).
inline uint32_t weigh8(uint64_t w) {
  const uint64_t bytes = 0x00ff00ff00ff00ffull, halves = 0x0000ffff0000ffffull;
  uint64_t pairs = (w & bytes) * 67 + ((w >> 8) & bytes);
  uint64_t quads = (pairs & halves) * 4489 + ((pairs >> 16) & halves);
  return static_cast<uint32_t>(quads) * weights.powers[4] +
         static_cast<uint32_t>(quads >> 32);
}

inline uint64_t load64_le(const unsigned char *p) {
  uint64_t w;
  memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// The portable form, 8 bytes a step with 64-bit arithmetic; LENGTH >= 8.
inline uint32_t hash_words(uint32_t hash, const unsigned char *bytes, size_t length) {
  const unsigned char *p = bytes;
  const unsigned char *end = bytes + length;
  // Two words a step: their weights are independent, so only one
  // multiply-add per 16 bytes waits on the previous step.
  const uint32_t p8 = weights.powers[8], b8 = weights.biases[8];
  for (; end - p > 16; p += 16)
    hash = hash * weights.powers[16] + weigh8(load64_le(p)) * p8 +
           weigh8(load64_le(p + 8)) - weights.biases[16];
  if (end - p > 8) {
    hash = hash * p8 + weigh8(load64_le(p)) - b8;
    p += 8;
  }
  // The last 1 to 8 bytes in the top of the word that ends the string,
  // with the bytes already hashed below them cleared: zero bytes weigh
  // nothing.
  int n = static_cast<int>(end - p);
  uint64_t last = load64_le(end - 8) & (~uint64_t{0} << (8 * (8 - n)));
  return hash * weights.powers[n] + weigh8(last) - weights.biases[n];
}

#if defined(__SSE2__)
// Sliding masks: 16 bytes read from keep_last + k keep the last k bytes of a
// block (0 <= k <= 16), 8 bytes read from keep_last + 8 + k the last k of 8.
alignas(16) inline constexpr unsigned char keep_last[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// The 16 bytes of v weighed by w, as two 64-bit lanes whose low halves add
// up to the weighted sum: adjacent bytes are joined in 16-bit lanes, pairs
// of those in 32-bit lanes (the bounds of weigh8), and the four groups of 4
// multiplied by their weights.
inline __m128i weigh16(__m128i v, const block_weights &w) {
  __m128i first = _mm_and_si128(v, _mm_set1_epi16(0xff));
  __m128i second = _mm_srli_epi16(v, 8);
  __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(first, _mm_set1_epi16(67)), second);
  __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 4489));
  __m128i even =
      _mm_mul_epu32(quads, _mm_load_si128(reinterpret_cast<const __m128i *>(w.even)));
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(quads, 32),
                              _mm_load_si128(reinterpret_cast<const __m128i *>(w.odd)));
  return _mm_add_epi64(even, odd);
}

inline uint32_t sum_lanes(__m128i s) {
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e))));
}

inline __m128i load16(const unsigned char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// 16 bytes a step with SSE2; LENGTH >= 8. No byte outside the string is read:
// a short tail is taken from a block that ends the string, with the bytes
// already hashed cleared.
inline uint32_t hash_vectors(uint32_t hash, const unsigned char *bytes, size_t length) {
  const unsigned char *end = bytes + length;
  if (length <= 16) {
    __m128i tail = _mm_and_si128(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(end - 8)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(keep_last + length)));
    __m128i v = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes)), tail);
    return hash * weights.powers[length] +
           sum_lanes(weigh16(v, weights.short_string[length])) - weights.biases[length];
  }
  const unsigned char *p = bytes;
  for (; end - p > 32; p += 16)
    hash = hash * weights.powers[16] + sum_lanes(weigh16(load16(p), weights.block[0])) -
           weights.biases[16];
  // 17 to 32 bytes left: a whole block, then the block that ends the string.
  int left = static_cast<int>(end - p);
  __m128i tail = _mm_and_si128(load16(end - 16), load16(keep_last + left - 16));
  __m128i s = _mm_add_epi64(weigh16(load16(p), weights.block[left - 16]),
                            weigh16(tail, weights.block[0]));
  return hash * weights.powers[left] + sum_lanes(s) - weights.biases[left];
}
#endif

} // namespace string_hash_detail

// HASH carried on over LENGTH bytes with hash = hash * 67 + byte - 113 (in
// unsigned 32-bit arithmetic), the same value a byte loop gives, several
// bytes per step.
inline uint32_t string_hash_bytes(uint32_t hash, const unsigned char *bytes,
                                  size_t length) {
  if (length < 8) {
    for (const unsigned char *p = bytes; p < bytes + length; p++)
      hash = hash * 67 + *p - 113;
    return hash;
  }
#if defined(__SSE2__)
  return string_hash_detail::hash_vectors(hash, bytes, length);
#else
  return string_hash_detail::hash_words(hash, bytes, length);
#endif
}

// htab_hash_string's value for a NUL-terminated string.
inline uint32_t string_hash(const char *s) {
  return string_hash_bytes(0, reinterpret_cast<const unsigned char *>(s), strlen(s));
}

#endif
