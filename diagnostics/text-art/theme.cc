// The characters of each text-art theme.
#include "diagnostics/text-art/theme.h"

#include "diagnostics/text-art/canvas.h"
#include "support/fancy_abort.h"

namespace text_art {

cppchar_t get_box_drawing_char(directions d) {
  // Indexed by up * 8 + down * 4 + left * 2 + right.
  static const cppchar_t box_chars[16] = {
      0x0020, 0x2576, 0x2574, 0x2500, 0x2577, 0x250C, 0x2510, 0x252C,
      0x2575, 0x2514, 0x2518, 0x2534, 0x2502, 0x251C, 0x2524, 0x253C,
  };
  // Each flag counts as 0 or 1, giving an index from 0 to 15: up and right give 8 + 1 = 9, and all
  // four give 15.
  return box_chars[d.up * 8 + d.down * 4 + d.left * 2 + d.right];
}

// Rows are painted from the tail toward the head. For {2, 5}, UP paints y = 4, 3, 2 with the head
// at 2, and DOWN paints 2, 3, 4 with the head at 4. A range with next <= start paints nothing.
void theme::paint_y_arrow(canvas &canvas, int x, range y_range, y_arrow_dir dir,
                          style_id_t style_id) const {
  bool up = dir == y_arrow_dir::UP;
  cell_kind head = up ? cell_kind::Y_ARROW_UP_HEAD : cell_kind::Y_ARROW_DOWN_HEAD;
  cell_kind tail = up ? cell_kind::Y_ARROW_UP_TAIL : cell_kind::Y_ARROW_DOWN_TAIL;
  int n = y_range.next - y_range.start;
  for (int i = 0; i < n; i++) {
    int y = up ? y_range.next - 1 - i : y_range.start + i;
    canvas.paint({x, y}, get_cell(i == n - 1 ? head : tail, style_id));
  }
}

// ---- ASCII ----

styled_unichar ascii_theme::get_line_art(directions d) const {
  // Any mix of vertical and horizontal, whether corner or junction, gives '+'; no direction at all
  // gives a blank.
  bool vertical = d.up || d.down;
  bool horizontal = d.left || d.right;
  if (vertical && !horizontal)
    return styled_unichar('|');
  if (horizontal && !vertical)
    return styled_unichar('-');
  if (vertical && horizontal)
    return styled_unichar('+');
  return styled_unichar(' ');
}

// ORDER CELL_KIND
cppchar_t ascii_theme::get_cppchar(cell_kind kind) const {
  // Each cell_kind has a case and there is no default, so a new kind must be added here and in
  // unicode_theme. A value outside the enum reaches tolvar_unreachable.
  switch (kind) {
  case cell_kind::RULER_LEFT_EDGE:
  case cell_kind::RULER_BORDER:
  case cell_kind::RULER_VERTICAL_CONNECTOR:
  case cell_kind::RULER_RIGHT_EDGE:
  case cell_kind::TEXT_BORDER_VERTICAL:
  case cell_kind::Y_ARROW_UP_TAIL:
  case cell_kind::Y_ARROW_DOWN_TAIL:
    return '|';
  case cell_kind::RULER_INSIDE:
    return '~';
  case cell_kind::RULER_CONNECTOR_TO_LABEL_BELOW:
  case cell_kind::RULER_CONNECTOR_TO_LABEL_ABOVE:
  case cell_kind::TEXT_BORDER_TOP_LEFT:
  case cell_kind::TEXT_BORDER_TOP_RIGHT:
  case cell_kind::TEXT_BORDER_BOTTOM_LEFT:
  case cell_kind::TEXT_BORDER_BOTTOM_RIGHT:
    return '+';
  case cell_kind::TEXT_BORDER_HORIZONTAL:
    return '-';
  case cell_kind::Y_ARROW_UP_HEAD:
    return '^';
  case cell_kind::Y_ARROW_DOWN_HEAD:
    return 'v';
  }
  tolvar_unreachable();
}

// ---- Unicode ----

styled_unichar unicode_theme::get_line_art(directions d) const {
  // Joins follow get_box_drawing_char, and the result has style id 0.
  return styled_unichar(get_box_drawing_char(d));
}

// ORDER CELL_KIND
cppchar_t unicode_theme::get_cppchar(cell_kind kind) const {
  // Arrow heads are the same ASCII characters as in ascii_theme; only the other kinds differ.
  switch (kind) {
  case cell_kind::RULER_LEFT_EDGE:
    return 0x251C;
  case cell_kind::RULER_INSIDE:
    return 0x2500;
  case cell_kind::RULER_BORDER:
    return 0x253C;
  case cell_kind::RULER_CONNECTOR_TO_LABEL_BELOW:
    return 0x252C;
  case cell_kind::RULER_CONNECTOR_TO_LABEL_ABOVE:
    return 0x2534;
  case cell_kind::RULER_VERTICAL_CONNECTOR:
    return 0x2502;
  case cell_kind::RULER_RIGHT_EDGE:
    return 0x2524;
  case cell_kind::TEXT_BORDER_HORIZONTAL:
    return 0x2500;
  case cell_kind::TEXT_BORDER_VERTICAL:
    return 0x2502;
  case cell_kind::TEXT_BORDER_TOP_LEFT:
    return 0x256D;
  case cell_kind::TEXT_BORDER_TOP_RIGHT:
    return 0x256E;
  case cell_kind::TEXT_BORDER_BOTTOM_LEFT:
    return 0x2570;
  case cell_kind::TEXT_BORDER_BOTTOM_RIGHT:
    return 0x256F;
  case cell_kind::Y_ARROW_UP_HEAD:
    return '^';
  case cell_kind::Y_ARROW_UP_TAIL:
    return 0x2502;
  case cell_kind::Y_ARROW_DOWN_HEAD:
    return 'v';
  case cell_kind::Y_ARROW_DOWN_TAIL:
    return 0x2502;
  }
  tolvar_unreachable();
}

} // namespace text_art
