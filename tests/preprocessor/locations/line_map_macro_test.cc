// Macro maps: resolving, unwinding and comparing the tokens of expansions,
// and the dumps of a small table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "preprocessor/line_map_dump.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/capture_output.h"

namespace {

// main.c line 1: "#define M a b" (tokens at columns 11 and 13); sys.h, a
// system header, line 1: "#define N x" (x at column 11); main.c line 3:
// "M(y)" at column 1 with the argument y at column 3; M's first token
// expands N.
struct expansions : testing::Test {
  owned_line_table t{0};
  line_maps *set = &t.set;
  cpp_hashnode m_node = macro_node("M"), n_node = macro_node("N");
  location_t def_a = 0, def_b = 0, def_x = 0, exp = 0, arg = 0;
  location_t m0 = 0, m1 = 0, n0 = 0;
  const line_map_macro *m_map = nullptr, *n_map = nullptr;

  void SetUp() override {
    linemap_add(set, LC_ENTER, 0, "main.c", 1);
    linemap_line_start(set, 1, 80);
    def_a = linemap_position_for_column(set, 11);
    def_b = linemap_position_for_column(set, 13);
    // The third argument, 1, marks sys.h as a system header. The table dump prints this as SYSP:
    // yes, and linemap_location_in_system_header_p reports 1 for N's token.
    linemap_add(set, LC_ENTER, 1, "sys.h", 1);
    linemap_line_start(set, 1, 80);
    def_x = linemap_position_for_column(set, 11);
    linemap_add(set, LC_LEAVE, 0, nullptr, 0);
    linemap_line_start(set, 3, 80);
    exp = linemap_position_for_column(set, 1);
    arg = linemap_position_for_column(set, 3);
    // M's two tokens take the locations m0 and m1, in token order.
    m_map = linemap_enter_macro(set, &m_node, exp, 2);
    m0 = linemap_add_macro_token(m_map, 0, def_a, def_a);
    // The parameter b is replaced by the argument y.
    m1 = linemap_add_macro_token(m_map, 1, arg, def_b);
    // N is expanded at M's first token, so N's map nests inside M's. Resolving n0 to its expansion
    // point therefore passes through m0 on its way to exp.
    n_map = linemap_enter_macro(set, &n_node, m0, 1);
    n0 = linemap_add_macro_token(n_map, 0, def_x, def_x);
  }
};

TEST_F(expansions, ResolutionKinds) {
  struct {
    location_t loc;
    location_resolution_kind kind;
    location_t want;
  } cases[] = {
      {m0, RESOLVE_TO_EXPANSION_POINT, exp}, {m1, RESOLVE_TO_EXPANSION_POINT, exp},
      {n0, RESOLVE_TO_EXPANSION_POINT, exp}, {m0, RESOLVE_TO_SPELLING, def_a},
      {m1, RESOLVE_TO_SPELLING, arg},        {n0, RESOLVE_TO_SPELLING, def_x},
      {m1, RESOLVE_TO_DEFINITION, def_b},    {n0, RESOLVE_TO_DEFINITION, def_x},
  };
  // Each case also checks the map out-parameter: it must be the ordinary map that a plain lookup
  // of the expected location returns.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.loc << " kind " << c.kind);
    const line_map_ordinary *map = nullptr;
    EXPECT_EQ(linemap_resolve_location(set, c.loc, c.kind, &map), c.want);
    EXPECT_EQ(linemap_lookup(set, c.want), map);
  }
  EXPECT_EQ(linemap_lookup(set, m1), m_map);
  EXPECT_EQ(linemap_lookup(set, n0), n_map);
  EXPECT_TRUE(linemap_location_from_macro_expansion_p(set, m0));
  EXPECT_FALSE(linemap_location_from_macro_expansion_p(set, exp));
  EXPECT_TRUE(linemap_tracks_macro_expansion_locs_p(set));
  EXPECT_EQ(linemap_get_expansion_line(set, n0), 3);
  EXPECT_STREQ(linemap_get_expansion_filename(set, n0), "main.c");
}

