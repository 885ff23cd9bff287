// Building line tables and reading them back: builder scripts, the packing
// of ranges, macro expansions and the exhausted location space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "preprocessor/locations/line_map_adhoc.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/capture_output.h"

namespace {

// A placed token's location with the file, line and column it must expand back to.
struct placed {
  location_t loc;
  const char *file;
  int line;
  int column;
};

// One script: main.c, entering inc.h and leaving it, then a rename, placing
// tokens on lines started with HINT; each token is checked through expand,
// resolve and compare.
struct script_case {
  // The column hint passed to each linemap_line_start, and the range bits the table is built with.
  unsigned hint;
  unsigned range_bits;
};

class BuilderScript : public testing::TestWithParam<script_case> {};

TEST_P(BuilderScript, ExpandResolveAndCompareAgree) {
  script_case c = GetParam();
  owned_line_table t(c.range_bits);
  line_maps *set = &t.set;
  std::vector<placed> tokens;
  // A line regrows for a column up to 50 short of the tracked maximum.
  auto put = [&](const char *file, int line, unsigned column) {
    location_t loc = linemap_position_for_column(set, column);
    tokens.push_back({loc, file, line, static_cast<int>(column)});
  };
  // Past that only a line grown for it keeps the column (the wide column
  // below grows the line to 8192 columns for the widest hints).
  auto put_far = [&](const char *file, int line) {
    // The widest tracked column; the expected column is 4096 for hints of at least
    // MAX_TRACKED_COLUMN, and 0 otherwise.
    location_t loc = linemap_position_for_column(set, MAX_TRACKED_COLUMN);
    tokens.push_back({loc, file, line, c.hint >= MAX_TRACKED_COLUMN ? 4096 : 0});
  };
  // The hint clamped between 2 and MAX_TRACKED_COLUMN - 50; a hint of 0 gives 2, and any larger
  // hint past the cap gives MAX_TRACKED_COLUMN - 50.
  unsigned wide = std::max(2u, std::min(c.hint, MAX_TRACKED_COLUMN - 50));

  ASSERT_NE(linemap_add(set, LC_ENTER, 0, "main.c", 1), nullptr);
  linemap_line_start(set, 1, c.hint);
  put("main.c", 1, 1);
  put("main.c", 1, wide);
  put_far("main.c", 1);
  linemap_line_start(set, 2, c.hint);
  put("main.c", 2, 3);
  // Entered with sysp 2, which is why the loop below expects inc.h tokens, and only those, to be
  // in a system header.
  ASSERT_NE(linemap_add(set, LC_ENTER, 2, "inc.h", 1), nullptr);
  EXPECT_EQ(set->depth, 2u);
  linemap_line_start(set, 1, c.hint);
  put("inc.h", 1, 2);
  linemap_line_start(set, 40, c.hint);
  put("inc.h", 40, wide);
  put_far("inc.h", 40);
  const line_map *left = linemap_add(set, LC_LEAVE, 0, nullptr, 0);
  ASSERT_NE(left, nullptr);
  EXPECT_STREQ(linemap_check_ordinary(left)->to_file, "main.c");
  EXPECT_EQ(linemap_check_ordinary(left)->to_line, 2u);
  linemap_line_start(set, 3, c.hint);
  put("main.c", 3, 1);
  ASSERT_NE(linemap_add(set, LC_RENAME, 0, "renamed.c", 100), nullptr);
  linemap_line_start(set, 100, c.hint);
  put("renamed.c", 100, 5);
  // A jump of 4900 lines must still expand exactly.
  linemap_line_start(set, 5000, c.hint);
  put("renamed.c", 5000, 1);

  for (size_t i = 0; i < tokens.size(); i++) {
    const placed &p = tokens[i];
    SCOPED_TRACE(testing::Message() << "token " << i);
    const line_map_ordinary *map = nullptr;
    // A location from no macro resolves to itself, and the call also reports its ordinary map.
    EXPECT_EQ(linemap_resolve_location(set, p.loc, RESOLVE_TO_SPELLING, &map), p.loc);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(linemap_lookup(set, p.loc), map);
    expanded_location x = linemap_expand_location(set, map, p.loc);
    EXPECT_STREQ(x.file, p.file);
    EXPECT_EQ(x.line, p.line);
    EXPECT_EQ(x.column, p.column);
    EXPECT_EQ(x.sysp, std::string(p.file) == "inc.h");
    EXPECT_EQ(linemap_location_in_system_header_p(set, p.loc), x.sysp ? 2 : 0);
    EXPECT_TRUE(pure_location_p(set, p.loc));
    // Tokens were placed in increasing order, so comparing the earlier one with the later one is
    // positive.
    if (i > 0)
      EXPECT_GT(linemap_compare_locations(set, tokens[i - 1].loc, p.loc), 0);
    EXPECT_EQ(linemap_compare_locations(set, p.loc, p.loc), 0);
  }
  const line_map_ordinary *inc = nullptr;
  linemap_resolve_location(set, tokens[5].loc, RESOLVE_TO_SPELLING, &inc);
  ASSERT_STREQ(inc->to_file, "inc.h");
  const line_map_ordinary *includer = linemap_included_from_linemap(set, inc);
  ASSERT_NE(includer, nullptr);
  EXPECT_STREQ(includer->to_file, "main.c");
  EXPECT_EQ(linemap_get_expansion_line(set, inc->included_from), 2);
}

// Hints on either side of 80 and of 4096, each with and without range bits; names read like
// hint4097_range5.
INSTANTIATE_TEST_SUITE_P(Hints, BuilderScript,
                         testing::Values(script_case{0, 0}, script_case{80, 0},
                                         script_case{81, 0}, script_case{4096, 0},
                                         script_case{4097, 0}, script_case{0, 5},
                                         script_case{80, 5}, script_case{81, 5},
                                         script_case{4096, 5}, script_case{4097, 5}),
                         [](const testing::TestParamInfo<script_case> &info) {
                           return "hint" + std::to_string(info.param.hint) + "_range" +
                                  std::to_string(info.param.range_bits);
                         });

// Leaving the only open file returns null, drops the depth to 0 and keeps the single map.
TEST(LineTable, LeavingTheMainFileAddsNoMap) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  EXPECT_EQ(linemap_add(&t.set, LC_LEAVE, 0, nullptr, 0), nullptr);
  EXPECT_EQ(t.set.depth, 0u);
  EXPECT_EQ(t.set.info_ordinary.used, 1u);
}

