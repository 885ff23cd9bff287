// Growing obstacks: chunk sizes double up to the limit, chunks that large
// are aligned mappings, and every chunk goes back the way it came.
#include <gtest/gtest.h>

#include <cstdint>
#include <sys/mman.h>
#include <vector>

#include "support/obstack_growth.h"
#include "support/platform/region_map.h"

namespace {

std::vector<std::pair<uintptr_t, size_t>> mapped;
size_t unmapped_wrongly;

void *counting_map(size_t size) {
  void *p =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
int hint(void *, size_t) { return 0; }
// Records the aligned mappings handed out; unmapping one takes it off.
int counting_unmap(void *base, size_t size) {
  uintptr_t at = reinterpret_cast<uintptr_t>(base);
  for (auto it = mapped.begin(); it != mapped.end(); ++it)
    if (it->first == at) {
      if (it->second != size)
        unmapped_wrongly++;
      mapped.erase(it);
      break;
    }
  return munmap(base, size);
}

struct GrowingObstack : testing::Test {
  region_map_calls saved = region_system_calls;
  obstack ob;
  void SetUp() override {
    mapped.clear();
    unmapped_wrongly = 0;
    region_system_calls = {counting_map, hint, counting_unmap};
    obstack_begin_growing(&ob);
  }
  void TearDown() override { region_system_calls = saved; }

  // The chunk sizes, oldest first.
  std::vector<size_t> chunk_sizes() const {
    std::vector<size_t> sizes;
    for (obstack_block *c = ob.chunk; c; c = c->prev)
      sizes.insert(sizes.begin(),
                   static_cast<size_t>(c->limit - reinterpret_cast<char *>(c)));
    return sizes;
  }
  // The chunks that must be mappings, with the size each must be given
  // back with: whole alignment units.
  void note_mappings() {
    mapped.clear();
    for (obstack_block *c = ob.chunk; c; c = c->prev) {
      size_t size = static_cast<size_t>(c->limit - reinterpret_cast<char *>(c));
      if (size >= OBSTACK_GROWTH_LIMIT)
        mapped.push_back(
            {reinterpret_cast<uintptr_t>(c),
             (size + REGION_ALIGNMENT - 1) / REGION_ALIGNMENT * REGION_ALIGNMENT});
    }
  }
};

TEST_F(GrowingObstack, ChunksDoubleToTheLimitAndLargeOnesAreMappings) {
  // Small objects, as identifier nodes are, until the chunks have been at
  // the limit for a while; every byte stays where it was written.
  std::vector<unsigned char *> objects;
  size_t total = 0;
  for (unsigned i = 0; total < 3 * OBSTACK_GROWTH_LIMIT + 12345; i++) {
    size_t size = 24 + i % 40;
    auto *p = static_cast<unsigned char *>(obstack_alloc(&ob, size));
    memset(p, static_cast<int>(i & 0xff), size);
    objects.push_back(p);
    total += size;
  }
  for (unsigned i = 0; i < objects.size(); i += 997)
    EXPECT_EQ(objects[i][23], i & 0xff);

  std::vector<size_t> sizes = chunk_sizes();
  ASSERT_GE(sizes.size(), 4u);
  for (size_t i = 1; i < sizes.size(); i++)
    EXPECT_EQ(sizes[i], std::min(2 * sizes[i - 1], OBSTACK_GROWTH_LIMIT)) << i;
  EXPECT_EQ(sizes.back(), OBSTACK_GROWTH_LIMIT);
  for (obstack_block *c = ob.chunk; c; c = c->prev)
    if (static_cast<size_t>(c->limit - reinterpret_cast<char *>(c)) >=
        OBSTACK_GROWTH_LIMIT)
      EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % REGION_ALIGNMENT, 0u);

  note_mappings();
  EXPECT_GE(mapped.size(), 2u);
  obstack_free(&ob, nullptr);
  EXPECT_TRUE(mapped.empty());
  EXPECT_EQ(unmapped_wrongly, 0u);
}

// An object larger than the limit gets a chunk of its own, mapped in whole
// alignment units and given back with that size; freeing back to an
// earlier object gives back the chunks after it.
TEST_F(GrowingObstack, LargeObjectAndPartialFree) {
  void *first = obstack_alloc(&ob, 100);
  size_t big = OBSTACK_GROWTH_LIMIT + REGION_ALIGNMENT / 2;
  auto *p = static_cast<char *>(obstack_alloc(&ob, big));
  p[0] = p[big - 1] = 1;
  ASSERT_GE(chunk_sizes().back(), big);
  note_mappings();
  ASSERT_EQ(mapped.size(), 1u);
  obstack_free(&ob, first);
  EXPECT_TRUE(mapped.empty());
  EXPECT_EQ(unmapped_wrongly, 0u);
  obstack_free(&ob, nullptr);
}

} // namespace
