// The display-width walker: tabs advance to the next stop, characters take
// what the policy's width function says, undecodable bytes a fixed width.
#include "preprocessor/charsets/display_width.h"

#include <algorithm>

#include "preprocessor/charsets/charset_codec.h"
#include "support/fancy_abort.h"

cpp_display_width_computation::cpp_display_width_computation(
    const char *data, size_t data_length, const cpp_char_column_policy &policy)
    : range_start(data), cursor(data), remaining_bytes(data_length),
      column_policy(policy), cells_so_far(0) {
  // A tab stop of at least 1 keeps the modulo in the tab step defined.
  tolvar_assert(policy.tab_stop_cells >= 1 && policy.width_fn != nullptr);
}

int cpp_display_width_computation::process_next_codepoint(cpp_decoded_char *out) {
  if (out)
    out->first_byte = cursor;
  int width;
  if (*cursor == '\t') {
    cursor++;
    remaining_bytes--;
    // This is the width to the next stop: with stops every 8 cells, a tab at cell 3 takes 5 and
    // one at cell 8 takes a full 8.
    width = column_policy.tab_stop_cells - cells_so_far % column_policy.tab_stop_cells;
    if (out) {
      out->is_decoded = true;
      out->code_point = '\t';
    }
  } else {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(cursor);
    cppchar_t c = 0;
    // The decoder advances p and remaining_bytes only on success. Any failure, including a
    // sequence cut off by the end of the range, falls to the one-byte step below.
    if (one_utf8_to_cppchar(&p, &remaining_bytes, &c) == 0) {
      cursor = reinterpret_cast<const char *>(p);
      width = column_policy.width_fn(c);
      if (out) {
        out->is_decoded = true;
        out->code_point = c;
      }
    } else {
      // One byte at a time, so that what follows a bad byte still counts.
      cursor++;
      remaining_bytes--;
      width = column_policy.invalid_byte_width;
      if (out)
        out->is_decoded = false;
    }
  }
  if (out)
    out->end_byte = cursor;
  cells_so_far += width;
  return width;
}

int cpp_display_width_computation::advance_display_cols(int n) {
  const int start = cells_so_far;
  const int target = start + n;
  // Stops at the first character that reaches or passes the target, so an n of 1 in front of a
  // two-cell character advances 2.
  while (remaining_bytes && cells_so_far < target)
    process_next_codepoint(nullptr);
  return cells_so_far - start;
}

int cpp_byte_column_to_display_column(const char *data, int data_length, int column,
                                      const cpp_char_column_policy &policy) {
  // Columns past the line count one cell each: with 5 bytes and column 8, offset is 3, so the 5
  // bytes are measured and 3 is added.
  const int offset = std::max(0, column - data_length);
  cpp_display_width_computation dw(data, static_cast<size_t>(column - offset), policy);
  while (!dw.at_end())
    dw.process_next_codepoint(nullptr);
  return dw.cells_consumed() + offset;
}

int cpp_display_column_to_byte_column(const char *data, int data_length, int display_col,
                                      const cpp_char_column_policy &policy) {
  cpp_display_width_computation dw(data, static_cast<size_t>(data_length), policy);
  const int avail_display = dw.advance_display_cols(display_col);
  // Cells the line could not supply become bytes one for one: 6 ASCII bytes and a display_col of
  // 10 give 6 + 4 = 10.
  return dw.bytes_consumed() + std::max(0, display_col - avail_display);
}
