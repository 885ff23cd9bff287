// The pointer hash table: sizing, probing, removal, traversal, allocators,
// and the string, pointer and block hashes.
#include "support/hashtab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Entries that are small integers (>= 2) disguised as pointers, hashed to
// their own value, so that a test can choose where each one lands.
void *num(uintptr_t n) { return reinterpret_cast<void *>(n); }
// The hash of an entry is its own number, so in a 7-slot table entry n starts at slot n mod 7. For
// example, 2, 9 and 16 all start at slot 2.
hashval_t hash_num(const void *p) { return (hashval_t) reinterpret_cast<uintptr_t>(p); }
// Equality is pointer identity, so two entries match only when they carry the same number.
int eq_num(const void *a, const void *b) { return a == b; }

// FIND_OR_INSERT only returns the slot, and the caller stores the entry in it. A failed ASSERT
// here leaves only this helper, not the calling test.
void insert(htab_t t, void *entry) {
  void **slot = htab_find_slot(t, entry, FIND_OR_INSERT);
  ASSERT_NE(slot, nullptr);
  *slot = entry;
}

// For each row, mul_mod with the precomputed inverse and shift must equal plain % for both the
// prime and the prime minus 2. The fixed seed 7 keeps the 20000 random inputs the same on every
// run.
TEST(HtabPrimes, MagicRemaindersEqualDivision) {
  std::mt19937 rng(7);
  for (const prime_ent &row : prime_tab) {
    std::vector<hashval_t> xs = {0,
                                 1,
                                 2,
                                 row.prime - 2,
                                 row.prime - 1,
                                 row.prime,
                                 row.prime + 1,
                                 0xffffffffu,
                                 0xfffffffeu,
                                 0x80000000u};
    // Multiples and multiples minus one sit on both sides of each point where the remainder wraps
    // to 0. Products above 32 bits wrap in hashval_t and still make valid inputs.
    for (hashval_t k = 1; k < 40; k++) {
      xs.push_back(row.prime * k);
      xs.push_back(row.prime * k - 1);
      xs.push_back((row.prime - 2) * k);
      xs.push_back((row.prime - 2) * k - 1);
    }
    for (int i = 0; i < 20000; i++)
      xs.push_back(rng());
    for (hashval_t x : xs) {
      ASSERT_EQ(mul_mod(x, row.prime, row.inv, row.shift), x % row.prime)
          << x << " mod " << row.prime;
      // The prime minus 2 uses its own inverse, inv_m2, but shares the row's shift.
      ASSERT_EQ(mul_mod(x, row.prime - 2, row.inv_m2, row.shift), x % (row.prime - 2))
          << x << " mod " << row.prime - 2;
    }
  }
}

// higher_prime_index gives the row of the smallest tabled prime that is at least n. For example, 6
// and 7 give row 0, and 8 gives row 1, whose prime is 13.
TEST(HtabPrimes, FirstRowAndHigherPrimeIndex) {
  EXPECT_EQ(prime_tab[0].prime, 7u);
  EXPECT_EQ(prime_tab[0].inv, 0x24924925u);
  EXPECT_EQ(prime_tab[0].inv_m2, 0x9999999bu);
  EXPECT_EQ(prime_tab[0].shift, 2u);
  EXPECT_EQ(higher_prime_index(0), 0u);
  for (unsigned i = 0; i < PRIME_TAB_SIZE; i++) {
    EXPECT_EQ(higher_prime_index(prime_tab[i].prime), i);
    EXPECT_EQ(higher_prime_index(prime_tab[i].prime - 1), i);
    if (i + 1 < PRIME_TAB_SIZE)
      EXPECT_EQ(higher_prime_index(prime_tab[i].prime + 1ul), i + 1);
  }
}

// A request above every tabled prime ends the process with this message instead of returning.
TEST(HtabPrimesDeathTest, NoPrimeLargeEnough) {
  EXPECT_DEATH(higher_prime_index(4294967292ul),
               "Cannot find prime bigger than 4294967292\n");
}

