// Storage of the line table: macro maps' location pairs carved from shared
// blocks, and the ad-hoc table as its entry array grows and moves, checked
// against naive references.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "preprocessor/locations/adhoc_index.h"
#include "preprocessor/locations/line_map.h"
#include "preprocessor/locations/line_map_adhoc.h"
#include "preprocessor/locations/line_map_build.h"
#include "support/platform/region_map.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// Spelling and definition locations made up from the map and token numbers,
// so that a pair written into another map's space shows.
location_t spelling_of(unsigned map, unsigned token) { return 2 + map * 7 + token; }
location_t definition_of(unsigned map, unsigned token) { return 3 + map * 5 + token * 3; }

// Token counts that fill several blocks, with maps of no tokens and maps far
// larger than a block's quarter between them.
TEST(MacroLocationArena, PairsOfEveryMapSurviveLaterMaps) {
  owned_line_table t(0);
  line_maps *set = &t.set;
  linemap_add(set, LC_ENTER, 0, "main.c", 1);
  location_t expansion = linemap_line_start(set, 1, 80);
  std::vector<unsigned> counts;
  for (unsigned i = 0; i < 40000; i++)
    counts.push_back(i % 97 == 0 ? 0 : i % 1009 == 0 ? 40000 + i : 1 + i % 13);
  std::vector<const line_map_macro *> maps;
  for (unsigned m = 0; m < counts.size(); m++) {
    // Zeroed pairs, unset pairs, and compact maps with room for every
    // token's own definition.
    const line_map_macro *map =
        m % 3 == 0 ? linemap_enter_macro(set, nullptr, expansion, counts[m])
        : m % 3 == 1
            ? linemap_enter_macro_unzeroed(set, nullptr, expansion, counts[m],
                                           MACRO_MAP_PAIRS)
            : linemap_enter_macro_unzeroed(set, nullptr, expansion, counts[m], counts[m]);
    ASSERT_NE(map, nullptr);
    for (unsigned k = 0; k < counts[m]; k++)
      EXPECT_EQ(linemap_add_macro_token(map, k, spelling_of(m, k), definition_of(m, k)),
                map->start_location + k);
    maps.push_back(map);
  }
  // The map array may have moved: read the maps where they are now.
  ASSERT_EQ(set->info_macro.used, counts.size());
  location_t lowest = MAX_LOCATION_T + 1;
  for (unsigned m = 0; m < counts.size(); m++) {
    const line_map_macro *map = &set->info_macro.maps[m];
    ASSERT_EQ(map->n_tokens, counts[m]);
    ASSERT_EQ(map->start_location, lowest - counts[m]);
    lowest = map->start_location;
    for (unsigned k = 0; k < counts[m]; k++) {
      ASSERT_EQ(macro_map_spelling(map, k), spelling_of(m, k)) << m << " " << k;
      ASSERT_EQ(macro_map_definition(map, k), definition_of(m, k)) << m << " " << k;
    }
  }
  // Lookups from anywhere to anywhere, the cache left where the last one
  // put it, against the lowest-indexed map starting at or below the
  // location.
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; i++) {
    location_t loc = lowest + rng() % (MAX_LOCATION_T + 1 - lowest);
    if (i % 2)
      loc = MAX_LOCATION_T - rng() % 2000;
    unsigned want = 0;
    while (set->info_macro.maps[want].start_location > loc)
      want++;
    ASSERT_EQ(linemap_lookup(set, loc), &set->info_macro.maps[want]) << loc;
  }
  // A map of no tokens takes no location: the next map starts where the
  // one before it does.
  const line_map_macro *empty = linemap_enter_macro(set, nullptr, expansion, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->start_location, lowest);
  EXPECT_EQ(empty->n_tokens, 0u);
  const line_map_macro *after = linemap_enter_macro(set, nullptr, expansion, 1);
  EXPECT_EQ(after->start_location, lowest - 1);
}

