// The display-width walker and the byte/display column conversions.
#include "preprocessor/charsets/display_width.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// Tab stops every 8 columns, each invalid byte one column wide, and other widths taken from
// cpp_wcwidth; the Steps cases show this order of fields, where a middle value of 3 gives 0xFF a
// width of 3.
const cpp_char_column_policy policy = {8, 1, cpp_wcwidth};

// The width of each step over TEXT.
std::vector<int> step_widths(const std::string &text, const cpp_char_column_policy &p,
                             std::vector<cpp_decoded_char> *chars = nullptr) {
  // The walker is given a pointer and a length, so it reads exactly text.size() bytes.
  cpp_display_width_computation dw(text.data(), text.size(), p);
  std::vector<int> widths;
  while (!dw.at_end()) {
    cpp_decoded_char c;
    // Each call takes one step and returns that step's width. A step is either one decoded
    // character or one byte that does not begin a valid sequence, which is why the three-byte
    // surrogate gives three steps.
    widths.push_back(dw.process_next_codepoint(&c));
    if (chars)
      chars->push_back(c);
  }
  return widths;
}

// Column arithmetic for the tab cases: after "a" the tab runs from column 1 to the stop at 8,
// giving 7. After eight characters the walker is already at column 8, so the tab runs on to 16,
// giving 8 rather than 0.
TEST(DisplayWidth, Steps) {
  const cpp_char_column_policy invalid_3 = {8, 3, cpp_wcwidth};
  struct {
    const char *name;
    std::string text;
    std::vector<int> widths;
  } cases[] = {
      {"tab", "a\tb", {1, 7, 1}},
      {"tab at column 8", "12345678\t", {1, 1, 1, 1, 1, 1, 1, 1, 8}},
      {"U+4E00", "\xE4\xB8\x80", {2}},
      {"U+0301", "e\xCC\x81", {1, 0}},
      {"U+1FAE9", "\xF0\x9F\xAB\xA9", {1}},
      {"U+E0100", "\xF3\xA0\x84\x80", {0}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {1}},
      {"0xFF", "\xFF", {3}},
      {"lone continuation", "\x80", {3}},
      {"overlong", "\xC0\x80", {3, 3}},
      {"surrogate", "\xED\xA0\x80", {3, 3, 3}},
      {"cut short", "\xE4\xB8", {3, 3}},
      {"five-byte form", "\xF8\x88\x80\x80\x80", {1}},
  };
  for (const auto &c : cases) {
    // Each case's name is in the trace, so a failing case can be picked out of the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(step_widths(c.text, invalid_3), c.widths);
  }
}

// A tab and a wide character decode normally, but 0xFF does not. Its end_byte is still one past
// it, so the walker always moves forward.
TEST(DisplayWidth, DecodedCharacters) {
  std::vector<cpp_decoded_char> chars;
  std::string text = "\t\xE4\xB8\x80\xFF";
  step_widths(text, policy, &chars);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_TRUE(chars[0].is_decoded);
  EXPECT_EQ(chars[0].code_point, 9u);
  EXPECT_EQ(chars[1].code_point, 0x4E00u);
  // first_byte and end_byte bound the character's bytes, with end_byte exclusive: offset 1 up to
  // offset 4.
  EXPECT_EQ(chars[1].first_byte, text.data() + 1);
  EXPECT_EQ(chars[1].end_byte, text.data() + 4);
  EXPECT_FALSE(chars[2].is_decoded);
  EXPECT_EQ(chars[2].end_byte, text.data() + 5);
}

TEST(DisplayWidth, AdvancingPastAWideCharacter) {
  std::string text = "\xE4\xB8\x80x";
  cpp_display_width_computation dw(text.data(), text.size(), policy);
  // Only one column is asked for, but a two-column character cannot be split, so the whole
  // character is taken and 2 is returned.
  EXPECT_EQ(dw.advance_display_cols(1), 2);
  EXPECT_EQ(dw.bytes_consumed(), 3);
  // Only "x" remains, so asking for 5 columns gives back the single column that is there.
  EXPECT_EQ(dw.advance_display_cols(5), 1);
  EXPECT_TRUE(dw.at_end());
  EXPECT_EQ(dw.cells_consumed(), 3);
}

TEST(DisplayWidth, ColumnConversions) {
  const cpp_char_column_policy invalid_2 = {8, 2, cpp_wcwidth};
  // Byte column 10 lies past a four-byte line, and past the end each byte counts as one column, so
  // the result is 10.
  EXPECT_EQ(cpp_byte_column_to_display_column("abcd", 4, 10, policy), 10);
  // Byte column 1 cuts the two-byte character short. Its first byte is then measured alone as
  // invalid, which under invalid_2 is 2 columns. Covering both bytes gives the character's own
  // width of 1.
  EXPECT_EQ(cpp_byte_column_to_display_column("\xC3\xA9x", 3, 1, invalid_2), 2);
  EXPECT_EQ(cpp_byte_column_to_display_column("\xC3\xA9x", 3, 2, invalid_2), 1);
  // The trace is "a" to column 1, the tab to 8, and "b" to 9.
  EXPECT_EQ(cpp_byte_column_to_display_column("a\tb", 3, 3, policy), 9);
  // Column 1 falls inside the wide character, so the result is the byte after that whole
  // character.
  EXPECT_EQ(cpp_display_column_to_byte_column("\xE4\xB8\x80x", 4, 1, policy), 3);
  EXPECT_EQ(cpp_display_column_to_byte_column("\xE4\xB8\x80x", 4, 3, policy), 4);
  EXPECT_EQ(cpp_display_column_to_byte_column("ab", 2, 5, policy), 5);
  // Display column 4 falls inside the tab, which covers columns 1 to 8, so the result is the tab's
  // own byte column, 2.
  EXPECT_EQ(cpp_display_column_to_byte_column("a\tb", 3, 4, policy), 2);
}

// The constructor checks its policy: zero tab stops and a null width function both abort with an
// internal compiler error naming it.
TEST(DisplayWidthDeathTest, TabStopsMustBePositive) {
  const cpp_char_column_policy zero_tabs = {0, 1, cpp_wcwidth};
  EXPECT_EXIT(cpp_display_width_computation("a", 1, zero_tabs),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in cpp_display_width_computation");
  const cpp_char_column_policy no_width = {8, 1, nullptr};
  EXPECT_EXIT(cpp_display_width_computation("a", 1, no_width),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in cpp_display_width_computation");
}

} // namespace