// Requests of 0, 1 or 7 all start with 7 slots. Six entries fit, and every earlier entry must
// still be found after the table grows.
TEST(Htab, SevenSlotsUntilTheSeventhInsertion) {
  for (size_t initial : {0, 1, 7}) {
    htab_t t = htab_create(initial, hash_num, eq_num, nullptr);
    EXPECT_EQ(htab_size(t), 7u);
    for (uintptr_t n = 2; n < 8; n++)
      insert(t, num(n));
    EXPECT_EQ(htab_size(t), 7u);
    EXPECT_EQ(htab_elements(t), 6u);
    // Before placing the seventh entry, 6 used slots times 4 is 24, which reaches 7 times 3 = 21,
    // so the table grows to 13 first.
    insert(t, num(100));
    EXPECT_EQ(htab_size(t), 13u);
    EXPECT_EQ(htab_elements(t), 7u);
    for (uintptr_t n = 2; n < 8; n++)
      EXPECT_EQ(htab_find(t, num(n)), num(n));
    EXPECT_EQ(htab_find(t, num(100)), num(100));
    htab_delete(t);
  }
  // A request of 8 is above 7, so it gets the next tabled prime.
  htab_t t = htab_create(8, hash_num, eq_num, nullptr);
  EXPECT_EQ(htab_size(t), 13u);
  htab_delete(t);
}

// A second FIND_OR_INSERT of a present entry returns its existing slot, and FIND_ONLY returns that
// same slot. A key that is absent gives null either way.
TEST(Htab, FindingAPresentElementNeitherGrowsNorMovesIt) {
  htab_t t = htab_create(0, hash_num, eq_num, nullptr);
  insert(t, num(9));
  void **slot = htab_find_slot(t, num(9), FIND_OR_INSERT);
  EXPECT_EQ(*slot, num(9));
  EXPECT_EQ(htab_find_slot(t, num(9), FIND_ONLY), slot);
  EXPECT_EQ(htab_elements(t), 1u);
  EXPECT_EQ(htab_find_slot(t, num(10), FIND_ONLY), nullptr);
  EXPECT_EQ(htab_find(t, num(10)), nullptr);
  htab_delete(t);
}

TEST(Htab, InsertionReusesTheDeletedSlotOnItsPath) {
  htab_t t = htab_create(0, hash_num, eq_num, nullptr);
  // In 7 slots, 2 and 9 both start at slot 2; 9 steps on by 1 + 9 mod 5.
  insert(t, num(2));
  // Removal leaves a deleted marker rather than an empty slot. n_elements counts occupied slots
  // including deleted ones, and htab_elements reports the difference, as the counts below show.
  htab_remove_elt(t, num(2));
  EXPECT_EQ(t->n_elements, 1u);
  EXPECT_EQ(t->n_deleted, 1u);
  EXPECT_EQ(t->entries[2], HTAB_DELETED_SLOT);
  EXPECT_EQ(htab_find(t, num(2)), nullptr);
  EXPECT_EQ(htab_find_slot(t, num(2), FIND_ONLY), nullptr);

  // The probe for 9 meets the deleted marker first and hands back that slot, reset to empty so the
  // caller can tell it is new. The deleted count turns back into a live one: n_elements stays 1
  // and n_deleted becomes 0.
  void **slot = htab_find_slot(t, num(9), FIND_OR_INSERT);
  EXPECT_EQ(slot, &t->entries[2]);
  EXPECT_EQ(*slot, HTAB_EMPTY_SLOT);
  *slot = num(9);
  EXPECT_EQ(t->n_elements, 1u);
  EXPECT_EQ(t->n_deleted, 0u);
  EXPECT_EQ(htab_elements(t), 1u);
  htab_delete(t);
}

