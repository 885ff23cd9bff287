// The block pool's free list and its obstack chunk functions.
#include "support/memory_block_pool.h"

#include <cstdlib>

#include "support/alloc.h"
#include "support/obstack.h"
#include "support/pool_poison.h"

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::require_constant_initialization)
[[clang::require_constant_initialization]]
#endif
#endif
memory_block_pool memory_block_pool::instance;

void memory_block_pool::trim(int n) { instance.reduce_free_list(n); }

void memory_block_pool::reduce_free_list(int n) {
  block_list **link = &free_blocks;
  for (; n > 0 && *link != nullptr; n--)
    link = &(*link)->next;
  block_list *block = *link;
  *link = nullptr;
  while (block != nullptr) {
    block_list *next = block->next;
    free(block);
    block = next;
  }
}

void *mempool_obstack_chunk_alloc(size_t size) {
  memory_block_pool &pool = memory_block_pool::instance;
  if (size == memory_block_pool::block_size && pool.free_blocks != nullptr) {
    memory_block_pool::block_list *block = pool.free_blocks;
    pool.free_blocks = block->next;
    pool_unpoison(block, memory_block_pool::block_size);
    return block;
  }
  return xmalloc(size);
}

// The chunk's header tells its size: its limit is its first word.
void mempool_obstack_chunk_free(void *chunk) {
  char *start = static_cast<char *>(chunk);
  if (static_cast<obstack_block *>(chunk)->limit - start ==
      static_cast<ptrdiff_t>(memory_block_pool::block_size)) {
    memory_block_pool &pool = memory_block_pool::instance;
    auto *block = static_cast<memory_block_pool::block_list *>(chunk);
    block->next = pool.free_blocks;
    pool.free_blocks = block;
    // The link stays readable; the rest is nobody's until taken again.
    pool_poison(block + 1, memory_block_pool::block_size - sizeof *block);
  } else {
    free(chunk);
  }
}
