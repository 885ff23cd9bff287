// The text-art canvas: painting cells and printing rows.
#include "diagnostics/text-art/canvas.h"

#include <cstdio>
#include <string>

#include "diagnostics/pretty_print.h"
#include "diagnostics/text-art/style.h"
#include "diagnostics/text-art/styled_string.h"
#include "support/fancy_abort.h"

namespace text_art {

// Cells are stored row-major. The size is multiplied in size_t so that w*h is not computed in int.
canvas::canvas(size sz, const style_manager &sm)
    : m_size(sz), m_cells(static_cast<size_t>(sz.w) * sz.h, styled_unichar(' ')),
      m_style_mgr(sm) {
  tolvar_assert(sz.w >= 0 && sz.h >= 0);
}

size_t canvas::index(coord c) const {
  tolvar_assert(c.x >= 0 && c.x < m_size.w && c.y >= 0 && c.y < m_size.h);
  // Example: width 10 and coord (3, 2) give index 23.
  return static_cast<size_t>(c.y) * m_size.w + c.x;
}

const styled_unichar &canvas::get(coord c) const { return m_cells[index(c)]; }

void canvas::paint(coord c, const styled_unichar &ch) { m_cells[index(c)] = ch; }

void canvas::paint_text(coord c, const styled_string &text) {
  int x = c.x;
  for (const styled_unichar &ch : text) {
    // There is no check against the right edge beyond index's assertion, so text running past the
    // row's end fails that assertion.
    int width = cpp_wcwidth(ch.get_code());
    // A zero-width character that is not combining has no cell of its own;
    // giving it one would shift the rest of the row on a terminal.
    if (width == 0)
      continue;
    // Any width other than 0, 1 or 2 fails here.
    tolvar_assert(width == 1 || width == 2);
    paint({x, c.y}, ch);
    x += width;
  }
}

void canvas::fill(rect r, const styled_unichar &ch) {
  for (int y = r.top_left.y; y < r.top_left.y + r.sz.h; y++)
    for (int x = r.top_left.x; x < r.top_left.x + r.sz.w; x++)
      paint({x, y}, ch);
}

void canvas::debug_fill() { fill({{0, 0}, m_size}, styled_unichar('*')); }

int canvas::get_final_x_in_row(int y) const {
  tolvar_assert(y >= 0 && y < m_size.h);
  for (int x = m_size.w - 1; x >= 0; x--) {
    const styled_unichar &ch = m_cells[index({x, y})];
    // A blank carrying a non-plain style, such as a coloured background, counts as content and is
    // not trimmed.
    if (ch.get_code() != ' ' || ch.get_style_id() != 0)
      return x;
  }
  return -1;
}

void canvas::print_to_pp(pretty_printer *pp, const char *per_line_prefix) const {
  for (int y = 0; y < m_size.h; y++) {
    if (per_line_prefix)
      pp_string(pp, per_line_prefix);

    // Each row is rendered into its own printer with the same colour and URL settings, so trailing
    // blanks can be trimmed before the row reaches PP.
    pretty_printer line_pp;
    line_pp.show_color = pp->show_color;
    line_pp.url_format = pp->url_format;
    style_id_t cur_style = 0;
    bool skip_next = false;
    int final_x = get_final_x_in_row(y);
    for (int x = 0; x <= final_x; x++) {
      // This skips the cell to the right of a double-width character, which paint_text left
      // unpainted.
      if (skip_next) {
        skip_next = false;
        continue;
      }
      const styled_unichar &ch = m_cells[index({x, y})];
      if (ch.get_style_id() != cur_style) {
        m_style_mgr.print_any_style_changes(&line_pp, cur_style, ch.get_style_id());
        cur_style = ch.get_style_id();
      }
      pp_unicode_character(&line_pp, ch.get_code());
      if (ch.emoji_variant_p())
        pp_unicode_character(&line_pp, 0xFE0F);
      skip_next = ch.double_width_p();
    }
    // The row ends in the plain style, so colours and links do not spill into the prefix or the
    // next row.
    m_style_mgr.print_any_style_changes(&line_pp, cur_style, 0);

    std::string line = pp_formatted_text(&line_pp);
    // For a row of only blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
    // the whole string.
    line.erase(line.find_last_not_of(' ') + 1);
    pp_string(pp, line.c_str());
    pp_newline(pp);
  }
}

void canvas::debug(bool styled) const {
  pretty_printer pp;
  if (styled) {
    pp.show_color = true;
    pp.url_format = determine_url_format(URL_RULE_AUTO);
  }
  // Output goes to stderr and is flushed at once, followed by a final newline.
  pp.buffer->output_stream = stderr;
  print_to_pp(&pp);
  pp_really_flush(&pp);
  fprintf(stderr, "\n");
}

} // namespace text_art
