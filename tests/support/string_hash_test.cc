// The word-at-a-time string hash against the byte-by-byte recurrence it
// stands for: every length across several words, every alignment, any
// starting value and bytes of every value.
#include "support/string_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/hash_traits.h"
#include "support/hashtab.h"

namespace {

uint32_t byte_by_byte(uint32_t h, const unsigned char *p, size_t n) {
  for (size_t i = 0; i < n; i++)
    h = h * 67 + p[i] - 113;
  return h;
}

TEST(StringHash, EqualsTheByteRecurrence) {
  std::mt19937 rng(67);
  // Slack on both sides: the hash may re-read bytes of the block it was
  // given, never outside it (the sanitizer build checks that).
  std::vector<unsigned char> block(8 + 100 + 8);
  for (size_t length = 0; length <= 100; length++)
    for (size_t offset = 0; offset < 8; offset++) {
      for (unsigned char &c : block)
        c = static_cast<unsigned char>(rng());
      std::vector<unsigned char> exact(block.begin() + 8 + offset,
                                       block.begin() + 8 + offset + length);
      for (uint32_t start : {0u, 0xdeadbeefu}) {
        SCOPED_TRACE("length " + std::to_string(length) + ", offset " +
                     std::to_string(offset) + ", start " + std::to_string(start));
        uint32_t expected = byte_by_byte(start, exact.data(), length);
        EXPECT_EQ(string_hash_bytes(start, exact.data(), length), expected);
        EXPECT_EQ(string_hash_bytes(start, block.data() + 8 + offset, length), expected);
      }
    }
}

// Bytes with the top bit set count as unsigned; 0xff and 0x71 (113, which
// adds nothing) fill whole words.
TEST(StringHash, ExtremeBytes) {
  for (unsigned char fill : {0x01, 0x71, 0x80, 0xff})
    for (size_t length : {7, 8, 15, 16, 17, 33}) {
      std::vector<unsigned char> bytes(length, fill);
      EXPECT_EQ(string_hash_bytes(0, bytes.data(), length),
                byte_by_byte(0, bytes.data(), length))
          << int(fill) << " x " << length;
    }
}

// htab's string hash and the hash table template's string keys hash alike:
// the slot order of both depends on it.
TEST(StringHash, HtabAndStringKeysOfLongStrings) {
  std::mt19937 rng(113);
  for (size_t length = 0; length < 70; length++) {
    std::string s(length, ' ');
    for (char &c : s)
      c = static_cast<char>(1 + rng() % 255);
    uint32_t expected =
        byte_by_byte(0, reinterpret_cast<const unsigned char *>(s.data()), length);
    EXPECT_EQ(htab_hash_string(s.c_str()), expected) << length;
    EXPECT_EQ(nofree_string_hash::hash(s.c_str()), expected) << length;
    EXPECT_EQ(free_string_hash::hash(s.c_str()), expected) << length;
  }
}

} // namespace
