// Aligned mappings: the alignment, what is given back around them, and the
// answers when the system refuses the mapping or the huge-page hint.
#include <gtest/gtest.h>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "support/platform/region_map.h"

namespace {

struct call {
  char kind; // 'm'ap, 'a'dvise, 'u'nmap
  uintptr_t addr;
  size_t size;
};
std::vector<call> calls;
bool refuse_map, refuse_hint;

void *recording_map(size_t size) {
  calls.push_back({'m', 0, size});
  if (refuse_map)
    return nullptr;
  void *p =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  calls.back().addr = reinterpret_cast<uintptr_t>(p);
  return p == MAP_FAILED ? nullptr : p;
}
int recording_advise(void *base, size_t size) {
  calls.push_back({'a', reinterpret_cast<uintptr_t>(base), size});
  return refuse_hint ? -1 : 0;
}
int recording_unmap(void *base, size_t size) {
  calls.push_back({'u', reinterpret_cast<uintptr_t>(base), size});
  return munmap(base, size);
}

struct RegionMap : testing::Test {
  region_map_calls saved = region_system_calls;
  void SetUp() override {
    calls.clear();
    refuse_map = refuse_hint = false;
    region_system_calls = {recording_map, recording_advise, recording_unmap};
  }
  void TearDown() override { region_system_calls = saved; }
};

// The mapping is aligned, zero-filled and writable to its end; the parts of
// the larger mapping outside it go back at once, and the hint covers it
// exactly.
TEST_F(RegionMap, AlignedWithTheRestGivenBack) {
  for (size_t size : {REGION_ALIGNMENT, 3 * REGION_ALIGNMENT}) {
    calls.clear();
    bool huge = false;
    char *p = static_cast<char *>(region_map(size, &huge));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(huge);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % REGION_ALIGNMENT, 0u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[size - 1], 0);
    p[size - 1] = 1;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, 'm');
    EXPECT_EQ(calls[0].size, size + REGION_ALIGNMENT);
    size_t given_back = 0;
    for (auto &c : calls)
      if (c.kind == 'u') {
        given_back += c.size;
        bool below = c.addr + c.size <= reinterpret_cast<uintptr_t>(p);
        bool above = c.addr >= reinterpret_cast<uintptr_t>(p) + size;
        EXPECT_TRUE(below || above);
      }
    EXPECT_EQ(given_back, REGION_ALIGNMENT);
    EXPECT_EQ(calls.back().kind, 'a');
    EXPECT_EQ(calls.back().addr, reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(calls.back().size, size);
    region_unmap(p, size);
  }
}

// A refused hint leaves plain memory that works all the same.
TEST_F(RegionMap, RefusedHintLeavesPlainMemory) {
  refuse_hint = true;
  bool huge = true;
  char *p = static_cast<char *>(region_map(REGION_ALIGNMENT, &huge));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(huge);
  p[0] = p[REGION_ALIGNMENT - 1] = 7;
  region_unmap(p, REGION_ALIGNMENT);
}

TEST_F(RegionMap, RefusedMappingGivesNull) {
  refuse_map = true;
  bool huge = true;
  EXPECT_EQ(region_map(REGION_ALIGNMENT, &huge), nullptr);
  EXPECT_FALSE(huge);
  ASSERT_EQ(calls.size(), 1u);
}

// A heap block's hint covers its whole small pages, so that a block which
// is a mapping of its own is not split into several; blocks that cannot
// hold a huge page get none.
TEST_F(RegionMap, HeapBlockHintCoversItsWholePages) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t at = 64 * REGION_ALIGNMENT;
  struct {
    uintptr_t block;
    size_t size;
    bool hinted;
    uintptr_t start, end;
  } cases[] = {
      {at + 16, 2 * REGION_ALIGNMENT - 1, false, 0, 0},
      {at + 16, 2 * REGION_ALIGNMENT, true, at, at + 2 * REGION_ALIGNMENT + page},
      {at, 3 * REGION_ALIGNMENT, true, at, at + 3 * REGION_ALIGNMENT},
      {at + page - 1, 5 * REGION_ALIGNMENT + 2, true, at,
       at + 5 * REGION_ALIGNMENT + 2 * page},
  };
  for (auto &c : cases) {
    calls.clear();
    region_advise_huge_block(reinterpret_cast<void *>(c.block), c.size);
    if (!c.hinted) {
      EXPECT_TRUE(calls.empty()) << c.size;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.size;
    EXPECT_EQ(calls[0].kind, 'a');
    EXPECT_EQ(calls[0].addr, c.start) << c.size;
    EXPECT_EQ(calls[0].addr + calls[0].size, c.end) << c.size;
  }
}

} // namespace
