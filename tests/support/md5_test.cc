// MD5 against coreutils' md5sum and python3's hashlib: the RFC 1321
// vectors and every length around the block boundaries, fed whole, in
// random chunks, from an odd address and as a stream.
#include "support/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

std::string hex(const unsigned char *d) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; i++) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

std::string digest_of(const std::string &data) {
  unsigned char out[16];
  md5_buffer(data.data(), data.size(), out);
  return hex(out);
}

// First words of each line of the command's output.
std::vector<std::string> run_words(const std::string &command) {
  std::vector<std::string> words;
  FILE *p = popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr);
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    words.push_back(s.substr(0, s.find_first_of(" \n")));
  }
  EXPECT_EQ(pclose(p), 0) << command;
  return words;
}

TEST(Md5, Rfc1321Vectors) {
  struct {
    const char *input, *digest;
  } cases[] = {
      // clang-format off
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
      // clang-format on
  };
  for (auto &c : cases)
    EXPECT_EQ(digest_of(c.input), c.digest) << '"' << c.input << '"';
}

// Each length is written to its own file; md5sum and hashlib digest them
// all in one run each, and ours must agree whichever way it is fed.
TEST(Md5, BlockBoundariesAgainstMd5sumAndHashlib) {
  std::vector<size_t> lengths = {0,    1,    55,   56,   57,   63,     64,  65,
                                 119,  120,  121,  127,  128,  129,    191, 192,
                                 4095, 4096, 4097, 8192, 8193, 1 << 20};
  ScratchDir dir;
  std::mt19937 rng(29);
  std::vector<std::string> data;
  std::string names;
  for (size_t i = 0; i < lengths.size(); i++) {
    std::string bytes(lengths[i], '\0');
    for (char &c : bytes)
      c = static_cast<char>(rng());
    data.push_back(bytes);
    names += " " + dir.write("f" + std::to_string(i), bytes);
  }
  std::vector<std::string> md5sum = run_words("md5sum" + names);
  std::vector<std::string> hashlib =
      run_words(std::string(TOLVAR_PYTHON3) +
                " -c 'import hashlib,sys\nfor n in sys.argv[1:]: "
                "print(hashlib.md5(open(n,\"rb\").read()).hexdigest())'" +
                names);
  ASSERT_EQ(md5sum.size(), lengths.size());
  ASSERT_EQ(hashlib, md5sum);

  for (size_t i = 0; i < lengths.size(); i++) {
    const std::string &bytes = data[i];
    SCOPED_TRACE("length " + std::to_string(bytes.size()));
    EXPECT_EQ(digest_of(bytes), md5sum[i]);

    // Random chunks, zero-length ones included.
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    for (size_t at = 0; at < bytes.size();) {
      size_t n = std::min<size_t>(rng() % 200, bytes.size() - at);
      md5_process_bytes(bytes.data() + at, n, &ctx);
      at += n;
    }
    unsigned char out[16];
    md5_finish_ctx(&ctx, out);
    EXPECT_EQ(hex(out), md5sum[i]) << "chunks";

    // From an odd address.
    std::vector<char> odd(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), odd.begin() + 1);
    md5_buffer(odd.data() + 1, bytes.size(), out);
    EXPECT_EQ(hex(out), md5sum[i]) << "odd address";

    FILE *f = fopen(dir.at("f" + std::to_string(i)).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(md5_stream(f, out), 0);
    fclose(f);
    EXPECT_EQ(hex(out), md5sum[i]) << "stream";
  }
}

