// The ad-hoc table's index against a naive map, with hashes forced to
// collide so that slots are told apart by the entries themselves, and with
// real hashes across many growths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "preprocessor/locations/adhoc_index.h"
#include "support/platform/region_map.h"

namespace {

typedef std::tuple<location_t, location_t, location_t, void *, unsigned> entry_key;

entry_key key_of(const location_adhoc_data &e) {
  return std::make_tuple(e.locus, e.src_range.start, e.src_range.finish, e.data,
                         e.discriminator);
}

// Entries drawn from a small space, so that most are met again; each is
// entered into the index and an entry array as the line table does.
struct index_run {
  location_adhoc_index *index = adhoc_index_create(1);
  std::vector<location_adhoc_data> data;
  std::map<entry_key, unsigned> naive;
  ~index_run() { adhoc_index_delete(index); }

  // The position the index gives ENTRY, entering it when new.
  unsigned enter(const location_adhoc_data &entry, uint32_t hash) {
    location_adhoc_slot *slot = adhoc_index_find_slot(index, data.data(), entry, hash);
    if (slot->position) {
      EXPECT_EQ(slot->hash, hash);
      return slot->position - 1;
    }
    data.push_back(entry);
    unsigned position = static_cast<unsigned>(data.size() - 1);
    adhoc_index_fill(index, slot, hash, position);
    return position;
  }
  unsigned naive_enter(const location_adhoc_data &entry) {
    auto found = naive.emplace(key_of(entry), static_cast<unsigned>(naive.size()));
    return found.first->second;
  }
};

location_adhoc_data random_entry(std::mt19937 &rng, location_t base) {
  location_adhoc_data e = {};
  e.locus = base + rng() % 600;
  e.src_range.start = rng() % 2 ? e.locus : base + rng() % 600;
  e.src_range.finish = e.src_range.start + rng() % 4;
  e.data = reinterpret_cast<void *>(static_cast<uintptr_t>(8 * (rng() % 3)));
  e.discriminator = rng() % 2;
  return e;
}

// Every hash rule must give the naive positions: all hashes equal (one
// cluster, told apart only by comparing entries), 32 hashes homed close
// together (clusters that run into each other and wrap around on small
// tables), and the real hash.
TEST(AdhocIndex, PositionsMatchNaiveMapAcrossGrowth) {
  struct hash_rule {
    const char *name;
    uint32_t (*hash)(const location_adhoc_data &);
  };
  // clang-format off
  const hash_rule rules[] = {
      {"constant", [](const location_adhoc_data &) -> uint32_t { return 0x12345678u; }},
      {"crowded", [](const location_adhoc_data &e) -> uint32_t { return 0xab00u | (location_adhoc_hash(e) & 0xf8u); }},
      {"real", location_adhoc_hash},
  };
  // clang-format on
  for (const hash_rule &rule : rules) {
    for (location_t base : {2u, 0x50000100u, 0x7ffff000u}) {
      index_run run;
      std::mt19937 rng(base);
      for (int i = 0; i < 6000; i++) {
        location_adhoc_data e = random_entry(rng, base);
        ASSERT_EQ(run.enter(e, rule.hash(e)), run.naive_enter(e))
            << rule.name << " " << i;
      }
      EXPECT_EQ(run.data.size(), run.naive.size());
      EXPECT_EQ(run.index->used, run.naive.size());
      EXPECT_GT(run.index->mask + 1, 1024u) << rule.name;
      // Every slot count stays above a third more than the entries.
      EXPECT_LE(uint64_t(run.index->used) * 4, (uint64_t(run.index->mask) + 1) * 3);
      // After every growth each entry is still found where it went.
      for (unsigned k = 0; k < run.data.size(); k++) {
        location_adhoc_slot *slot = adhoc_index_find_slot(
            run.index, run.data.data(), run.data[k], rule.hash(run.data[k]));
        ASSERT_EQ(slot->position, k + 1) << rule.name;
      }
    }
  }
}

// The real hash tells apart entries that differ in one field only, and
// spreads the tokens of consecutive lines, whose sums of fields would
// crowd together, over the slots.
TEST(AdhocIndex, HashSeparatesFieldsAndSpreadsLines) {
  location_adhoc_data a = {0x50000000u, {0x50000000u, 0x50000004u}, nullptr, 0};
  std::vector<location_adhoc_data> variants(5, a);
  variants[0].locus++;
  variants[1].src_range.start++;
  variants[2].src_range.finish++;
  variants[3].data = &a;
  variants[4].discriminator = 1;
  for (const location_adhoc_data &v : variants)
    EXPECT_NE(location_adhoc_hash(v), location_adhoc_hash(a));
  // Six tokens on each of 1000 lines of 128 locations past the packing
  // limit, homed in a table of 8192 slots.
  std::map<uint32_t, int> homes;
  for (location_t line = 0; line < 1000; line++)
    for (location_t col = 0; col < 60; col += 10) {
      location_t caret = 0x50000000u + line * 128 + col;
      location_adhoc_data e = {caret, {caret, caret + 1 + col % 7}, nullptr, 0};
      homes[location_adhoc_hash(e) & 8191]++;
    }
  EXPECT_GT(homes.size(), 4000u);
  for (auto &home : homes)
    EXPECT_LT(home.second, 8) << home.first;
}

} // namespace

namespace {

void *refuse_mapping(size_t) { return nullptr; }

// Enters N distinct entries (one per token of consecutive lines) and checks
// each is found at its position; returns whether the slots ended mapped.
bool enter_distinct(unsigned n) {
  index_run run;
  for (unsigned i = 0; i < n; i++) {
    location_adhoc_data e = {};
    e.locus = 0x50000000u + i * 32;
    e.src_range.start = e.locus;
    e.src_range.finish = e.locus + 3;
    EXPECT_EQ(run.enter(e, location_adhoc_hash(e)), i);
  }
  for (unsigned k = 0; k < n; k += 97) {
    location_adhoc_slot *slot = adhoc_index_find_slot(
        run.index, run.data.data(), run.data[k], location_adhoc_hash(run.data[k]));
    EXPECT_EQ(slot->position, k + 1);
  }
  return run.index->mapped;
}

} // namespace

// Slot arrays of the mapping alignment and more are mappings of their own,
// grown into and freed as such; when the system refuses the mapping they
// are heap memory, with the same positions.
TEST(AdhocIndex, LargeSlotArraysAreMappingsOrHeapMemory) {
  const unsigned n = 400000; // past 2^18 slots, a 2 MiB array
  EXPECT_TRUE(enter_distinct(n));
  EXPECT_FALSE(enter_distinct(1000));
  region_map_calls saved = region_system_calls;
  region_system_calls.map = refuse_mapping;
  EXPECT_FALSE(enter_distinct(n));
  region_system_calls = saved;
}
