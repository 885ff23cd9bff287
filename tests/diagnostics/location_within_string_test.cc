// Locations of characters inside string literals read back from a real
// file, with joined literals and every reason for giving up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/file_cache.h"
#include "diagnostics/location_within_string.h"
#include "diagnostics/source_location.h"
#include "diagnostics/string_concat.h"
#include "preprocessor/locations/line_map_build.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/literal_reader.h"
#include "tests/support/scratch_dir.h"

namespace {

// clang-format off
const char kSource[] =
    "s = \"ab\\x41\\u00e9z\";\n"   // quotes at columns 5 and 19
    "  \"first\" \"second\"\n"     // 3..9 and 11..18
    "  \"more\"\n"                 // 3..8
    "x\n"
    "L\"ab\"\n";                   // 2..5
// clang-format on

class LocationWithinStringTest : public literal_test::literal_reader {
protected:
  ScratchDir dir;
  // The line map below is entered under this returned path, so any line read back for a location
  // in the first map comes from this file's text.
  std::string lit_c = dir.write("lit.c", kSource);
  std::string other_h = dir.write("other.h", "\"x\"\n");
  owned_line_table t{5};
  line_maps *set = &t.set;
  file_cache fc;
  string_concat_db concats;
  // Filled in by SetUp: `other` is a location in other.h, and the two macro locations are tokens
  // of an expansion of M.
  location_t other = 0, macro_a = 0, macro_b = 0;
  cpp_hashnode m_node = macro_node("M");

  void SetUp() override {
    literal_reader::SetUp();
    linemap_add(set, LC_ENTER, 0, lit_c.c_str(), 1);
    linemap_line_start(set, 1, 80);
    // The lines past the file's end belong to it before the next map.
    pos(50, 10);
    // A second file is entered and left again, so `other` is column 3 of its first line, a
    // location that shares nothing with lit.c.
    linemap_add(set, LC_ENTER, 0, other_h.c_str(), 1);
    linemap_line_start(set, 1, 80);
    other = linemap_position_for_column(set, 3);
    linemap_add(set, LC_LEAVE, 0, nullptr, 0);
    const line_map_macro *map = linemap_enter_macro(set, &m_node, pos(2, 1), 2);
    macro_a = linemap_add_macro_token(map, 0, pos(2, 3), pos(2, 3));
    macro_b = linemap_add_macro_token(map, 1, pos(2, 9), pos(2, 9));
    line_table = set;
    pfile.line_table = set;
    // Any other value makes the lookup give up with "track_macro_expansion != 2", as
    // ReaderAndTableMustAllowIt shows.
    pfile.opts.macro_loc_tracking = 2;
    init_iconv();
  }
  void TearDown() override {
    // The global table pointer is cleared before the base teardown so that nothing reaches the
    // fixture's line table after the fixture is gone.
    line_table = nullptr;
    literal_reader::TearDown();
  }

