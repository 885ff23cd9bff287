// The merge sort: agreement with the standard sorts, comparator counts,
// stability and where its scratch space comes from.
#include "support/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/under_asan.h"

namespace {

// Records of any size: a one-byte key at key_off and the record's original
// index (16 bits) just after it, or at the start when the key is last.
struct records {
  size_t size;
  size_t key_off;
  std::vector<unsigned char> bytes;

  size_t tag_off() const { return key_off == 0 ? 1 : 0; }
  size_t count() const { return bytes.size() / size; }
  unsigned char key(size_t i) const { return bytes[i * size + key_off]; }
  unsigned tag(size_t i) const {
    uint16_t t;
    memcpy(&t, &bytes[i * size + tag_off()], 2);
    return t;
  }
};

records make_records(std::mt19937 &rng, size_t n, size_t size, size_t key_off,
                     unsigned key_range, int order) {
  records r{size, key_off, std::vector<unsigned char>(n * size)};
  // Filler bytes four to a draw: the sanitizer builds spend their time here.
  for (size_t b = 0; b < r.bytes.size(); b += 4) {
    uint32_t word = rng();
    memcpy(&r.bytes[b], &word, std::min<size_t>(4, r.bytes.size() - b));
  }
  std::uniform_int_distribution<unsigned> key(0, key_range - 1);
  for (size_t i = 0; i < n; i++) {
    unsigned char *rec = &r.bytes[i * size];
    unsigned k = key(rng);
    if (order > 0)
      k = static_cast<unsigned>(i * key_range / (n + 1));
    else if (order < 0)
      k = static_cast<unsigned>((n - i) * key_range / (n + 1));
    rec[key_off] = static_cast<unsigned char>(k);
    uint16_t t = static_cast<uint16_t>(i);
    memcpy(rec + r.tag_off(), &t, 2);
  }
  return r;
}

// Large answers of both signs: only the sign may matter.
int cmp_first_byte(const void *a, const void *b) {
  int ka = *static_cast<const unsigned char *>(a);
  int kb = *static_cast<const unsigned char *>(b);
  return (ka - kb) * 0x800000;
}

int cmp_byte_at(const void *a, const void *b, void *data) {
  size_t off = *static_cast<size_t *>(data);
  int ka = static_cast<const unsigned char *>(a)[off];
  int kb = static_cast<const unsigned char *>(b)[off];
  return (ka - kb) * 0x800000;
}

// The records of r in the order of idx.
std::vector<unsigned char> gathered(const records &r, const std::vector<size_t> &idx) {
  std::vector<unsigned char> out(r.bytes.size());
  for (size_t i = 0; i < idx.size(); i++)
    memcpy(&out[i * r.size], &r.bytes[idx[i] * r.size], r.size);
  return out;
}

// The reference order: std::stable_sort of the records by key.
std::vector<unsigned char> stable_reference(const records &r) {
  std::vector<size_t> idx(r.count());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(),
                   [&](size_t a, size_t b) { return r.key(a) < r.key(b); });
  return gathered(r, idx);
}

// The first position where the unstable sort r disagrees with the stable
// order expected beyond the order of equal keys, or the count when none.
size_t first_misplaced(const records &r, const std::vector<unsigned char> &expected) {
  records stable{r.size, r.key_off, expected};
  size_t n = r.count();
  std::vector<size_t> where(n);
  for (size_t j = 0; j < n; j++)
    where[stable.tag(j)] = j;
  std::vector<bool> seen(n);
  for (size_t i = 0; i < n; i++) {
    size_t t = r.tag(i);
    if (t >= n || seen[t] || r.key(i) != stable.key(i) ||
        memcmp(&r.bytes[i * r.size], &expected[where[t] * r.size], r.size) != 0)
      return i;
    seen[t] = true;
  }
  return n;
}

enum sort_entry { PLAIN, STABLE, PLAIN_R, STABLE_R };

void run_sort(sort_entry e, records &r) {
  size_t off = r.key_off;
  switch (e) {
  case PLAIN:
    tolvar_qsort(r.bytes.data(), r.count(), r.size, cmp_first_byte);
    break;
  case STABLE:
    tolvar_stablesort(r.bytes.data(), r.count(), r.size, cmp_first_byte);
    break;
  case PLAIN_R:
    tolvar_sort_r(r.bytes.data(), r.count(), r.size, cmp_byte_at, &off);
    break;
  case STABLE_R:
    tolvar_stablesort_r(r.bytes.data(), r.count(), r.size, cmp_byte_at, &off);
    break;
  }
}

constexpr bool sanitized = TOLVAR_UNDER_ASAN;