// An empty name on entry becomes "<stdin>", but a verbatim rename keeps it empty.
TEST(LineTable, EmptyFileNames) {
  owned_line_table t(0);
  const line_map_ordinary *stdin_map =
      linemap_check_ordinary(linemap_add(&t.set, LC_ENTER, 0, "", 1));
  EXPECT_STREQ(stdin_map->to_file, "<stdin>");
  const line_map_ordinary *verbatim =
      linemap_check_ordinary(linemap_add(&t.set, LC_RENAME_VERBATIM, 0, "", 1));
  EXPECT_STREQ(verbatim->to_file, "");
  EXPECT_EQ(verbatim->reason, 3);
}

// Each entered file is printed after one dot per include level beyond the first, then a space or
// nothing: main.c at depth 1 gets none.
TEST(LineTable, TracedIncludesShowTheirDepth) {
  owned_line_table t(0);
  t.set.trace_includes = true;
  capture_stderr();
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(&t.set, 1, 80);
  linemap_add(&t.set, LC_ENTER, 0, "a.h", 1);
  linemap_line_start(&t.set, 1, 80);
  linemap_add(&t.set, LC_ENTER, 0, "b.h", 1);
  EXPECT_EQ(captured_stderr(), " main.c\n. a.h\n.. b.h\n");
}

// A caret at column 3 with its range to column 7, five range bits.
struct packing : testing::Test {
  // Five range bits: each column spans 32 locations, and the low bits can hold a short range's
  // length.
  owned_line_table t{5};
  location_t caret = 0, finish = 0;
  void SetUp() override {
    linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
    linemap_line_start(&t.set, 1, 80);
    caret = linemap_position_for_column(&t.set, 3);
    finish = linemap_position_for_column(&t.set, 7);
  }
};

// Columns 3 to 7 are 4 apart, so the range fits in the low bits: combined is caret + 4 and finish
// is caret + 4 × 32 = caret + 128, with no ad-hoc entry.
TEST_F(packing, AShortRangeIsTheCaretPlusItsRangeBits) {
  location_t combined =
      t.set.get_or_create_combined_loc(caret, {caret, finish}, nullptr, 0);
  EXPECT_EQ(combined, caret + 4);
  EXPECT_FALSE(IS_ADHOC_LOC(combined));
  EXPECT_FALSE(pure_location_p(&t.set, combined));
  EXPECT_EQ(get_pure_location(&t.set, combined), caret);
  source_range range = get_range_from_loc(&t.set, combined);
  EXPECT_EQ(range.start, caret);
  EXPECT_EQ(range.finish, caret + (4 << 5));
  EXPECT_EQ(range.finish, finish);
  EXPECT_EQ(t.set.num_optimized_ranges, 1u);
  EXPECT_EQ(t.set.make_location(caret, caret, finish), combined);
  EXPECT_EQ(
      linemap_expand_location(&t.set, linemap_lookup(&t.set, combined), combined).column,
      3);
}