// A zeroed map stays zeroed where its block held something before: blocks
// are not handed out cleared.
TEST(MacroLocationArena, EnteredMapsReadZero) {
  line_maps set;
  linemap_init(&set, 1);
  // A reallocator that fills fresh blocks with a pattern.
  set.m_reallocator = [](void *p, size_t size) -> void * {
    void *block = realloc(p, size);
    if (!p && block)
      memset(block, 0xa5, size);
    return block;
  };
  linemap_add(&set, LC_ENTER, 0, "main.c", 1);
  location_t expansion = linemap_line_start(&set, 1, 80);
  struct {
    unsigned tokens;
    bool compact;
  } cases[] = {{1, false}, {3, false}, {20000, false}, {70000, false}, {2, false},
               {1, true},  {5, true},  {20001, true},  {70003, true}};
  for (auto c : cases) {
    const line_map_macro *map =
        c.compact ? linemap_enter_macro_unzeroed(&set, nullptr, expansion, c.tokens, 7)
                  : linemap_enter_macro(&set, nullptr, expansion, c.tokens);
    ASSERT_NE(map, nullptr);
    if (c.compact)
      linemap_clear_macro_tokens(map, 0);
    if (c.compact)
      ASSERT_EQ(map->macro_locations[map->n_tokens], 0u) << "definitions kept";
    for (unsigned k = 0; k < c.tokens; k++) {
      ASSERT_EQ(macro_map_spelling(map, k), 0u) << c.tokens << " " << k;
      ASSERT_EQ(macro_map_definition(map, k), 0u) << c.tokens << " " << k;
    }
    // The tags sit after the definitions: the last token's tag must not
    // run into whatever comes next.
    linemap_add_macro_token(map, c.tokens - 1, 40, 41);
    EXPECT_EQ(macro_map_definition(map, c.tokens - 1), 41u);
  }
  // Clearing from a token on leaves the tokens before it, in both forms.
  for (unsigned definitions : {MACRO_MAP_PAIRS, 4u}) {
    const line_map_macro *map =
        linemap_enter_macro_unzeroed(&set, nullptr, expansion, 4, definitions);
    for (unsigned k = 0; k < 4; k++)
      linemap_add_macro_token(map, k, 10 + k, 20 + k);
    linemap_clear_macro_tokens(map, 2);
    const location_t want[] = {10, 20, 11, 21, 0, 0, 0, 0};
    for (unsigned k = 0; k < 4; k++) {
      EXPECT_EQ(macro_map_spelling(map, k), want[2 * k]) << definitions << " " << k;
      EXPECT_EQ(macro_map_definition(map, k), want[2 * k + 1]) << definitions << " " << k;
    }
    linemap_clear_macro_tokens(map, 4);
  }
  linemap_release_macro_locations(&set, free);
  EXPECT_EQ(set.m_macro_location_arena.blocks, nullptr);
  free(set.info_macro.maps);
  free(set.info_ordinary.maps);
  free(set.m_location_adhoc_data_map.data);
}