TEST(Sort, AgreesWithTheStandardSorts) {
  std::mt19937 rng(20240611);
  const size_t sizes[] = {3, 4, 5, 8, 12, 16, 24, 100, 130};
  // Under the sanitizers the time goes with the bytes sorted: there the
  // largest counts run with three small record sizes (one of them odd).
  auto skipped = [](size_t size, size_t n) {
    return sanitized && n >= 1000 && size != 3 && size != 5 && size != 24;
  };
  std::vector<size_t> counts;
  for (size_t n = 0; n <= 70; n++)
    counts.push_back(n);
  for (size_t n : {100, 127, 128, 129, 255, 256, 257, 1000, 4099})
    counts.push_back(n);
  // Distinct-ish keys, many equal keys, all keys equal.
  const unsigned key_ranges[] = {256, 3, 1};
  for (size_t size : sizes)
    for (size_t n : counts)
      for (unsigned range : key_ranges)
        if (!skipped(size, n))
          for (int order : {0, 1, -1})
            // The comparator with data reads the key from the record's end.
            for (size_t key_off : {size_t(0), size - 1}) {
              const records input = make_records(rng, n, size, key_off, range, order);
              const std::vector<unsigned char> expected = stable_reference(input);
              sort_entry stable = key_off == 0 ? STABLE : STABLE_R;
              sort_entry plain = key_off == 0 ? PLAIN : PLAIN_R;
              for (sort_entry e : {stable, plain}) {
                records r = input;
                run_sort(e, r);
                SCOPED_TRACE("size " + std::to_string(size) + ", n " + std::to_string(n) +
                             ", keys " + std::to_string(range) + ", order " +
                             std::to_string(order) + ", entry " + std::to_string(e));
                if (e == stable) {
                  ASSERT_EQ(r.bytes, expected);
                  continue;
                }
                // Unstable: position by position the key is the stable
                // order's, and the record is the one that had its tag there.
                ASSERT_EQ(first_misplaced(r, expected), n);
              }
            }
}

int calls;

int cmp_counted(const void *a, const void *b) {
  ++calls;
  int x = **static_cast<int *const *>(a), y = **static_cast<int *const *>(b);
  return (x > y) - (x < y);
}

int cmp_counted_r(const void *a, const void *b, void *) { return cmp_counted(a, b); }

TEST(Sort, NoComparisonsForFewerThanTwoElements) {
  int value = 7;
  int *one[1] = {&value};
  for (size_t n : {0, 1}) {
    calls = 0;
    void *base = n == 0 ? nullptr : one;
    tolvar_qsort(base, n, sizeof(int *), cmp_counted);
    tolvar_stablesort(base, n, sizeof(int *), cmp_counted);
    tolvar_sort_r(base, n, sizeof(int *), cmp_counted_r, nullptr);
    tolvar_stablesort_r(base, n, sizeof(int *), cmp_counted_r, nullptr);
    EXPECT_EQ(calls, 0) << n << " elements";
  }
  EXPECT_EQ(one[0], &value);
}

// Five elements go through the network alone: nine compare-exchanges,
// whatever the input order.
TEST(Sort, FivePointersTakeNineComparisons) {
  int values[5] = {0, 1, 2, 3, 4};
  int perm[5] = {0, 1, 2, 3, 4};
  do {
    int *ptrs[5];
    for (int i = 0; i < 5; i++)
      ptrs[i] = &values[perm[i]];
    calls = 0;
    tolvar_qsort(ptrs, 5, sizeof(int *), cmp_counted);
    ASSERT_EQ(calls, 9);
    for (int i = 0; i < 5; i++)
      ASSERT_EQ(ptrs[i], &values[i]);
  } while (std::next_permutation(perm, perm + 5));
}

struct keyed {
  int key;
  char id;
};

int cmp_keyed(const void *a, const void *b) {
  return static_cast<const keyed *>(a)->key - static_cast<const keyed *>(b)->key;
}

std::string ids(const keyed *r, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++)
    s += r[i].id;
  return s;
}

TEST(Sort, StableSortKeepsEqualKeysInOrder) {
  keyed six[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}, {1, 'f'}};
  tolvar_stablesort(six, 6, sizeof(keyed), cmp_keyed);
  EXPECT_EQ(ids(six, 6), "bdface");
}

// The 4-element network moves 'b' past 'a'; the stable request (the size's
// complement) must avoid that network.
TEST(Sort, StableRequestChangesTheOrderOfEqualKeys) {
  keyed plain[] = {{1, 'a'}, {1, 'b'}, {0, 'c'}, {2, 'd'}};
  keyed stable[] = {{1, 'a'}, {1, 'b'}, {0, 'c'}, {2, 'd'}};
  tolvar_qsort(plain, 4, sizeof(keyed), cmp_keyed);
  tolvar_qsort(stable, 4, ~sizeof(keyed), cmp_keyed);
  EXPECT_EQ(ids(plain, 4), "cbad");
  EXPECT_EQ(ids(stable, 4), "cabd");
}

std::vector<size_t> heap_scratch;

void note_heap_scratch(size_t bytes) { heap_scratch.push_back(bytes); }

// Scratch for n / 2 elements fits in 256 bytes on the stack up to 65 elements
// of 8 bytes; beyond that it comes from the heap.
TEST(Sort, ScratchComesFromTheHeapOnlyWhenTooLarge) {
  struct {
    size_t n;
    bool stable;
    size_t heap_bytes; // 0: none
  } cases[] = {
      {60, false, 0},    {65, false, 0},   {66, false, 264},
      {100, false, 400}, {100, true, 400},
  };
  tolvar_sort_heap_scratch_hook = note_heap_scratch;
  for (const auto &c : cases) {
    std::vector<uint64_t> v(c.n);
    for (size_t i = 0; i < c.n; i++)
      v[i] = (c.n - i) * 7919 % 101;
    heap_scratch.clear();
    auto cmp = [](const void *a, const void *b) {
      uint64_t x = *static_cast<const uint64_t *>(a),
               y = *static_cast<const uint64_t *>(b);
      return (x > y) - (x < y);
    };
    if (c.stable)
      tolvar_stablesort(v.data(), c.n, 8, cmp);
    else
      tolvar_qsort(v.data(), c.n, 8, cmp);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    std::vector<size_t> expected;
    if (c.heap_bytes != 0)
      expected.push_back(c.heap_bytes);
    EXPECT_EQ(heap_scratch, expected) << c.n << " elements";
  }
  tolvar_sort_heap_scratch_hook = nullptr;
}

} // namespace
