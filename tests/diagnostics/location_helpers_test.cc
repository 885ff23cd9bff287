// The location helpers on the global line table, the database of joined
// string literals, and the two line-table dumps.
#include <csignal>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/location_dumps.h"
#include "diagnostics/source_location.h"
#include "diagnostics/string_concat.h"
#include "preprocessor/line_map_dump.h"
#include "preprocessor/locations/line_map_build.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// main.c: "#define M a b" with a at column 11 and b at 13; sys.h, a system
// header: "#define N x" with x at 11; main.c line 3 expands M at column 1,
// and M's first token expands N. B has one token spelled by the compiler.
class LocationHelpersTest : public DiagnosticTest {
protected:
  ScratchDir dir;
  owned_line_table t{0};
  line_maps *set = &t.set;
  std::string main_c, sys_h;
  cpp_hashnode m_node = macro_node("M"), n_node = macro_node("N"),
               b_node = macro_node("B");
  location_t def_a = 0, def_b = 0, def_x = 0, exp = 0, m0 = 0, m1 = 0, n0 = 0, b0 = 0;

  void SetUp() override {
    DiagnosticTest::SetUp();
    main_c = dir.write("main.c", "#define M a b\n\nM\n");
    sys_h = dir.write("sys.h", "#define N x\n");
    linemap_add(set, LC_ENTER, 0, main_c.c_str(), 1);
    linemap_line_start(set, 1, 80);
    def_a = linemap_position_for_column(set, 11);
    def_b = linemap_position_for_column(set, 13);
    linemap_add(set, LC_ENTER, 1, sys_h.c_str(), 1);
    linemap_line_start(set, 1, 80);
    def_x = linemap_position_for_column(set, 11);
    linemap_add(set, LC_LEAVE, 0, nullptr, 0);
    linemap_line_start(set, 3, 80);
    exp = linemap_position_for_column(set, 1);
    const line_map_macro *m_map = linemap_enter_macro(set, &m_node, exp, 2);
    m0 = linemap_add_macro_token(m_map, 0, def_a, def_a);
    m1 = linemap_add_macro_token(m_map, 1, def_b, def_b);
    const line_map_macro *n_map = linemap_enter_macro(set, &n_node, m0, 1);
    n0 = linemap_add_macro_token(n_map, 0, def_x, def_x);
    const line_map_macro *b_map = linemap_enter_macro(set, &b_node, exp, 1);
    b0 = linemap_add_macro_token(b_map, 0, PREDEFINED_LOCATION, PREDEFINED_LOCATION);
    line_table = set;
  }
  void TearDown() override {
    line_table = nullptr;
    DiagnosticTest::TearDown();
  }
};

TEST_F(LocationHelpersTest, ExpansionPoints) {
  EXPECT_EQ(expansion_point_location(n0), exp);
  EXPECT_EQ(expansion_point_location(def_a), def_a);
  // Outside a system header nothing moves; a system header's own line has
  // no other point to move to.
  EXPECT_EQ(expansion_point_location_if_in_system_header(def_a), def_a);
  EXPECT_EQ(expansion_point_location_if_in_system_header(def_x), def_x);
  EXPECT_TRUE(is_location_from_builtin_token(b0));
  EXPECT_FALSE(is_location_from_builtin_token(m0));
  EXPECT_FALSE(is_location_from_builtin_token(def_a));
  EXPECT_STREQ(expand_location(PREDEFINED_LOCATION).file, "<built-in>");
}

TEST_F(LocationHelpersTest, MadeLocationsKeepCaretAndRange) {
  location_t caret = def_b;
  location_t loc = make_location(caret, def_a, def_b);
  EXPECT_EQ(get_pure_location(set, loc), caret);
  EXPECT_EQ(get_range_from_loc(set, loc).start, def_a);
  EXPECT_EQ(get_range_from_loc(set, loc).finish, def_b);
  location_t from_range = make_location(loc, source_range{def_a, def_b});
  EXPECT_EQ(get_pure_location(set, from_range), caret);
  EXPECT_EQ(get_range_from_loc(set, from_range).start, def_a);
}

TEST_F(LocationHelpersTest, Discriminators) {
  location_t loc = make_location(def_b, def_a, def_b);
  EXPECT_FALSE(has_discriminator(loc));
  location_t with = location_with_discriminator(loc, 7);
  EXPECT_EQ(get_discriminator_from_loc(with), 7);
  EXPECT_TRUE(has_discriminator(with));
  EXPECT_EQ(get_pure_location(set, with), def_b);
  EXPECT_EQ(get_range_from_loc(set, with).start, def_a);
  EXPECT_EQ(get_range_from_loc(set, with).finish, def_b);
  EXPECT_EQ(location_with_discriminator(NO_LOCATION, 7), NO_LOCATION);
}