// Compact maps written the ways expansions write them, against plain pairs:
// tokens defined where they are spelled, arguments' runs of tokens sharing
// their parameter's definition, a slot written again (arguments tracked
// only), and tokens written again after the output shrank.
TEST(MacroLocationArena, CompactMapsReadWhatWasWritten) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  location_t expansion = linemap_line_start(&t.set, 1, 80);
  struct shape {
    unsigned tokens, uses;
    bool same_slot; // every token of a run written to one slot
    bool rewind;    // the last runs written again over earlier slots
  };
  // clang-format off
  const shape shapes[] = {
    {1, 0, false, false},
    {12, 1, false, false},
    {366, 8, false, false},
    {300, 255, false, false},
    {40, 6, true, false},
    {500, 30, false, true},
  };
  // clang-format on
  std::mt19937 rng(11);
  for (const shape &sh : shapes) {
    for (int round = 0; round < 20; round++) {
      const line_map_macro *map =
          linemap_enter_macro_unzeroed(&t.set, nullptr, expansion, sh.tokens, sh.uses);
      ASSERT_NE(map, nullptr);
      ASSERT_NE(map->m_definitions, 0u);
      std::vector<std::pair<location_t, location_t>> want(sh.tokens);
      auto put = [&](unsigned k, location_t spelling, location_t definition) {
        linemap_add_macro_token(map, k, spelling, definition);
        want[k] = {spelling, definition};
      };
      // Runs: a parameter's definition shared by its argument's tokens,
      // some of which may be spelled where the parameter is.
      unsigned k = 0, used = 0;
      std::vector<location_t> uses;
      while (k < sh.tokens) {
        if (used < sh.uses && rng() % 3 == 0) {
          location_t definition = 100 + used++ * 2;
          unsigned run = 1 + rng() % 5;
          bool kept = false;
          for (unsigned i = 0; i < run && k < sh.tokens; i++) {
            location_t spelling = rng() % 4 ? 5000 + rng() % 100000 : definition;
            put(k, spelling, definition);
            kept |= spelling != definition;
            if (!sh.same_slot || i + 1 == run)
              k++;
          }
          if (kept)
            uses.push_back(definition);
        } else {
          location_t spelling = rng() % 8 ? 1 + rng() % 4000 : 0;
          put(k++, spelling, spelling);
        }
      }
      // Written again: definitions kept before only (as when the output
      // shrinks and grows again), with the room used up or not.
      if (sh.rewind && !uses.empty())
        for (unsigned i = 0; i < 50; i++) {
          unsigned slot = rng() % sh.tokens;
          put(slot, 7 + i, uses[rng() % uses.size()]);
        }
      for (unsigned i = 0; i < sh.tokens; i++) {
        ASSERT_EQ(macro_map_spelling(map, i), want[i].first) << sh.tokens << " " << i;
        ASSERT_EQ(macro_map_definition(map, i), want[i].second) << sh.tokens << " " << i;
      }
    }
  }
  // With the room used up, a definition kept before is found again.
  const line_map_macro *full =
      linemap_enter_macro_unzeroed(&t.set, nullptr, expansion, 5, 2);
  const location_t writes[][2] = {{1, 70}, {2, 80}, {3, 70}, {4, 4}, {5, 80}};
  for (unsigned i = 0; i < 5; i++)
    linemap_add_macro_token(full, i, writes[i][0], writes[i][1]);
  EXPECT_EQ(full->macro_locations[full->n_tokens], 2u) << "definitions kept";
  for (unsigned i = 0; i < 5; i++) {
    EXPECT_EQ(macro_map_spelling(full, i), writes[i][0]) << i;
    EXPECT_EQ(macro_map_definition(full, i), writes[i][1]) << i;
  }
  // More definitions than a byte can tag: the map keeps pairs.
  EXPECT_EQ(
      linemap_enter_macro_unzeroed(&t.set, nullptr, expansion, 300, 256)->m_definitions,
      0u);
}

// A host's reallocator that hands a block of macro locations given back
// out again as it was, to the next request of the same size.
std::map<void *, size_t> host_block_sizes;
void *host_kept_block;
void *recycling_realloc(void *p, size_t size) {
  if (!p && host_kept_block && host_block_sizes[host_kept_block] == size) {
    void *block = host_kept_block;
    host_kept_block = nullptr;
    return block;
  }
  host_block_sizes.erase(p);
  void *block = realloc(p, size);
  host_block_sizes[block] = size;
  return block;
}
void recycling_release(void *block) {
  free(host_kept_block);
  host_block_sizes.erase(host_kept_block);
  host_kept_block = block;
}

