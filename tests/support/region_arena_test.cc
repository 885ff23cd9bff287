// Bump allocation from regions: growth from one region to the next, the
// requests that get a region of their own, alignment, release, and the
// heap blocks that serve when no mapping can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sys/mman.h>
#include <vector>

#include "support/platform/region_map.h"
#include "support/region_arena.h"
#include "tests/support/stale_read.h"

namespace {

bool refuse_map;
std::map<uintptr_t, size_t> live; // mappings made and not yet unmapped
std::vector<size_t> mapped_sizes;

void *counting_map(size_t size) {
  if (refuse_map)
    return nullptr;
  void *p =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  live[reinterpret_cast<uintptr_t>(p)] = size;
  return p;
}
int no_hint(void *, size_t) { return -1; }
// The aligned mapping is carved out of a larger one: the bookkeeping
// follows each piece given back.
int counting_unmap(void *base, size_t size) {
  uintptr_t at = reinterpret_cast<uintptr_t>(base);
  auto it = live.upper_bound(at);
  EXPECT_NE(it, live.begin());
  --it;
  uintptr_t start = it->first, end = it->first + it->second;
  EXPECT_LE(at + size, end);
  live.erase(it);
  if (start < at)
    live[start] = at - start;
  if (at + size < end)
    live[at + size] = end - (at + size);
  return munmap(base, size);
}

struct RegionArena : testing::Test {
  region_map_calls saved = region_system_calls;
  region_arena arena{};
  void SetUp() override {
    refuse_map = false;
    live.clear();
    region_system_calls = {counting_map, no_hint, counting_unmap};
  }
  void TearDown() override {
    region_arena_release(&arena);
    EXPECT_TRUE(live.empty());
    region_system_calls = saved;
  }
};

// Small requests fill one region after another; what each holds survives
// the regions that come after, every result is aligned to 8, and a
// request never lands inside another.
TEST_F(RegionArena, SmallRequestsFillRegionAfterRegion) {
  for (bool mapped : {true, false}) {
    refuse_map = !mapped;
    struct block {
      unsigned char *p;
      size_t size;
    };
    std::vector<block> blocks;
    size_t total = 0;
    for (unsigned i = 0; total < 3 * REGION_ALIGNMENT; i++) {
      size_t size = 1 + (i * 7919) % 3000;
      unsigned char *p = static_cast<unsigned char *>(region_alloc(&arena, size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
      memset(p, static_cast<int>(i & 0xff), size);
      blocks.push_back({p, size});
      total += size;
    }
    for (size_t i = 0; i < blocks.size(); i++)
      for (size_t k = 0; k < blocks[i].size; k++)
        ASSERT_EQ(blocks[i].p[k], i & 0xff) << i << " " << k;
    region_arena_release(&arena);
    EXPECT_TRUE(live.empty());
  }
}

// Regions double from the alignment on: filling six alignments' worth
// maps 1 + 2 + 4 alignments, three regions.
TEST_F(RegionArena, RegionsDouble) {
  size_t mapped = 0;
  unsigned regions = 0;
  for (size_t total = 0; total < 6 * REGION_ALIGNMENT; total += 4096) {
    size_t before = live.size();
    region_alloc(&arena, 4096);
    if (live.size() != before) {
      regions++;
      mapped = 0;
      for (auto &m : live)
        mapped += m.second;
    }
  }
  EXPECT_EQ(regions, 3u);
  EXPECT_EQ(mapped, 7 * REGION_ALIGNMENT);
}

// A request larger than a quarter of a region gets one of its own; the
// region being filled goes on where it stood.
TEST_F(RegionArena, LargeRequestsGetTheirOwnRegion) {
  char *a = static_cast<char *>(region_alloc(&arena, 100));
  char *big = static_cast<char *>(region_alloc(&arena, REGION_ALIGNMENT));
  char *b = static_cast<char *>(region_alloc(&arena, 100));
  EXPECT_EQ(b, a + 104);
  EXPECT_TRUE(big + REGION_ALIGNMENT <= a || big >= a + REGION_ALIGNMENT);
  memset(big, 1, REGION_ALIGNMENT);
  EXPECT_EQ(live.size(), 2u);
}

// Release empties the arena: it starts again from a first region.
TEST_F(RegionArena, ReleaseStartsAgain) {
  region_alloc(&arena, 10);
  region_arena_release(&arena);
  EXPECT_EQ(arena.regions, nullptr);
  EXPECT_EQ(arena.left, 0u);
  EXPECT_TRUE(live.empty());
  EXPECT_NE(region_alloc(&arena, 10), nullptr);
  EXPECT_EQ(live.size(), 1u);
}

// What no request holds yet is poisoned, in mapped and heap regions alike:
// a read past the last block handed out is reported, up to the byte after
// the size asked for; the next request makes its bytes usable. A region
// released and mapped again at the same address starts clean.
TEST_F(RegionArena, ReadsPastTheBlocksHandedOutAreReported) {
  SKIP_UNLESS_POOLS_POISONED();
  for (bool mapped : {true, false}) {
    SCOPED_TRACE(mapped);
    refuse_map = !mapped;
    char *a = static_cast<char *>(region_alloc(&arena, 13));
    memset(a, 1, 13);
    EXPECT_DEATH(stale_read(a + 13), "use-after-poison");
    EXPECT_DEATH(stale_read(a + 16), "use-after-poison");
    char *big = static_cast<char *>(region_alloc(&arena, REGION_ALIGNMENT));
    EXPECT_DEATH(stale_read(big + REGION_ALIGNMENT), "use-after-poison");
    char *b = static_cast<char *>(region_alloc(&arena, 100));
    ASSERT_EQ(b, a + 16);
    memset(b, 2, 100);
    EXPECT_DEATH(stale_read(b + 104), "use-after-poison");
    region_arena_release(&arena);
  }
  refuse_map = false;
  region_alloc(&arena, 8);
  void *where = arena.regions;
  region_arena_release(&arena);
  void *fresh = mmap(where, REGION_ALIGNMENT, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (fresh == where) {
    memset(fresh, 3, REGION_ALIGNMENT);
    EXPECT_EQ(stale_read(static_cast<char *>(fresh) + REGION_ALIGNMENT - 1), 3);
  }
  if (fresh != MAP_FAILED)
    munmap(fresh, REGION_ALIGNMENT);
}

} // namespace