// Client data cannot be packed, so an ad-hoc handle is made; asking again for the same entry gives
// the same handle, and a discriminator also needs an entry.
TEST_F(packing, ClientDataSetsTheTopBit) {
  int data;
  location_t combined =
      t.set.get_or_create_combined_loc(caret, {caret, finish}, &data, 0);
  EXPECT_TRUE(IS_ADHOC_LOC(combined));
  EXPECT_EQ(get_location_from_adhoc_loc(&t.set, combined), caret);
  EXPECT_EQ(get_data_from_adhoc_loc(&t.set, combined), &data);
  EXPECT_EQ(get_range_from_loc(&t.set, combined).finish, finish);
  EXPECT_EQ(
      linemap_expand_location(&t.set, linemap_lookup(&t.set, combined), combined).data,
      &data);
  EXPECT_EQ(t.set.get_or_create_combined_loc(caret, {caret, finish}, &data, 0), combined);
  EXPECT_EQ(get_discriminator_from_loc(&t.set, combined), 0u);
  location_t with_discriminator =
      t.set.get_or_create_combined_loc(caret, {caret, caret}, nullptr, 7);
  EXPECT_EQ(get_discriminator_from_loc(&t.set, with_discriminator), 7u);
}

// The caret is not the range's start, so packing fails and an entry counts as unoptimized; a
// caret-only range comes back as the caret itself, and location 0 stays 0.
TEST_F(packing, ARangeStartingElsewhereNeedsAnEntry) {
  location_t combined =
      t.set.get_or_create_combined_loc(finish, {caret, finish}, nullptr, 0);
  EXPECT_TRUE(IS_ADHOC_LOC(combined));
  EXPECT_EQ(t.set.num_unoptimized_ranges, 1u);
  EXPECT_EQ(t.set.get_or_create_combined_loc(caret, {caret, caret}, nullptr, 0), caret);
  EXPECT_EQ(t.set.get_or_create_combined_loc(0, {0, 0}, nullptr, 0), 0u);
}

// Past 4096 the map gets no column bits, so every column, even 4096, expands to column 0 on its
// line.
TEST(LineTable, HintPast4096TurnsColumnsOff) {
  owned_line_table t(5);
  const line_map_ordinary *map =
      linemap_check_ordinary(linemap_add(&t.set, LC_ENTER, 0, "main.c", 1));
  linemap_line_start(&t.set, 1, 4097);
  EXPECT_EQ(map->m_column_and_range_bits, 0);
  EXPECT_EQ(t.set.max_column_hint, 1u);
  for (unsigned column : {0u, 1u, 80u, 4096u}) {
    location_t loc = linemap_position_for_line_and_column(&t.set, map, 1, column);
    expanded_location x =
        linemap_expand_location(&t.set, linemap_lookup(&t.set, loc), loc);
    EXPECT_EQ(x.line, 1);
    EXPECT_EQ(x.column, 0);
  }
}

// Always hands back a new block, so that every growth moves the array.
void *moving_realloc(void *block, size_t size) {
  void *fresh = malloc(size);
  if (block) {
    // Copies the smaller of the new size and the old block's usable size, so neither block is
    // overrun.
    memcpy(fresh, block, std::min(size, malloc_usable_size(block)));
    free(block);
  }
  return fresh;
}

// Three hundred entries differ only in their data pointers, so each gets its own ad-hoc slot; the
// handles are ADHOC_LOCATION_BIT plus the index, and so stay valid when every growth moves the
// array.
TEST(LineTable, OldAdhocHandlesSurviveTheArrayMoving) {
  owned_line_table t(0);
  t.set.m_reallocator = moving_realloc;
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(&t.set, 1, 80);
  location_t caret = linemap_position_for_column(&t.set, 1);
  std::vector<int> data(300);
  std::vector<location_t> handles;
  for (int &d : data)
    handles.push_back(t.set.get_or_create_combined_loc(caret, {caret, caret}, &d, 0));
  EXPECT_EQ(t.set.m_location_adhoc_data_map.allocated, 512u);
  for (size_t i = 0; i < data.size(); i++) {
    EXPECT_EQ(handles[i], ADHOC_LOCATION_BIT | i);
    EXPECT_EQ(t.set.get_or_create_combined_loc(caret, {caret, caret}, &data[i], 0),
              handles[i]);
    EXPECT_EQ(get_data_from_adhoc_loc(&t.set, handles[i]), &data[i]);
  }
  EXPECT_EQ(t.set.m_location_adhoc_data_map.curr_loc, data.size());
  // The maps moved too (through the same reallocator) and still answer.
  for (int line = 2; line < 400; line++)
    linemap_add(&t.set, LC_RENAME, 0, "main.c", line);
  EXPECT_EQ(linemap_get_expansion_line(&t.set, caret), 1);
}