// Each token written to a compact map sets its own tag, whatever the tag's
// byte held: in a block that held an earlier table's map, and in a slot
// written again after it held a token defined elsewhere. Tokens defined
// where they are spelled must read back their spelling as definition.
TEST(MacroLocationArena, EveryTokenWrittenSetsItsTag) {
  const unsigned tokens = 40;
  void *first_block = nullptr;
  for (int table = 0; table < 2; table++) {
    SCOPED_TRACE(table);
    line_maps set;
    linemap_init(&set, 1);
    set.m_reallocator = recycling_realloc;
    linemap_add(&set, LC_ENTER, 0, "main.c", 1);
    location_t expansion = linemap_line_start(&set, 1, 80);
    const line_map_macro *map =
        linemap_enter_macro_unzeroed(&set, nullptr, expansion, tokens, 3);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->m_definitions, 0u);
    if (table == 0)
      first_block = set.m_macro_location_arena.blocks;
    else
      ASSERT_EQ(set.m_macro_location_arena.blocks, first_block)
          << "the second table takes the first one's block";
    for (unsigned k = 0; k < tokens; k++) {
      // The first table's tokens come from three parameters; the second's
      // are defined where they are spelled, in the same block.
      location_t spelling = 1000 * (table + 1) + k;
      location_t definition = table == 0 ? 70 + k % 3 : spelling;
      linemap_add_macro_token(map, k, spelling, definition);
    }
    for (unsigned k = 0; k < tokens; k++) {
      location_t spelling = 1000 * (table + 1) + k;
      ASSERT_EQ(macro_map_spelling(map, k), spelling) << k;
      ASSERT_EQ(macro_map_definition(map, k), table == 0 ? 70 + k % 3 : spelling) << k;
    }
    if (table == 0) {
      // A slot written again as itself, after a parameter's token.
      linemap_add_macro_token(map, 5, 3001, 3001);
      EXPECT_EQ(macro_map_definition(map, 5), 3001u);
      EXPECT_EQ(macro_map_spelling(map, 5), 3001u);
    }
    linemap_release_macro_locations(&set, recycling_release);
    for (void *array : {static_cast<void *>(set.info_macro.maps),
                        static_cast<void *>(set.info_ordinary.maps),
                        static_cast<void *>(set.m_location_adhoc_data_map.data)}) {
      host_block_sizes.erase(array);
      free(array);
    }
  }
  recycling_release(nullptr);
  host_block_sizes.clear();
}

// Every growth of the ad-hoc array moves it here.
void *moving_realloc(void *p, size_t size) {
  void *fresh = malloc(size);
  if (p) {
    memcpy(fresh, p, malloc_usable_size(p) < size ? malloc_usable_size(p) : size);
    free(p);
  }
  return fresh;
}

// The combinations a naive table gives its indexes in first-seen order.
struct naive_adhoc {
  std::map<std::tuple<location_t, location_t, location_t, void *, unsigned>, unsigned>
      index;
  unsigned lookup(location_t caret, source_range r, void *data, unsigned d) {
    auto key = std::make_tuple(caret, r.start, r.finish, data, d);
    auto it = index.find(key);
    if (it != index.end())
      return it->second;
    unsigned next = static_cast<unsigned>(index.size());
    index[key] = next;
    return next;
  }
};

