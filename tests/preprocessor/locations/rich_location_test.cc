// Rich locations: their small vectors, range editing, the cached expansion
// and the fix-it entry points.
#include "preprocessor/locations/rich_location.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/semi_embedded_vec.h"
#include "tests/preprocessor/line_table_fixture.h"

// Three elements fit inline; the heap part holds only the elements past those three.
TEST(SemiEmbeddedVec, SpillsToAHeapBlockOf16ThenDoubles) {
  semi_embedded_vec<int, 3> v;
  for (int i = 0; i < 3; i++)
    v.push(i);
  EXPECT_EQ(v.heap_capacity(), 0);
  v.push(3);
  // The fourth push spills to a heap block of 16.
  EXPECT_EQ(v.heap_capacity(), 16);
  for (int i = 4; i < 19; i++)
    v.push(i);
  // After 19 pushes, 3 elements are inline and 16 are on the heap, so the block is exactly full.
  EXPECT_EQ(v.heap_capacity(), 16);
  v.push(19);
  // The 20th push needs a 17th heap slot, so the block doubles from 16 to 32.
  EXPECT_EQ(v.heap_capacity(), 32);
  for (int i = 20; i < 100; i++)
    v.push(i);
  ASSERT_EQ(v.count(), 100);
  // The order holds across the inline part and the heap part.
  for (int i = 0; i < 100; i++)
    EXPECT_EQ(v[i], i);
}

TEST(SemiEmbeddedVecDeathTest, IndexPastTheCountIsAnInternalError) {
  semi_embedded_vec<int, 2> v;
  v.push(1);
  // The index is checked against the count (1), not against the inline capacity (2).
  EXPECT_EXIT(v[1], testing::KilledBySignal(SIGABRT), "internal compiler error");
}

class LabelStub : public range_label {
public:
  // The label's text is never read; only its address is compared.
  label_string get_text(unsigned) const override { return {nullptr, false}; }
};

TEST(RichLocation, StartsWithOneCaretRangeAtTheLocation) {
  LabelStub label;
  rich_location richloc(nullptr, 0, &label);
  ASSERT_EQ(richloc.get_num_locations(), 1u);
  EXPECT_EQ(richloc.get_loc(), 0u);
  EXPECT_EQ(richloc.get_range(0)->display_kind, RANGE_WITH_CARET);
  EXPECT_EQ(richloc.get_range(0)->label, &label);
  EXPECT_EQ(richloc.get_num_fixit_hints(), 0u);
  EXPECT_EQ(richloc.get_last_fixit_hint(), nullptr);
  EXPECT_EQ(richloc.get_path(), nullptr);
  // With no fix-its recorded, they are still reported as auto-applicable.
  EXPECT_TRUE(richloc.fixits_can_be_auto_applied_p());
}

TEST(RichLocation, ManyRangesKeepTheirOrder) {
  rich_location richloc(nullptr, 0);
  // The 24 added ranges plus the constructor's range make 25, and range i holds location i, so
  // get_loc(i) == i.
  for (location_t loc = 1; loc < 25; loc++)
    richloc.add_range(loc, RANGE_WITHOUT_CARET);
  ASSERT_EQ(richloc.get_num_locations(), 25u);
  for (unsigned i = 0; i < 25; i++)
    EXPECT_EQ(richloc.get_loc(i), i);
}

TEST(RichLocation, SetRangeEditsInPlaceOrAppendsAtTheCount) {
  LabelStub label;
  rich_location richloc(nullptr, 0, &label);
  // Editing an existing range replaces its location and display kind but keeps its label.
  richloc.set_range(0, 1, RANGE_WITHOUT_CARET);
  EXPECT_EQ(richloc.get_loc(0), 1u);
  EXPECT_EQ(richloc.get_range(0)->display_kind, RANGE_WITHOUT_CARET);
  EXPECT_EQ(richloc.get_range(0)->label, &label); // the label stays
  // An index equal to the count appends a new range, and the new range has no label.
  richloc.set_range(1, 0, LINES_WITHOUT_RANGE);
  ASSERT_EQ(richloc.get_num_locations(), 2u);
  EXPECT_EQ(richloc.get_range(1)->label, nullptr);
}

