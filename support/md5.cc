// MD5 (RFC 1321) with incremental buffering.
#include "support/md5.h"

#include <cstring>

static void put_le32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// A little-endian word at any alignment.
static inline uint32_t load_le32(const unsigned char *p) {
  uint32_t w;
  memcpy(&w, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  return w;
}

static inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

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

// The four round functions, as a part that waits only on c and d, the
// older values, and a part that waits on b, the one just computed: the
// first joins a early, off the chain of dependent steps. G is
// (b & d) | (c & ~d); its two terms have no bits in common, so it is also
// their sum and the second term can go first.
#define FF_EARLY(c, d) 0u
#define FF(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define FG_EARLY(c, d) ((c) & ~(d))
#define FG(b, c, d) ((b) & (d))
#define FH_EARLY(c, d) 0u
#define FH(b, c, d) ((b) ^ ((c) ^ (d)))
#define FI_EARLY(c, d) 0u
#define FI(b, c, d) ((c) ^ ((b) | ~(d)))
// One step. The empty asm keeps the compiler from moving the additions of
// the early part (message word, constant, f's early part) after f's late
// part, onto the chain.
#define STEP(f, a, b, c, d, k, s, t)                                                     \
  do {                                                                                   \
    a += load_le32(p + 4 * (k)) + (t) + f##_EARLY(c, d);                                 \
    __asm__("" : "+r"(a));                                                               \
    a += f(b, c, d);                                                                     \
    a = rol(a, s) + b;                                                                   \
  } while (0)

void md5_process_block(const void *data, size_t length, md5_ctx *ctx) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  add_count(ctx, length);
  uint32_t a = ctx->state_a, b = ctx->state_b, c = ctx->state_c, d = ctx->state_d;
  for (const unsigned char *end = p + length; p < end; p += 64) {
    uint32_t aa = a, bb = b, cc = c, dd = d;
    // clang-format off
    STEP(FF, a, b, c, d, 0, 7, 0xd76aa478);   STEP(FF, d, a, b, c, 1, 12, 0xe8c7b756);
    STEP(FF, c, d, a, b, 2, 17, 0x242070db);  STEP(FF, b, c, d, a, 3, 22, 0xc1bdceee);
    STEP(FF, a, b, c, d, 4, 7, 0xf57c0faf);   STEP(FF, d, a, b, c, 5, 12, 0x4787c62a);
    STEP(FF, c, d, a, b, 6, 17, 0xa8304613);  STEP(FF, b, c, d, a, 7, 22, 0xfd469501);
    STEP(FF, a, b, c, d, 8, 7, 0x698098d8);   STEP(FF, d, a, b, c, 9, 12, 0x8b44f7af);
    STEP(FF, c, d, a, b, 10, 17, 0xffff5bb1); STEP(FF, b, c, d, a, 11, 22, 0x895cd7be);
    STEP(FF, a, b, c, d, 12, 7, 0x6b901122);  STEP(FF, d, a, b, c, 13, 12, 0xfd987193);
    STEP(FF, c, d, a, b, 14, 17, 0xa679438e); STEP(FF, b, c, d, a, 15, 22, 0x49b40821);
    STEP(FG, a, b, c, d, 1, 5, 0xf61e2562);   STEP(FG, d, a, b, c, 6, 9, 0xc040b340);
    STEP(FG, c, d, a, b, 11, 14, 0x265e5a51); STEP(FG, b, c, d, a, 0, 20, 0xe9b6c7aa);
    STEP(FG, a, b, c, d, 5, 5, 0xd62f105d);   STEP(FG, d, a, b, c, 10, 9, 0x02441453);
    STEP(FG, c, d, a, b, 15, 14, 0xd8a1e681); STEP(FG, b, c, d, a, 4, 20, 0xe7d3fbc8);
    STEP(FG, a, b, c, d, 9, 5, 0x21e1cde6);   STEP(FG, d, a, b, c, 14, 9, 0xc33707d6);
    STEP(FG, c, d, a, b, 3, 14, 0xf4d50d87);  STEP(FG, b, c, d, a, 8, 20, 0x455a14ed);
    STEP(FG, a, b, c, d, 13, 5, 0xa9e3e905);  STEP(FG, d, a, b, c, 2, 9, 0xfcefa3f8);
    STEP(FG, c, d, a, b, 7, 14, 0x676f02d9);  STEP(FG, b, c, d, a, 12, 20, 0x8d2a4c8a);
    STEP(FH, a, b, c, d, 5, 4, 0xfffa3942);   STEP(FH, d, a, b, c, 8, 11, 0x8771f681);
    STEP(FH, c, d, a, b, 11, 16, 0x6d9d6122); STEP(FH, b, c, d, a, 14, 23, 0xfde5380c);
    STEP(FH, a, b, c, d, 1, 4, 0xa4beea44);   STEP(FH, d, a, b, c, 4, 11, 0x4bdecfa9);
    STEP(FH, c, d, a, b, 7, 16, 0xf6bb4b60);  STEP(FH, b, c, d, a, 10, 23, 0xbebfbc70);
    STEP(FH, a, b, c, d, 13, 4, 0x289b7ec6);  STEP(FH, d, a, b, c, 0, 11, 0xeaa127fa);
    STEP(FH, c, d, a, b, 3, 16, 0xd4ef3085);  STEP(FH, b, c, d, a, 6, 23, 0x04881d05);
    STEP(FH, a, b, c, d, 9, 4, 0xd9d4d039);   STEP(FH, d, a, b, c, 12, 11, 0xe6db99e5);
    STEP(FH, c, d, a, b, 15, 16, 0x1fa27cf8); STEP(FH, b, c, d, a, 2, 23, 0xc4ac5665);
    STEP(FI, a, b, c, d, 0, 6, 0xf4292244);   STEP(FI, d, a, b, c, 7, 10, 0x432aff97);
    STEP(FI, c, d, a, b, 14, 15, 0xab9423a7); STEP(FI, b, c, d, a, 5, 21, 0xfc93a039);
    STEP(FI, a, b, c, d, 12, 6, 0x655b59c3);  STEP(FI, d, a, b, c, 3, 10, 0x8f0ccc92);
    STEP(FI, c, d, a, b, 10, 15, 0xffeff47d); STEP(FI, b, c, d, a, 1, 21, 0x85845dd1);
    STEP(FI, a, b, c, d, 8, 6, 0x6fa87e4f);   STEP(FI, d, a, b, c, 15, 10, 0xfe2ce6e0);
    STEP(FI, c, d, a, b, 6, 15, 0xa3014314);  STEP(FI, b, c, d, a, 13, 21, 0x4e0811a1);
    STEP(FI, a, b, c, d, 4, 6, 0xf7537e82);   STEP(FI, d, a, b, c, 11, 10, 0xbd3af235);
    STEP(FI, c, d, a, b, 2, 15, 0x2ad7d2bb);  STEP(FI, b, c, d, a, 9, 21, 0xeb86d391);
    // clang-format on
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
    // Words are read at any alignment, so no block is copied; but input
    // off a word boundary keeps its last block pending even when it is
    // whole, as a block-by-block copy would.
    size_t whole = reinterpret_cast<uintptr_t>(p) % 4 != 0 ? (length - 1) & ~size_t{63}
                                                           : length & ~size_t{63};
    md5_process_block(p, whole, ctx);
    p += whole;
    length -= whole;
  }
  // At most 64 bytes are left, and a full block of them stays pending too:
  // both steps above process only when more than 64 bytes are at hand.
  if (length > 0) {
    memcpy(&ctx->block_buffer[ctx->pending], p, length);
    ctx->pending += static_cast<uint32_t>(length);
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