TEST(Htab, ProbeSequenceAndCollisionCount) {
  htab_t t = htab_create(0, hash_num, eq_num, nullptr);
  EXPECT_EQ(htab_collisions(t), 0.0);
  // 2, 9 and 16 start at slot 2; 9 then moves 5 on (to 0), 16 moves 2 on (to 4).
  insert(t, num(2));
  insert(t, num(9));
  insert(t, num(16));
  EXPECT_EQ(t->entries[2], num(2));
  EXPECT_EQ(t->entries[0], num(9));
  EXPECT_EQ(t->entries[4], num(16));
  // Each lookup adds one search, and each occupied slot stepped past adds one collision. Inserting
  // 2 costs none, 9 costs one and 16 costs one, giving 3 searches and 2 collisions.
  EXPECT_EQ(t->searches, 3u);
  EXPECT_EQ(t->collisions, 2u);
  EXPECT_EQ(htab_collisions(t), 2.0 / 3);
  // 23 starts at 2 with step 4: 2, 6 (empty).
  EXPECT_EQ(htab_find(t, num(23)), nullptr);
  // The failed lookup of 23 steps past slot 2 once before reaching empty slot 6.
  EXPECT_EQ(t->searches, 4u);
  EXPECT_EQ(t->collisions, 3u);
  htab_delete(t);
}

TEST(Htab, RemovingAnAbsentElementChangesNothing) {
  int deletions = 0;
  // The counter lives in a static because only a lambda without captures converts to the plain
  // function pointer the table takes.
  static int *counter;
  counter = &deletions;
  htab_t t = htab_create(0, hash_num, eq_num, [](void *) { ++*counter; });
  insert(t, num(3));
  // An absent key calls no deleter and marks no slot.
  htab_remove_elt(t, num(4));
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(t->n_deleted, 0u);
  htab_remove_elt(t, num(3));
  EXPECT_EQ(deletions, 1);
  // The second removal of 3 meets only its deleted marker, so it treats 3 as absent and deletes
  // nothing more.
  htab_remove_elt(t, num(3));
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(t->n_deleted, 1u);
  htab_delete(t);
}

TEST(Htab, ClearSlot) {
  std::vector<void *> deleted;
  static std::vector<void *> *sink;
  sink = &deleted;
  htab_t t = htab_create(0, hash_num, eq_num, [](void *p) { sink->push_back(p); });
  insert(t, num(5));
  void **slot = htab_find_slot(t, num(5), FIND_ONLY);
  // Clearing a slot found by FIND_ONLY runs the deleter on its entry, leaves the deleted marker
  // and drops the live count to 0.
  htab_clear_slot(t, slot);
  EXPECT_EQ(*slot, HTAB_DELETED_SLOT);
  EXPECT_EQ(htab_elements(t), 0u);
  EXPECT_EQ(deleted, std::vector<void *>{num(5)});
  htab_delete(t);
}

TEST(HtabDeathTest, ClearSlotMisuseAborts) {
  htab_t t = htab_create(0, hash_num, eq_num, nullptr);
  insert(t, num(5));
  void **slot = htab_find_slot(t, num(5), FIND_ONLY);
  void *outside[1] = {num(5)};
  // Each EXPECT_DEATH runs in a child process, so the table here is unchanged by the aborted
  // calls. Each of these aborts: an array outside the table, one past its end, the neighbouring
  // slot (which holds no entry), and a slot already cleared.
  EXPECT_DEATH(htab_clear_slot(t, outside), "");
  EXPECT_DEATH(htab_clear_slot(t, t->entries + t->size), "");
  EXPECT_DEATH(htab_clear_slot(t, &t->entries[(slot - t->entries + 1) % 7]), "");
  htab_clear_slot(t, slot);
  EXPECT_DEATH(htab_clear_slot(t, slot), "");
  htab_delete(t);
}

// This traversal callback records each live entry. Returning 1 keeps the walk going, and returning
// 0 stops it, as the later test shows.
int collect(void **slot, void *info) {
  static_cast<std::vector<void *> *>(info)->push_back(*slot);
  return 1;
}