TEST_F(expansions, TokensOfOneExpansionCompareByIndex) {
  // A positive result means the first location comes earlier. Within M's expansion, token 0
  // precedes token 1.
  EXPECT_EQ(linemap_compare_locations(set, m0, m1), 1);
  EXPECT_EQ(linemap_compare_locations(set, m1, m0), -1);
  // n0 sits inside M's token 0, so it ranks before M's token 1.
  EXPECT_GT(linemap_compare_locations(set, n0, m1), 0);
  EXPECT_GT(linemap_compare_locations(set, def_a, m0), 0);
  EXPECT_GT(linemap_compare_locations(set, m0, arg), 0);
  location_t r0 = 0, r1 = 0;
  // n0 unwinds out of N's map to m0 inside M's map, while m1 is already there. Both are reported
  // as they appear in that shared map.
  EXPECT_EQ(first_map_in_common(set, n0, m1, &r0, &r1), m_map);
  EXPECT_EQ(r0, m0);
  EXPECT_EQ(r1, m1);
  // exp is an ordinary location, so it shares no macro map with m0.
  EXPECT_EQ(first_map_in_common(set, m0, exp, &r0, &r1), nullptr);
}

TEST_F(expansions, SpellingDefinitionAndSystemHeaders) {
  EXPECT_TRUE(linemap_location_from_macro_definition_p(set, m0));
  EXPECT_FALSE(linemap_location_from_macro_definition_p(set, m1));
  EXPECT_TRUE(linemap_location_from_macro_definition_p(set, n0));
  EXPECT_EQ(linemap_location_in_system_header_p(set, n0), 1);
  EXPECT_EQ(linemap_location_in_system_header_p(set, m0), 0);

  // N's token was spelled in the system header: unwinding stops at M's token.
  const line_map *map = nullptr;
  EXPECT_EQ(linemap_unwind_to_first_non_reserved_loc(set, n0, &map), m0);
  EXPECT_EQ(map, m_map);
  map = nullptr;
  // m1 is spelled at arg in main.c, so it is returned as it is and the map pointer stays
  // untouched.
  EXPECT_EQ(linemap_unwind_to_first_non_reserved_loc(set, m1, &map), m1);
  EXPECT_EQ(map, nullptr);

  map = m_map;
  // The map argument is in-out. One step out of m_map reaches the ordinary exp. One step out of
  // n_map reaches m0 and moves the map to m_map.
  EXPECT_EQ(linemap_unwind_toward_expansion(set, m1, &map), exp);
  map = n_map;
  EXPECT_EQ(linemap_unwind_toward_expansion(set, n0, &map), m0);
  EXPECT_EQ(map, m_map);
}

TEST_F(expansions, ComparingAcrossTheAdhocTable) {
  int data;
  // Wrapping m1 with client data yields an ad-hoc location. Comparison must see through it to m1
  // and still rank it after m0.
  location_t wrapped = set->get_or_create_combined_loc(m1, {m1, m1}, &data, 0);
  ASSERT_TRUE(IS_ADHOC_LOC(wrapped));
  EXPECT_EQ(linemap_compare_locations(set, m0, wrapped), 1);
  EXPECT_EQ(get_range_from_loc(set, m1).finish, m1);
  EXPECT_TRUE(pure_location_p(set, m1));
}

// The printer writes into a growing memory buffer. Closing the stream comes before the copy
// because only then are text and size final. The buffer is released with free.
std::string dump(void (*print)(FILE *, const line_maps *), const line_maps *set) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  print(f, set);
  fclose(f);
  std::string result(text, size);
  free(text);
  return result;
}

