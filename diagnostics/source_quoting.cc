// Quoting of source lines under a diagnostic: margins and line numbers,
// the source text, and carets and range underlines beneath it.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "diagnostics/color.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/source_location.h"
#include "diagnostics/source_text.h"
#include "preprocessor/rich_location.h"
#include "support/fancy_abort.h"

namespace {

struct layout_point {
  int line;
  int byte_column;
  int display_column;
};

struct layout_range {
  layout_point start;
  layout_point finish;
  range_display_kind kind;
  layout_point caret;
  unsigned original_idx;
};

struct line_span {
  int first_line;
  int last_line;
};

// Prints one decoded character; NUL and "\r" as blanks.
void default_print_decoded_ch(pretty_printer *pp, const cpp_decoded_char &ch) {
  for (const char *c = ch.first_byte; c != ch.end_byte; ++c)
    pp_character(pp, *c == '\0' || *c == '\r' ? ' ' : *c);
}

void print_byte_escape(pretty_printer *pp, char c) {
  char text[8];
  snprintf(text, sizeof text, "<%02x>", static_cast<unsigned char>(c));
  pp_string(pp, text);
}

bool printable_ascii_p(cppchar_t c) { return c >= 0x20 && c <= 0x7e; }

int escape_as_unicode_width(cppchar_t c) {
  if (printable_ascii_p(c))
    return cpp_wcwidth(c);
  if (c < 0x80 || c <= 0xffff)
    return 8;
  return c <= 0xfffff ? 9 : 10;
}

void escape_as_unicode_print(pretty_printer *pp, const cpp_decoded_char &ch) {
  if (!ch.is_decoded) {
    for (const char *c = ch.first_byte; c != ch.end_byte; ++c)
      print_byte_escape(pp, *c);
    return;
  }
  if (printable_ascii_p(ch.code_point))
    pp_character(pp, static_cast<int>(ch.code_point));
  else {
    char text[16];
    snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(ch.code_point));
    pp_string(pp, text);
  }
}

int escape_as_bytes_width(cppchar_t c) {
  if (printable_ascii_p(c))
    return cpp_wcwidth(c);
  if (c < 0x80)
    return 4;
  if (c < 0x800)
    return 8;
  return c < 0x10000 ? 12 : 16;
}

void escape_as_bytes_print(pretty_printer *pp, const cpp_decoded_char &ch) {
  if (ch.is_decoded && printable_ascii_p(ch.code_point)) {
    pp_character(pp, static_cast<int>(ch.code_point));
    return;
  }
  for (const char *c = ch.first_byte; c != ch.end_byte; ++c)
    pp_printf(pp, "<%02x>", static_cast<unsigned char>(*c));
}

typedef void (*print_decoded_ch_fn)(pretty_printer *pp, const cpp_decoded_char &ch);

// The colours of ranges; state -1 is plain text, 0 the diagnostic kind's.
struct colorizer {
  pretty_printer *pp;
  diagnostic_t kind;
  int current_state;

  void set_state(int state) {
    if (state == current_state)
      return;
    if (current_state != -1)
      pp_string(pp, colorize_stop(pp->show_color));
    current_state = state;
    if (state == -1)
      return;
    if (state < -1)
      tolvar_unreachable();
    const char *name =
        state == 0 ? diagnostic_kind_color[kind] : (state % 2 == 1 ? "range1" : "range2");
    if (name)
      pp_string(pp, colorize_start(pp->show_color, name));
  }
};

struct layout {
  diagnostic_context *context;
  file_cache *cache;
  pretty_printer *pp;
  cpp_char_column_policy policy;
  print_decoded_ch_fn print_ch;
  expanded_location primary;
  int primary_display_column;
  colorizer colors;
  bool path_kind;
  std::vector<layout_range> ranges;
  std::vector<line_span> spans;
  int linenum_width;
  int x_offset_display;

  int display_column_of(const char *file, int line, int byte_column) {
    expanded_location x = {file, line, byte_column, nullptr, false};
    return location_compute_display_column(*cache, x, policy);
  }
  // Columns of a range start or caret count from the character's start.
  int start_display_column(const char *file, int line, int byte_column) {
    if (byte_column <= 0)
      return display_column_of(file, line, byte_column);
    return display_column_of(file, line, byte_column - 1) + 1;
  }

