// MD5 message digests of memory blocks and streams.
#ifndef SUPPORT_MD5_H
#define SUPPORT_MD5_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct md5_ctx {
  uint32_t state_a;
  uint32_t state_b;
  uint32_t state_c;
  uint32_t state_d;
  uint32_t byte_count[2]; // low, high
  uint32_t pending;
  alignas(uint32_t) unsigned char block_buffer[128];
};

void md5_init_ctx(md5_ctx *ctx);
// LENGTH is a multiple of 64.
void md5_process_block(const void *data, size_t length, md5_ctx *ctx);
void md5_process_bytes(const void *data, size_t length, md5_ctx *ctx);
// Writes the 16-byte digest; the context is spent.
void *md5_finish_ctx(md5_ctx *ctx, void *out);
void *md5_read_ctx(const md5_ctx *ctx, void *out);
void *md5_buffer(const void *data, size_t length, void *out);
// 0, or 1 when the stream reports a read error (OUT is then untouched).
int md5_stream(FILE *stream, void *out);

#endif