TEST_F(LocationHelpersTest, StringConcatenationsAreKeyedByTheirStart) {
  string_concat_db db;
  location_t pieces[] = {def_a, def_b, def_x};
  db.record_string_concatenation(3, pieces);
  int num = 0;
  location_t *locs = nullptr;
  // A location whose range starts at the first piece finds the record.
  ASSERT_TRUE(
      db.get_string_concatenation(make_location(def_b, def_a, def_b), &num, &locs));
  ASSERT_EQ(num, 3);
  EXPECT_EQ(locs[0], def_a);
  EXPECT_EQ(locs[2], def_x);
  EXPECT_FALSE(db.get_string_concatenation(def_b, &num, &locs));
  // The spelling location is the key: a macro token finds its definition's.
  EXPECT_TRUE(db.get_string_concatenation(m0, &num, &locs));

  location_t again[] = {def_a, def_x};
  db.record_string_concatenation(2, again);
  ASSERT_TRUE(db.get_string_concatenation(def_a, &num, &locs));
  EXPECT_EQ(num, 2);
  EXPECT_EQ(locs[1], def_x);

  location_t reserved[] = {PREDEFINED_LOCATION, def_a};
  db.record_string_concatenation(2, reserved);
  EXPECT_FALSE(db.get_string_concatenation(PREDEFINED_LOCATION, &num, &locs));
}

TEST(StringConcatDeathTest, ARecordNeedsTwoPieces) {
  string_concat_db db;
  location_t one[] = {2};
  EXPECT_EXIT(db.record_string_concatenation(1, one), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

TEST_F(LocationHelpersTest, LocationInfoDump) {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  capture();
  dump_location_info(stream);
  std::string notes = captured();
  fclose(stream);
  std::string dump(text, size);
  free(text);
  for (size_t at; (at = dump.find(dir.path)) != std::string::npos;)
    dump.replace(at, dir.path.size(), "DIR");

  const line_map_ordinary *main_map = &set->info_ordinary.maps[0];
  // Line 1 of main.c starts at the map's start; column c is start + c.
  location_t line1 = main_map->start_location;
  EXPECT_EQ(def_a, line1 + 11);
  std::string expected_line1 =
      "DIR/main.c:  1|loc:" + std::string(5 - std::to_string(line1).size(), ' ') +
      std::to_string(line1) + "|#define M a b\n";
  EXPECT_NE(dump.find(expected_line1), std::string::npos) << dump;
  // Under the text: one digit per column, lined up under the "|" after
  // the location (the dump itself names the file in full).
  std::string units;
  for (int column = 1; column <= 13; ++column)
    units += static_cast<char>('0' + (line1 + column) % 10);
  std::string units_row = std::string(main_c.size() + 1 + 3 + 5 + 5, ' ') + "|" + units;
  size_t line1_at = dump.find(expected_line1);
  EXPECT_EQ(dump.find(units_row, line1_at), dump.find(units_row)) << dump;
  EXPECT_NE(dump.find(units_row), std::string::npos) << dump;

  // clang-format off
  const char *const pieces[] = {
      "RESERVED LOCATIONS\n  location_t interval: 0 <= loc < 2\n\n",
      "ORDINARY MAP: 0\n",
      "  file: DIR/main.c\n  starting at line: 1\n",
      "  reason: 0 (LC_ENTER)\n  included from location: 0\n",
      "ORDINARY MAP: 1\n",
      "  file: DIR/sys.h\n",
      "  reason: 0 (LC_ENTER)\n  included from location: 2 (in ordinary map 0)\n",
      "DIR/sys.h:  1|loc:",
      "ORDINARY MAP: 2\n",
      "  reason: 1 (LC_LEAVE)\n",
      "UNALLOCATED LOCATIONS\n",
      "MACRO 2: B (1 tokens)\n",
      "MACRO 1: N (1 tokens)\n",
      "MACRO 0: M (2 tokens)\n",
      "  macro_locations:\n",
      "MAX_LOCATION_T\n  location_t interval: 2147483647 <= loc < 2147483648\n\n",
      "AD-HOC LOCATIONS\n  location_t interval: 2147483648 <= loc < 4294967295\n\n",
  };
  // clang-format on
  size_t from = 0;
  for (const char *piece : pieces) {
    size_t found = dump.find(piece, from);
    EXPECT_NE(found, std::string::npos) << piece << "\n" << dump;
    if (found != std::string::npos)
      from = found;
  }
  // Every token here is spelled outside its map: notes say so.
  EXPECT_NE(notes.find("token 0 has 'x-location == y-location == " +
                       std::to_string(def_a) + "'"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("note: expansion point is location " + std::to_string(exp)),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("token 0 has 'x-location == y-location == 1'"), std::string::npos)
      << notes;
}

TEST_F(LocationHelpersTest, LineTableStatistics) {
  capture();
  dump_line_table_statistics();
  std::string out = captured();
  // Three expansions of four tokens: one token each on average.
  EXPECT_EQ(out.find("Number of expanded macros:                         3\n"
                     "Average number of tokens per macro expansion:      1\n"
                     "\nLine Table allocations during the compilation process\n"),
            0u)
      << out;
  EXPECT_NE(out.find("Number of ordinary maps used:            3 \n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Number of macro maps used:               3 \n"), std::string::npos)
      << out;
}

} // namespace