  void start_annotation_line(char margin_char = ' ') {
    if (context->source_printing.show_line_numbers) {
      int pad = std::max(linenum_width - 3, 0);
      for (int i = 0; i < pad; ++i)
        pp_character(pp, ' ');
      for (int i = pad; i < linenum_width; ++i)
        pp_character(pp, margin_char);
      pp_string(pp, " |");
    }
  }

  void print_newline() {
    colors.set_state(-1);
    pp_newline(pp);
  }

  int range_state(unsigned idx) const { return path_kind ? 0 : static_cast<int>(idx); }

  // The range that covers the point, or null; a point outside the
  // non-blank part of the line counts only when it is a caret.
  const layout_range *state_at(int line, int column, int first_non_blank,
                               int last_non_blank, bool bytes, bool *draw_caret) {
    for (const layout_range &r : ranges) {
      if (r.kind == LINES_WITHOUT_RANGE)
        continue;
      int sc = bytes ? r.start.byte_column : r.start.display_column;
      int fc = bytes ? r.finish.byte_column : r.finish.display_column;
      bool inside = (line > r.start.line && line < r.finish.line) ||
                    (line == r.start.line && column >= sc &&
                     (r.start.line != r.finish.line || column <= fc)) ||
                    (line == r.finish.line && line != r.start.line && column <= fc);
      if (!inside)
        continue;
      int cc = bytes ? r.caret.byte_column : r.caret.display_column;
      *draw_caret = r.kind == RANGE_WITH_CARET && r.caret.line == line && cc == column;
      if (!*draw_caret && (column < first_non_blank || column > last_non_blank))
        return nullptr;
      return &r;
    }
    return nullptr;
  }
};

bool add_range(layout &lay, const location_range &loc_range, unsigned idx) {
  const line_maps *set = line_table;
  source_range src = get_range_from_loc(set, loc_range.loc);
  expanded_location start =
      linemap_client_expand_location_to_spelling_point(set, src.start, ASPECT_START);
  expanded_location finish =
      linemap_client_expand_location_to_spelling_point(set, src.finish, ASPECT_FINISH);
  expanded_location caret =
      linemap_client_expand_location_to_spelling_point(set, loc_range.loc, ASPECT_CARET);
  const char *file = lay.primary.file;
  // File names compare as strings: one name may be held twice.
  auto same_file = [file](const char *f) { return f && strcmp(f, file) == 0; };
  if (!same_file(start.file) || !same_file(finish.file))
    return false;
  if (loc_range.display_kind == RANGE_WITH_CARET && !same_file(caret.file))
    return false;
  range_display_kind kind = loc_range.display_kind;
  if (start.column == 0 || finish.column == 0 || caret.column == 0)
    kind = LINES_WITHOUT_RANGE;
  layout_range r;
  r.start = {start.line, start.column,
             lay.start_display_column(file, start.line, start.column)};
  r.finish = {finish.line, finish.column,
              lay.display_column_of(file, finish.line, finish.column)};
  r.caret = {caret.line, caret.column,
             lay.start_display_column(file, caret.line, caret.column)};
  r.kind = kind;
  r.original_idx = idx;
  if (start.line > finish.line) {
    if (!lay.ranges.empty())
      return false;
    r.start = r.finish = r.caret;
  }
  lay.ranges.push_back(r);
  return true;
}

void calculate_line_spans(layout &lay) {
  std::vector<line_span> all;
  all.push_back({lay.primary.line, lay.primary.line});
  for (const layout_range &r : lay.ranges) {
    tolvar_assert(r.start.line <= r.finish.line);
    all.push_back({r.start.line, r.finish.line});
  }
  std::stable_sort(all.begin(), all.end(), [](const line_span &a, const line_span &b) {
    return a.first_line != b.first_line ? a.first_line < b.first_line
                                        : a.last_line < b.last_line;
  });
  int slack = lay.context->source_printing.show_line_numbers ? 2 : 1;
  lay.spans.push_back(all[0]);
  for (size_t i = 1; i < all.size(); ++i) {
    line_span &current = lay.spans.back();
    if (all[i].first_line <= current.last_line + slack)
      current.last_line = std::max(current.last_line, all[i].last_line);
    else
      lay.spans.push_back(all[i]);
  }
}