TEST(Htab, TraverseShrinksASparseTableFirst) {
  htab_t t = htab_create(0, hash_num, eq_num, nullptr);
  // 200 insertions grow the table to 509 slots, and the removals leave 2 to 6 live.
  for (uintptr_t n = 2; n < 202; n++)
    insert(t, num(n));
  for (uintptr_t n = 7; n < 202; n++)
    htab_remove_elt(t, num(n));
  size_t big = htab_size(t);
  EXPECT_EQ(big, 509u);

  std::vector<void *> seen;
  // The no-resize walk sees only the 5 live entries and leaves all 509 slots in place.
  htab_traverse_noresize(t, collect, &seen);
  EXPECT_EQ(htab_size(t), big);
  EXPECT_EQ(seen.size(), 5u);

  seen.clear();
  // htab_traverse first rehashes because 509 is over 8 times 5 = 40. It picks the smallest tabled
  // prime of at least 2 times 5 = 10, which is 13, and drops every deleted slot.
  htab_traverse(t, collect, &seen);
  EXPECT_EQ(htab_size(t), 13u);
  EXPECT_EQ(t->n_deleted, 0u);
  EXPECT_EQ(t->n_elements, 5u);
  std::multiset<void *> got(seen.begin(), seen.end());
  EXPECT_EQ(got, (std::multiset<void *>{num(2), num(3), num(4), num(5), num(6)}));
  htab_delete(t);
}

// A table shrinks when its size is over 8 times its live entries (and over
// 32): a 509-slot table keeps its size down to 64 live entries and takes
// the smallest prime >= 2 x live below that. Both ways to the rule: a
// traversal, and an insertion that finds the table three-quarters used
// (deleted slots count) with few entries live.
TEST(Htab, ShrinksOnlyBelowAnEighthLive) {
  struct {
    size_t live;
    size_t size;
  } cases[] = {{100, 509}, {64, 509}, {63, 127}, {20, 61}};
  for (auto &c : cases) {
    SCOPED_TRACE("live " + std::to_string(c.live));
    // The live entries take slots 2 onward. Each later number is inserted and removed at once,
    // leaving 200 - live deleted markers with no growth, since 200 used slots stay below three
    // quarters of 509.
    htab_t t = htab_create(509, hash_num, eq_num, nullptr);
    for (uintptr_t n = 2; n < 2 + c.live; n++)
      insert(t, num(n));
    for (uintptr_t n = 2 + c.live; n < 202; n++) {
      insert(t, num(n));
      htab_remove_elt(t, num(n));
    }
    ASSERT_EQ(htab_size(t), 509u);
    std::vector<void *> seen;
    htab_traverse(t, collect, &seen);
    EXPECT_EQ(htab_size(t), c.size) << "traversal";
    // A table left alone keeps its deleted slots; a rehash drops them.
    EXPECT_EQ(t->n_deleted, c.size == 509 ? 200 - c.live : 0);
    EXPECT_EQ(seen.size(), c.live);
    htab_delete(t);

    t = htab_create(509, hash_num, eq_num, nullptr);
    // 381 entries in slots 2..382, all but live - 1 deleted; one more in
    // an empty slot makes 382, and the next insertion expands first.
    for (uintptr_t n = 2; n < 383; n++)
      insert(t, num(n));
    // The removals leave live - 1 entries, and 400 brings the count to live.
    for (uintptr_t n = 2 + c.live - 1; n < 383; n++)
      htab_remove_elt(t, num(n));
    // Before 400 goes in, 381 times 4 = 1524 is below 509 times 3 = 1527, so no resize happens.
    // Afterwards, 382 times 4 = 1528 reaches it.
    insert(t, num(400));
    ASSERT_EQ(htab_size(t), 509u);
    // The resize that this insertion triggers sizes the table from the live entries alone. With
    // 100 live it stays at 509, and with 20 it becomes 61.
    insert(t, num(401));
    EXPECT_EQ(htab_size(t), c.size) << "insertion";
    EXPECT_EQ(htab_elements(t), c.live + 1);
    htab_delete(t);
  }
}

TEST(Htab, TraverseWalksInSlotOrderAndStopsOnZero) {
  htab_t t = htab_create(0, hash_num, eq_num, nullptr);
  // In 7 slots each number sits at its own index, so the walk order is slot order whatever the
  // insertion order was.
  for (uintptr_t n : {6, 2, 4, 3})
    insert(t, num(n));
  std::vector<void *> seen;
  htab_traverse(t, collect, &seen);
  EXPECT_EQ(seen, (std::vector<void *>{num(2), num(3), num(4), num(6)}));

  seen.clear();
  htab_traverse_noresize(
      t,
      [](void **slot, void *info) {
        auto *v = static_cast<std::vector<void *> *>(info);
        v->push_back(*slot);
        // This callback returns 0 once two entries are collected, which stops the walk after the
        // second one.
        return v->size() < 2 ? 1 : 0;
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<void *>{num(2), num(3)}));
  htab_delete(t);
}