TEST(RichLocationDeathTest, SetRangeBeyondTheCountIsAnInternalError) {
  rich_location richloc(nullptr, 0);
  // With a count of 1, index 2 is neither an existing range nor the next one.
  EXPECT_EXIT(richloc.set_range(2, 0, RANGE_WITH_CARET), testing::KilledBySignal(SIGABRT),
              "in set_range");
}

// Without a line table, location 1 expands to "<built-in>" and 0 to no file.
TEST(RichLocation, ExpansionFollowsRangeZeroAndTheColumnOverride) {
  rich_location richloc(nullptr, PREDEFINED_LOCATION);
  richloc.add_range(NO_LOCATION, RANGE_WITHOUT_CARET);
  EXPECT_STREQ(richloc.get_expanded_location(0).file, "<built-in>");
  EXPECT_EQ(richloc.get_expanded_location(0).column, 0);

  // Other ranges ignore the override.
  richloc.override_column(3);
  // The column override applies only to range 0's expansion.
  EXPECT_EQ(richloc.get_expanded_location(0).column, 3);
  EXPECT_EQ(richloc.get_expanded_location(1).file, nullptr);
  EXPECT_EQ(richloc.get_expanded_location(1).column, 0);

  // Replacing range 0's location changes the file it expands to, but the override column of 3
  // still applies.
  richloc.set_range(0, NO_LOCATION, RANGE_WITH_CARET);
  expanded_location xloc = richloc.get_expanded_location(0);
  EXPECT_EQ(xloc.file, nullptr);
  EXPECT_EQ(xloc.column, 3);

  // An override of 0 clears the override, so the real column 0 shows again.
  richloc.override_column(0);
  EXPECT_EQ(richloc.get_expanded_location(0).column, 0);
}

TEST(FixitHint, CopiesItsTextAndKnowsATrailingNewline) {
  char text[] = "abc\n";
  fixit_hint hint(5, 5, text);
  // The hint copied its text when it was built, so changing the source buffer afterwards leaves
  // the hint unchanged.
  text[0] = 'x';
  EXPECT_STREQ(hint.get_string(), "abc\n");
  // The length of 4 counts the trailing newline.
  EXPECT_EQ(hint.get_length(), 4u);
  EXPECT_TRUE(hint.ends_with_newline_p());
  // An empty string has no last character, so it does not end with a newline.
  EXPECT_FALSE(fixit_hint(5, 6, "").ends_with_newline_p());
  EXPECT_FALSE(fixit_hint(5, 6, "a").ends_with_newline_p());
}

TEST(RichLocation, StoppingFixitsIsRemembered) {
  rich_location richloc(nullptr, 0);
  EXPECT_FALSE(richloc.seen_impossible_fixit_p());
  // Stopping support for fix-its sets the same flag that a refused fix-it sets.
  richloc.stop_supporting_fixits();
  EXPECT_TRUE(richloc.seen_impossible_fixit_p());
  EXPECT_EQ(richloc.get_num_fixit_hints(), 0u);
}

TEST(FixitHint, AppendsOnlyAnEditThatStartsWhereItEnds) {
  fixit_hint hint(5, 7, "ab");
  // The edit starts at 8 but the hint's next location is 7, so it is refused and the hint keeps
  // "ab".
  EXPECT_FALSE(hint.maybe_append(8, 10, "x"));
  EXPECT_STREQ(hint.get_string(), "ab");
  EXPECT_EQ(hint.get_next_loc(), 7u);

  // The edit starts at 7, the current next location, so "cde" is appended and the next location
  // moves from 7 to 10.
  EXPECT_TRUE(hint.maybe_append(7, 10, "cde"));
  EXPECT_EQ(hint.get_start_loc(), 5u);
  EXPECT_EQ(hint.get_next_loc(), 10u);
  EXPECT_STREQ(hint.get_string(), "abcde");
  EXPECT_EQ(hint.get_length(), 5u);

  // An empty edit at the next location is accepted and adds no text.
  EXPECT_TRUE(hint.maybe_append(10, 10, ""));
  EXPECT_STREQ(hint.get_string(), "abcde");
}

