// Growable vectors: growth rule, block layout, inline storage of auto_vec,
// element operations and the misuses that are internal errors.
#include "support/vec.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

template <typename V> std::vector<int> items(const V &v) {
  return std::vector<int>(v.begin(), v.end());
}

vec<int> make(std::initializer_list<int> values) {
  vec<int> v;
  for (int x : values)
    v.safe_push(x);
  return v;
}

bool inside(const void *p, const void *object, size_t size) {
  auto a = reinterpret_cast<uintptr_t>(p), o = reinterpret_cast<uintptr_t>(object);
  return a >= o && a < o + size;
}

// Records allocated() only when it changes. From an empty vector the first push takes 4, then the
// block doubles up to 16 and after that grows by half: 16 to 24, 36, 54 and 81, which holds all 60
// elements.
TEST(Vec, PushesGrowGeometrically) {
  vec<int> v;
  std::vector<unsigned> counts;
  for (int i = 0; i < 60; i++) {
    v.safe_push(i);
    if (counts.empty() || counts.back() != v.allocated())
      counts.push_back(v.allocated());
  }
  // The sequence follows the growth rule checked case by case in GrowthRule.
  EXPECT_EQ(counts, (std::vector<unsigned>{4, 8, 16, 24, 36, 54, 81}));
  ASSERT_EQ(v.length(), 60u);
  for (int i = 0; i < 60; i++)
    EXPECT_EQ(v[i], i);
  v.release();
  EXPECT_FALSE(v.exists());
}

// Each case is (allocated, desired, expected). The result is never below 4 and never below
// desired. Below 16 the count doubles (15 gives 30), and from 16 on it grows by half (16 gives
// 24). A desired count above that step is taken as is (16 to 100), and the top case is capped at
// max_allocated.
TEST(Vec, GrowthRule) {
  struct {
    unsigned allocated, desired, expected;
  } cases[] = {
      {0, 1, 4},
      {0, 9, 9},
      {4, 5, 8},
      {15, 16, 30},
      {16, 17, 24},
      {16, 100, 100},
      {24, 25, 36},
      {54, 55, 81},
      {vec_prefix::max_allocated - 1, vec_prefix::max_allocated,
       vec_prefix::max_allocated},
  };
  for (const auto &c : cases)
    EXPECT_EQ(vec_prefix::calculate_allocation_1(c.allocated, c.desired), c.expected)
        << c.allocated << " -> " << c.desired;
}

