// The identifier table: hashing, growth, tombstones, iteration and the
// statistics report (empty tables and equal lengths included).
#include "preprocessor/symtab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/alloc.h"
#include "support/platform/region_map.h"
#include "tests/support/capture_output.h"

namespace {

hashnode make_node(ht *) {
  return static_cast<hashnode>(xcalloc(1, sizeof(ht_identifier)));
}

struct Table : testing::Test {
  ht *table = nullptr;
  std::vector<hashnode> made;
  void create(unsigned int order) {
    table = ht_create(order);
    table->make_node = make_node;
  }
  hashnode lookup(const std::string &s, ht_lookup_option opt = HT_ALLOC) {
    hashnode n = ht_lookup(table, reinterpret_cast<const unsigned char *>(s.data()),
                           s.size(), opt);
    if (n && opt == HT_ALLOC && std::find(made.begin(), made.end(), n) == made.end())
      made.push_back(n);
    return n;
  }
  void TearDown() override {
    for (hashnode n : made)
      free(n);
    ht_destroy(table);
  }
};

TEST(HtHash, Formula) {
  EXPECT_EQ(ht_calc_hash(reinterpret_cast<const unsigned char *>(""), 0), 0u);
  // Short, one word and more, and a length that leaves a partial word.
  for (std::string name : {"defined", "__STDC_VERSION__", "__builtin_va_arg_pack_len_",
                           "A_VERY_LONG_MACRO_NAME_OF_FORTY_ONE_BYTES"}) {
    unsigned int h = 0;
    for (unsigned char c : name)
      h = h * 67 + (c - 113);
    EXPECT_EQ(
        ht_calc_hash(reinterpret_cast<const unsigned char *>(name.data()), name.size()),
        h + name.size())
        << name;
  }
}

TEST_F(Table, EqualNamesAreOneNode) {
  create(4);
  hashnode a = lookup("alpha");
  EXPECT_EQ(lookup("alpha"), a);
  EXPECT_STREQ(reinterpret_cast<const char *>(a->chars), "alpha");
  EXPECT_EQ(lookup("beta", HT_NO_INSERT), nullptr);
  hashnode empty = lookup("");
  EXPECT_EQ(empty->hash, 0u);
  EXPECT_EQ(lookup(""), empty);
  // Names with NULs and prefixes of each other stay apart.
  EXPECT_NE(lookup(std::string("al\0pha", 6)), a);
  EXPECT_NE(lookup("alph"), a);
}

TEST_F(Table, DoublesAtThreeQuarters) {
  create(13);
  for (int i = 0; i < 6143; i++)
    lookup("n" + std::to_string(i));
  EXPECT_EQ(table->slot_count, 8192u);
  lookup("n6143");
  EXPECT_EQ(table->slot_count, 16384u);
  EXPECT_EQ(table->element_count, 6144u);
  for (int i = 0; i < 6144; i++)
    ASSERT_NE(lookup("n" + std::to_string(i), HT_NO_INSERT), nullptr) << i;
}

int purge_named(cpp_reader *, hashnode n, const void *data) {
  return strcmp(reinterpret_cast<const char *>(n->chars),
                static_cast<const char *>(data)) == 0;
}
int count_until(cpp_reader *, hashnode, const void *data) {
  int *left = static_cast<int *>(const_cast<void *>(data));
  return --*left > 0;
}

TEST_F(Table, PurgeForallAndTombstones) {
  create(3);
  lookup("x");
  lookup("y");
  lookup("z");
  ht_purge(table, purge_named, "y");
  EXPECT_EQ(lookup("y", HT_NO_INSERT), nullptr);
  EXPECT_NE(lookup("x", HT_NO_INSERT), nullptr);
  size_t tombstones = 0;
  for (unsigned int i = 0; i < table->slot_count; i++)
    tombstones += table->slots[i] == HT_TOMBSTONE;
  EXPECT_EQ(tombstones, 1u);
  // Inserting again reuses the tombstone on the name's own probe path.
  lookup("y");
  tombstones = 0;
  for (unsigned int i = 0; i < table->slot_count; i++)
    tombstones += table->slots[i] == HT_TOMBSTONE;
  EXPECT_EQ(tombstones, 0u);

  int left = 2;
  ht_forall(table, count_until, &left);
  EXPECT_EQ(left, 0);
}

// The placement every table must give, computed from the names' hashes
// alone: the first slot, then the double-hash step; the first tombstone met
// takes a new name; growth at three quarters re-places the live names in
// slot order and drops the tombstones.
struct reference_placement {
  static constexpr int EMPTY = -1, DELETED = -2;
  std::vector<int> slots;
  unsigned element_count = 0;
  const std::vector<std::string> &names;
  const std::vector<unsigned> &hashes;
  reference_placement(unsigned order, const std::vector<std::string> &n,
                      const std::vector<unsigned> &h)
      : slots(1u << order, EMPTY), names(n), hashes(h) {}