// Location 1 expands to "<built-in>", line 0; the file is compared by pointer.
// Names compare as strings: a second copy of the name is the same file.
TEST(FixitHint, AffectsALineOfTheSameFileName) {
  fixit_hint hint(PREDEFINED_LOCATION, PREDEFINED_LOCATION, "x");
  const char *builtin =
      rich_location(nullptr, PREDEFINED_LOCATION).get_expanded_location(0).file;
  char copy[] = "<built-in>";
  char other[] = "<built-in>2";
  EXPECT_TRUE(hint.affects_line_p(nullptr, builtin, 0));
  EXPECT_TRUE(hint.affects_line_p(nullptr, copy, 0));
  EXPECT_FALSE(hint.affects_line_p(nullptr, other, 0));
  EXPECT_FALSE(hint.affects_line_p(nullptr, builtin, 1));
}

TEST(RichLocation, FixitsNeedKnownColumns) {
  struct {
    location_t where;
    bool rejected;
  } cases[] = {{NO_LOCATION, false},
               {LINE_MAP_MAX_LOCATION_WITH_COLS, false},
               {LINE_MAP_MAX_LOCATION_WITH_COLS + 1, true}, // no columns
               {ORDINARY_LOCATION_LIMIT, true},             // a macro location
               {ADHOC_LOCATION_BIT | 3, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    rich_location richloc(nullptr, NO_LOCATION);
    // NO_LOCATION and the last location with columns are accepted; one past it, a macro location,
    // or an ad-hoc location is refused and sets the flag.
    EXPECT_EQ(richloc.reject_impossible_fixit(c.where), c.rejected);
    EXPECT_EQ(richloc.seen_impossible_fixit_p(), c.rejected);
    // Once one was refused, every later one is.
    EXPECT_EQ(richloc.reject_impossible_fixit(NO_LOCATION), c.rejected);
  }
}

// The reserved locations have no column, so every fix-it at them is refused
// and the rich location stops taking any.
TEST(RichLocation, FixitsAtReservedLocationsAreRefused) {
  struct {
    const char *what;
    void (*add)(rich_location &);
  } cases[] = {
      {"insert_before", [](rich_location &r) { r.add_fixit_insert_before("x"); }},
      {"insert_before_at",
       [](rich_location &r) { r.add_fixit_insert_before(PREDEFINED_LOCATION, "x"); }},
      {"insert_after", [](rich_location &r) { r.add_fixit_insert_after("x"); }},
      {"insert_after_at",
       [](rich_location &r) { r.add_fixit_insert_after(NO_LOCATION, "x"); }},
      {"replace", [](rich_location &r) { r.add_fixit_replace("x"); }},
      {"replace_at", [](rich_location &r) { r.add_fixit_replace(NO_LOCATION, "x"); }},
      {"replace_range",
       [](rich_location &r) {
         r.add_fixit_replace(source_range{PREDEFINED_LOCATION, PREDEFINED_LOCATION}, "x");
       }},
      {"remove", [](rich_location &r) { r.add_fixit_remove(); }},
      {"remove_at", [](rich_location &r) { r.add_fixit_remove(PREDEFINED_LOCATION); }},
      {"remove_range",
       [](rich_location &r) {
         r.add_fixit_remove(source_range{0, 0});
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The forms without an explicit location take range 0, so both reserved locations are also
    // tried as the primary location.
    for (location_t loc : {NO_LOCATION, PREDEFINED_LOCATION}) {
      rich_location richloc(nullptr, loc);
      c.add(richloc);
      EXPECT_TRUE(richloc.seen_impossible_fixit_p());
      EXPECT_EQ(richloc.get_num_fixit_hints(), 0u);
      EXPECT_EQ(richloc.get_last_fixit_hint(), nullptr);
    }
  }
}

namespace {

struct expected_hint {
  // Next is one past the replaced text: replacing columns 5 to 7 gives start 5 and next 8.
  int start, next; // columns of line 1
  const char *text;
};

// Fix-its on line 1 of one file, whose map holds columns up to 127.
TEST(RichLocation, FixitEntryPointsOnALineTable) {
  struct fixit_case {
    const char *what;
    // The table is passed in so that each case can build positions in it.
    void (*add)(rich_location &, one_file_line_table &);
    std::vector<expected_hint> hints;
    bool impossible;
  };
  // clang-format off
  const fixit_case cases[] = {
      {"insert before", [](rich_location &r, one_file_line_table &t) { r.add_fixit_insert_before(t.pos(1, 5), "x"); },
       {{5, 5, "x"}}, false},
      {"insert after a range", [](rich_location &r, one_file_line_table &t) { r.add_fixit_insert_after(t.set.make_location(t.pos(1, 5), t.pos(1, 5), t.pos(1, 7)), ";"); },
       {{8, 8, ";"}}, false},
      {"replace a range", [](rich_location &r, one_file_line_table &t) { r.add_fixit_replace(source_range{t.pos(1, 5), t.pos(1, 7)}, "abc"); },
       {{5, 8, "abc"}}, false},
      {"remove range 0", [](rich_location &r, one_file_line_table &) { r.add_fixit_remove(); },
       {{3, 4, ""}}, false},
      {"adjacent replacements merge", [](rich_location &r, one_file_line_table &t) {
         // The first replacement covers columns 5 to 6, so its next location is 7.
         r.add_fixit_replace(source_range{t.pos(1, 5), t.pos(1, 6)}, "ab");
         // The second starts at 7, so it merges into the first: columns 5 to 10 with text "abcd".
         r.add_fixit_replace(source_range{t.pos(1, 7), t.pos(1, 9)}, "cd"); },
       {{5, 10, "abcd"}}, false},
      {"a whole line is never merged into", [](rich_location &r, one_file_line_table &t) {
         // An insertion ending in a newline at column 1 fills a whole line, so the later insertion
         // at the same place stays a separate hint.
         r.add_fixit_insert_before(t.pos(1, 1), "int x;\n");
         r.add_fixit_insert_before(t.pos(1, 1), "y"); },
       {{1, 1, "int x;\n"}, {1, 1, "y"}}, false},
      {"a newline away from column 1", [](rich_location &r, one_file_line_table &t) { r.add_fixit_insert_before(t.pos(1, 3), "x\n"); },
       {}, true},
      {"a newline before the end", [](rich_location &r, one_file_line_table &t) { r.add_fixit_insert_before(t.pos(1, 1), "a\nb\n"); },
       {}, true},
      {"a newline inside a replacement", [](rich_location &r, one_file_line_table &t) { r.add_fixit_replace(source_range{t.pos(1, 1), t.pos(1, 2)}, "a\n"); },
       {}, true},
      {"no column past the last one", [](rich_location &r, one_file_line_table &t) {
         r.add_fixit_insert_before(t.pos(1, 5), "x");
         // Replacing up to column 127 needs column 128 as the next location, which the map lacks;
         // the refusal also drops the hint added before it.
         r.add_fixit_replace(source_range{t.pos(1, 120), t.pos(1, 127)}, "y"); },
       {}, true},
      {"a macro location drops earlier hints", [](rich_location &r, one_file_line_table &t) {
         r.add_fixit_insert_before(t.pos(1, 5), "x");
         // A macro location refuses the fix-it and clears "x"; the later insertion at column 9 is
         // refused as well.
         r.add_fixit_insert_before(ORDINARY_LOCATION_LIMIT, "y");
         r.add_fixit_insert_before(t.pos(1, 9), "z"); },
       {}, true},
      {"endpoints on two lines", [](rich_location &r, one_file_line_table &t) { r.add_fixit_replace(source_range{t.pos(1, 5), t.pos(2, 1)}, "x"); },
       {}, true},
  };
  // clang-format on
  for (const fixit_case &c : cases) {
    SCOPED_TRACE(c.what);
    one_file_line_table table("f.c", 0, 100);
    linemap_line_start(&table.set, 2, 100);
    rich_location richloc(&table.set, table.pos(1, 3));
    c.add(richloc, table);
    EXPECT_EQ(richloc.seen_impossible_fixit_p(), c.impossible);
    // ASSERT stops the case before get_fixit_hint is asked for an index past the count.
    ASSERT_EQ(richloc.get_num_fixit_hints(), c.hints.size());
    for (size_t i = 0; i < c.hints.size(); ++i) {
      const fixit_hint *hint = richloc.get_fixit_hint(static_cast<int>(i));
      EXPECT_EQ(hint->get_start_loc(), table.pos(1, c.hints[i].start));
      EXPECT_EQ(hint->get_next_loc(), table.pos(1, c.hints[i].next));
      EXPECT_STREQ(hint->get_string(), c.hints[i].text);
    }
  }
}

} // namespace
