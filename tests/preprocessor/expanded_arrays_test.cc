// The blocks of expanded-argument arrays: taken back and handed out again,
// grown with their contents, and kept only up to a bound; the location
// arrays of collected arguments alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "preprocessor/expanded_arrays.h"
#include "preprocessor/macro_expand.h"
#include "tests/support/stale_read.h"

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

// A collected argument's location array starts from none, grows keeping
// the locations stored so far, and what it outgrew serves the next
// argument; given back in bulk, only a bounded number is kept.
TEST_F(Pool, ArgumentLocationArrays) {
  size_t cap = 0;
  location_t *locs = arg_locs_grow(&pool, nullptr, 0, 50, &cap);
  EXPECT_EQ(cap, 50u);
  for (unsigned i = 0; i < 50; i++)
    locs[i] = 1000 + i;
  location_t *small = locs;
  locs = arg_locs_grow(&pool, locs, 50, 1050, &cap);
  EXPECT_GE(cap, 1050u);
  EXPECT_NE(locs, small);
  for (unsigned i = 0; i < 50; i++)
    ASSERT_EQ(locs[i], 1000 + i) << i;
  locs[1049] = 7;
  EXPECT_EQ(pool.count, 1u);

  // The next argument gets the outgrown array; one that wants more than
  // the newest kept array holds gets a new one.
  size_t other_cap = 0;
  location_t *other = arg_locs_grow(&pool, nullptr, 0, 50, &other_cap);
  EXPECT_EQ(other, small);
  EXPECT_EQ(pool.count, 0u);
  arg_locs_give_back(&pool, locs);
  arg_locs_give_back(&pool, other);
  location_t *big = arg_locs_grow(&pool, nullptr, 0, 2000, &cap);
  EXPECT_NE(big, locs);
  EXPECT_NE(big, other);
  EXPECT_EQ(pool.count, 2u);
  arg_locs_give_back(&pool, big);
  arg_locs_give_back(&pool, nullptr);
  EXPECT_EQ(pool.count, 3u);

  std::vector<location_t *> many;
  for (int i = 0; i < 1000; i++)
    many.push_back(arg_locs_grow(&pool, nullptr, 0, 50, &cap));
  for (location_t *l : many)
    arg_locs_give_back(&pool, l);
  EXPECT_EQ(pool.count, 64u);
}

// The arrays of a block given back are nobody's until it is taken again;
// its header stays readable for the pool. Both pools alike.
TEST_F(Pool, StaleReadsOfArraysGivenBackAreReported) {
  SKIP_UNLESS_POOLS_POISONED();
  macro_arg a{};
  expanded_arrays_take(&pool, &a, 100, true);
  a.expanded[0] = token(1);
  a.expanded_virt_locs[99] = 5;
  const cpp_token **tokens = a.expanded;
  location_t *locations = a.expanded_virt_locs;
  expanded_arrays_give_back(&pool, &a);
  EXPECT_DEATH(stale_read(tokens), "use-after-poison");
  EXPECT_DEATH(stale_read(&locations[99]), "use-after-poison");
  EXPECT_EQ(pool.head->capacity, 100u);

  // Grown: the block outgrown goes back with what it held.
  expanded_arrays_take(&pool, &a, 4, true);
  ASSERT_EQ(a.expanded, tokens);
  a.expanded[0] = token(1);
  a.expanded_count = 1;
  a.expanded_virt_locs[99] = 6;
  expanded_arrays_grow(&pool, &a, 1000);
  EXPECT_EQ(a.expanded[0], token(1));
  EXPECT_DEATH(stale_read(tokens), "use-after-poison");
  expanded_arrays_give_back(&pool, &a);

  expanded_block_pool locs_pool{};
  size_t cap = 0;
  location_t *locs = arg_locs_grow(&locs_pool, nullptr, 0, 50, &cap);
  locs[49] = 1;
  location_t *moved = arg_locs_grow(&locs_pool, locs, 50, 2000, &cap);
  EXPECT_EQ(moved[49], 1u);
  EXPECT_DEATH(stale_read(&locs[49]), "use-after-poison");
  arg_locs_give_back(&locs_pool, moved);
  EXPECT_DEATH(stale_read(&moved[1999]), "use-after-poison");
  location_t *again = arg_locs_grow(&locs_pool, nullptr, 0, 2000, &cap);
  ASSERT_EQ(again, moved);
  again[1999] = 2;
  EXPECT_EQ(again[1999], 2u);
  arg_locs_give_back(&locs_pool, again);
  expanded_arrays_free_pool(&locs_pool);
}

} // namespace