// calculate_allocation_1 is only for a block that lacks room. Asking for no more than is
// allocated, such as 4 of 4 or 5 of 8, aborts with this message.
TEST(VecDeathTest, GrowingABlockWithRoomIsAnInternalError) {
  EXPECT_EXIT(vec_prefix::calculate_allocation_1(4, 4), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in calculate_allocation_1");
  EXPECT_EXIT(vec_prefix::calculate_allocation_1(8, 5), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in calculate_allocation_1");
}

// reserve on an empty vector: the exact form takes n as given, and the other form goes through the
// growth rule, so 2 becomes 4 while 10 stays 10. A request for 0 makes no block at all.
TEST(Vec, ReserveOnAnEmptyVector) {
  struct {
    unsigned n;
    bool exact;
    unsigned allocated; // 0: no block
  } cases[] = {
      {10, true, 10}, {10, false, 10}, {2, false, 4}, {2, true, 2}, {0, false, 0}};
  for (const auto &c : cases) {
    vec<int> v;
    v.reserve(c.n, c.exact);
    EXPECT_EQ(v.exists(), c.allocated != 0) << c.n << (c.exact ? " exact" : "");
    EXPECT_EQ(v.allocated(), c.allocated) << c.n << (c.exact ? " exact" : "");
    EXPECT_EQ(v.length(), 0u);
    v.release();
  }
}

// reserve(n) asks for room for n elements beyond the length. With length 1 and 4 allocated,
// reserve(3) fits and keeps the block. reserve(4) needs 5, so the rule gives 8. reserve_exact(8)
// needs 9 and gets exactly 9.
TEST(Vec, ReserveKeepsTheBlockWhileThereIsRoom) {
  vec<int> v = make({1});
  int *before = v.address();
  v.reserve(3);
  EXPECT_EQ(v.address(), before);
  EXPECT_EQ(v.allocated(), 4u);
  v.reserve(4);
  EXPECT_EQ(v.allocated(), 8u);
  v.reserve_exact(8);
  EXPECT_EQ(v.allocated(), 9u);
  EXPECT_EQ(items(v), (std::vector<int>{1}));
  v.release();
}

TEST(Vec, CreateAndRelease) {
  vec<int> v;
  EXPECT_FALSE(v.exists());
  // create takes exactly the count asked for, here 3, and leaves the length at 0.
  v.create(3);
  EXPECT_TRUE(v.exists());
  EXPECT_EQ(v.allocated(), 3u);
  EXPECT_TRUE(v.is_empty());
  v.release();
  EXPECT_FALSE(v.exists());
  // A second release finds no block and leaves the vector absent.
  v.release();
  EXPECT_FALSE(v.exists());
}

// An absent block behaves as an empty vector.
TEST(Vec, NullVectorIsEmpty) {
  vec<int> v;
  EXPECT_EQ(v.length(), 0u);
  EXPECT_TRUE(v.is_empty());
  // space(n) asks whether n more elements fit. Zero fits even without a block, and one does not.
  EXPECT_TRUE(v.space(0));
  EXPECT_FALSE(v.space(1));
  EXPECT_EQ(v.begin(), v.end());
  int x;
  EXPECT_FALSE(v.iterate(0, &x));
  EXPECT_FALSE(v.contains(0));
  // Each of these takes no element from the vector, so each must accept the absent block. The copy
  // of an absent vector is absent, and splicing it in adds no block.
  v.truncate(0);
  v.block_remove(0, 0);
  v.qsort([](const void *, const void *) { return 0; });
  vec<int> c = v.copy();
  EXPECT_FALSE(c.exists());
  v.safe_splice(c);
  EXPECT_FALSE(v.exists());
}

// The header's first word: allocated count in the low 31 bits, the inline
// flag in the top bit; elements start right after the (aligned) header.
TEST(Vec, BlockLayout) {
  // 0x80000005 is the inline flag in the top bit plus the 5 allocated chars.
  auto_vec<char, 5> a;
  uint32_t word;
  // memcpy reads the header's first four bytes without type-punning the block.
  memcpy(&word, a.block, 4);
  EXPECT_EQ(word, 0x80000005u);
  EXPECT_EQ(reinterpret_cast<char *>(a.address()), reinterpret_cast<char *>(a.block) + 8);

  vec<char> c;
  // A heap block made by reserve_exact(3) holds 3 with the top bit clear. Its chars also start 8
  // bytes into the block.
  c.reserve_exact(3);
  memcpy(&word, c.block, 4);
  EXPECT_EQ(word, 3u);
  EXPECT_EQ(c.address(), reinterpret_cast<char *>(c.block) + 8);
  c.release();

  vec<long double> ld;
  ld.safe_push(1.5L);
  // The start of the elements is aligned for the element type, even when that type needs more than
  // the header gives.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ld.address()) % alignof(long double), 0u);
  EXPECT_EQ(ld[0], 1.5L);
  ld.release();
}

TEST(Vec, EmbeddedBlockKeepsItsLengthWhenReallocated) {
  // An embedded vector is reached through a pointer that va_heap::reserve and release update in
  // place. Reserving 0 on a null pointer makes no block.
  vec<int, va_heap, vl_embed> *v = nullptr;
  va_heap::reserve(v, 0);
  EXPECT_EQ(v, nullptr);
  va_heap::reserve(v, 2);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->allocated(), 4u);
  // quick_push never grows the block, so these four pushes fill the 4 slots exactly.
  for (int i = 0; i < 4; i++)
    v->quick_push(i);
  // The length is 4, so reserving 1 more needs 5 and the rule gives 8. The length and the elements
  // carry over into the new block.
  va_heap::reserve(v, 1);
  EXPECT_EQ(v->allocated(), 8u);
  EXPECT_EQ(items(*v), (std::vector<int>{0, 1, 2, 3}));
  // The exact form gives the length plus the request: 4 + 10 = 14.
  va_heap::reserve(v, 10, true);
  EXPECT_EQ(v->allocated(), 14u);
  vec<int, va_heap, vl_embed> *c = v->copy();
  // The copy is sized to the length, 4, not to the source's 14.
  EXPECT_EQ(c->allocated(), 4u);
  EXPECT_EQ(items(*c), items(*v));
  va_heap::release(c);
  va_heap::release(v);
  EXPECT_EQ(v, nullptr);
}

// Inline storage counts as allocated from the start, here 2, with no heap block. The third push
// moves the elements to a heap block of 4, outside the object.
TEST(AutoVec, InlineStorageUntilItOverflows) {
  auto_vec<int, 2> v;
  EXPECT_TRUE(v.using_inline_storage());
  EXPECT_EQ(v.allocated(), 2u);
  v.safe_push(10);
  v.safe_push(11);
  EXPECT_TRUE(v.using_inline_storage());
  EXPECT_TRUE(inside(v.address(), &v, sizeof v));
  v.safe_push(12);
  EXPECT_FALSE(v.using_inline_storage());
  EXPECT_FALSE(inside(v.address(), &v, sizeof v));
  EXPECT_EQ(v.allocated(), 4u);
  EXPECT_EQ(items(v), (std::vector<int>{10, 11, 12}));
  // Frees the heap block (the leak checker sees it otherwise).
  v.release();
  EXPECT_FALSE(v.exists());
}

// Releasing inline storage frees nothing. It resets the length to 0 and leaves the same storage in
// use.
TEST(AutoVec, ReleasingInlineStorageOnlyEmptiesIt) {
  auto_vec<int, 4> v;
  v.safe_push(1);
  int *storage = v.address();
  v.release();
  EXPECT_TRUE(v.using_inline_storage());
  EXPECT_EQ(v.length(), 0u);
  v.safe_push(2);
  EXPECT_EQ(v.address(), storage);
}

// Code that knows only the base vector grows an auto_vec off its inline
// storage without freeing it; the auto_vec frees the heap block.
TEST(AutoVec, GrowsThroughTheBaseVector) {
  auto_vec<int, 2> v;
  vec<int> &base = v;
  for (int i = 0; i < 10; i++)
    base.safe_push(i);
  EXPECT_EQ(v.length(), 10u);
  EXPECT_FALSE(v.using_inline_storage());
}

// With length 1, reserve_exact(2) needs 3, which the inline 2 cannot hold. The first heap block
// still takes 4. After that the exact form is exact: 1 + 5 = 6.
TEST(AutoVec, ReserveExactOffInlineStorageTakesAtLeastFour) {
  auto_vec<int, 2> v;
  v.safe_push(1);
  v.reserve_exact(2);
  EXPECT_FALSE(v.using_inline_storage());
  EXPECT_EQ(v.allocated(), 4u);
  v.reserve_exact(5);
  EXPECT_EQ(v.allocated(), 6u);
  EXPECT_EQ(items(v), (std::vector<int>{1}));
}

// With no inline count there is no block until the first push, which takes the minimum of 4.
TEST(AutoVec, WithoutInlineStorageStartsEmpty) {
  auto_vec<int> v;
  EXPECT_FALSE(v.exists());
  v.safe_push(1);
  EXPECT_EQ(v.allocated(), 4u);
}

// Copying is refused at compile time, with inline storage or without it; only moves are allowed,
// as check_move exercises.
static_assert(!std::is_copy_constructible<auto_vec<int, 2>>::value, "");
static_assert(!std::is_copy_assignable<auto_vec<int, 2>>::value, "");
static_assert(!std::is_copy_constructible<auto_vec<int>>::value, "");
static_assert(!std::is_copy_assignable<auto_vec<int>>::value, "");

// N = 0 keeps every element on the heap. For N = 4, the pushed counts 0, 1, 3, 4 and 9 cover
// empty, partly full, exactly full inline storage, and heap storage.
template <size_t N> void check_move(int pushed) {
  SCOPED_TRACE("inline " + std::to_string(N) + ", pushed " + std::to_string(pushed));
  std::vector<int> expected;
  auto_vec<int, N> src;
  for (int i = 0; i < pushed; i++) {
    src.safe_push(i);
    expected.push_back(i);
  }

  auto_vec<int, N> moved(std::move(src));
  EXPECT_EQ(items(moved), expected);
  // The moved-to vector must not point into the source object, which would be the source's inline
  // storage.
  EXPECT_FALSE(inside(moved.address(), &src, sizeof src));
  EXPECT_EQ(src.length(), 0u);
  src.safe_push(99); // still usable
  EXPECT_EQ(items(moved), expected);

  // Assignment over a vector that owns a heap block frees that block.
  auto_vec<int, N> target;
  // Seven elements overflow an inline count of 4, so for both N the target owns a heap block
  // before the assignment.
  for (int i = 0; i < 7; i++)
    target.safe_push(-i);
  target = std::move(moved);
  EXPECT_EQ(items(target), expected);
  EXPECT_FALSE(inside(target.address(), &moved, sizeof moved));
  EXPECT_EQ(moved.length(), 0u);
  // Self-assignment goes through a reference and must leave the contents as they were.
  auto_vec<int, N> &same = target;
  target = std::move(same);
  EXPECT_EQ(items(target), expected);
}

TEST(AutoVec, MovesLeaveNoPointerIntoTheSource) {
  for (int pushed : {0, 1, 3, 4, 9}) {
    check_move<0>(pushed);
    check_move<4>(pushed);
  }
}

// v is 0 to 5 built by pushes. TearDown releases it, and each case works on its own copy, so every
// case starts from the same six elements.
class VecOps : public testing::Test {
protected:
  void SetUp() override { v = make({0, 1, 2, 3, 4, 5}); }
  void TearDown() override { v.release(); }
  vec<int> v;
};

// ordered_remove shifts later elements down. unordered_remove moves the last element into the gap,
// so removing index 1 gives 0, 5, 2, 3, 4. block_remove(ix, len) drops len elements from ix, and
// (6, 0) at the very end is allowed.
TEST_F(VecOps, Removals) {
  struct {
    const char *what;
    std::function<void(vec<int> &)> op;
    std::vector<int> expected;
  } cases[] = {
      {"ordered first", [](vec<int> &x) { x.ordered_remove(0); }, {1, 2, 3, 4, 5}},
      {"ordered middle", [](vec<int> &x) { x.ordered_remove(2); }, {0, 1, 3, 4, 5}},
      {"ordered last", [](vec<int> &x) { x.ordered_remove(5); }, {0, 1, 2, 3, 4}},
      {"unordered middle", [](vec<int> &x) { x.unordered_remove(1); }, {0, 5, 2, 3, 4}},
      {"unordered last", [](vec<int> &x) { x.unordered_remove(5); }, {0, 1, 2, 3, 4}},
      {"block middle", [](vec<int> &x) { x.block_remove(1, 3); }, {0, 4, 5}},
      {"block tail", [](vec<int> &x) { x.block_remove(4, 2); }, {0, 1, 2, 3}},
      {"block empty", [](vec<int> &x) { x.block_remove(6, 0); }, {0, 1, 2, 3, 4, 5}},
      {"block all", [](vec<int> &x) { x.block_remove(0, 6); }, {}},
      {"truncate", [](vec<int> &x) { x.truncate(2); }, {0, 1}},
      {"pop", [](vec<int> &x) { EXPECT_EQ(x.pop(), 5); }, {0, 1, 2, 3, 4}},
  };
  for (auto &c : cases) {
    vec<int> x = v.copy();
    c.op(x);
    EXPECT_EQ(items(x), c.expected) << c.what;
    x.release();
  }
}

TEST_F(VecOps, Insertions) {
  struct {
    unsigned ix;
    std::vector<int> expected;
  } cases[] = {
      {0, {9, 0, 1, 2, 3, 4, 5}}, {3, {0, 1, 2, 9, 3, 4, 5}}, {6, {0, 1, 2, 3, 4, 5, 9}}};
  for (auto &c : cases) {
    // Because a copy is exactly full, inserting at 6, the length, appends.
    vec<int> x = v.copy(); // exactly full: the insertion must grow it
    x.safe_insert(c.ix, 9);
    EXPECT_EQ(items(x), c.expected) << c.ix;
    // The insertion has already grown the block, so quick_insert has room without growing.
    x.quick_insert(0, 8);
    EXPECT_EQ(x[0], 8);
    x.release();
  }
}

// An element of the vector itself, added back: the argument must be read
// before the block grows (and moves) or the elements shift under it.
TEST_F(VecOps, AddingBackItsOwnElements) {
  struct {
    const char *what;
    std::function<void(vec<int> &)> op;
    std::vector<int> expected;
  } cases[] = {
      {"push first", [](vec<int> &x) { x.safe_push(x[0]); }, {0, 1, 2, 3, 4, 5, 0}},
      {"push last", [](vec<int> &x) { x.safe_push(x[5]); }, {0, 1, 2, 3, 4, 5, 5}},
      {"insert front from the end",
       [](vec<int> &x) { x.safe_insert(0, x[5]); },
       {5, 0, 1, 2, 3, 4, 5}},
      {"insert before itself",
       [](vec<int> &x) { x.safe_insert(2, x[3]); },
       {0, 1, 3, 2, 3, 4, 5}},
      {"quick insert before itself",
       [](vec<int> &x) {
         // reserve grows the block first, which quick_insert needs because it never grows.
         x.reserve(1);
         x.quick_insert(1, x[4]);
       },
       {0, 4, 1, 2, 3, 4, 5}},
  };
  for (auto &c : cases) {
    vec<int> x = v.copy(); // exactly full: pushes and insertions must grow it
    c.op(x);
    EXPECT_EQ(items(x), c.expected) << c.what;
    x.release();
  }
}

TEST_F(VecOps, GrowingClearsOnlyWhenAsked) {
  // Only the 0 at index 0 remains, and safe_grow_cleared zeroes indexes 1 to 4.
  v.truncate(1);
  v.safe_grow_cleared(5);
  EXPECT_EQ(items(v), (std::vector<int>{0, 0, 0, 0, 0}));
  v[1] = 7;
  // The exact flag makes the block exactly 20. The new elements are not cleared and not checked;
  // only index 1 is, to show it was kept.
  v.safe_grow(20, true);
  EXPECT_EQ(v.length(), 20u);
  EXPECT_EQ(v.allocated(), 20u);
  EXPECT_EQ(v[1], 7);
  v.truncate(3);
  // The block still holds 20, so quick_grow_cleared fits without growing and zeroes indexes 3 to
  // 5.
  v.quick_grow_cleared(6);
  EXPECT_EQ(items(v), (std::vector<int>{0, 7, 0, 0, 0, 0}));
}

TEST_F(VecOps, CopyIsIndependentAndExact) {
  vec<int> c = v.copy();
  EXPECT_NE(c.address(), v.address());
  // A copy is sized to the length, 6, whatever v's own block holds.
  EXPECT_EQ(c.allocated(), 6u);
  c[0] = 42;
  EXPECT_EQ(v[0], 0);
  c.release();
}

TEST_F(VecOps, Splicing) {
  vec<int> tail = make({6, 7});
  // v has room for exactly the two new elements.
  v.safe_splice(tail);
  EXPECT_EQ(items(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // reserve makes the room that splice needs, since splice, unlike safe_splice, does not grow.
  v.reserve(2);
  v.splice(tail);
  EXPECT_EQ(v.length(), 10u);
  tail.release();
  vec<int> w = make({0, 1, 2, 3});
  w.safe_splice(w); // reads itself while it moves
  EXPECT_EQ(items(w), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
  w.release();
}

TEST_F(VecOps, Reading) {
  EXPECT_EQ(v.last(), 5);
  EXPECT_TRUE(v.contains(3));
  EXPECT_FALSE(v.contains(6));
  int x, sum = 0;
  // iterate stores element i and returns true while i is below the length. The sum is 0+1+2+3+4+5
  // = 15.
  for (unsigned i = 0; v.iterate(i, &x); i++)
    sum += x;
  EXPECT_EQ(sum, 15);
  int range_sum = 0;
  for (int &e : v)
    range_sum += e;
  EXPECT_EQ(range_sum, 15);
}

// Counts comparator calls, so a test can see whether a sort compared at all.
int cmp_calls;

int cmp_int_desc(const void *a, const void *b) {
  ++cmp_calls;
  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  // Gives -1, 0 or 1 with y and x swapped, which sorts descending. It also avoids the overflow
  // that subtracting the values could hit.
  return (y > x) - (y < x);
}

TEST_F(VecOps, Sorting) {
  v.qsort(cmp_int_desc);
  EXPECT_EQ(items(v), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  v.truncate(1);
  cmp_calls = 0;
  // With one element neither sort calls the comparator, so the count stays 0.
  v.qsort(cmp_int_desc);
  v.stablesort(cmp_int_desc);
  EXPECT_EQ(cmp_calls, 0);
}

// A small record, 12 bytes: neither word size nor a power of two.
struct entry {
  int key;
  int id;
  short extra;
};

int cmp_entry(const void *a, const void *b) {
  // Subtracting the keys is enough here, since they run from 0 to 2.
  return static_cast<const entry *>(a)->key - static_cast<const entry *>(b)->key;
}

// Keys repeat as i % 3 while ids rise with i. A stable sort must leave the ids of equal keys in
// ascending order.
TEST(Vec, RecordsSortStably) {
  auto_vec<entry, 3> v;
  for (int i = 0; i < 20; i++)
    v.safe_push(entry{i % 3, i, 0});
  v.stablesort(cmp_entry);
  for (unsigned i = 1; i < v.length(); i++) {
    ASSERT_LE(v[i - 1].key, v[i].key);
    if (v[i - 1].key == v[i].key)
      ASSERT_LT(v[i - 1].id, v[i].id);
  }
}

// Each misuse runs in its own death-test child and must abort with the internal-error message, not
// fail quietly.
TEST(VecDeathTest, MisusesAreInternalErrors) {
  struct {
    const char *what;
    std::function<void()> op;
  } cases[] = {
      {"index past the end",
       [] {
         vec<int> v = make({1});
         v[1] = 0;
       }},
      {"index into no block", [] { vec<int>()[0] = 0; }},
      {"pop of an empty vector",
       [] {
         auto_vec<int, 2> v;
         v.pop();
       }},
      {"last of an empty vector",
       [] {
         auto_vec<int, 2> v;
         v.last();
       }},
      {"quick push without room",
       [] {
         auto_vec<int, 1> v;
         v.quick_push(1);
         // The single inline slot is full, and quick_push never grows.
         v.quick_push(2);
       }},
      {"truncate beyond the length",
       [] {
         vec<int> v = make({1});
         v.truncate(2);
       }},
      {"remove past the end",
       [] {
         vec<int> v = make({1});
         v.ordered_remove(1);
       }},
      {"block past the end",
       [] {
         vec<int> v = make({1, 2});
         // Two elements from index 1 reach past the length of 2.
         v.block_remove(1, 2);
       }},
      {"grow to a shorter length",
       [] {
         vec<int> v = make({1, 2});
         v.safe_grow(1);
       }},
      {"create over a block",
       [] {
         vec<int> v = make({1});
         v.create(4);
       }},
  };
  for (auto &c : cases)
    EXPECT_EXIT(c.op(), testing::KilledBySignal(SIGABRT), "internal compiler error")
        << c.what;
}

} // namespace
