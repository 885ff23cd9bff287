// Display width of source text: the walker that measures a byte range in
// terminal cells, and conversions between byte and display columns.
#ifndef PREPROCESSOR_DISPLAY_WIDTH_H
#define PREPROCESSOR_DISPLAY_WIDTH_H

#include <cstddef>

#include "preprocessor/charsets/char_properties.h"

struct cpp_char_column_policy {
  // Distance between tab stops; at least 1.
  int tab_stop_cells;
  // Cells for one byte that does not start valid UTF-8.
  int invalid_byte_width;
  int (*width_fn)(cppchar_t c);
};

struct cpp_decoded_char {
  const char *first_byte;
  const char *end_byte;
  bool is_decoded;
  cppchar_t code_point;
};

// Lives on the caller's stack; consumes one character per step.
class cpp_display_width_computation {
public:
  cpp_display_width_computation(const char *data, size_t data_length,
                                const cpp_char_column_policy &policy);
  // The character's width; call only while bytes remain.
  int process_next_codepoint(cpp_decoded_char *out);
  // Consumes characters until N cells are passed or the range ends; the
  // cells actually advanced, more than N after a wide character or a tab.
  int advance_display_cols(int n);
  int bytes_consumed() const { return static_cast<int>(cursor - range_start); }
  int cells_consumed() const { return cells_so_far; }
  bool at_end() const { return remaining_bytes == 0; }

private:
  const char *const range_start;
  const char *cursor;
  size_t remaining_bytes;
  const cpp_char_column_policy &column_policy;
  int cells_so_far;
};

// Bytes wanted past the end of the line count one cell each.
int cpp_byte_column_to_display_column(const char *data, int data_length, int column,
                                      const cpp_char_column_policy &policy);
// A column inside a wide character maps to the byte after it; past the end
// of the line, one byte per missing cell.
int cpp_display_column_to_byte_column(const char *data, int data_length, int display_col,
                                      const cpp_char_column_policy &policy);

#endif