// Random lengths up to 1000, each split at random points and fed from a
// random offset (off a word boundary three times in four), against
// hashlib's digests of the same bytes.
TEST(Md5, RandomLengthsAndSplitsAgainstHashlib) {
  std::mt19937 rng(1321);
  std::vector<std::string> data;
  std::string all, lengths;
  for (int i = 0; i < 300; i++) {
    std::string bytes(i < 2 ? i * 1000 : rng() % 1001, '\0');
    for (char &c : bytes)
      c = static_cast<char>(rng());
    data.push_back(bytes);
    all += bytes;
    lengths += " " + std::to_string(bytes.size());
  }
  ScratchDir dir;
  std::vector<std::string> hashlib = run_words(
      std::string(TOLVAR_PYTHON3) +
      " -c 'import hashlib,sys\nd=open(sys.argv[1],\"rb\").read()\nat=0\n"
      "for n in map(int,sys.argv[2:]):\n print(hashlib.md5(d[at:at+n]).hexdigest()); "
      "at+=n' " +
      dir.write("all", all) + lengths);
  ASSERT_EQ(hashlib.size(), data.size());

  for (size_t i = 0; i < data.size(); i++) {
    const std::string &bytes = data[i];
    size_t offset = rng() % 4;
    std::vector<char> placed(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), placed.begin() + offset);
    const char *start = placed.data() + offset;
    std::vector<size_t> splits = {0, bytes.size()};
    for (unsigned n = rng() % 4; n > 0; n--)
      splits.push_back(rng() % (bytes.size() + 1));
    std::sort(splits.begin(), splits.end());
    SCOPED_TRACE("length " + std::to_string(bytes.size()) + ", offset " +
                 std::to_string(offset) + ", " + std::to_string(splits.size() - 1) +
                 " parts");

    md5_ctx ctx;
    md5_init_ctx(&ctx);
    for (size_t k = 1; k < splits.size(); k++)
      md5_process_bytes(start + splits[k - 1], splits[k] - splits[k - 1], &ctx);
    unsigned char out[16];
    md5_finish_ctx(&ctx, out);
    EXPECT_EQ(hex(out), hashlib[i]);
    EXPECT_EQ(hex(static_cast<unsigned char *>(md5_buffer(start, bytes.size(), out))),
              hashlib[i]);
  }
}

// Input off a word boundary keeps its last whole block pending, input on
// one processes every whole block: the count and the chaining values show
// which blocks were processed.
TEST(Md5, WhatStaysPendingDependsOnAlignment) {
  struct {
    size_t offset, length, pending;
  } cases[] = {
      // clang-format off
      {0, 64, 64}, {1, 64, 64},
      {0, 65, 1}, {1, 65, 1},
      {0, 128, 0}, {1, 128, 64}, {2, 128, 64}, {3, 128, 64}, {4, 128, 0},
      {0, 200, 8}, {3, 200, 8},
      {0, 256, 0}, {1, 256, 64},
      // clang-format on
  };
  std::vector<unsigned char> bytes(4 + 256);
  for (size_t i = 0; i < bytes.size(); i++)
    bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  for (auto &c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + ", length " +
                 std::to_string(c.length));
    // A word-aligned start: the vector's storage is.
    const unsigned char *start = bytes.data() + c.offset;
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    md5_process_bytes(start, c.length, &ctx);
    EXPECT_EQ(ctx.pending, c.pending);
    EXPECT_EQ(ctx.byte_count[0], c.length - c.pending);
    EXPECT_EQ(memcmp(ctx.block_buffer, start + c.length - c.pending, c.pending), 0);

    md5_ctx blocks;
    md5_init_ctx(&blocks);
    md5_process_block(start, c.length - c.pending, &blocks);
    unsigned char got[16], expected[16];
    EXPECT_EQ(hex(static_cast<unsigned char *>(md5_read_ctx(&ctx, got))),
              hex(static_cast<unsigned char *>(md5_read_ctx(&blocks, expected))));
  }
}

TEST(Md5, SixtyFourBytesInAnySplit) {
  std::string bytes(64, 'x');
  unsigned char whole[16], split[16];
  md5_buffer(bytes.data(), 64, whole);
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  md5_process_bytes(bytes.data(), 1, &ctx);
  md5_process_bytes(bytes.data() + 1, 63, &ctx);
  md5_process_bytes(bytes.data() + 64, 0, &ctx);
  md5_finish_ctx(&ctx, split);
  EXPECT_EQ(hex(split), hex(whole));
}

// The chaining values before any block is processed.
const char initial_state[] = "0123456789abcdeffedcba9876543210";