// Shifts a long line so that the caret stays in view.
void calculate_x_offset(layout &lay) {
  int max_width = lay.context->source_printing.max_width;
  if (max_width <= 0 || max_width == INT_MAX)
    return;
  char_span line = lay.cache->get_source_line(lay.primary.file, lay.primary.line);
  if (!line.ptr)
    return;
  size_t len = line.len;
  while (len > 0 && strchr(" \t\r", line.ptr[len - 1]))
    --len;
  int eol = cpp_byte_column_to_display_column(line.ptr, static_cast<int>(len),
                                              static_cast<int>(len), lay.policy);
  int caret = lay.primary_display_column;
  if (caret == 0 || caret > eol)
    return;
  int left = lay.context->source_printing.show_line_numbers ? lay.linenum_width + 3 : 1;
  if (eol + left <= max_width)
    return;
  int right = std::min(eol - caret, 10);
  if (right + left < max_width && caret + left > max_width - right) {
    lay.x_offset_display = caret + left - (max_width - right);
    if (eol - lay.x_offset_display < 2)
      lay.x_offset_display = 0;
  }
}

// Prints the source line; returns the first and last non-blank columns.
void print_source_line(layout &lay, int row, const char *line, int line_bytes,
                       int *first_non_blank, int *last_non_blank) {
  lay.colors.set_state(-1);
  if (lay.context->source_printing.show_line_numbers) {
    char margin[32];
    snprintf(margin, sizeof margin, "%*i | ", lay.linenum_width, row);
    pp_string(lay.pp, margin);
  } else
    pp_character(lay.pp, ' ');
  while (line_bytes > 0 && strchr(" \t\r", line[line_bytes - 1]))
    --line_bytes;
  *first_non_blank = *last_non_blank = 0;
  cpp_display_width_computation dw(line, static_cast<size_t>(line_bytes), lay.policy);
  int skipped = dw.advance_display_cols(lay.x_offset_display);
  for (int i = lay.x_offset_display; i < skipped; ++i)
    pp_character(lay.pp, ' ');
  while (!dw.at_end()) {
    int byte_column = dw.bytes_consumed() + 1;
    int display_column = dw.cells_consumed() + 1;
    cpp_decoded_char ch;
    int width = dw.process_next_codepoint(&ch);
    if (lay.context->source_printing.colorize_source) {
      bool caret = false;
      const layout_range *r = lay.state_at(row, byte_column, 0, INT_MAX, true, &caret);
      lay.colors.set_state(r ? lay.range_state(r->original_idx) : -1);
    }
    bool blank = *ch.first_byte == ' ' || *ch.first_byte == '\t';
    if (!blank) {
      if (!*first_non_blank)
        *first_non_blank = display_column;
      *last_non_blank = display_column + width - 1;
    }
    if (*ch.first_byte == '\t') {
      for (int i = 0; i < width; ++i)
        pp_character(lay.pp, ' ');
    } else {
      lay.print_ch(lay.pp, ch);
    }
  }
  lay.print_newline();
}

void print_annotation_line(layout &lay, int row, int first_non_blank,
                           int last_non_blank) {
  bool covered = false;
  for (const layout_range &r : lay.ranges) {
    if (r.kind == LINES_WITHOUT_RANGE)
      break;
    if (r.start.line <= row && row <= r.finish.line) {
      covered = true;
      break;
    }
  }
  if (!covered)
    return;
  int x_bound = lay.primary_display_column + 1;
  for (const layout_range &r : lay.ranges) {
    if (r.start.line > row)
      continue;
    if (r.finish.line == row)
      x_bound = std::max(x_bound, r.finish.display_column + 1);
    else if (r.finish.line > row)
      x_bound = std::max(x_bound, last_non_blank + 1);
  }
  lay.start_annotation_line();
  pp_character(lay.pp, ' ');
  for (int column = lay.x_offset_display + 1; column < x_bound; ++column) {
    bool caret = false;
    const layout_range *r =
        lay.state_at(row, column, first_non_blank, last_non_blank, false, &caret);
    if (r) {
      lay.colors.set_state(lay.range_state(r->original_idx));
      char c = r->original_idx < 3
                   ? lay.context->source_printing.caret_chars[r->original_idx]
                   : '^';
      pp_character(lay.pp, caret ? c : '~');
    } else {
      lay.colors.set_state(-1);
      pp_character(lay.pp, ' ');
    }
  }
  lay.print_newline();
}

