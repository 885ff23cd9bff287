// The backtrace reader's allocator, free list, vectors, sort and views.
#include <algorithm>
#include <random>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/backtrace/backtrace_internal.h"
#include "tests/support/backtrace/backtrace_test_support.h"
#include "tests/support/stale_read.h"

namespace {

// Layout walked by freelist_sizes: each listed entry starts with a next pointer, then its size in
// bytes.
struct freelist_entry {
  freelist_entry *next;
  size_t size;
};

// Sizes are collected from the head of state->freelist in list order.
std::vector<size_t> freelist_sizes(backtrace_state *state) {
  std::vector<size_t> sizes;
  for (auto *e = reinterpret_cast<freelist_entry *>(state->freelist); e; e = e->next)
    sizes.push_back(e->size);
  return sizes;
}

// A state whose free list starts empty.
backtrace_state *fresh_state(bt_record *rec) {
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, rec);
  state->freelist = nullptr;
  return state;
}

// The 20-byte request takes the start of the 100-byte block and is rounded up to 24, so the rest
// begins 24 bytes in and 100 - 24 = 76 bytes are listed.
TEST(BacktraceAlloc, TakesTheFirstFitAndListsTheRest) {
  bt_record rec;
  backtrace_state *state = fresh_state(&rec);
  alignas(16) static char block[100];
  backtrace_free(state, block, sizeof block, bt_record_error, &rec);
  EXPECT_EQ(freelist_sizes(state), std::vector<size_t>{100});
  void *p = backtrace_alloc(state, 20, bt_record_error, &rec);
  EXPECT_EQ(p, block);
  EXPECT_EQ(freelist_sizes(state), std::vector<size_t>{76});
  EXPECT_EQ(reinterpret_cast<char *>(state->freelist), block + 24);
}

// A 12-byte block is too small to list and vanishes; sixteen blocks of 40 bytes, except one of 32
// at index 5, fill the list to the 16 entries it keeps.
TEST(BacktraceAlloc, SmallBlocksAreLeakedAndTheListStaysShort) {
  bt_record rec;
  backtrace_state *state = fresh_state(&rec);
  alignas(16) static char blocks[18][64];
  backtrace_free(state, blocks[0], 12, bt_record_error, &rec);
  EXPECT_TRUE(freelist_sizes(state).empty());
  for (int i = 0; i < 16; ++i)
    backtrace_free(state, blocks[i], 32 + (i == 5 ? 0 : 8), bt_record_error, &rec);
  EXPECT_EQ(freelist_sizes(state).size(), 16u);
  // A 17th block no larger than the smallest entry is leaked...
  backtrace_free(state, blocks[16], 32, bt_record_error, &rec);
  std::vector<size_t> sizes = freelist_sizes(state);
  EXPECT_EQ(sizes.size(), 16u);
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 32u), 1);
  // ...a larger one replaces the smallest.
  backtrace_free(state, blocks[17], 48, bt_record_error, &rec);
  sizes = freelist_sizes(state);
  EXPECT_EQ(sizes.size(), 16u);
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 32u), 0);
  // The 48-byte block that replaced the 32-byte entry is expected at the head of the list.
  EXPECT_EQ(sizes[0], 48u);
}

// With an empty list a fresh page-aligned block is taken; 100 rounds up to 104, so the page size
// minus 104 is listed, 3992 with 4096-byte pages.
TEST(BacktraceAlloc, FreshPagesAreSplit) {
  bt_record rec;
  backtrace_state *state = fresh_state(&rec);
  void *p = backtrace_alloc(state, 100, bt_record_error, &rec);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % getpagesize(), 0u);
  EXPECT_EQ(freelist_sizes(state), std::vector<size_t>{getpagesize() - 104u});
  EXPECT_TRUE(rec.errors.empty());
}

// A block freed is nobody's but for a listed entry's header: a stale read
// past the header is reported, as is one of a block too small to list or
// of the part of an entry split off. What is handed out again is whole.
TEST(BacktraceAlloc, StaleReadsOfFreedBlocksAreReported) {
  // Runs only where pool poisoning is enabled; each stale_read must die with a use-after-poison
  // report.
  SKIP_UNLESS_POOLS_POISONED();
  bt_record rec;
  backtrace_state *state = fresh_state(&rec);
  char *block = static_cast<char *>(backtrace_alloc(state, 200, bt_record_error, &rec));
  ASSERT_NE(block, nullptr);
  memset(block, 1, 200);
  char *small = static_cast<char *>(backtrace_alloc(state, 8, bt_record_error, &rec));
  backtrace_free(state, small, 8, bt_record_error, &rec);
  // The 8-byte block is too small to list, so it is leaked and stays poisoned.
  EXPECT_DEATH(stale_read(small), "use-after-poison");
  backtrace_free(state, block, 200, bt_record_error, &rec);
  // Offsets 16 and 199 both lie past the listed entry's header.
  EXPECT_DEATH(stale_read(block + 16), "use-after-poison");
  EXPECT_DEATH(stale_read(block + 199), "use-after-poison");
  EXPECT_EQ(freelist_sizes(state).front(), 200u);

  // Taken again, in part: the rest is listed and stays poisoned.
  char *again = static_cast<char *>(backtrace_alloc(state, 100, bt_record_error, &rec));
  ASSERT_EQ(again, block);
  memset(again, 2, 100);
  // The 100-byte request rounds up to 104, where the split-off entry starts; 16 bytes further lies
  // the first byte past its header.
  EXPECT_DEATH(stale_read(again + 104 + 16), "use-after-poison");
  EXPECT_TRUE(rec.errors.empty());
}