// Entries with client data always go to the table; repeats must find the
// index they got first, across every growth of the array, whether the
// array moves or grows in place.
TEST(AdhocTable, RandomCombinationsMatchNaiveTable) {
  for (bool moving : {false, true}) {
    owned_line_table t(5);
    if (moving)
      t.set.m_reallocator = moving_realloc;
    std::mt19937 rng(moving ? 7 : 11);
    naive_adhoc naive;
    std::vector<std::tuple<location_t, source_range, void *, unsigned>> made;
    for (int i = 0; i < 20000; i++) {
      location_t caret, start, finish;
      void *data;
      unsigned d;
      if (!made.empty() && rng() % 3 == 0) {
        source_range r;
        std::tie(caret, r, data, d) = made[rng() % made.size()];
        start = r.start;
        finish = r.finish;
      } else {
        // Small values collide often under a hash that sums the fields.
        caret = 2 + rng() % 3000;
        start = 2 + rng() % 3000;
        finish = 2 + rng() % 3000;
        data = reinterpret_cast<void *>(static_cast<uintptr_t>(8 * (1 + rng() % 4)));
        d = rng() % 3;
        made.emplace_back(caret, source_range{start, finish}, data, d);
      }
      location_t loc = t.set.get_or_create_combined_loc(caret, {start, finish}, data, d);
      ASSERT_TRUE(IS_ADHOC_LOC(loc));
      ASSERT_EQ(loc & MAX_LOCATION_T, naive.lookup(caret, {start, finish}, data, d));
      ASSERT_EQ(get_location_from_adhoc_loc(&t.set, loc), caret);
      ASSERT_EQ(get_data_from_adhoc_loc(&t.set, loc), data);
      ASSERT_EQ(get_discriminator_from_adhoc_loc(&t.set, loc), d);
      source_range r = t.set.get_range_from_adhoc_loc(loc);
      ASSERT_EQ(r.start, start);
      ASSERT_EQ(r.finish, finish);
    }
    EXPECT_EQ(t.set.m_location_adhoc_data_map.curr_loc, naive.index.size());
  }
}

// Tokens of lines past the location where packing stops, entered as the
// lexer enters them (each token's range once, a few again later), keep the
// naive indexes; a rebuilt index finds them all again.
TEST(AdhocTable, TokensPastPackingLimitMatchNaiveTable) {
  owned_line_table t(5);
  line_maps *set = &t.set;
  linemap_add(set, LC_ENTER, 0, "far.c", 1);
  linemap_line_start(set, 1, 80);
  linemap_line_start(set, 330000, 80);
  ASSERT_GT(set->highest_line, PACKED_RANGE_LOCATION_LIMIT);
  naive_adhoc naive;
  std::mt19937 rng(13);
  std::vector<std::pair<source_range, location_t>> made;
  for (linenum_type line = 330000; line < 360000; line++) {
    linemap_line_start(set, line, 80);
    for (unsigned col = 1; col < 60; col += 2 + rng() % 8) {
      location_t caret = linemap_position_for_column(set, col);
      location_t finish = linemap_position_for_column(set, col + rng() % 6);
      location_t loc = set->make_location(caret, caret, finish);
      if (finish == caret) {
        ASSERT_EQ(loc, caret);
        continue;
      }
      ASSERT_TRUE(IS_ADHOC_LOC(loc));
      ASSERT_EQ(loc & MAX_LOCATION_T, naive.lookup(caret, {caret, finish}, nullptr, 0));
      made.push_back({{caret, finish}, loc});
      if (rng() % 16 == 0) {
        auto again = made[rng() % made.size()];
        ASSERT_EQ(
            set->make_location(again.first.start, again.first.start, again.first.finish),
            again.second);
      }
    }
  }
  ASSERT_EQ(set->m_location_adhoc_data_map.curr_loc, naive.index.size());
  ASSERT_GT(naive.index.size(), 100000u);
  rebuild_location_adhoc_htab(set);
  for (auto &m : made)
    ASSERT_EQ(set->get_or_create_combined_loc(m.first.start, m.first, nullptr, 0),
              m.second);
  EXPECT_EQ(set->m_location_adhoc_data_map.curr_loc, naive.index.size());
}

