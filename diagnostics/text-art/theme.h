// Line-drawing themes of text-art diagrams: ASCII, Unicode box drawing, and
// Unicode with emoji.
#ifndef DIAGNOSTICS_TEXT_ART_THEME_H
#define DIAGNOSTICS_TEXT_ART_THEME_H

#include "diagnostics/text-art/types.h"

namespace text_art {

class canvas;

// The light box-drawing character that joins the neighbours in D.
cppchar_t get_box_drawing_char(directions d);

class theme {
public:
  // ORDER CELL_KIND: the roles of diagram characters.
  enum class cell_kind {
    RULER_LEFT_EDGE = 0,
    RULER_INSIDE = 1,
    RULER_BORDER = 2,
    RULER_CONNECTOR_TO_LABEL_BELOW = 3,
    RULER_CONNECTOR_TO_LABEL_ABOVE = 4,
    RULER_VERTICAL_CONNECTOR = 5,
    RULER_RIGHT_EDGE = 6,
    TEXT_BORDER_HORIZONTAL = 7,
    TEXT_BORDER_VERTICAL = 8,
    TEXT_BORDER_TOP_LEFT = 9,
    TEXT_BORDER_TOP_RIGHT = 10,
    TEXT_BORDER_BOTTOM_LEFT = 11,
    TEXT_BORDER_BOTTOM_RIGHT = 12,
    Y_ARROW_UP_HEAD = 13,
    Y_ARROW_UP_TAIL = 14,
    Y_ARROW_DOWN_HEAD = 15,
    Y_ARROW_DOWN_TAIL = 16
  };
  enum class y_arrow_dir { UP, DOWN };

  virtual ~theme() {}
  virtual bool unicode_p() const = 0;
  virtual bool emojis_p() const = 0;
  virtual styled_unichar get_line_art(directions line_dirs) const = 0;
  virtual cppchar_t get_cppchar(cell_kind kind) const = 0;

  styled_unichar get_cell(cell_kind kind, style_id_t style_id) const {
    return styled_unichar(get_cppchar(kind), false, style_id);
  }

  // A vertical arrow over the rows Y_RANGE of column X, its head at the
  // last row it reaches.
  void paint_y_arrow(canvas &canvas, int x, range y_range, y_arrow_dir dir,
                     style_id_t style_id) const;
};

class ascii_theme : public theme {
public:
  bool unicode_p() const override { return false; }
  bool emojis_p() const override { return false; }
  styled_unichar get_line_art(directions line_dirs) const override;
  cppchar_t get_cppchar(cell_kind kind) const override;
};

class unicode_theme : public theme {
public:
  bool unicode_p() const override { return true; }
  bool emojis_p() const override { return false; }
  styled_unichar get_line_art(directions line_dirs) const override;
  cppchar_t get_cppchar(cell_kind kind) const override;
};

class emoji_theme : public unicode_theme {
public:
  bool emojis_p() const override { return true; }
};

} // namespace text_art

#endif
