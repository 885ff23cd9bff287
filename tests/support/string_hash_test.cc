// The block-at-a-time string hash against the byte-by-byte recurrence it
// stands for: every length across several blocks, every alignment, any
// starting value and bytes of every value, for the form this machine uses
// and for the portable one.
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

// Each form of the hash with the shortest length it takes.
struct Form {
  const char *name;
  uint32_t (*hash)(uint32_t, const unsigned char *, size_t);
  size_t shortest;
};

// clang-format off
const Form forms[] = {
    {"string_hash_bytes", string_hash_bytes, 0},
    {"hash_words", string_hash_detail::hash_words, 8},
#if defined(__SSE2__)
    {"hash_vectors", string_hash_detail::hash_vectors, 8},
#endif
};
// clang-format on

TEST(StringHash, EqualsTheByteRecurrence) {
  std::mt19937 rng(67);
  for (const Form &form : forms) {
    // The bytes of each case are copied into a block of their exact size:
    // the sanitizer build catches any read outside them. The same bytes
    // are hashed again inside a larger block at every alignment.
    std::vector<unsigned char> block(16 + 100 + 16);
    for (size_t length = form.shortest; length <= 100; length++)
      for (size_t offset = 0; offset < 16; offset++) {
        for (unsigned char &c : block)
          c = static_cast<unsigned char>(rng());
        std::vector<unsigned char> exact(block.begin() + 16 + offset,
                                         block.begin() + 16 + offset + length);
        for (uint32_t start : {0u, 0xdeadbeefu}) {
          SCOPED_TRACE(std::string(form.name) + ", length " + std::to_string(length) +
                       ", offset " + std::to_string(offset) + ", start " +
                       std::to_string(start));
          uint32_t expected = byte_by_byte(start, exact.data(), length);
          EXPECT_EQ(form.hash(start, exact.data(), length), expected);
          EXPECT_EQ(form.hash(start, block.data() + 16 + offset, length), expected);
        }
      }
  }
}

// Bytes with the top bit set count as unsigned; 0xff and 0x71 (113, which
// adds nothing) fill whole words.
TEST(StringHash, ExtremeBytes) {
  for (const Form &form : forms)
    for (unsigned char fill : {0x01, 0x71, 0x7f, 0x80, 0xff})
      for (size_t length : {7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 64, 65}) {
        if (length < form.shortest)
          continue;
        std::vector<unsigned char> bytes(length, fill);
        EXPECT_EQ(form.hash(0, bytes.data(), length),
                  byte_by_byte(0, bytes.data(), length))
            << form.name << ": " << int(fill) << " x " << length;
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