// An array restored with an entry twice: the later one is what lookups
// find after the rebuild, and a new entry still goes to the end.
TEST(AdhocTable, RebuildFindsLaterDuplicate) {
  owned_line_table t(5);
  line_maps *set = &t.set;
  int client;
  location_t a = set->get_or_create_combined_loc(10, {10, 20}, &client, 0);
  location_t b = set->get_or_create_combined_loc(30, {30, 40}, &client, 0);
  ASSERT_EQ(a, ADHOC_LOCATION_BIT | 0);
  ASSERT_EQ(b, ADHOC_LOCATION_BIT | 1);
  location_adhoc_data_map &map = set->m_location_adhoc_data_map;
  map.data[1] = map.data[0];
  rebuild_location_adhoc_htab(set);
  EXPECT_EQ(set->get_or_create_combined_loc(10, {10, 20}, &client, 0),
            ADHOC_LOCATION_BIT | 1);
  EXPECT_EQ(set->get_or_create_combined_loc(30, {30, 40}, &client, 0),
            ADHOC_LOCATION_BIT | 2);
}

// One request to combine a caret with a range, client data and a
// discriminator.
struct adhoc_request {
  location_t caret;
  source_range range;
  void *data;
  unsigned discriminator;
};

int adhoc_clients[3];

// Mostly plain ranges, now and then client data or a discriminator.
adhoc_request request_at(std::mt19937 &rng, location_t caret) {
  adhoc_request r = {caret, {caret, caret + 1 + location_t(rng() % 4)}, nullptr, 0};
  unsigned kind = rng() % 8;
  if (kind == 0)
    r.data = &adhoc_clients[rng() % 3];
  else if (kind == 1)
    r.discriminator = 1 + unsigned(rng() % 2);
  else if (kind == 2)
    r.range.start = caret - location_t(rng() % 3);
  return r;
}

// Carets at and past the packing limit need no map: plain ranges there
// always go to the table.
const location_t FAR_CARET = PACKED_RANGE_LOCATION_LIMIT;