TEST(LineTable, NoRoundAllocHookMeansExactSizes) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  EXPECT_EQ(t.set.info_ordinary.allocated, 256u);
  // The hook adds ten maps' worth to each size it is given.
  t.set.m_round_alloc_size = [](size_t size) {
    return size + 10 * sizeof(line_map_ordinary);
  };
  for (int line = 2; line <= 257; line++)
    linemap_add(&t.set, LC_RENAME, 0, "main.c", line);
  // (256 used + 1) x 2, plus what the hook adds.
  EXPECT_EQ(t.set.info_ordinary.allocated, 524u);
}

// Lines only increase, and columns are sorted within a line, so every location must be at least
// the one before.
TEST(LineTable, RandomColumnsRoundTrip) {
  std::mt19937 random(24);
  for (unsigned range_bits : {0u, 5u}) {
    owned_line_table t(range_bits);
    linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
    location_t previous = 0;
    linenum_type line = 1;
    for (int i = 0; i < 2000; i++) {
      // A third of the steps skip 1 to 100 lines rather than one.
      line += random() % 3 == 0 ? 1 + random() % 100 : 1;
      // A line started for the widest tracked column holds any column; one
      // started narrower holds columns that still fit after regrowth.
      bool wide = random() % 2 == 0;
      unsigned limit = wide ? MAX_TRACKED_COLUMN : MAX_TRACKED_COLUMN - 50;
      linemap_line_start(&t.set, line, wide ? MAX_TRACKED_COLUMN : random() % 200);
      std::vector<unsigned> columns(1 + random() % 4);
      for (unsigned &c : columns)
        c = random() % (limit + 1);
      std::sort(columns.begin(), columns.end());
      for (unsigned c : columns) {
        location_t loc = linemap_position_for_column(&t.set, c);
        // Equal columns give equal locations, hence greater-or-equal.
        ASSERT_GE(loc, previous);
        previous = loc;
        expanded_location x =
            linemap_expand_location(&t.set, linemap_lookup(&t.set, loc), loc);
        ASSERT_EQ(x.line, static_cast<int>(line)) << "column " << c;
        ASSERT_EQ(x.column, static_cast<int>(c)) << "line " << line;
      }
    }
  }
}

// Offsets move along the caret's line: 3 plus 2 expands to column 5, and 10 plus 200 runs past the
// 80-column line, so it comes back as at10 unchanged.
TEST(LineTable, AnOffsetStaysOnTheLine) {
  owned_line_table t(5);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(&t.set, 1, 80);
  location_t at3 = linemap_position_for_column(&t.set, 3);
  location_t at10 = linemap_position_for_column(&t.set, 10);
  location_t at5 = linemap_position_for_loc_and_offset(&t.set, at3, 2);
  EXPECT_EQ(linemap_expand_location(&t.set, linemap_lookup(&t.set, at5), at5).column, 5);
  EXPECT_EQ(linemap_position_for_loc_and_offset(&t.set, at3, 0), at3);
  EXPECT_EQ(linemap_position_for_loc_and_offset(&t.set, at10, 200), at10);
  location_t highest = 0;
  // main.c's highest location is the table's own highest; a file never entered is not found.
  EXPECT_TRUE(linemap_get_file_highest_location(&t.set, "main.c", &highest));
  EXPECT_EQ(highest, t.set.highest_location);
  EXPECT_FALSE(linemap_get_file_highest_location(&t.set, "other.c", &highest));
}

TEST(LineTable, AnOffsetFollowsARelaidLine) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(&t.set, 1, 80);
  linemap_line_start(&t.set, 2, 80);
  location_t at3 = linemap_position_for_column(&t.set, 3);
  // A column past the line's width relays it out in a new map.
  linemap_position_for_column(&t.set, 300);
  ASSERT_EQ(t.set.info_ordinary.used, 2u);
  EXPECT_EQ(t.set.info_ordinary.maps[1].reason, LC_RENAME);
  location_t further = linemap_position_for_loc_and_offset(&t.set, at3, 200);
  const line_map *map = linemap_lookup(&t.set, further);
  EXPECT_EQ(map, &t.set.info_ordinary.maps[1]);
  expanded_location x = linemap_expand_location(&t.set, map, further);
  EXPECT_EQ(x.line, 2);
  EXPECT_EQ(x.column, 203);
}