  // The slot of name ID, placing it when absent and INSERT.
  int find(int id, bool insert) {
    unsigned mask = static_cast<unsigned>(slots.size()) - 1, hash = hashes[id];
    unsigned index = hash & mask;
    int deleted = -1;
    if (slots[index] != EMPTY) {
      if (slots[index] == DELETED)
        deleted = static_cast<int>(index);
      else if (names[slots[index]] == names[id])
        return static_cast<int>(index);
      unsigned step = ((hash * 17) & mask) | 1;
      for (;;) {
        index = (index + step) & mask;
        if (slots[index] == EMPTY)
          break;
        if (slots[index] == DELETED) {
          if (deleted < 0)
            deleted = static_cast<int>(index);
        } else if (names[slots[index]] == names[id]) {
          return static_cast<int>(index);
        }
      }
    }
    if (!insert)
      return -1;
    int slot = deleted >= 0 ? deleted : static_cast<int>(index);
    slots[slot] = id;
    if (++element_count * 4 >= slots.size() * 3)
      grow();
    return slot;
  }
  void grow() {
    std::vector<int> old = slots;
    slots.assign(old.size() * 2, EMPTY);
    unsigned mask = static_cast<unsigned>(slots.size()) - 1;
    for (int id : old) {
      if (id < 0)
        continue;
      unsigned index = hashes[id] & mask, step = ((hashes[id] * 17) & mask) | 1;
      while (slots[index] != EMPTY)
        index = (index + step) & mask;
      slots[index] = id;
    }
  }
};

int purge_listed(cpp_reader *, hashnode n, const void *data) {
  return static_cast<const std::set<hashnode> *>(data)->count(n) != 0;
}
int collect(cpp_reader *, hashnode n, const void *data) {
  static_cast<std::vector<hashnode> *>(const_cast<void *>(data))->push_back(n);
  return 1;
}

// Names whose hashes collide in bulk (a few values shared by names of one
// length), entered, looked up, purged and entered again, through growths
// and through slot arrays handed over with ht_load, owned or not: every
// slot holds what the reference placement puts there, and the slot hashes
// agree with the nodes.
TEST(HtPlacement, SlotsFollowTheReferencePlacement) {
  std::mt19937 rng(29);
  std::vector<std::string> names;
  std::vector<unsigned> hashes;
  for (unsigned i = 0; i < 3000; i++) {
    names.push_back("n" + std::to_string(1000 + i));
    unsigned kind = rng() % 3;
    hashes.push_back(kind == 0   ? 0x40u * (rng() % 4)
                     : kind == 1 ? ht_calc_hash(reinterpret_cast<const unsigned char *>(
                                                    names.back().data()),
                                                names.back().size())
                                 : static_cast<unsigned>(rng()));
  }
  ht *table = ht_create(3);
  table->make_node = make_node;
  reference_placement ref(3, names, hashes);
  std::vector<hashnode> nodes(names.size(), nullptr);
  std::vector<hashnode *> borrowed;
  auto lookup = [&](int id, ht_lookup_option opt) {
    return ht_lookup_with_hash(table,
                               reinterpret_cast<const unsigned char *>(names[id].data()),
                               names[id].size(), hashes[id], opt);
  };
  auto same_slots = [&]() {
    if (table->slot_count != ref.slots.size())
      return testing::AssertionFailure() << "slot count " << table->slot_count;
    for (unsigned i = 0; i < table->slot_count; i++) {
      int id = ref.slots[i];
      hashnode want = id == reference_placement::EMPTY     ? nullptr
                      : id == reference_placement::DELETED ? HT_TOMBSTONE
                                                           : nodes[id];
      if (table->slots[i] != want)
        return testing::AssertionFailure() << "slot " << i << " wants name " << id;
      if (id >= 0 && table->slot_hashes[i] != hashes[id])
        return testing::AssertionFailure() << "hash of slot " << i;
    }
    return testing::AssertionSuccess();
  };
  for (unsigned round = 0; round < 12; round++) {
    // Enter names, with lookups of names entered before and of absent ones.
    for (unsigned k = 0; k < 400; k++) {
      int id = static_cast<int>(rng() % names.size());
      bool insert = rng() % 4 != 0;
      hashnode got = lookup(id, insert ? HT_ALLOC : HT_NO_INSERT);
      int slot = ref.find(id, insert);
      if (insert && !nodes[id])
        nodes[id] = got;
      ASSERT_EQ(got, slot < 0 ? nullptr : nodes[id]) << round << " " << id;
    }
    ASSERT_TRUE(same_slots()) << "round " << round;
    // Purge a tenth of the live names.
    std::set<hashnode> doomed;
    for (int &id : ref.slots)
      if (id >= 0 && rng() % 10 == 0) {
        doomed.insert(nodes[id]);
        nodes[id] = nullptr;
        id = reference_placement::DELETED;
      }
    ht_purge(table, purge_listed, &doomed);
    for (hashnode n : doomed)
      free(n);
    ASSERT_TRUE(same_slots()) << "purge " << round;
    // Hand the slots over as a copy, owned by the table or by the test.
    if (round % 3 == 2) {
      bool own = round % 2 == 0;
      hashnode *copy =
          static_cast<hashnode *>(xmalloc(table->slot_count * sizeof(hashnode)));
      memcpy(copy, table->slots, table->slot_count * sizeof(hashnode));
      if (!own)
        borrowed.push_back(copy);
      // Slots handed over as they are, with stale hashes where they were.
      memset(table->slot_hashes, 0xa5, table->slot_count * sizeof(unsigned int));
      ht_load(table, copy, table->slot_count, table->element_count, own);
      ASSERT_TRUE(same_slots()) << "load " << round;
    }
  }
  // Every live name is found where it is, and visited in slot order.
  for (unsigned id = 0; id < names.size(); id++)
    ASSERT_EQ(lookup(static_cast<int>(id), HT_NO_INSERT), nodes[id]) << id;
  std::vector<hashnode> visited, want;
  ht_forall(table, collect, &visited);
  for (int id : ref.slots)
    if (id >= 0)
      want.push_back(nodes[id]);
  EXPECT_EQ(visited, want);
  EXPECT_GT(table->slot_count, 1024u);
  for (hashnode n : nodes)
    free(n);
  ht_destroy(table);
  for (hashnode *b : borrowed)
    free(b);
}

void *refuse_mapping(size_t) { return nullptr; }

// A table of 400,000 names, in which the slot arrays are mappings of their
// own; with the mapping refused they are heap memory, and every name sits
// in the same slot. Slots then handed over with ht_load replace the
// mappings, and the names are still found.
TEST(HtPlacement, LargeSlotArraysAreMappingsOrHeapMemory) {
  const unsigned n = 400000;
  std::vector<std::string> names;
  for (unsigned i = 0; i < n; i++)
    names.push_back("id" + std::to_string(i * 7919u));
  std::vector<std::string> placed[2];
  for (bool refused : {false, true}) {
    region_map_calls saved = region_system_calls;
    if (refused)
      region_system_calls.map = refuse_mapping;
    ht *table = ht_create(3);
    table->make_node = make_node;
    std::vector<hashnode> nodes;
    for (const std::string &name : names)
      nodes.push_back(ht_lookup(table,
                                reinterpret_cast<const unsigned char *>(name.data()),
                                name.size(), HT_ALLOC));
    region_system_calls = saved;
    EXPECT_EQ(table->slots_mapped, !refused);
    EXPECT_EQ(table->hashes_mapped, !refused);
    for (unsigned i = 0; i < table->slot_count; i++) {
      hashnode node = table->slots[i];
      placed[refused].push_back(node ? reinterpret_cast<const char *>(node->chars) : "");
    }
    hashnode *copy =
        static_cast<hashnode *>(xmalloc(table->slot_count * sizeof(hashnode)));
    memcpy(copy, table->slots, table->slot_count * sizeof(hashnode));
    ht_load(table, copy, table->slot_count, table->element_count, true);
    EXPECT_FALSE(table->slots_mapped);
    for (unsigned i = 0; i < n; i += 101)
      ASSERT_EQ(ht_lookup(table, reinterpret_cast<const unsigned char *>(names[i].data()),
                          names[i].size(), HT_NO_INSERT),
                nodes[i]);
    for (hashnode node : nodes)
      free(node);
    ht_destroy(table);
  }
  EXPECT_EQ(placed[0], placed[1]);
}

std::string statistics(ht *table) {
  capture_stderr();
  ht_dump_statistics(table);
  return captured_stderr();
}

TEST_F(Table, StatisticsOfEmptyAndUniformTables) {
  create(6);
  std::string empty = statistics(table);
  EXPECT_NE(empty.find("\nString pool\nentries:                        0\n"),
            std::string::npos)
      << empty;
  EXPECT_NE(empty.find("avg. entry:                     0.00 bytes (+/- 0.00)\n"),
            std::string::npos)
      << empty;
  for (const char *n : {"aaa", "bbb", "ccc"})
    lookup(n);
  std::string uniform = statistics(table);
  EXPECT_NE(uniform.find("avg. entry:                     3.00 bytes (+/- 0.00)\n"),
            std::string::npos)
      << uniform;
  EXPECT_NE(uniform.find("identifiers:                    3 (100.00%)\n"),
            std::string::npos);
  EXPECT_NE(uniform.find("table size:                     512 \n"), std::string::npos);
  EXPECT_NE(uniform.find("longest entry:                  3\n"), std::string::npos);
  lookup("a");
  std::string mixed = statistics(table);
  // Lengths 3,3,3,1: mean 2.5, deviation sqrt(0.75).
  EXPECT_NE(mixed.find("2.50 bytes (+/- 0.87)"), std::string::npos) << mixed;
}

} // namespace
