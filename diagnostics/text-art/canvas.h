// A grid of styled characters, printed with colours and hyperlinks.
#ifndef DIAGNOSTICS_TEXT_ART_CANVAS_H
#define DIAGNOSTICS_TEXT_ART_CANVAS_H

#include <cstddef>
#include <vector>

#include "diagnostics/text-art/types.h"

class pretty_printer;

namespace text_art {

class style_manager;
class styled_string;

class canvas {
public:
  // Filled with blanks of the plain style.
  canvas(size sz, const style_manager &sm);

  size get_size() const { return m_size; }
  const styled_unichar &get(coord c) const;

  void paint(coord c, const styled_unichar &ch);
  // Paints left to right; a wide character takes two cells, of which only
  // the first is painted.
  void paint_text(coord c, const styled_string &text);
  void fill(rect r, const styled_unichar &ch);
  void debug_fill();

  // The last x of row Y that is not a plain blank, or -1.
  int get_final_x_in_row(int y) const;

  // Each row after PER_LINE_PREFIX (or none), without trailing blanks.
  void print_to_pp(pretty_printer *pp, const char *per_line_prefix = nullptr) const;
  void debug(bool styled) const;

private:
  size_t index(coord c) const;

  size m_size;
  std::vector<styled_unichar> m_cells;
  const style_manager &m_style_mgr;
};

} // namespace text_art

#endif