  location_t pos(int line, int column) {
    return linemap_position_for_line_and_column(set, &set->info_ordinary.maps[0], line,
                                                column);
  }
  // A literal token from its opening to its closing quote.
  location_t literal(int line, int open, int close) {
    // The caret and the start both sit on the opening quote, and the finish sits on the closing
    // quote.
    return make_location(pos(line, open), pos(line, open), pos(line, close));
  }
  const char *locate(location_t strloc, cpp_ttype type, int caret, int start, int end,
                     location_t *out) {
    return get_location_within_string(&pfile, fc, &concats, strloc, type, caret, start,
                                      end, out);
  }
};

// caret, start and end are byte indices into the interpreted literal, counted across every piece
// of a join, where the index just past the last byte is the terminating NUL.
struct found_case {
  const char *what;
  // Pieces as {line, opening quote, closing quote}; two make a join.
  std::vector<std::vector<int>> pieces;
  int caret, start, end;
  // {line, column} of the caret, the start and the finish.
  int caret_at[2], start_at[2], finish_at[2];
};

TEST_F(LocationWithinStringTest, FindsCharactersAndEscapes) {
  const found_case cases[] = {
      {"plain characters", {{1, 5, 19}}, 1, 0, 1, {1, 7}, {1, 6}, {1, 7}},
      // \x41 is one byte over four columns, \u00e9 two bytes over six.
      {"escapes", {{1, 5, 19}}, 2, 0, 4, {1, 8}, {1, 6}, {1, 17}},
      {"the NUL is the closing quote", {{1, 5, 19}}, 6, 5, 6, {1, 19}, {1, 18}, {1, 19}},
      {"join on one line", {{2, 3, 9}, {2, 11, 18}}, 5, 4, 6, {2, 12}, {2, 8}, {2, 13}},
      {"join over lines", {{2, 3, 9}, {3, 3, 8}}, 8, 0, 9, {3, 7}, {2, 4}, {3, 8}},
  };
  for (const found_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<location_t> locs;
    for (const std::vector<int> &p : c.pieces)
      locs.push_back(literal(p[0], p[1], p[2]));
    // A join is recorded only for several pieces, and the lookup is handed only the first piece's
    // location; the database supplies the rest.
    if (locs.size() > 1)
      concats.record_string_concatenation(static_cast<int>(locs.size()), locs.data());
    location_t out = 0;
    // A null reason means success, and only then is `out` written.
    ASSERT_EQ(locate(locs[0], CPP_STRING, c.caret, c.start, c.end, &out), nullptr);
    // get_pure_location drops the range and keeps the caret alone.
    EXPECT_EQ(get_pure_location(set, out), pos(c.caret_at[0], c.caret_at[1]));
    EXPECT_EQ(get_range_from_loc(set, out).start, pos(c.start_at[0], c.start_at[1]));
    EXPECT_EQ(get_range_from_loc(set, out).finish, pos(c.finish_at[0], c.finish_at[1]));
  }
  EXPECT_EQ(messages(), "");
}

// Without the database only "first" is seen: bytes 0..4 plus the NUL at index 5. Index 6 is then
// out of range, and index 5 ends at the first piece's closing quote, column 9.
TEST_F(LocationWithinStringTest, WithoutADatabaseAJoinIsItsFirstPiece) {
  location_t locs[] = {literal(2, 3, 9), literal(2, 11, 18)};
  concats.record_string_concatenation(2, locs);
  location_t out = 0;
  EXPECT_STREQ(
      get_location_within_string(&pfile, fc, nullptr, locs[0], CPP_STRING, 6, 6, 6, &out),
      "caret_idx out of range");
  EXPECT_EQ(
      get_location_within_string(&pfile, fc, nullptr, locs[0], CPP_STRING, 4, 4, 5, &out),
      nullptr);
  EXPECT_EQ(get_range_from_loc(set, out).finish, pos(2, 9));
}

TEST_F(LocationWithinStringTest, ReasonsForGivingUp) {
  struct failing_case {
    const char *expected;
    location_t strloc;
    cpp_ttype type;
    int caret, start, end;
  };
  const location_t line1 = literal(1, 5, 19);
  const failing_case cases[] = {
      {"unknown location", NO_LOCATION, CPP_STRING, 0, 0, 0},
      {"macro expansion", make_location(macro_a, macro_a, macro_b), CPP_STRING, 0, 0, 0},
      {"range starts after LINE_MAP_MAX_LOCATION_WITH_COLS",
       make_location(pos(1, 5), LINE_MAP_MAX_LOCATION_WITH_COLS, pos(1, 19)), CPP_STRING,
       0, 0, 0},
      {"range ends after LINE_MAP_MAX_LOCATION_WITH_COLS",
       make_location(pos(1, 5), pos(1, 5), LINE_MAP_MAX_LOCATION_WITH_COLS), CPP_STRING,
       0, 0, 0},
      {"range endpoints are in different files",
       make_location(pos(1, 5), pos(1, 5), other), CPP_STRING, 0, 0, 0},
      {"range endpoints are on different lines",
       make_location(pos(2, 3), pos(2, 3), pos(3, 8)), CPP_STRING, 0, 0, 0},
      {"range endpoints are reversed", make_location(pos(1, 19), pos(1, 19), pos(1, 5)),
       CPP_STRING, 0, 0, 0},
      {"unable to read source line", literal(50, 1, 3), CPP_STRING, 0, 0, 0},
      {"zero start column", literal(1, 0, 3), CPP_STRING, 0, 0, 0},
      {"line is not wide enough", literal(4, 1, 3), CPP_STRING, 0, 0, 0},
      // The re-interpretation's own reason comes back as it is.
      {"execution character set != source character set", literal(5, 1, 5), CPP_WSTRING,
       0, 0, 0},
      {"cpp_interpret_string_1 failed", literal(4, 1, 1), CPP_STRING, 0, 0, 0},
      {"caret_idx out of range", line1, CPP_STRING, 7, 7, 7},
      {"start_idx out of range", line1, CPP_STRING, 6, 7, 7},
      {"end_idx out of range", line1, CPP_STRING, 6, 6, 7},
  };
  for (const failing_case &c : cases) {
    // On failure `out` must keep this sentinel untouched.
    location_t out = 12345;
    EXPECT_STREQ(locate(c.strloc, c.type, c.caret, c.start, c.end, &out), c.expected);
    EXPECT_EQ(out, 12345u) << c.expected;
  }
  EXPECT_EQ(messages(), "");
}

TEST_F(LocationWithinStringTest, AFailingPieceFailsTheJoin) {
  // The second piece runs from lit.c into other.h, so it fails even though caret 0 lies in the
  // first piece.
  location_t locs[] = {literal(2, 3, 9), make_location(pos(2, 11), pos(2, 11), other)};
  concats.record_string_concatenation(2, locs);
  location_t out = 0;
  EXPECT_STREQ(locate(locs[0], CPP_STRING, 0, 0, 0, &out),
               "range endpoints are in different files");
}

TEST_F(LocationWithinStringTest, ReaderAndTableMustAllowIt) {
  location_t out = 0;
  location_t line1 = literal(1, 5, 19);
  pfile.opts.macro_loc_tracking = 1;
  EXPECT_STREQ(locate(line1, CPP_STRING, 0, 0, 0, &out), "track_macro_expansion != 2");
  // The location is checked first.
  EXPECT_STREQ(locate(NO_LOCATION, CPP_STRING, 0, 0, 0, &out), "unknown location");
  pfile.opts.macro_loc_tracking = 2;
  // Once a line directive has been seen, the lookup gives up with its own reason.
  set->seen_line_directive = true;
  EXPECT_STREQ(locate(line1, CPP_STRING, 0, 0, 0, &out), "seen line directive");
}

} // namespace
