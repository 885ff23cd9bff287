// The hash table template, the map and the key set: sizing, reuse of
// deleted slots, markers, ownership, and random runs against the standard
// containers.
#include "support/hash_map.h"
#include "support/hash_set.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Builds table states that insertions alone cannot reach.
struct hash_table_access {
  // Turns the first n empty slots into deleted ones.
  template <typename D> static void add_deleted(hash_table<D> &t, size_t n) {
    // Slots are walked in index order; both counters rise, so elements_with_deleted grows by n
    // while elements stays the same.
    for (size_t i = 0; i < t.m_size && n > 0; i++)
      if (D::is_empty(t.m_entries[i])) {
        D::mark_deleted(t.m_entries[i]);
        t.m_n_elements++;
        t.m_n_deleted++;
        n--;
      }
    // Fails the calling test when the table lacks n empty slots.
    ASSERT_EQ(n, 0u);
  }
  template <typename D> static size_t deleted(const hash_table<D> &t) {
    return t.m_n_deleted;
  }
  template <typename D> static typename D::value_type *entries(hash_table<D> &t) {
    return t.m_entries;
  }
  template <typename D> static uint32_t searches(const hash_table<D> &t) {
    return t.m_searches;
  }
};

namespace {

// From the tests below, 0 marks an empty slot and 1 a deleted one, so neither may be used as a
// key.
typedef int_hash<unsigned, 0, 1> uint_traits;
typedef hash_table<uint_traits> uint_table;

// An empty slot reads 0 and gets the key; a slot already holding the key is left as it is.
void insert(uint_table &t, unsigned key) {
  unsigned *slot = t.find_slot(key, FIND_OR_INSERT);
  ASSERT_NE(slot, nullptr);
  if (*slot == 0)
    *slot = key;
}

// The first probe and the step of every table size, for hashes across the
// whole 32-bit range: multiples of each divisor and their neighbours, the
// extremes and random values.
TEST(HashTable, ProbeRemaindersEqualDivision) {
  std::mt19937 rng(5);
  for (unsigned index = 0; index < PRIME_TAB_SIZE; index++) {
    hashval_t p = prime_tab[index].prime;
    std::vector<hashval_t> hashes = {0,           1,           2,          p - 2,
                                     p - 1,       p,           p + 1,      0x7fffffffu,
                                     0x80000000u, 0xfffffffeu, 0xffffffffu};
    for (hashval_t d : {p, p - 2})
      for (hashval_t k : {1u, 2u, 3u, 1000u, 0xffffffffu / d - 1, 0xffffffffu / d}) {
        hashes.push_back(d * k - 1);
        hashes.push_back(d * k);
        hashes.push_back(d * k + 1);
      }
    for (int i = 0; i < 20000; i++)
      hashes.push_back(rng());
    for (hashval_t h : hashes) {
      ASSERT_EQ(hash_table_mod1(h, index), h % p) << h << " mod " << p;
      // The step is always in 1 .. p - 2, never 0, so a probe always moves to another slot.
      ASSERT_EQ(hash_table_mod2(h, index), 1 + h % (p - 2)) << h << " mod " << p - 2;
    }
  }
}

TEST(HashTable, ConstructionRoundsUpToAPrime) {
  struct {
    size_t n;
    size_t slots;
  } cases[] = {{0, 7}, {7, 7}, {8, 13}, {13, 13}, {64, 127}, {128, 251}, {4000, 4093}};
  for (auto c : cases) {
    uint_table t(c.n);
    EXPECT_EQ(t.size(), c.slots) << c.n;
    EXPECT_EQ(t.elements(), 0u);
    EXPECT_EQ(t.collisions(), 0.0);
  }
}

// Expansion is checked before each insertion: with 10 entries, 10 * 4 = 40 is at least 13 * 3 =
// 39, so the 11th grows the table; 10 live is over half of 13, so the new size is the prime at 20,
// 31.
TEST(HashTable, EleventhInsertionIntoThirteenSlotsGrowsTo31) {
  uint_table t(13);
  for (unsigned k = 2; k < 12; k++)
    insert(t, k);
  EXPECT_EQ(t.size(), 13u);
  EXPECT_EQ(t.elements(), 10u);
  insert(t, 100);
  EXPECT_EQ(t.size(), 31u);
  EXPECT_EQ(t.elements(), 11u);
  for (unsigned k = 2; k < 12; k++)
    EXPECT_EQ(t.find(k), k);
  EXPECT_EQ(t.find(100), 100u);
}

// The size chosen by the expansion that an insertion into 127 slots
// triggers, for given live and deleted counts.
TEST(HashTable, ExpansionGrowsShrinksOrOnlyCleans) {
  struct {
    size_t live, deleted, new_size;
  } cases[] = {
      {10, 90, 31},  // under an eighth live: shrink to the prime at 20
      {70, 30, 251}, // over half live: grow to the prime at 140
      {40, 60, 127}, // in between: same size, deleted slots dropped
      {63, 33, 127}, // exactly half live is not over half
      {64, 32, 251}, // just over half
      {16, 84, 127}, // exactly an eighth is not under it
      {15, 85, 31},  // just under an eighth
      {0, 100, 7},   // nothing live
      {10, 86, 31},  // reachable by insertions and removals alone
  };
  // In 127 slots the 96th entry of any kind (96 * 4 = 384 >= 381) makes the next insertion expand,
  // and every case here has at least 96.
  for (auto c : cases) {
    uint_table t(127);
    ASSERT_EQ(t.size(), 127u);
    for (unsigned k = 0; k < c.live; k++)
      insert(t, 1000 + k);
    hash_table_access::add_deleted(t, c.deleted);
    ASSERT_EQ(t.elements_with_deleted(), c.live + c.deleted);
    insert(t, 5);
    EXPECT_EQ(t.size(), c.new_size) << c.live << " live, " << c.deleted << " deleted";
    EXPECT_EQ(hash_table_access::deleted(t), 0u);
    EXPECT_EQ(t.elements(), c.live + 1);
    EXPECT_EQ(t.elements_with_deleted(), c.live + 1);
    for (unsigned k = 0; k < c.live; k++)
      ASSERT_EQ(t.find(1000 + k), 1000 + k);
  }
}

TEST(HashTable, ExpansionOnlyAtThreeQuartersCountingDeleted) {
  uint_table t(127);
  // The 96th insertion sees only 95 entries (380 < 381), so 127 slots are kept.
  for (unsigned k = 0; k < 96; k++)
    insert(t, 1000 + k);
  EXPECT_EQ(t.size(), 127u);
  // Removals leave deleted slots and never resize, so 96 entries still count toward the threshold.
  for (unsigned k = 0; k < 86; k++)
    t.remove_elt(1000 + k);
  EXPECT_EQ(t.elements(), 10u);
  EXPECT_EQ(t.size(), 127u);
  // A lookup never resizes; the next insertion does.
  EXPECT_EQ(t.find_slot(2000, FIND_ONLY), nullptr);
  EXPECT_EQ(t.size(), 127u);
  insert(t, 2000);
  // 10 live is under an eighth of 127 (80 < 127), so the table shrinks to the prime at 20, 31.
  EXPECT_EQ(t.size(), 31u);
}

TEST(HashTable, InsertionReusesTheFirstDeletedSlotOnItsProbePath) {
  uint_table t(0);
  // In 7 slots, 2, 9 and 16 all start at slot 2.
  insert(t, 2);
  // In 7 slots 9 starts at 2 % 7... 9 % 7 = 2, taken by 2, and steps by 1 + 9 % 5 = 5, wrapping
  // from 7 to slot 0.
  insert(t, 9);
  unsigned *entries = hash_table_access::entries(t);
  EXPECT_EQ(entries[2], 2u);
  EXPECT_EQ(entries[0], 9u);
  t.remove_elt(2);
  // Removal writes the deleted marker 1, not 0, so probe paths through the slot stay unbroken.
  EXPECT_EQ(entries[2], 1u);
  EXPECT_EQ(t.find(9), 9u); // found past the deleted slot
  EXPECT_EQ(t.find(2), 0u);

  size_t count = t.elements_with_deleted();
  // 16 starts at slot 2, now deleted, and gets that slot instead of going on to slot 4.
  unsigned *slot = t.find_slot(16, FIND_OR_INSERT);
  EXPECT_EQ(slot, &entries[2]);
  EXPECT_EQ(*slot, 0u);
  *slot = 16;
  // Reusing a deleted slot converts it to live, so the count with deleted stays put while the
  // deleted count falls to zero.
  EXPECT_EQ(t.elements_with_deleted(), count);
  EXPECT_EQ(hash_table_access::deleted(t), 0u);
  // An existing key is found, not inserted again.
  EXPECT_EQ(t.find_slot(9, FIND_OR_INSERT), &entries[0]);
  EXPECT_EQ(t.elements(), 2u);
}

TEST(HashTable, SearchAndCollisionCounters) {
  uint_table t(0);
  insert(t, 2);
  insert(t, 9);
  insert(t, 16);
  // Each insertion made one search; 9 and 16 each met one taken slot, so collisions are 2 of 3.
  EXPECT_EQ(hash_table_access::searches(t), 3u);
  EXPECT_EQ(t.collisions(), 2.0 / 3);
  // 23: slot 2, then 6 (empty), one probe past the first.
  EXPECT_EQ(t.find(23), 0u);
  EXPECT_EQ(t.collisions(), 3.0 / 4);
}

TEST(HashTable, IterationFollowsSlotsNotInsertions) {
  uint_table t(13);
  for (unsigned k : {20u, 3u, 15u, 40u})
    insert(t, k);
  t.remove_elt(40);
  // Iteration walks slot order: 15 in slot 2, 3 in 3, 20 in 7; removed 40 in slot 1 is skipped.
  std::vector<unsigned> seen(t.begin(), t.end());
  // 20 -> 7, 3 -> 3, 15 -> 2.
  EXPECT_EQ(seen, (std::vector<unsigned>{15, 3, 20}));
  uint_table empty(0);
  EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(HashTable, SameSlotsAsTheCTable) {
  std::mt19937 rng(11);
  uint_table t(0);
  htab_t c = htab_create(
      0, [](const void *p) { return (hashval_t) reinterpret_cast<uintptr_t>(p); },
      [](const void *a, const void *b) { return a == b ? 1 : 0; }, nullptr);
  for (int step = 0; step < 3000; step++) {
    // Keys start at 2 so none equals the 0 and 1 markers, which both tables use for empty and
    // deleted, letting the slot arrays be compared value for value.
    unsigned key = 2 + rng() % 400;
    void *as_ptr = reinterpret_cast<void *>(uintptr_t{key});
    if (rng() % 3) {
      insert(t, key);
      void **slot = htab_find_slot(c, as_ptr, FIND_OR_INSERT);
      *slot = as_ptr;
    } else {
      t.remove_elt(key);
      htab_remove_elt(c, as_ptr);
    }
    ASSERT_EQ(t.size(), htab_size(c));
    if (step % 100 == 0) {
      unsigned *entries = hash_table_access::entries(t);
      for (size_t i = 0; i < t.size(); i++)
        ASSERT_EQ(uintptr_t{entries[i]}, reinterpret_cast<uintptr_t>(c->entries[i]));
    }
  }
  htab_delete(c);
}

TEST(HashTableDeathTest, InternalErrors) {
  // 4294967292 is above the last prime in the table, 4294967291 at index 29, so no index exists
  // and the call aborts.
  EXPECT_EXIT(hash_table_higher_prime_index(4294967292ul),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in hash_table_higher_prime_index");
  EXPECT_EQ(hash_table_higher_prime_index(4294967291ul), 29u);
  EXPECT_EXIT(hashtab_chk_error(), testing::KilledBySignal(SIGABRT),
              "hash table checking failed: equal operator returns true for a pair of "
              "values with a different hash value\ninternal compiler error");
  uint_table t(0);
  insert(t, 2);
  unsigned *entries = hash_table_access::entries(t);
  // Clearing an empty slot or a pointer one past the 7 slots aborts; clearing a live slot works,
  // and clearing it again aborts because it is now deleted.
  EXPECT_EXIT(t.clear_slot(&entries[3]), testing::KilledBySignal(SIGABRT), "clear_slot");
  EXPECT_EXIT(t.clear_slot(entries + 7), testing::KilledBySignal(SIGABRT), "clear_slot");
  t.clear_slot(&entries[2]);
  EXPECT_EQ(t.elements(), 0u);
  EXPECT_EXIT(t.clear_slot(&entries[2]), testing::KilledBySignal(SIGABRT), "clear_slot");
}

// Markers other than 0: zeroed memory must not read as key 0.
TEST(HashMap, NonZeroEmptyMarkerKeepsKeyZeroApart) {
  // With the markers at the top of the range, 0 is an ordinary key and must start absent.
  hash_map<unsigned, int, int_hash<unsigned, 0xffffffff, 0xfffffffe>> m(0);
  EXPECT_EQ(m.get(0), nullptr);
  EXPECT_FALSE(m.put(0, 7));
  EXPECT_EQ(*m.get(0), 7);
  for (unsigned k = 1; k < 50; k++)
    m.put(k, (int)k * 2);
  // 50 keys make the table grow from 7 slots; 127 holds them under its limit of 96 entries.
  EXPECT_EQ(m.table().size(), 127u);
  EXPECT_EQ(*m.get(0), 7);
  EXPECT_EQ(m.get(50), nullptr);
  m.remove(0);
  EXPECT_EQ(m.get(0), nullptr);
  EXPECT_EQ(m.elements(), 49u);
}

TEST(HashMap, PutGetAndGetOrInsert) {
  hash_map<unsigned, int, uint_traits> m(0);
  // put reports whether the key was there and overwrites its value.
  EXPECT_FALSE(m.put(2, 10));
  EXPECT_TRUE(m.put(2, 11));
  EXPECT_EQ(*m.get(2), 11);
  EXPECT_EQ(m.elements(), 1u);

  bool existed = true;
  // A new entry's value starts at 0 and the reference lets the caller fill it in place.
  int &v = m.get_or_insert(5, &existed);
  EXPECT_FALSE(existed);
  EXPECT_EQ(v, 0);
  v = 42;
  EXPECT_EQ(m.get_or_insert(5, &existed), 42);
  EXPECT_TRUE(existed);

  // 9 lands in 2's old, deleted slot: its value must start afresh.
  m.remove(2);
  EXPECT_EQ(m.get(2), nullptr);
  // 9 hashes to slot 2, 2's deleted slot, so its value must read 0, not the old 11.
  EXPECT_EQ(m.get_or_insert(9, &existed), 0);
  EXPECT_FALSE(existed);
  EXPECT_EQ(m.elements(), 2u);
}

// Keys and values taken from the table's own slots, passed back in just
// when the insertion expands the table (6 entries in 7 slots) and frees
// the slots they live in.
TEST(HashMap, ArgumentsFromItsOwnSlotsSurviveExpansion) {
  // Six entries in 7 slots (24 >= 21) make the next insertion expand, freeing the slots that the
  // arguments below are read from.
  auto six_keys = [](hash_map<unsigned, unsigned, uint_traits> &m) {
    for (unsigned k = 2; k < 8; k++)
      m.put(k, k * 10);
  };
  hash_map<unsigned, unsigned, uint_traits> values(7);
  six_keys(values);
  // The value argument is a reference into a slot; put must copy it before the old slots go.
  EXPECT_FALSE(values.put(50, *values.get(2)));
  EXPECT_EQ(*values.get(50), 20u);

  hash_map<unsigned, unsigned, uint_traits> keys(7);
  six_keys(keys);
  bool existed = false;
  unsigned first = (*keys.begin()).first;
  EXPECT_EQ(keys.get_or_insert((*keys.begin()).first, &existed), first * 10);
  EXPECT_TRUE(existed);
  EXPECT_EQ(keys.elements(), 6u);

  hash_key_set<unsigned, uint_traits> set(7);
  for (unsigned k = 2; k < 8; k++)
    set.add(k);
  // An existing key returns true and adds nothing, even though the table expanded during the call.
  EXPECT_TRUE(set.add(*set.begin()));
  EXPECT_EQ(set.elements(), 6u);
}

TEST(HashMap, StringKeysByContentsPointerKeysByAddress) {
  char a[] = "key";
  char b[] = "key";
  hash_map<const char *, int, nofree_string_hash> by_text;
  by_text.put(a, 1);
  // Keys compare by contents here, so b updates a's entry instead of adding one.
  EXPECT_TRUE(by_text.put(b, 2));
  EXPECT_EQ(by_text.elements(), 1u);
  EXPECT_EQ(*by_text.get("key"), 2);
  EXPECT_EQ(by_text.get("ke"), nullptr);
  // The first key stays stored.
  EXPECT_EQ((*by_text.begin()).first, a);

  // Default traits for pointer keys compare addresses, so the two equal strings make two entries.
  hash_map<const char *, int> by_address;
  by_address.put(a, 1);
  by_address.put(b, 2);
  EXPECT_EQ(by_address.elements(), 2u);
  EXPECT_EQ(*by_address.get(a), 1);
  EXPECT_EQ(*by_address.get(b), 2);
}

TEST(HashMap, IterationGivesEachPairOnceAndValuesAreWritable) {
  hash_map<unsigned, int, uint_traits> m(0);
  for (unsigned k = 2; k < 40; k++)
    m.put(k, 0);
  m.remove(7);
  std::set<unsigned> keys;
  // kv is copied out, yet writing kv.second changes the map, so second refers into the slot.
  for (auto kv : m) {
    EXPECT_TRUE(keys.insert(kv.first).second);
    kv.second = (int)kv.first + 1;
  }
  // 38 keys put, one removed, leaves 37.
  EXPECT_EQ(keys.size(), 37u);
  EXPECT_EQ(keys.count(7), 0u);
  for (unsigned k : keys)
    EXPECT_EQ(*m.get(k), (int)k + 1);
}

TEST(HashKeySet, OwnedStringsAreFreedOnRemovalAndDestruction) {
  // A leak or a double free shows under the sanitizer build.
  hash_key_set<char *, free_string_hash> s;
  EXPECT_FALSE(s.add(strdup("alpha")));
  EXPECT_FALSE(s.add(strdup("beta")));
  char *again = strdup("alpha");
  // A duplicate add returns true and the set keeps its first copy, so the caller still owns again
  // and frees it.
  EXPECT_TRUE(s.add(again));
  free(again);
  EXPECT_TRUE(s.contains("alpha"));
  s.remove("alpha");
  EXPECT_FALSE(s.contains("alpha"));
  // Removing a missing key does nothing.
  s.remove("alpha");
  EXPECT_EQ(s.elements(), 1u);
  for (int i = 0; i < 100; i++)
    s.add(strdup(("k" + std::to_string(i)).c_str()));
  // The set frees the 101 strings it still holds when destroyed.
  EXPECT_EQ(s.elements(), 101u);
}

TEST(HashKeySet, IntAndPointerKeys) {
  hash_key_set<int, int_hash<int, 0, 1>> ints;
  EXPECT_FALSE(ints.add(-5));
  EXPECT_TRUE(ints.add(-5));
  EXPECT_TRUE(ints.contains(-5));
  EXPECT_FALSE(ints.contains(5));

  int objects[3];
  hash_key_set<int *> pointers;
  for (int &o : objects)
    pointers.add(&o);
  EXPECT_TRUE(pointers.contains(&objects[1]));
  pointers.remove(&objects[1]);
  EXPECT_FALSE(pointers.contains(&objects[1]));
  std::set<int *> rest(pointers.begin(), pointers.end());
  EXPECT_EQ(rest, (std::set<int *>{&objects[0], &objects[2]}));
}

TEST(HashKeySetDeathTest, MarkerKeysAreRefused) {
  hash_key_set<unsigned, uint_traits> s;
  // Adding the empty marker 0 or the deleted marker 1 aborts.
  EXPECT_EXIT(s.add(0), testing::KilledBySignal(SIGABRT), "internal compiler error");
  EXPECT_EXIT(s.add(1), testing::KilledBySignal(SIGABRT), "internal compiler error");
}

// Random runs against the standard containers, with the collector flag
// both ways, small and large key ranges (crowded tables with many deleted
// slots, and tables that grow and shrink).
class HashModel : public testing::TestWithParam<std::tuple<unsigned, bool>> {};

TEST_P(HashModel, MapAgreesWithUnorderedMap) {
  unsigned seed = std::get<0>(GetParam());
  bool gorsel_p = std::get<1>(GetParam());
  std::mt19937 rng(seed);
  typedef hash_map<unsigned, unsigned, int_hash<unsigned, 0xffffffff, 0xfffffffe>> map_t;
  map_t m(0, gorsel_p);
  std::unordered_map<unsigned, unsigned> model;
  std::set<size_t> sizes;
  // Odd seeds use 40 keys, crowding the table with deleted slots; even seeds use 3000, so it
  // grows.
  unsigned range = seed % 2 ? 40 : 3000;
  for (int step = 0; step < 6000; step++) {
    // Bursts of removals let the table shrink.
    bool removing = (step / 1000) % 2 == 1;
    unsigned key = rng() % range;
    unsigned op = rng() % 10;
    if (removing ? op < 2 : op < 5) {
      unsigned value = rng();
      bool existed = model.count(key) == 1;
      ASSERT_EQ(m.put(key, value), existed);
      model[key] = value;
    } else if (removing ? op < 3 : op < 6) {
      bool existed;
      unsigned &v = m.get_or_insert(key, &existed);
      ASSERT_EQ(existed, model.count(key) == 1);
      ASSERT_EQ(v, model[key]);
      v += 1;
      model[key] += 1;
    } else if (op < 8) {
      m.remove(key);
      model.erase(key);
    } else {
      unsigned *v = m.get(key);
      auto it = model.find(key);
      ASSERT_EQ(v != nullptr, it != model.end());
      if (v)
        ASSERT_EQ(*v, it->second);
    }
    ASSERT_EQ(m.elements(), model.size());
    size_t size = m.table().size();
    // The size must always be a prime from prime_tab, the smallest one at or above itself.
    ASSERT_EQ(size, prime_tab[hash_table_higher_prime_index(size)].prime);
    // Entries with deleted stay under the expansion limit: for 127 slots 96 pass (384 < 385) and
    // 97 fail.
    ASSERT_LT(m.table().elements_with_deleted() * 4, size * 3 + 4);
    sizes.insert(size);
    if (step % 250 == 0) {
      std::map<unsigned, unsigned> got;
      for (auto kv : m)
        ASSERT_TRUE(got.emplace(kv.first, kv.second).second);
      std::map<unsigned, unsigned> want(model.begin(), model.end());
      ASSERT_EQ(got, want);
    }
  }
  // Requires the table to pass through at least three sizes.
  EXPECT_GE(sizes.size(), 3u);
}

TEST_P(HashModel, StringSetAgreesWithUnorderedSet) {
  unsigned seed = std::get<0>(GetParam());
  bool gorsel_p = std::get<1>(GetParam());
  std::mt19937 rng(seed);
  hash_key_set<char *, free_string_hash> s(0, gorsel_p);
  std::unordered_set<std::string> model;
  unsigned range = seed % 2 ? 30 : 2000;
  for (int step = 0; step < 5000; step++) {
    std::string key = "s" + std::to_string(rng() % range);
    unsigned op = rng() % 3;
    if (op == 0) {
      char *copy = strdup(key.c_str());
      // add takes ownership only of a new key; for a duplicate the test frees its own copy.
      bool existed = s.add(copy);
      ASSERT_EQ(existed, !model.insert(key).second);
      if (existed)
        free(copy);
    } else if (op == 1) {
      s.remove(key.c_str());
      model.erase(key);
    } else {
      ASSERT_EQ(s.contains(key.c_str()), model.count(key) == 1);
    }
    ASSERT_EQ(s.elements(), model.size());
  }
  std::set<std::string> got;
  for (char *k : s)
    got.insert(k);
  EXPECT_EQ(got, std::set<std::string>(model.begin(), model.end()));
}

// Four seeds times the collector flag make eight runs, named like "seed1_gorsel".
INSTANTIATE_TEST_SUITE_P(
    Seeds, HashModel, testing::Combine(testing::Values(1u, 2u, 3u, 4u), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<unsigned, bool>> &info) {
      return "seed" + std::to_string(std::get<0>(info.param)) +
             (std::get<1>(info.param) ? "_gorsel" : "_plain");
    });

} // namespace