TEST(Htab, EmptyDeletesFromTheLastSlotAndKeepsASmallArray) {
  std::vector<void *> deleted;
  static std::vector<void *> *sink;
  sink = &deleted;
  htab_t t = htab_create(0, hash_num, eq_num, [](void *p) { sink->push_back(p); });
  for (uintptr_t n : {3, 5, 2})
    insert(t, num(n));
  htab_remove_elt(t, num(5));
  // Clearing here keeps only htab_empty's deletions, because removing 5 has already run the
  // deleter.
  deleted.clear();
  void **array = t->entries;
  // htab_empty runs the deleter from the highest slot down (3 before 2) and skips the deleted slot
  // of 5. It keeps the same array and resets every slot and both counts.
  htab_empty(t);
  EXPECT_EQ(deleted, (std::vector<void *>{num(3), num(2)}));
  EXPECT_EQ(t->entries, array);
  EXPECT_EQ(htab_size(t), 7u);
  EXPECT_EQ(t->n_elements, 0u);
  EXPECT_EQ(t->n_deleted, 0u);
  for (size_t i = 0; i < 7; i++)
    EXPECT_EQ(t->entries[i], HTAB_EMPTY_SLOT);
  insert(t, num(3));
  EXPECT_EQ(htab_find(t, num(3)), num(3));
  htab_delete(t);
}

TEST(Htab, EmptyReplacesAnArrayOverOneMebibyte) {
  // 131071 slots are just under 1 MiB of pointers and stay; the next size
  // goes back to 251.
  htab_t t = htab_create(131071, hash_num, eq_num, nullptr);
  insert(t, num(2));
  htab_empty(t);
  EXPECT_EQ(htab_size(t), 131071u);
  htab_delete(t);

  // A request of 131072 gets 262139 slots, whose array is over 1 MiB. htab_empty frees it and
  // starts again at 251 slots, at prime index 5, with the table still usable.
  t = htab_create(131072, hash_num, eq_num, nullptr);
  EXPECT_EQ(htab_size(t), 262139u);
  insert(t, num(2));
  htab_empty(t);
  EXPECT_EQ(htab_size(t), 251u);
  EXPECT_EQ(t->size_prime_index, 5u);
  EXPECT_EQ(htab_elements(t), 0u);
  EXPECT_EQ(htab_find(t, num(2)), nullptr);
  insert(t, num(2));
  EXPECT_EQ(htab_find(t, num(2)), num(2));
  htab_delete(t);
}

// An allocator that counts live blocks and can refuse the Nth request.
struct counting_allocator {
  // This counts blocks granted minus blocks freed.
  int live = 0;
  // This counts every request, including refused ones.
  int calls = 0;
  int fail_at = 0; // 0: never
  // This holds the element count of each granted request, in order.
  std::vector<size_t> counts;
};
// The allocator hooks are plain functions with no context, so they reach the counters through this
// global. The _arg variants check that the table passes back the same object.
counting_allocator *current;

// On the fail_at-th call this returns null without counting a live block. Granted memory comes
// from calloc, so it is zeroed.
void *counted_alloc(size_t count, size_t size) {
  current->calls++;
  if (current->calls == current->fail_at)
    return nullptr;
  current->live++;
  current->counts.push_back(count);
  return calloc(count, size);
}
void counted_free(void *p) {
  current->live--;
  free(p);
}
void *counted_alloc_arg(void *arg, size_t count, size_t size) {
  EXPECT_EQ(arg, current);
  return counted_alloc(count, size);
}
void counted_free_arg(void *arg, void *p) {
  EXPECT_EQ(arg, current);
  counted_free(p);
}

