// A free list of 64 KiB blocks that obstacks reuse as chunks.
#ifndef SUPPORT_MEMORY_BLOCK_POOL_H
#define SUPPORT_MEMORY_BLOCK_POOL_H

#include <cstddef>

struct memory_block_pool {
  static const size_t block_size = 65536;
  static const int freelist_size = 1024;

  // A free block; the link lives in the block's first word.
  struct block_list {
    block_list *next;
  };

  block_list *free_blocks = nullptr;

  // Constant initialisation: the pool is usable before any start-up code
  // runs, so a static initialiser that frees a chunk loses nothing.
  constexpr memory_block_pool() = default;

  static memory_block_pool instance;

  // Keeps the first n free blocks and returns the rest to the C library.
  static void trim(int n = freelist_size);
  void reduce_free_list(int n);
};

// Chunk functions for obstacks: 65536-byte chunks come from and go back
// to the pool, every other size is plain heap memory.
void *mempool_obstack_chunk_alloc(size_t size);
void mempool_obstack_chunk_free(void *chunk);

#endif