// 64 bytes, however they come, stay pending: md5_read_ctx still shows the
// initial state. One byte more processes them.
TEST(Md5, AFullBlockStaysPendingUntilMoreComes) {
  std::string bytes(65, 'x');
  for (size_t i = 0; i < bytes.size(); i++)
    bytes[i] = static_cast<char>('a' + i % 26);
  md5_ctx one_block;
  md5_init_ctx(&one_block);
  md5_process_block(bytes.data(), 64, &one_block);
  unsigned char after_block[16];
  md5_read_ctx(&one_block, after_block);

  const std::vector<std::vector<size_t>> splits = {{64}, {1, 63}, {63, 1, 0}, {32, 32}};
  for (const std::vector<size_t> &split : splits) {
    SCOPED_TRACE("split of " + std::to_string(split.size()));
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    size_t at = 0;
    for (size_t n : split) {
      md5_process_bytes(bytes.data() + at, n, &ctx);
      at += n;
    }
    unsigned char out[16];
    EXPECT_EQ(ctx.pending, 64u);
    EXPECT_EQ(hex(static_cast<unsigned char *>(md5_read_ctx(&ctx, out))), initial_state);
    EXPECT_EQ(ctx.byte_count[0], 0u);

    md5_process_bytes(bytes.data() + 64, 1, &ctx);
    EXPECT_EQ(ctx.pending, 1u);
    EXPECT_EQ(hex(static_cast<unsigned char *>(md5_read_ctx(&ctx, out))),
              hex(after_block));
    EXPECT_EQ(ctx.byte_count[0], 64u);
  }
}

// The bit length at the end is the byte count times 8 as 64 bits: the high
// word shifted, with the low word's top three bits carried into it. The
// count is set in the context; the expected digest processes the padded
// last block by hand.
TEST(Md5, BitLengthCarriesIntoTheHighWord) {
  struct {
    uint32_t low, high;
    const char *pending;
  } cases[] = {
      // clang-format off
      {0xe0000000u, 0, ""},          // 3.5 GiB: the low word's bits shift out
      {0, 1, ""},                    // 4 GiB
      {0x20000040u, 0x10, "abc"},
      {0xffffffc0u, 0, "abc"},       // the pending bytes carry into the high word
      {0xffffffc0u, 0x1fffffffu, "0123456789012345678901234567890123456789012345678901234567"},
      // clang-format on
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.high) + ":" + std::to_string(c.low));
    size_t pending = strlen(c.pending);
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    md5_process_bytes(c.pending, pending, &ctx);
    ASSERT_EQ(ctx.pending, pending);
    ctx.byte_count[0] = c.low;
    ctx.byte_count[1] = c.high;
    unsigned char out[16];
    md5_finish_ctx(&ctx, out);

    uint64_t bits = ((uint64_t(c.high) << 32 | c.low) + pending) * 8;
    std::string last(c.pending);
    last += '\x80';
    while (last.size() % 64 != 56)
      last += '\0';
    for (int i = 0; i < 8; i++)
      last += static_cast<char>(bits >> (8 * i));
    md5_ctx by_hand;
    md5_init_ctx(&by_hand);
    md5_process_block(last.data(), last.size(), &by_hand);
    unsigned char expected[16];
    md5_read_ctx(&by_hand, expected);
    EXPECT_EQ(hex(out), hex(expected));
  }
}

// Processing blocks adds to the count with a carry into the high word.
TEST(Md5, BlockCountCarries) {
  std::string block(128, 'b');
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  ctx.byte_count[0] = 0xffffffc0u;
  md5_process_block(block.data(), 128, &ctx);
  EXPECT_EQ(ctx.byte_count[0], 64u);
  EXPECT_EQ(ctx.byte_count[1], 1u);
}

// Reading a directory fails with a read error: the digest is left alone.
TEST(Md5, StreamReadErrorLeavesDigest) {
  ScratchDir dir;
  FILE *f = fopen(dir.path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  unsigned char out[16] = {1};
  EXPECT_EQ(md5_stream(f, out), 1);
  fclose(f);
  EXPECT_EQ(out[0], 1);
}

} // namespace