TEST(HtabAlloc, CreationFailuresReturnNullAndLeakNothing) {
  for (bool with_arg : {false, true}) {
    for (int fail_at : {1, 2}) {
      counting_allocator a;
      current = &a;
      a.fail_at = fail_at;
      // Creation makes two requests, the record and then the slots. Failing either one must give
      // null, and failing the second must free the record again so that live returns to 0.
      htab_t t = with_arg ? htab_create_alloc_ex(0, hash_num, eq_num, nullptr, &a,
                                                 counted_alloc_arg, counted_free_arg)
                          : htab_create_alloc(0, hash_num, eq_num, nullptr, counted_alloc,
                                              counted_free);
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(a.live, 0) << with_arg << fail_at;
    }
  }
}

TEST(HtabAlloc, TypedAllocSizesRecordAndSlotsApart) {
  counting_allocator a;
  current = &a;
  // The record and the slot array come from separate allocators. The record is one element of
  // sizeof(htab), and a request of 20 gets 31 slots.
  htab_t t = htab_create_typed_alloc(
      20, hash_num, eq_num, nullptr,
      [](size_t count, size_t size) {
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(size, sizeof(htab));
        return counted_alloc(count, size);
      },
      counted_alloc, counted_free);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(a.counts, (std::vector<size_t>{1, 31}));
  htab_delete(t);
  // htab_delete frees both blocks through counted_free.
  EXPECT_EQ(a.live, 0);
}

TEST(HtabAlloc, FailedExpansionLeavesTheTableUsable) {
  for (bool with_arg : {false, true}) {
    counting_allocator a;
    current = &a;
    htab_t t = with_arg ? htab_create_alloc_ex(0, hash_num, eq_num, nullptr, &a,
                                               counted_alloc_arg, counted_free_arg)
                        : htab_create_alloc(0, hash_num, eq_num, nullptr, counted_alloc,
                                            counted_free);
    for (uintptr_t n = 2; n < 8; n++)
      insert(t, num(n));
    // Only the next request is refused, which is the array that the seventh insertion's growth
    // asks for.
    a.fail_at = a.calls + 1;
    // The failed growth returns null and keeps the old 7 slots and all six entries.
    EXPECT_EQ(htab_find_slot(t, num(100), FIND_OR_INSERT), nullptr);
    EXPECT_EQ(htab_size(t), 7u);
    EXPECT_EQ(htab_elements(t), 6u);
    for (uintptr_t n = 2; n < 8; n++)
      EXPECT_EQ(htab_find(t, num(n)), num(n));
    insert(t, num(100));
    EXPECT_EQ(htab_size(t), 13u);
    // Two blocks are live, the record and the new 13-slot array, so the old array was freed by the
    // successful growth.
    EXPECT_EQ(a.live, 2);
    htab_delete(t);
    EXPECT_EQ(a.live, 0);
  }
}

TEST(HtabAlloc, SetFunctionsExReplacesHashEqualityAndDeletion) {
  htab_t t = htab_create(0, htab_hash_string, htab_eq_string, nullptr);
  static int deletions;
  deletions = 0;
  htab_set_functions_ex(
      t, hash_num, eq_num, [](void *) { deletions++; }, nullptr, nullptr, nullptr);
  insert(t, num(2));
  insert(t, num(9));
  // 9 landing in slot 0 after colliding with 2 shows that hash_num is now in effect.
  EXPECT_EQ(t->entries[0], num(9));
  htab_delete(t);
  // htab_delete runs the new deleter once for each of the two entries.
  EXPECT_EQ(deletions, 2);
}

TEST(HtabHashes, StringHash) {
  EXPECT_EQ(htab_hash_string(""), 0u);
  // 97 - 113 = -16, which is 0xfffffff0 as an unsigned 32-bit value.
  EXPECT_EQ(htab_hash_string("a"), 0xfffffff0u);
  // (97 - 113) * 67 + 98 - 113 = -1087
  EXPECT_EQ(htab_hash_string("ab"), 0u - 1087u);
  // Bytes count as unsigned: 0xff - 113 = 142.
  EXPECT_EQ(htab_hash_string("\xff"), 142u);
  // Equality compares contents, so a separate buffer holding the same characters matches.
  EXPECT_TRUE(htab_eq_string("abc", std::string("abc").c_str()));
  EXPECT_FALSE(htab_eq_string("abc", "abd"));
}

