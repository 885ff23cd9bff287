// MD5 (RFC 1321) with incremental buffering.
#include "support/md5.h"

#include <cstring>

static void put_le32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

static uint32_t get_le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

static uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void md5_init_ctx(md5_ctx *ctx) {
  ctx->state_a = 0x67452301;
  ctx->state_b = 0xefcdab89;
  ctx->state_c = 0x98badcfe;
  ctx->state_d = 0x10325476;
  ctx->byte_count[0] = ctx->byte_count[1] = 0;
  ctx->pending = 0;
}

static void add_count(md5_ctx *ctx, size_t length) {
  uint64_t total =
      (static_cast<uint64_t>(ctx->byte_count[1]) << 32 | ctx->byte_count[0]) +
      static_cast<uint64_t>(length);
  ctx->byte_count[0] = static_cast<uint32_t>(total);
  ctx->byte_count[1] = static_cast<uint32_t>(total >> 32);
}

// Per-step sine constants and rotations of the four rounds.
static const uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};
static const int shifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void md5_process_block(const void *data, size_t length, md5_ctx *ctx) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  add_count(ctx, length);
  uint32_t a = ctx->state_a, b = ctx->state_b, c = ctx->state_c, d = ctx->state_d;
  for (const unsigned char *end = p + length; p < end; p += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
      x[i] = get_le32(p + 4 * i);
    uint32_t aa = a, bb = b, cc = c, dd = d;
    for (int i = 0; i < 64; i++) {
      uint32_t f;
      int g;
      switch (i / 16) {
      case 0:
        f = d ^ (b & (c ^ d));
        g = i;
        break;
      case 1:
        f = c ^ (d & (b ^ c));
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
      }
      uint32_t t = d;
      d = c;
      c = b;
      b = b + rol(a + f + sines[i] + x[g], shifts[i / 16][i % 4]);
      a = t;
    }
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  ctx->state_a = a;
  ctx->state_b = b;
  ctx->state_c = c;
  ctx->state_d = d;
}

void md5_process_bytes(const void *data, size_t length, md5_ctx *ctx) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  if (ctx->pending != 0) {
    size_t left = ctx->pending;
    size_t add = 128 - left > length ? length : 128 - left;
    memcpy(&ctx->block_buffer[left], p, add);
    ctx->pending += static_cast<uint32_t>(add);
    if (ctx->pending > 64) {
      md5_process_block(ctx->block_buffer, ctx->pending & ~63u, ctx);
      ctx->pending &= 63;
      memmove(ctx->block_buffer, &ctx->block_buffer[(left + add) & ~63u], ctx->pending);
    }
    p += add;
    length -= add;
  }
  if (length > 64) {
    if (reinterpret_cast<uintptr_t>(p) % 4 != 0) {
      while (length > 64) {
        memcpy(ctx->block_buffer, p, 64);
        md5_process_block(ctx->block_buffer, 64, ctx);
        p += 64;
        length -= 64;
      }
    } else {
      md5_process_block(p, length & ~size_t{63}, ctx);
      p += length & ~size_t{63};
      length &= 63;
    }
  }
  if (length > 0) {
    size_t left = ctx->pending;
    memcpy(&ctx->block_buffer[left], p, length);
    left += length;
    if (left >= 64) {
      md5_process_block(ctx->block_buffer, 64, ctx);
      left -= 64;
      memmove(ctx->block_buffer, &ctx->block_buffer[64], left);
    }
    ctx->pending = static_cast<uint32_t>(left);
  }
}

void *md5_read_ctx(const md5_ctx *ctx, void *out) {
  unsigned char *r = static_cast<unsigned char *>(out);
  put_le32(r, ctx->state_a);
  put_le32(r + 4, ctx->state_b);
  put_le32(r + 8, ctx->state_c);
  put_le32(r + 12, ctx->state_d);
  return out;
}

void *md5_finish_ctx(md5_ctx *ctx, void *out) {
  uint32_t bytes = ctx->pending;
  size_t size = bytes < 56 ? 64 : 128;
  add_count(ctx, bytes);
  uint32_t low = ctx->byte_count[0], high = ctx->byte_count[1];
  ctx->block_buffer[bytes] = 0x80;
  memset(&ctx->block_buffer[bytes + 1], 0, size - 8 - bytes - 1);
  put_le32(&ctx->block_buffer[size - 8], low << 3);
  put_le32(&ctx->block_buffer[size - 4], (high << 3) | (low >> 29));
  md5_process_block(ctx->block_buffer, size, ctx);
  return md5_read_ctx(ctx, out);
}

void *md5_buffer(const void *data, size_t length, void *out) {
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  md5_process_bytes(data, length, &ctx);
  return md5_finish_ctx(&ctx, out);
}

int md5_stream(FILE *stream, void *out) {
  enum { BLOCKSIZE = 4096 };
  static_assert(BLOCKSIZE % 64 == 0, "whole MD5 blocks");
  unsigned char buffer[BLOCKSIZE + 72];
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  for (;;) {
    size_t sum = 0, n;
    do {
      n = fread(buffer + sum, 1, BLOCKSIZE - sum, stream);
      sum += n;
    } while (sum < BLOCKSIZE && n != 0);
    if (n == 0 && ferror(stream))
      return 1;
    if (n == 0 || sum < BLOCKSIZE) {
      if (sum > 0)
        md5_process_bytes(buffer, sum, &ctx);
      break;
    }
    md5_process_block(buffer, BLOCKSIZE, &ctx);
  }
  md5_finish_ctx(&ctx, out);
  return 0;
}