void print_ruler(layout &lay) {
  int max_width = lay.context->source_printing.max_width;
  int last = lay.x_offset_display + max_width;
  struct row {
    int divisor;
    bool only_at_tens;
  };
  std::vector<row> rows;
  if (last > 99)
    rows.push_back({100, true});
  rows.push_back({10, true});
  rows.push_back({1, false});
  for (const row &r : rows) {
    lay.start_annotation_line();
    pp_character(lay.pp, ' ');
    for (int column = lay.x_offset_display + 1; column <= last; ++column) {
      if (r.only_at_tens && column % 10 != 0)
        pp_character(lay.pp, ' ');
      else
        pp_character(lay.pp, '0' + (column / r.divisor) % 10);
    }
    pp_newline(lay.pp);
  }
}

} // namespace

void diagnostic_context::maybe_show_locus(const rich_location &richloc,
                                          diagnostic_t diagnostic_kind,
                                          pretty_printer *pp) {
  location_t loc = richloc.get_loc();
  if (!source_printing.enabled || loc <= PREDEFINED_LOCATION)
    return;
  if (loc == last_quoted_location && richloc.get_num_fixit_hints() == 0 &&
      richloc.get_num_locations() == 1 && !richloc.get_range(0)->label)
    return;
  last_quoted_location = loc;
  show_locus(richloc, diagnostic_kind, pp);
}

void diagnostic_context::show_locus(const rich_location &richloc,
                                    diagnostic_t diagnostic_kind, pretty_printer *pp) {
  tolvar_assert(source_file_cache);
  layout lay;
  lay.context = this;
  lay.cache = source_file_cache;
  lay.pp = pp ? pp : printer;
  lay.policy = diagnostic_column_policy(tabstop);
  lay.print_ch = default_print_decoded_ch;
  if (richloc.escape_on_output_p()) {
    lay.policy.invalid_byte_width = 4;
    switch (escape_format) {
    case ESCAPE_FORMAT_UNICODE:
      lay.policy.width_fn = escape_as_unicode_width;
      lay.print_ch = escape_as_unicode_print;
      break;
    case ESCAPE_FORMAT_BYTES:
      lay.policy.width_fn = escape_as_bytes_width;
      lay.print_ch = escape_as_bytes_print;
      break;
    default:
      tolvar_unreachable();
    }
  }
  lay.primary = richloc.get_expanded_location(0);
  if (!lay.primary.file)
    return;
  lay.primary_display_column =
      lay.start_display_column(lay.primary.file, lay.primary.line, lay.primary.column);
  lay.path_kind = diagnostic_kind == DIAG_PATH;
  lay.colors = {lay.pp, diagnostic_kind, -1};
  lay.x_offset_display = 0;
  for (unsigned i = 0; i < richloc.get_num_locations(); ++i)
    add_range(lay, *richloc.get_range(i), i);
  calculate_line_spans(lay);
  int last_line = lay.spans.back().last_line;
  lay.linenum_width = last_line < 0 ? 0 : num_digits(last_line);
  if (lay.spans.size() > 1)
    lay.linenum_width = std::max(lay.linenum_width, 3);
  lay.linenum_width = std::max(lay.linenum_width, source_printing.min_margin_width - 1);
  calculate_x_offset(lay);
  if (source_printing.show_ruler)
    print_ruler(lay);

  for (size_t i = 0; i < lay.spans.size(); ++i) {
    const line_span &span = lay.spans[i];
    if (source_printing.show_line_numbers) {
      if (i > 0) {
        for (int d = 0; d < lay.linenum_width + 1; ++d)
          pp_character(lay.pp, '.');
        pp_newline(lay.pp);
      }
    } else if (i > 0 || lay.primary.line > span.last_line) {
      expanded_location heading = lay.primary;
      if (lay.primary.line < span.first_line || lay.primary.line > span.last_line) {
        const layout_range *found = nullptr;
        for (const layout_range &r : lay.ranges)
          if (r.start.line >= span.first_line && r.start.line <= span.last_line) {
            found = &r;
            break;
          }
        tolvar_assert(found);
        heading.line = found->start.line;
        heading.column = found->start.byte_column;
      }
      start_span_callback(this, heading);
    }
    for (int row = span.first_line; row <= span.last_line; ++row) {
      char_span line = source_file_cache->get_source_line(lay.primary.file, row);
      if (!line.ptr)
        continue;
      int first_non_blank, last_non_blank;
      print_source_line(lay, row, line.ptr, static_cast<int>(line.len), &first_non_blank,
                        &last_non_blank);
      print_annotation_line(lay, row, first_non_blank, last_non_blank);
    }
  }
  lay.colors.set_state(-1);
}