TEST(HtabHashes, PointerFunctions) {
  int x, y;
  EXPECT_TRUE(htab_eq_pointer(&x, &x));
  EXPECT_FALSE(htab_eq_pointer(&x, &y));
  EXPECT_EQ(htab_hash_pointer(&x), htab_hash_pointer(&x));
  // Neighbouring addresses must not crowd into neighbouring buckets.
  std::set<hashval_t> buckets;
  // The test takes 64 addresses 8 bytes apart, reduced modulo the table prime 127. They must
  // spread over more than 32 distinct buckets.
  static char block[64 * 8];
  for (int i = 0; i < 64; i++)
    buckets.insert(htab_hash_pointer(block + 8 * i) % 127);
  EXPECT_GT(buckets.size(), 32u);
}

// Values from an independent implementation of the same hash, for the
// printable bytes (i * 37 + 11) % 95 + 32 of lengths 1 to 40: every tail
// length and the 12-byte block boundaries.
const hashval_t jenkins_printable[40] = {
    0x75ac5f7c, 0x80b6af3b, 0x82b7d8ed, 0x84ab22f0, 0x66a0b729, 0x2ba62605, 0x7d61d7ab,
    0x969e09f4, 0xda45debc, 0xa9366a85, 0x69ae3095, 0x91de7ac9, 0x4d003f4e, 0x17af6e91,
    0xbe11a7f0, 0xa5245d00, 0x60244eff, 0x155c3d1d, 0xb9ed8389, 0x673c93a7, 0xaf2da118,
    0x602795c9, 0xe1f6dad4, 0x088cfd1a, 0xd25671fa, 0xa715e6c0, 0xb5826f1a, 0x9d9fabc2,
    0x3fbedf0b, 0x2abbdf7b, 0x3c963cad, 0xdd37e039, 0xa15f1348, 0x88c29a36, 0x3c92868e,
    0x009def29, 0x2678199a, 0x7623d291, 0x993ae321, 0x93860bbe,
};

TEST(HtabHashes, IterativeHashAgreesWithAnIndependentImplementation) {
  unsigned char buf[40];
  for (int i = 0; i < 40; i++)
    buf[i] = (unsigned char)((i * 37 + 11) % 95 + 32);
  // Every length uses seed 0, and the sentence below pins one longer input.
  for (size_t n = 1; n <= 40; n++)
    EXPECT_EQ(iterative_hash(buf, n, 0), jenkins_printable[n - 1]) << "length " << n;
  const char *fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(iterative_hash(fox, strlen(fox), 0), 0xfc1558deu);
}

TEST(HtabHashes, IterativeHashIsTheSameAtEveryAlignment) {
  unsigned char data[48];
  for (int i = 0; i < 48; i++)
    data[i] = (unsigned char)(0xf0 - i * 7);
  alignas(8) unsigned char shifted[64];
  // The lengths cover empty input, a lone tail, exactly one 12-byte block, a block plus a tail,
  // and four whole blocks. Each is hashed at all 8 offsets from an 8-aligned buffer.
  for (size_t len : {0, 5, 12, 23, 48}) {
    hashval_t aligned = iterative_hash(data, len, 0x1234);
    for (int offset = 0; offset < 8; offset++) {
      memcpy(shifted + offset, data, len);
      EXPECT_EQ(iterative_hash(shifted + offset, len, 0x1234), aligned);
    }
  }
  // The seed and every byte matter.
  EXPECT_NE(iterative_hash(data, 13, 0), iterative_hash(data, 13, 1));
  unsigned char other[13];
  memcpy(other, data, 13);
  // 13 is one block plus one byte, so this flips the top bit of the only tail byte.
  other[12] ^= 0x80;
  EXPECT_NE(iterative_hash(data, 13, 0), iterative_hash(other, 13, 0));
}