TEST(BacktraceVector, GrowsFinishesAndReleases) {
  bt_record rec;
  backtrace_state *state = fresh_state(&rec);
  backtrace_vector vec = {};
  char *first =
      static_cast<char *>(backtrace_vector_grow(state, 24, bt_record_error, &rec, &vec));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vec.size + vec.alc, 384u); // 16 times the first request
  memset(first, 'a', 24);
  // Growing past the block copies what is in use.
  for (int i = 0; i < 100; ++i)
    memset(backtrace_vector_grow(state, 24, bt_record_error, &rec, &vec), 'b', 24);
  // A first grow and 100 more, each of 24 bytes, leave 2424 bytes in use.
  EXPECT_EQ(vec.size, 101 * 24u);
  EXPECT_EQ(static_cast<char *>(vec.base)[0], 'a');
  EXPECT_EQ(static_cast<char *>(vec.base)[24], 'b');
  size_t left = vec.alc;
  char *done =
      static_cast<char *>(backtrace_vector_finish(state, &vec, bt_record_error, &rec));
  // Finishing hands back the used bytes and leaves base just past them with the unused room, so
  // alc keeps its value and size drops to 0.
  EXPECT_EQ(vec.base, done + 101 * 24);
  EXPECT_EQ(vec.size, 0u);
  EXPECT_EQ(vec.alc, left);
  // Release returns 1 and leaves the vector empty with no room.
  EXPECT_EQ(backtrace_vector_release(state, &vec, bt_record_error, &rec), 1);
  EXPECT_EQ(vec.base, nullptr);
  EXPECT_EQ(vec.alc, 0u);
  EXPECT_TRUE(rec.errors.empty());
}

int compare_ints(const void *a, const void *b) {
  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  // Comparisons rather than subtraction keep large differences from overflowing int.
  return x < y ? -1 : x > y ? 1 : 0;
}

TEST(BacktraceSort, SortsLikeTheStandardSort) {
  // A fixed seed keeps the inputs repeatable; range 2 gives many duplicates and range 1000 few,
  // over sizes from empty up to 1000.
  std::mt19937 random(7);
  for (size_t count : {0, 1, 2, 3, 10, 100, 1000}) {
    for (int range : {2, 1000}) {
      std::vector<int> values(count);
      for (int &v : values)
        v = static_cast<int>(random() % range);
      std::vector<int> expected = values;
      std::sort(expected.begin(), expected.end());
      backtrace_qsort(values.data(), values.size(), sizeof(int), compare_ints);
      EXPECT_EQ(values, expected) << count << " values below " << range;
    }
  }
}

TEST(BacktraceView, MapsAnyOffsetOfAFile) {
  bt_record rec;
  backtrace_state *state = fresh_state(&rec);
  std::string path = fixture("dw4.info");
  std::vector<unsigned char> bytes = read_bytes(path);
  ASSERT_GT(bytes.size(), 100u);
  int d = backtrace_open(path.c_str(), bt_record_error, &rec, nullptr);
  ASSERT_GE(d, 0);
  backtrace_view view;
  // Offset 37 is not page aligned, and view.data must still point at file byte 37, as the
  // comparison with the bytes read directly shows.
  ASSERT_EQ(backtrace_get_view(state, d, 37, 50, bt_record_error, &rec, &view), 1);
  EXPECT_EQ(memcmp(view.data, bytes.data() + 37, 50), 0);
  backtrace_release_view(state, &view, bt_record_error, &rec);
  EXPECT_EQ(backtrace_close(d, bt_record_error, &rec), 1);
  EXPECT_TRUE(rec.errors.empty());
}

TEST(BacktraceView, OpenReportsOnlyWhatIsNotMissing) {
  bt_record rec;
  int does_not_exist = 0;
  // With a flag given, a missing file only sets it to 1 and calls no error callback; without one,
  // the callback gets the path and ENOENT.
  EXPECT_EQ(backtrace_open("/nonexistent/x", bt_record_error, &rec, &does_not_exist), -1);
  EXPECT_EQ(does_not_exist, 1);
  EXPECT_TRUE(rec.errors.empty());
  EXPECT_EQ(backtrace_open("/nonexistent/x", bt_record_error, &rec, nullptr), -1);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], (std::pair<std::string, int>{"/nonexistent/x", ENOENT}));
  // Closing descriptor -1 returns 0 and reports "close" with EBADF.
  EXPECT_EQ(backtrace_close(-1, bt_record_error, &rec), 0);
  EXPECT_EQ(rec.errors.back(), (std::pair<std::string, int>{"close", EBADF}));
}

} // namespace