// A module location gets an LC_MODULE map included from the import, with no expansion line;
// reparenting to 0 clears that.
TEST(LineTable, Modules) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(&t.set, 1, 80);
  location_t import = linemap_position_for_column(&t.set, 8);
  linemap_line_start(&t.set, 2, 80);
  location_t mod = linemap_module_loc(&t.set, import, "mod");
  const line_map_ordinary *mod_map = linemap_check_ordinary(linemap_lookup(&t.set, mod));
  EXPECT_EQ(mod_map->reason, LC_MODULE);
  EXPECT_STREQ(mod_map->to_file, "mod");
  EXPECT_EQ(mod_map->included_from, import);
  EXPECT_EQ(linemap_get_expansion_line(&t.set, mod), 0);
  linemap_module_reparent(&t.set, mod, 0);
  EXPECT_EQ(mod_map->included_from, 0u);

  // Back in main.c, at the line where it was left.
  location_t back = linemap_module_restore(&t.set, 1);
  const line_map_ordinary *restored =
      linemap_check_ordinary(linemap_lookup(&t.set, back));
  EXPECT_STREQ(restored->to_file, "main.c");
  EXPECT_EQ(restored->reason, LC_RENAME_VERBATIM);
  EXPECT_EQ(restored->to_line, 2u);
  EXPECT_EQ(back, restored->start_location);
}

// When the ordinary locations run out no map is added: the maps stay sorted,
// new lines get NO_LOCATION and earlier locations keep their meaning.
TEST(LineTable, ExhaustedSpaceHandsOutNoLocation) {
  owned_line_table t(0);
  linemap_add(&t.set, LC_ENTER, 0, "main.c", 1);
  // A hint over 4096 turns columns off, so each line costs few locations and the jump near the
  // limit reaches the end within about 300 lines.
  location_t early = linemap_line_start(&t.set, 1, 4097);
  linemap_add(&t.set, LC_ENTER, 0, "big.h", 1);
  linemap_line_start(&t.set, 1, 4097);
  location_t last = linemap_line_start(&t.set, ORDINARY_LOCATION_LIMIT - 300, 4097);
  linenum_type line = ORDINARY_LOCATION_LIMIT - 300;
  // The line bound stops the loop even if NO_LOCATION never comes.
  while (last != NO_LOCATION && line < ORDINARY_LOCATION_LIMIT) {
    location_t next = linemap_line_start(&t.set, ++line, 4097);
    if (next != NO_LOCATION)
      ASSERT_GT(next, last);
    last = next;
  }
  ASSERT_EQ(last, NO_LOCATION);
  EXPECT_EQ(t.set.highest_location, ORDINARY_LOCATION_LIMIT - 1);
  // The last location handed out still expands to the last line that got one.
  EXPECT_EQ(linemap_get_expansion_line(&t.set, ORDINARY_LOCATION_LIMIT - 2),
            static_cast<int>(line - 1));

  unsigned maps = t.set.info_ordinary.used;
  EXPECT_EQ(linemap_position_for_column(&t.set, 3), NO_LOCATION);
  // Entering more.h adds no map but still raises the depth to 3, and leaving lowers it again; the
  // rename and a new line fail too, leaving the map count unchanged.
  EXPECT_EQ(linemap_add(&t.set, LC_ENTER, 0, "more.h", 1), nullptr);
  EXPECT_EQ(t.set.depth, 3u);
  EXPECT_EQ(linemap_add(&t.set, LC_LEAVE, 0, nullptr, 0), nullptr);
  EXPECT_EQ(t.set.depth, 2u);
  EXPECT_EQ(linemap_add(&t.set, LC_RENAME, 0, "big.h", 5), nullptr);
  EXPECT_EQ(linemap_line_start(&t.set, 2, 0), NO_LOCATION);
  EXPECT_EQ(t.set.info_ordinary.used, maps);
  // The start locations stay strictly increasing, so lookups over the maps still work.
  for (unsigned i = 1; i < maps; i++)
    EXPECT_LT(t.set.info_ordinary.maps[i - 1].start_location,
              t.set.info_ordinary.maps[i].start_location);
  // A location from before exhaustion keeps its line and file.
  EXPECT_EQ(linemap_get_expansion_line(&t.set, early), 1);
  EXPECT_STREQ(linemap_get_expansion_filename(&t.set, early), "main.c");
}

} // namespace