// Random insertions, lookups and removals of strings, checked after each
// step against the standard container; also the sizes the table passes
// through (always primes of the table, load kept under 3/4).
TEST(HtabModel, RandomOperationsAgreeWithUnorderedSet) {
  // Odd seeds draw from 50 keys, so removals and repeats are common and the table stays small.
  // Even seeds use 600 keys, which drive it through more sizes. Half the steps insert, three in
  // ten remove and two in ten look up.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    static int frees;
    frees = 0;
    // The table owns strdup copies of the keys, and its deleter frees them and counts each free.
    htab_t t = htab_create(0, htab_hash_string, htab_eq_string, [](void *p) {
      frees++;
      free(p);
    });
    std::unordered_set<std::string> model;
    std::set<size_t> sizes_seen;
    int key_range = seed % 2 ? 50 : 600;
    int removed = 0;
    for (int step = 0; step < 4000; step++) {
      std::string key = "k" + std::to_string(rng() % key_range);
      unsigned op = rng() % 10;
      if (op < 5) {
        void **slot = htab_find_slot(t, key.c_str(), FIND_OR_INSERT);
        ASSERT_NE(slot, nullptr);
        // A new slot comes back empty and is filled with a heap copy. An existing slot must
        // already hold an equal string.
        if (*slot == HTAB_EMPTY_SLOT)
          *slot = strdup(key.c_str());
        else
          ASSERT_STREQ(static_cast<char *>(*slot), key.c_str());
        model.insert(key);
        // n_elements includes deleted slots, and it must stay under three quarters of size. For
        // example, 7 slots hold at most 6: 24 < 25.
        ASSERT_LT(t->n_elements * 4, t->size * 3 + 4);
      } else if (op < 8) {
        if (model.erase(key))
          removed++;
        // This is called whether or not the key is present, since removing an absent key changes
        // nothing.
        htab_remove_elt(t, key.c_str());
      } else {
        void *found = htab_find(t, key.c_str());
        ASSERT_EQ(found != nullptr, model.count(key) == 1) << key;
        if (found)
          ASSERT_STREQ(static_cast<char *>(found), key.c_str());
      }
      ASSERT_EQ(htab_elements(t), model.size());
      ASSERT_EQ(t->size, prime_tab[t->size_prime_index].prime);
      sizes_seen.insert(t->size);
      // Each removed key must have been freed exactly once, no earlier and no later.
      ASSERT_EQ(frees, removed);
      if (step % 500 == 499) {
        std::vector<void *> seen;
        // The traversal may shrink the table. The count check catches duplicate entries that the
        // set would hide.
        htab_traverse(t, collect, &seen);
        std::set<std::string> got;
        for (void *p : seen)
          got.insert(static_cast<char *>(p));
        ASSERT_EQ(got, std::set<std::string>(model.begin(), model.end()));
        ASSERT_EQ(seen.size(), model.size());
      }
    }
    // Seeing more than two sizes shows that the table both grew and resized again.
    EXPECT_GT(sizes_seen.size(), 2u);
    htab_delete(t);
    EXPECT_EQ(frees, removed + (int)model.size());
  }
}

TEST(HtabModel, PointerKeysThroughGrowthAndShrinking) {
  std::vector<int> objects(3000);
  // htab_try_create can return null, hence the assert.
  htab_t t = htab_try_create(0, htab_hash_pointer, htab_eq_pointer, nullptr);
  ASSERT_NE(t, nullptr);
  std::unordered_set<void *> model;
  for (int &o : objects) {
    // The 3000 ints are contiguous, so their addresses are close together. Inserting them all
    // grows the table to 4093 slots.
    insert(t, &o);
    model.insert(&o);
  }
  EXPECT_EQ(htab_size(t), 4093u);
  for (size_t i = 0; i < objects.size(); i++)
    if (i % 100 != 0) {
      htab_remove_elt(t, &objects[i]);
      model.erase(&objects[i]);
    }
  std::vector<void *> seen;
  // Every hundredth object keeps 30 live entries, so the walk shrinks the table to the smallest
  // tabled prime of at least 60, which is 61.
  htab_traverse(t, collect, &seen);
  EXPECT_EQ(htab_size(t), 61u);
  EXPECT_EQ(std::unordered_set<void *>(seen.begin(), seen.end()), model);
  for (int &o : objects)
    EXPECT_EQ(htab_find(t, &o) != nullptr, model.count(&o) == 1);
  htab_delete(t);
}

} // namespace
