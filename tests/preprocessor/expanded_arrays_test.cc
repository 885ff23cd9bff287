// The blocks of expanded-argument arrays: taken back and handed out again,
// grown with their contents, and kept only up to a bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "preprocessor/expanded_arrays.h"
#include "preprocessor/macro_expand.h"

namespace {

const cpp_token *token(uintptr_t n) { return reinterpret_cast<const cpp_token *>(8 * n); }

struct Pool : testing::Test {
  expanded_block_pool pool{};
  void TearDown() override { expanded_arrays_free_pool(&pool); }
};

// A block given back is the next one handed out when it is big enough;
// a smaller one stays kept and a new block is made.
TEST_F(Pool, BlocksGivenBackAreHandedOutAgain) {
  macro_arg a{}, b{};
  expanded_arrays_take(&pool, &a, 256, true);
  const cpp_token **first = a.expanded;
  expanded_arrays_give_back(&pool, &a);
  EXPECT_EQ(a.expanded, nullptr);
  EXPECT_EQ(pool.count, 1u);
  expanded_arrays_take(&pool, &b, 100, true);
  EXPECT_EQ(b.expanded, first);
  EXPECT_EQ(b.expanded_count, 0u);
  EXPECT_EQ(pool.count, 0u);
  expanded_arrays_give_back(&pool, &b);
  expanded_arrays_take(&pool, &a, 1000, true);
  EXPECT_NE(a.expanded, first);
  EXPECT_GE(a.expanded_capacity, 1000u);
  EXPECT_EQ(pool.count, 1u);
  expanded_arrays_give_back(&pool, &a);
}

// Growing keeps the tokens and locations stored so far; without tracking
// there is no location array, before or after.
TEST_F(Pool, GrowingKeepsWhatIsStored) {
  for (bool track : {true, false}) {
    SCOPED_TRACE(track);
    macro_arg a{};
    expanded_arrays_take(&pool, &a, 4, track);
    EXPECT_EQ(a.expanded_virt_locs != nullptr, track);
    for (unsigned i = 0; i < 4; i++) {
      a.expanded[i] = token(i + 1);
      if (track)
        a.expanded_virt_locs[i] = 100 + i;
    }
    a.expanded_count = 4;
    expanded_arrays_grow(&pool, &a, 10);
    EXPECT_GE(a.expanded_capacity, 10u);
    EXPECT_EQ(a.expanded_virt_locs != nullptr, track);
    for (unsigned i = 0; i < 4; i++) {
      EXPECT_EQ(a.expanded[i], token(i + 1));
      if (track)
        EXPECT_EQ(a.expanded_virt_locs[i], 100 + i);
    }
    // The block outgrown is kept.
    EXPECT_GE(pool.count, 1u);
    expanded_arrays_give_back(&pool, &a);
  }
}

// Arguments nested deeply each hold a block; given back, only a bounded
// number of them is kept.
TEST_F(Pool, KeepsABoundedNumber) {
  std::vector<macro_arg> args(1000);
  for (auto &a : args)
    expanded_arrays_take(&pool, &a, 256, true);
  for (auto &a : args)
    expanded_arrays_give_back(&pool, &a);
  EXPECT_EQ(pool.count, 64u);
  expanded_arrays_free_pool(&pool);
  EXPECT_EQ(pool.count, 0u);
  EXPECT_EQ(pool.head, nullptr);
}

} // namespace