// Formats a pointer with %p, so the expected dumps can embed map addresses exactly as the printer
// writes them.
std::string address(const void *p) {
  char buf[32];
  snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

TEST_F(expansions, TableDump) {
  // The expected text lists the first two ordinary maps and the first macro map, though the header
  // counts three and two.
  std::string text =
      dump([](FILE *f, const line_maps *s) { line_table_dump(f, s, 2, 1); }, set);
  std::string want =
      "# of ordinary maps:  3\n"
      "# of macro maps:     2\n"
      "Include stack depth: 1\n"
      "Highest location:    " +
      std::to_string(set->highest_location) +
      "\n"
      "\nOrdinary line maps\n"
      "Map #0 [" +
      address(&set->info_ordinary.maps[0]) +
      "] - LOC: 2 - REASON: LC_ENTER - SYSP: no\n"
      "File: main.c:1\n"
      "Included from: [-1] None\n\n"
      "Map #1 [" +
      address(&set->info_ordinary.maps[1]) +
      "] - LOC: " + std::to_string(set->info_ordinary.maps[1].start_location) +
      " - REASON: LC_ENTER - SYSP: yes\n"
      "File: sys.h:1\n"
      "Included from: [0] main.c\n\n"
      "\n"
      "\nMacro line maps\n"
      "Map #0 [" +
      address(m_map) + "] - LOC: " + std::to_string(m_map->start_location) +
      " - REASON: LC_ENTER_MACRO - SYSP: no\n"
      "Macro: M (2 tokens)\n\n"
      "\n";
  EXPECT_EQ(text, want);
}

TEST_F(expansions, LocationDump) {
  // def_b lies in main.c's first ordinary map, which the dump names after M.
  const line_map *map = linemap_lookup(set, def_b);
  std::string text = dump(
      [](FILE *f, const line_maps *s) {
        // Macro maps take locations downward. n_map, entered last, holds the lowest location, n0.
        // m0 is one above it, so lowest plus 2 is m1.
        linemap_dump_location(s, LINEMAPS_MACRO_LOWEST_LOCATION(s) + 2, f);
      },
      set);
  // m1, resolved to its definition.
  EXPECT_EQ(text, "{P:main.c;F:N/A;L:1;C:13;S:0;M:" + address(map) + ";E:1,LOC:" +
                      std::to_string(m1) + ",R:" + std::to_string(def_b) + "}");
  // Location 0 prints nothing at all.
  EXPECT_EQ(
      dump([](FILE *f, const line_maps *s) { linemap_dump_location(s, 0, f); }, set), "");
}

TEST_F(expansions, Statistics) {
  linemap_stats s;
  linemap_get_statistics(set, &s);
  // The three ordinary maps are main.c, sys.h and main.c again after the leave.
  EXPECT_EQ(s.num_ordinary_maps_used, 3);
  EXPECT_EQ(s.num_macro_maps_used, 2);
  EXPECT_EQ(s.num_macro_tokens, 3);
  // The size is two locations for each of the three tokens.
  EXPECT_EQ(s.macro_maps_locations_size, static_cast<int64_t>(6 * sizeof(location_t)));
  EXPECT_EQ(s.duplicated_macro_maps_locations_size,
            static_cast<int64_t>(2 * sizeof(location_t)));
}

// The expansion point by walking out one map at a time.
location_t naive_expansion_point(const line_maps *set, location_t loc,
                                 const line_map_ordinary **map) {
  // This is the reference walk. It follows each macro map's expansion point until a lookup lands
  // in an ordinary map.
  const line_map *m = linemap_lookup(set, loc);
  while (linemap_macro_expansion_map_p(m)) {
    loc = linemap_check_macro(m)->expansion;
    m = linemap_lookup(set, loc);
  }
  *map = linemap_check_ordinary(m);
  return loc;
}

// Expansions nested far deeper than the walks remembered, and more maps
// than remembered places, each expanded at a token of an earlier map, at a
// line of the file or at a combined location: tokens resolved in any order
// reach the point (and map) of the walk, also after new maps were added.
TEST(ExpansionPoints, NestedExpansionsMatchTheWalk) {
  owned_line_table t(5);
  line_maps *set = &t.set;
  linemap_add(set, LC_ENTER, 0, "main.c", 1);
  std::vector<location_t> file_locs;
  // There are 39 lines, each with a column between 1 and 7, to serve as expansion points and
  // spellings.
  for (linenum_type line = 1; line < 40; line++) {
    linemap_line_start(set, line, 80);
    file_locs.push_back(linemap_position_for_column(set, 1 + line % 7));
  }
  linemap_add(set, LC_ENTER, 0, "a.h", 1);
  linemap_line_start(set, 1, 80);
  int client;
  // One expansion point is an ad-hoc location carrying client data, so resolution must start from
  // a combined location too.
  file_locs.push_back(set->get_or_create_combined_loc(linemap_position_for_column(set, 3),
                                                      {0, 0}, &client, 0));
  // A fixed seed keeps the nesting and the queries reproducible.
  std::mt19937 rng(17);
  std::vector<location_t> tokens;
  // These maps have no macro node. Token spellings cycle through the file locations, and every
  // definition is the first one.
  auto enter = [&](location_t expansion, unsigned n) {
    const line_map_macro *map = linemap_enter_macro(set, nullptr, expansion, n);
    ASSERT_NE(map, nullptr);
    for (unsigned k = 0; k < n; k++)
      tokens.push_back(
          linemap_add_macro_token(map, k, file_locs[k % file_locs.size()], file_locs[0]));
  };
  auto check = [&](int queries) {
    for (int i = 0; i < queries; i++) {
      // Two thirds of the queries pick among the last 40 tokens (the modulo wraps when fewer
      // exist). The rest pick any token.
      location_t loc = rng() % 3 ? tokens[tokens.size() - 1 - rng() % 40 % tokens.size()]
                                 : tokens[rng() % tokens.size()];
      const line_map_ordinary *want_map = nullptr, *got_map = nullptr;
      location_t want = naive_expansion_point(set, loc, &want_map);
      ASSERT_EQ(linemap_resolve_location(set, loc, RESOLVE_TO_EXPANSION_POINT, &got_map),
                want)
          << loc;
      ASSERT_EQ(got_map, want_map);
      // Resolving with no map out-parameter must give the same location.
      ASSERT_EQ(linemap_resolve_location(set, loc, RESOLVE_TO_EXPANSION_POINT, nullptr),
                want);
    }
  };
  // One chain 300 deep, then siblings expanded anywhere.
  enter(file_locs[5], 3);
  // Each new map is expanded at one of the last three tokens, so the chain grows to 300 levels
  // deep.
  for (int depth = 1; depth < 300; depth++)
    enter(tokens[tokens.size() - 1 - rng() % 3], 1 + rng() % 4);
  check(3000);
  for (int round = 0; round < 10; round++) {
    for (int i = 0; i < 200; i++) {
      // Four fifths of the sibling maps expand at any earlier token, one fifth at a file location.
      // Queries rerun after each round of 200.
      location_t expansion =
          rng() % 5 ? tokens[rng() % tokens.size()] : file_locs[rng() % file_locs.size()];
      enter(expansion, 1 + rng() % 5);
    }
    check(2000);
  }
}

TEST(FilesExited, EachOpenIncludeIsNamed) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(&t.set, 1, 80);
  linemap_add(&t.set, LC_ENTER, 0, "a.h", 1);
  linemap_line_start(&t.set, 1, 80);
  linemap_add(&t.set, LC_ENTER, 0, "b.h", 1);
  capture_stderr();
  linemap_check_files_exited(&t.set);
  // The includes still open are reported on stderr, innermost first. main.c itself is not named.
  EXPECT_EQ(captured_stderr(), "line-map: file \"b.h\" entered but not left\n"
                               "line-map: file \"a.h\" entered but not left\n");
}

} // namespace
