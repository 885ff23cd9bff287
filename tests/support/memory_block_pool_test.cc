// The block pool: start-up use, which chunks are pooled, reuse and trimming.
#include "support/memory_block_pool.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/alloc.h"
#include "support/obstack.h"
#include "support/under_asan.h"
#include "tests/support/stale_read.h"

#if TOLVAR_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes the C library's allocator has handed out and not taken back.
size_t heap_in_use() {
#if TOLVAR_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A heap block that looks like an obstack chunk of the given size.
void *make_chunk(size_t size) {
  void *chunk = xmalloc(size);
  static_cast<obstack_block *>(chunk)->limit = static_cast<char *>(chunk) + size;
  return chunk;
}

std::vector<void *> pooled_blocks() {
  std::vector<void *> blocks;
  for (auto *b = memory_block_pool::instance.free_blocks; b != nullptr; b = b->next)
    blocks.push_back(b);
  return blocks;
}

// Returned to the pool while the program starts: a pool that some start-up
// code of its own emptied afterwards would lose it.
void *const startup_block = [] {
  void *chunk = make_chunk(memory_block_pool::block_size);
  mempool_obstack_chunk_free(chunk);
  return chunk;
}();

// Runs before the other tests of this file touch the pool (death tests run
// first but change only their own child process).
TEST(MemoryBlockPoolStartUp, BlockFreedByAStaticInitialiserIsKept) {
  EXPECT_EQ(pooled_blocks(), std::vector<void *>{startup_block});
  void *block = mempool_obstack_chunk_alloc(memory_block_pool::block_size);
  EXPECT_EQ(block, startup_block);
  free(block);
}

class MemoryBlockPool : public testing::Test {
protected:
  void SetUp() override { memory_block_pool::trim(0); }
  void TearDown() override { memory_block_pool::trim(0); }
};

TEST_F(MemoryBlockPool, ObstackChunkComesBackToTheNextObstack) {
  obstack h;
  obstack_specify_allocation(&h, 65536, 0, mempool_obstack_chunk_alloc,
                             mempool_obstack_chunk_free);
  void *chunk = h.chunk;
  obstack_copy0(&h, "text", 4);
  obstack_free(&h, nullptr);
  EXPECT_EQ(pooled_blocks(), std::vector<void *>{chunk});

  // Any other size leaves the pool alone.
  void *other = mempool_obstack_chunk_alloc(65535);
  EXPECT_NE(other, chunk);
  EXPECT_EQ(pooled_blocks(), std::vector<void *>{chunk});
  free(other);

  obstack second;
  obstack_specify_allocation(&second, 65536, 0, mempool_obstack_chunk_alloc,
                             mempool_obstack_chunk_free);
  EXPECT_EQ(static_cast<void *>(second.chunk), chunk);
  EXPECT_TRUE(pooled_blocks().empty());
  obstack_free(&second, nullptr);
}

TEST_F(MemoryBlockPool, EmptyPoolFallsBackToTheHeap) {
  void *a = mempool_obstack_chunk_alloc(65536);
  void *b = mempool_obstack_chunk_alloc(65536);
  EXPECT_NE(a, b);
  static_cast<char *>(a)[65535] = 1;
  static_cast<char *>(b)[65535] = 1;
  free(a);
  free(b);
}

TEST_F(MemoryBlockPool, OnlyFullSizeChunksArePooled) {
  for (size_t size : {size_t{4096}, size_t{65535}, size_t{65537}, size_t{131072}}) {
    SCOPED_TRACE(std::to_string(size));
    void *chunk = make_chunk(size);
    size_t before = heap_in_use();
    mempool_obstack_chunk_free(chunk);
    EXPECT_GE(before - heap_in_use(), size) << "the chunk was not freed";
    EXPECT_TRUE(pooled_blocks().empty());
  }
}

TEST_F(MemoryBlockPool, TrimKeepsTheFirstBlocksAndFreesTheRest) {
  struct {
    const char *call;
    int keep; // argument to trim; INT32_MIN for the default
    size_t want_kept;
  } cases[] = {
      {"trim(2)", 2, 2}, {"trim(0)", 0, 0}, {"trim(-1)", -1, 0},
      {"trim(5)", 5, 5}, {"trim(7)", 7, 5}, {"trim()", INT32_MIN, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.call);
    std::vector<void *> freed_order;
    for (int i = 0; i < 5; i++) {
      void *chunk = make_chunk(65536);
      mempool_obstack_chunk_free(chunk);
      freed_order.push_back(chunk);
    }
    // The list is a stack: the last block freed is handed out first.
    std::vector<void *> list(freed_order.rbegin(), freed_order.rend());
    ASSERT_EQ(pooled_blocks(), list);

    size_t before = heap_in_use();
    if (c.keep == INT32_MIN)
      memory_block_pool::trim();
    else
      memory_block_pool::trim(c.keep);
    size_t released = before - heap_in_use();

    EXPECT_EQ(pooled_blocks(),
              std::vector<void *>(list.begin(), list.begin() + c.want_kept));
    size_t want_freed = 5 - c.want_kept;
    EXPECT_GE(released, want_freed * 65536);
    EXPECT_LT(released, want_freed * 65536 + 65536);
    memory_block_pool::trim(0);
  }
}

// A block in the pool is nobody's but for its link: an object of an
// obstack whose chunk went back, read through a stale pointer, is
// reported; the pool walks its links, and the block taken again is whole.
// (Not in a death-test suite: those run first, and this one empties the
// pool, which the start-up test must find as the program left it.)
TEST_F(MemoryBlockPool, AStaleReadOfAPooledBlockIsReported) {
  SKIP_UNLESS_POOLS_POISONED();
  obstack h;
  obstack_specify_allocation(&h, 65536, 0, mempool_obstack_chunk_alloc,
                             mempool_obstack_chunk_free);
  char *chunk = reinterpret_cast<char *>(h.chunk);
  char *text = static_cast<char *>(obstack_copy0(&h, "text", 4));
  obstack_free(&h, nullptr);
  ASSERT_EQ(pooled_blocks(), std::vector<void *>{chunk});
  EXPECT_DEATH(stale_read(text), "use-after-poison");
  EXPECT_DEATH(stale_read(chunk + sizeof(void *)), "use-after-poison");
  EXPECT_DEATH(stale_read(chunk + 65535), "use-after-poison");

  char *again = static_cast<char *>(mempool_obstack_chunk_alloc(65536));
  ASSERT_EQ(again, chunk);
  memset(again, 1, 65536);
  EXPECT_EQ(again[65535], 1);
  free(again);
}

// The pool's allocation goes through xmalloc, whose message comes first.
TEST(MemoryBlockPoolDeathTest, ExhaustionIsReportedByTheAllocator) {
  size_t huge = SIZE_MAX / 2;
  EXPECT_EXIT(
      {
        obstack h;
        obstack_specify_allocation(&h, 65536, 0, mempool_obstack_chunk_alloc,
                                   mempool_obstack_chunk_free);
        obstack_blank(&h, huge);
      },
      testing::ExitedWithCode(1),
      "(^|\n)\nout of memory allocating " + std::to_string(huge + 7 + 100) + " bytes\n$");
}

} // namespace