// Orders in which entries are asked for: the lexer's growing carets (with
// several entries on one caret), macro locations handed out downward
// between ordinary ones, runs that restart below where the last one got
// to, carets 0 (below every other) and now and then a low one with data
// between growing ones, and no order at all. A third of the requests repeat
// an earlier one, recent or old. Each must give the naive table's indexes,
// before and after the index is rebuilt over the array; carets that only
// grow never enter the index.
TEST(AdhocTable, RequestOrdersMatchNaiveTable) {
  struct order {
    const char *name;
    adhoc_request (*next)(std::mt19937 &rng, unsigned i);
    bool index_unused;
  };
  // clang-format off
  const order orders[] = {
      {"growing", [](std::mt19937 &rng, unsigned i) { return request_at(rng, FAR_CARET + i / 3 * 8); }, true},
      {"one caret, many entries", [](std::mt19937 &rng, unsigned i) { return request_at(rng, FAR_CARET + i / 40 * 4); }, true},
      {"macro and ordinary", [](std::mt19937 &rng, unsigned i) { return request_at(rng, i % 2 ? 0x7fffff00u - i * 2 : FAR_CARET + i * 4); }, false},
      {"falling", [](std::mt19937 &rng, unsigned i) { return request_at(rng, 0x7ff00000u - i / 2 * 3); }, false},
      {"restarting runs", [](std::mt19937 &rng, unsigned i) { return request_at(rng, FAR_CARET + i % 500 * 16 + i / 500); }, false},
      {"low carets between", [](std::mt19937 &rng, unsigned i) { return i % 50 == 7 ? adhoc_request{i % 1000 == 507 ? 5u : 0u, {5, 9}, &adhoc_clients[rng() % 3], 0} : request_at(rng, FAR_CARET + i * 2); }, false},
      {"random", [](std::mt19937 &rng, unsigned) { return request_at(rng, FAR_CARET + rng() % 5000); }, false},
  };
  // clang-format on
  for (const order &o : orders) {
    for (bool moving : {false, true}) {
      owned_line_table t(5);
      line_maps *set = &t.set;
      if (moving)
        set->m_reallocator = moving_realloc;
      std::mt19937 rng(moving ? 5 : 6);
      naive_adhoc naive;
      std::vector<std::pair<adhoc_request, location_t>> made;
      auto combine = [&](const adhoc_request &r) {
        return set->get_or_create_combined_loc(r.caret, r.range, r.data, r.discriminator);
      };
      // A plain caret with its own one-location range needs no entry.
      auto want = [&](const adhoc_request &r) {
        if (!r.data && !r.discriminator && r.range.start == r.caret &&
            r.range.finish == r.caret)
          return r.caret;
        return naive.lookup(r.caret, r.range, r.data, r.discriminator) |
               ADHOC_LOCATION_BIT;
      };
      for (unsigned i = 0; i < 20000; i++) {
        if (!made.empty() && rng() % 3 == 0) {
          size_t back = rng() % 2 ? rng() % 8 : rng() % made.size();
          const auto &again = made[made.size() - 1 - std::min(back, made.size() - 1)];
          ASSERT_EQ(combine(again.first), again.second) << o.name << " " << i;
        } else {
          adhoc_request r = o.next(rng, i);
          location_t loc = combine(r);
          ASSERT_EQ(loc, want(r)) << o.name << " " << i;
          made.push_back({r, loc});
        }
      }
      location_adhoc_data_map &map = set->m_location_adhoc_data_map;
      ASSERT_EQ(map.curr_loc, naive.index.size()) << o.name;
      if (o.index_unused)
        EXPECT_EQ(map.htab->used, 0u) << o.name;
      for (const auto &m : made) {
        location_t loc = m.second;
        if (IS_ADHOC_LOC(loc)) {
          source_range r = set->get_range_from_adhoc_loc(loc);
          ASSERT_EQ(get_location_from_adhoc_loc(set, loc), m.first.caret);
          ASSERT_EQ(r.start, m.first.range.start);
          ASSERT_EQ(r.finish, m.first.range.finish);
          ASSERT_EQ(get_data_from_adhoc_loc(set, loc), m.first.data);
          ASSERT_EQ(get_discriminator_from_adhoc_loc(set, loc), m.first.discriminator);
        }
      }
      // The array as a host restores it, then more requests of the same
      // order: old entries are found, new ones go to the end.
      rebuild_location_adhoc_htab(set);
      for (const auto &m : made)
        ASSERT_EQ(combine(m.first), m.second) << o.name;
      for (unsigned i = 20000; i < 22000; i++) {
        adhoc_request r = o.next(rng, i);
        ASSERT_EQ(combine(r), want(r)) << o.name << " " << i;
      }
      for (const auto &m : made)
        ASSERT_EQ(combine(m.first), m.second) << o.name;
      EXPECT_EQ(map.curr_loc, naive.index.size()) << o.name;
    }
  }
}

std::vector<std::pair<uintptr_t, uintptr_t>> hinted;
int record_hint(void *base, size_t size) {
  uintptr_t at = reinterpret_cast<uintptr_t>(base);
  hinted.push_back({at, at + size});
  return 0;
}

// The entry array grows through the reallocator; a large one of our own
// heap memory gets the huge-page hint over all of it, a host's memory
// none.
TEST(AdhocTable, LargeEntryArraysOfOurOwnGetTheHugePageHint) {
  for (bool host : {false, true}) {
    owned_line_table t(5);
    if (host)
      t.set.m_reallocator = moving_realloc;
    region_map_calls saved = region_system_calls;
    region_system_calls.advise_huge = record_hint;
    hinted.clear();
    for (location_t i = 0; i < 300000; i++)
      ASSERT_EQ(t.set.get_or_create_combined_loc(
                    FAR_CARET + i, {FAR_CARET + i, FAR_CARET + i}, &adhoc_clients[0], 0),
                i | ADHOC_LOCATION_BIT);
    region_system_calls = saved;
    const location_adhoc_data_map &map = t.set.m_location_adhoc_data_map;
    if (host) {
      EXPECT_TRUE(hinted.empty());
      continue;
    }
    // Small arrays are left alone; each large one is hinted as it comes.
    ASSERT_FALSE(hinted.empty());
    EXPECT_LT(hinted.size(), 5u);
    uintptr_t data = reinterpret_cast<uintptr_t>(map.data);
    EXPECT_LE(hinted.back().first, data);
    EXPECT_GE(hinted.back().second, data + map.allocated * sizeof(location_adhoc_data));
  }
}

// Lines of a header and of the main file on both sides of the location
// where packed ranges stop, then a macro map: the locations to combine.
struct two_regions {
  owned_line_table t{5};
  std::vector<location_t> locs;
  void columns() {
    for (unsigned col : {0u, 1u, 2u, 7u, 30u, 31u, 33u, 70u, 75u})
      locs.push_back(linemap_position_for_column(&t.set, col));
  }
  two_regions() {
    line_maps *set = &t.set;
    linemap_add(set, LC_ENTER, 0, "main.c", 1);
    linemap_line_start(set, 1, 80);
    columns();
    linemap_add(set, LC_ENTER, 0, "a.h", 1);
    for (linenum_type line : {1u, 2u, 3u}) {
      linemap_line_start(set, line, line == 2 ? 300 : 80);
      columns();
    }
    linemap_add(set, LC_LEAVE, 0, nullptr, 0);
    // One jump of lines takes the main file past the packing limit.
    for (linenum_type line : {350000u, 350001u, 350002u}) {
      linemap_line_start(set, line, 80);
      columns();
    }
    const line_map_macro *map = linemap_enter_macro(set, nullptr, locs[3], 2);
    locs.push_back(linemap_add_macro_token(map, 0, locs[4], locs[4]));
    locs.push_back(linemap_add_macro_token(map, 1, locs[5], locs[5]));
    locs.push_back(0);
    locs.push_back(1);
  }
};

// make_location against its definition: the pure caret combined with the
// start of start's range and the finish of finish's range. Two tables built
// alike must hand out the same locations and count the same ranges.
TEST(AdhocTable, MakeLocationMatchesItsComposition) {
  two_regions fast, reference;
  ASSERT_EQ(fast.locs, reference.locs);
  ASSERT_LT(fast.locs[9], PACKED_RANGE_LOCATION_LIMIT);
  ASSERT_GT(fast.locs[40], PACKED_RANGE_LOCATION_LIMIT);
  line_maps *a = &fast.t.set, *b = &reference.t.set;
  std::mt19937 rng(3);
  const std::vector<location_t> &locs = fast.locs;
  std::vector<location_t> made;
  for (int i = 0; i < 20000; i++) {
    size_t k = rng() % locs.size();
    location_t caret = locs[k];
    if (!made.empty() && rng() % 4 == 0)
      caret = made[rng() % made.size()];
    // Mostly a token's own range: from the caret to a later column.
    location_t start = rng() % 4 ? caret : locs[rng() % locs.size()];
    location_t finish = rng() % 4 ? locs[std::min(k + rng() % 4, locs.size() - 1)]
                                  : locs[rng() % locs.size()];
    location_t got = a->make_location(caret, start, finish);
    location_t want = b->get_or_create_combined_loc(
        b->get_pure_location(caret),
        {b->get_range_from_loc(start).start, b->get_range_from_loc(finish).finish},
        nullptr, 0);
    ASSERT_EQ(got, want) << caret << " " << start << " " << finish;
    if (made.size() < 1000)
      made.push_back(got);
  }
  EXPECT_EQ(a->num_optimized_ranges, b->num_optimized_ranges);
  EXPECT_EQ(a->num_unoptimized_ranges, b->num_unoptimized_ranges);
  EXPECT_EQ(a->m_location_adhoc_data_map.curr_loc, b->m_location_adhoc_data_map.curr_loc);
  EXPECT_GT(a->num_optimized_ranges, 0u);
  EXPECT_GT(a->m_location_adhoc_data_map.curr_loc, 128u);
}

} // namespace
