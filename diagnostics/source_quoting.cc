// Quoting of source lines under a diagnostic: margins and line numbers,
// the source text, carets and range underlines, labels and fix-it lines.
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
#include "diagnostics/tolvar_rich_location.h"
#include "preprocessor/locations/rich_location.h"
#include "support/fancy_abort.h"
#include "support/sort.h"

namespace {

// Each field is a 1-based column or line. display_column is what the column policy gives after
// expanding tabs and wide characters, while byte_column is the raw column from the location.
struct layout_point {
  int line;
  int byte_column;
  int display_column;
};

// A range already expanded to spelling points in the primary file. original_idx is the range's
// index in the rich_location and is what the label receives to build its text.
struct layout_range {
  layout_point start;
  layout_point finish;
  range_display_kind kind;
  layout_point caret;
  unsigned original_idx;
  const range_label *label;
};

// An inclusive run of lines printed as one block. calculate_line_spans keeps these sorted and
// apart by more than the slack.
struct line_span {
  int first_line;
  int last_line;
};

// Prints one decoded character; NUL and "\r" as blanks.
void default_print_decoded_ch(pretty_printer *pp, const cpp_decoded_char &ch) {
  for (const char *c = ch.first_byte; c != ch.end_byte; ++c)
    pp_character(pp, *c == '\0' || *c == '\r' ? ' ' : *c);
}

// Each escaped byte prints as four cells. The unsigned cast keeps bytes above 0x7f from reaching
// %02x as negative ints.
void print_byte_escape(pretty_printer *pp, char c) {
  char text[8];
  snprintf(text, sizeof text, "<%02x>", static_cast<unsigned char>(c));
  pp_string(pp, text);
}

bool printable_ascii_p(cppchar_t c) { return c >= 0x20 && c <= 0x7e; }

// Must agree with escape_as_unicode_print, since caret and label columns are computed from these
// widths. "<U+XXXX>" is 8 cells up to 0xffff, five hex digits give 9, and six give 10.
int escape_as_unicode_width(cppchar_t c) {
  if (printable_ascii_p(c))
    return cpp_wcwidth(c);
  if (c < 0x80 || c <= 0xffff)
    return 8;
  return c <= 0xfffff ? 9 : 10;
}

void escape_as_unicode_print(pretty_printer *pp, const cpp_decoded_char &ch) {
  // Invalid UTF-8 has no code point, so each raw byte is escaped instead.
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

// Four cells per UTF-8 byte of the encoding. Non-printable ASCII is 1 byte and 4 cells, below
// 0x800 it is 2 bytes and 8, below 0x10000 it is 3 bytes and 12, and above that 4 bytes and 16.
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
    print_byte_escape(pp, *c);
}

typedef void (*print_decoded_ch_fn)(pretty_printer *pp, const cpp_decoded_char &ch);

// Colour states: -1 plain text, -2 fix-it insertion, -3 fix-it deletion,
// 0 the diagnostic kind's colour, k > 0 alternately "range1" and "range2".
struct colorizer {
  pretty_printer *pp;
  diagnostic_t kind;
  int current_state;

  // Writes escapes only on a change of state. A stop always precedes the next start, so colours
  // never nest. Going back to -1 writes only the stop.
  void set_state(int state) {
    if (state == current_state)
      return;
    if (current_state != -1)
      pp_string(pp, colorize_stop(pp->show_color));
    current_state = state;
    const char *name;
    switch (state) {
    case -1:
      return;
    case -2:
      name = "fixit-insert";
      break;
    case -3:
      name = "fixit-delete";
      break;
    case 0:
      name = diagnostic_kind_color[kind];
      break;
    default:
      if (state < 0)
        tolvar_unreachable();
      // Neighbouring ranges alternate colours: 1 and 3 use range1, and 2 and 4 use range2. Range
      // 0, the primary, is state 0.
      name = state % 2 == 1 ? "range1" : "range2";
      break;
    }
    if (name)
      pp_string(pp, colorize_start(pp->show_color, name));
  }
};

// State for quoting one rich_location. build_layout fills it in, and then the print functions read
// it for every line of every span.
struct layout {
  diagnostic_context *context;
  const diagnostic_source_printing_options *options;
  file_cache *cache;
  pretty_printer *pp;
  cpp_char_column_policy policy;
  print_decoded_ch_fn print_ch;
  location_t primary_loc;
  expanded_location primary;
  int primary_display_column;
  colorizer colors;
  // True for path diagnostics, which draw every range in the kind's colour.
  bool path_kind;
  std::vector<layout_range> ranges;
  std::vector<const fixit_hint *> fixits;
  std::vector<line_span> spans;
  int linenum_width;
  // Display columns scrolled off the left edge. Every printing loop starts at this value plus one.
  int x_offset_display;

  int display_column_of(const char *file, int line, int byte_column) {
    expanded_location x = {file, line, byte_column, nullptr, false};
    return location_compute_display_column(*cache, x, policy);
  }
  // Columns of a range start or caret count from the character's start.
  int start_display_column(const char *file, int line, int byte_column) {
    // Gives the display column of the preceding byte plus one, so a multi-cell character is marked
    // at its first cell. Byte column 0 means the column is unknown and is passed through
    // unchanged.
    if (byte_column <= 0)
      return display_column_of(file, line, byte_column);
    return display_column_of(file, line, byte_column - 1) + 1;
  }
  int display_width(const char *text, size_t len) const {
    return cpp_byte_column_to_display_column(text, static_cast<int>(len),
                                             static_cast<int>(len), policy);
  }
  bool in_primary_file(const char *file) const {
    // Names compare as strings: one name may be held twice.
    return file && primary.file && strcmp(file, primary.file) == 0;
  }

  // With line numbers, margin_char fills the last three margin positions, or all of them when the
  // margin is narrower. A width of 4 with '+' prints " +++ |".
  void start_annotation_line(char margin_char = ' ') {
    pp_emit_prefix(pp);
    if (options->show_line_numbers) {
      int pad = std::max(linenum_width - 3, 0);
      for (int i = 0; i < pad; ++i)
        pp_character(pp, ' ');
      for (int i = pad; i < linenum_width; ++i)
        pp_character(pp, margin_char);
      pp_string(pp, " |");
    }
  }

  void print_newline() {
    // Colour is stopped before the newline so it never runs into the next line's prefix.
    colors.set_state(-1);
    pp_newline(pp);
  }

  // Blanks up to DEST; a column already past it starts a new line.
  void move_to_column(int *column, int dest, bool add_left_margin) {
    // A column already beyond dest happens when earlier text overran it. Printing then resumes on
    // a fresh line at x_offset_display.
    if (*column > dest) {
      print_newline();
      if (add_left_margin)
        start_annotation_line();
      *column = x_offset_display;
    }
    for (; *column < dest; ++*column)
      pp_character(pp, ' ');
  }

  int range_state(size_t layout_idx) const {
    return path_kind ? 0 : static_cast<int>(layout_idx);
  }

  bool line_in_spans(int line) const {
    for (const line_span &s : spans)
      if (line >= s.first_line && line <= s.last_line)
        return true;
    return false;
  }

  // The index of the range that covers the point, or -1; a point outside
  // the non-blank part of the line counts only when it is a caret.
  int state_at(int line, int column, int first_non_blank, int last_non_blank, bool bytes,
               bool *draw_caret) const {
    for (size_t i = 0; i < ranges.size(); ++i) {
      const layout_range &r = ranges[i];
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
      // Leading indentation and trailing blanks inside a multi-line range stay unmarked unless the
      // caret is there. print_source_line passes 0 and INT_MAX so nothing is excluded there.
      if (!*draw_caret && (column < first_non_blank || column > last_non_blank))
        return -1;
      return static_cast<int>(i);
    }
    return -1;
  }
};

// Whether two locations can be shown together: both in one file, or both
// spelled the same way inside one macro expansion.
bool compatible_locations_p(location_t a, location_t b) {
  // Reserved locations match only by equality. Different ordinary maps match when they name the
  // same file, as happens when an #include returns. Within one macro map, both points must come
  // from the definition or both from arguments. They are then unwound one step toward spelling and
  // compared again, recursing until ordinary maps are reached.
  const line_maps *set = line_table;
  if (IS_ADHOC_LOC(a))
    a = get_location_from_adhoc_loc(set, a);
  if (IS_ADHOC_LOC(b))
    b = get_location_from_adhoc_loc(set, b);
  if (a < RESERVED_LOCATIONS || b < RESERVED_LOCATIONS)
    return a == b;
  const line_map *map_a = linemap_lookup(set, a);
  const line_map *map_b = linemap_lookup(set, b);
  if (!map_a || !map_b)
    return false;
  if (map_a != map_b) {
    if (linemap_macro_expansion_map_p(map_a) || linemap_macro_expansion_map_p(map_b))
      return false;
    const char *file_a = linemap_check_ordinary(map_a)->to_file;
    const char *file_b = linemap_check_ordinary(map_b)->to_file;
    return file_a && file_b && strcmp(file_a, file_b) == 0;
  }
  if (!linemap_macro_expansion_map_p(map_a))
    return true;
  if (linemap_location_from_macro_definition_p(set, a) !=
      linemap_location_from_macro_definition_p(set, b))
    return false;
  const line_map_macro *macro = linemap_check_macro(map_a);
  return compatible_locations_p(
      linemap_macro_map_loc_unwind_toward_spelling(set, macro, a),
      linemap_macro_map_loc_unwind_toward_spelling(set, macro, b));
}

// Rejects a range whose ends, or whose caret when it has one, lie outside the primary file. It
// also rejects a secondary caret range from an incompatible expansion. The first range added is
// the primary and is exempt from that compatibility check.
bool maybe_add_location_range(layout &lay, const location_range &loc_range, unsigned idx,
                              bool restrict_to_current_line_spans) {
  const line_maps *set = line_table;
  source_range src = get_range_from_loc(set, loc_range.loc);
  expanded_location start =
      linemap_client_expand_location_to_spelling_point(set, src.start, ASPECT_START);
  expanded_location finish =
      linemap_client_expand_location_to_spelling_point(set, src.finish, ASPECT_FINISH);
  expanded_location caret =
      linemap_client_expand_location_to_spelling_point(set, loc_range.loc, ASPECT_CARET);
  if (!lay.in_primary_file(start.file) || !lay.in_primary_file(finish.file))
    return false;
  if (loc_range.display_kind == RANGE_WITH_CARET && !lay.in_primary_file(caret.file))
    return false;
  if (!lay.ranges.empty() && loc_range.display_kind == RANGE_WITH_CARET &&
      !compatible_locations_p(loc_range.loc, lay.primary_loc))
    return false;
  range_display_kind kind = loc_range.display_kind;
  // A column of 0 means unknown, so such a range can only mark its lines.
  if (start.column == 0 || finish.column == 0 || caret.column == 0)
    kind = LINES_WITHOUT_RANGE;
  const char *file = lay.primary.file;
  layout_range r;
  r.start = {start.line, start.column,
             lay.start_display_column(file, start.line, start.column)};
  r.finish = {finish.line, finish.column,
              lay.display_column_of(file, finish.line, finish.column)};
  r.caret = {caret.line, caret.column,
             lay.start_display_column(file, caret.line, caret.column)};
  r.kind = kind;
  r.original_idx = idx;
  r.label = loc_range.label;
  // A reversed or incompatible range collapses to its caret point. Only the first range may be
  // kept that way; later ones are refused.
  if (start.line > finish.line || !compatible_locations_p(src.start, lay.primary_loc) ||
      !compatible_locations_p(src.finish, lay.primary_loc)) {
    if (!lay.ranges.empty())
      return false;
    r.start = r.finish = r.caret;
  }
  // Used by add_location_if_nearby so that a new range can only land on lines already being
  // quoted.
  if (restrict_to_current_line_spans) {
    if (!lay.line_in_spans(r.start.line) || !lay.line_in_spans(r.finish.line))
      return false;
    if (kind == RANGE_WITH_CARET && !lay.line_in_spans(r.caret.line))
      return false;
  }
  lay.ranges.push_back(r);
  return true;
}

// Orders hints by start location. line_corrections merges neighbouring edits and depends on this
// order.
int fixit_cmp(const void *a, const void *b) {
  const fixit_hint *ha = *static_cast<const fixit_hint *const *>(a);
  const fixit_hint *hb = *static_cast<const fixit_hint *const *>(b);
  return static_cast<int>(ha->get_start_loc() - hb->get_start_loc());
}

int line_span_cmp(const void *a, const void *b) {
  const line_span *sa = static_cast<const line_span *>(a);
  const line_span *sb = static_cast<const line_span *>(b);
  if (sa->first_line != sb->first_line)
    return sa->first_line < sb->first_line ? -1 : 1;
  if (sa->last_line != sb->last_line)
    return sa->last_line < sb->last_line ? -1 : 1;
  return 0;
}

// Collects the primary line, each range's lines and each hint's lines, then sorts and merges them.
// Runs whose gap is within the slack are merged. Without line numbers the slack is 1, so 3-4 and
// 5-6 merge into 3-6 while 3-4 and 6 stay apart. With line numbers the slack is 2, so 3-4 and 6
// merge too.
void calculate_line_spans(layout &lay) {
  std::vector<line_span> all;
  all.push_back({lay.primary.line, lay.primary.line});
  for (const layout_range &r : lay.ranges) {
    tolvar_assert(r.start.line <= r.finish.line);
    all.push_back({r.start.line, r.finish.line});
  }
  for (const fixit_hint *hint : lay.fixits) {
    int first = expand_location(hint->get_start_loc()).line;
    int last = expand_location(hint->get_next_loc()).line;
    // A whole inserted line shows above the line it precedes.
    if (hint->ends_with_newline_p() && first > 1)
      --first;
    all.push_back({first, last});
  }
  tolvar_qsort(all.data(), all.size(), sizeof(line_span), line_span_cmp);
  int slack = lay.options->show_line_numbers ? 2 : 1;
  // The primary line's entry guarantees all is never empty.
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
  // Scrolls only when the trimmed line plus the left margin exceeds max_width and the caret sits
  // within the text. Take max_width 80, no line numbers (left 1), a 120-cell line and caret 100.
  // right is min(20,10)=10, and the offset is 100+1-(80-10)=31. The caret is then shown at column
  // 69, with 10 columns after it.
  int max_width = lay.options->max_width;
  if (max_width <= 0 || max_width == INT_MAX)
    return;
  char_span line = lay.cache->get_source_line(lay.primary.file, lay.primary.line);
  if (!line.ptr)
    return;
  size_t len = line.len;
  while (len > 0 && strchr(" \t\r", line.ptr[len - 1]))
    --len;
  int eol = lay.display_width(line.ptr, len);
  int caret = lay.primary_display_column;
  if (caret == 0 || caret > eol)
    return;
  int left = lay.options->show_line_numbers ? lay.linenum_width + 3 : 1;
  if (eol + left <= max_width)
    return;
  int right = std::min(eol - caret, 10);
  if (right + left < max_width && caret + left > max_width - right) {
    lay.x_offset_display = caret + left - (max_width - right);
    // An offset that would leave fewer than two columns of text is dropped.
    if (eol - lay.x_offset_display < 2)
      lay.x_offset_display = 0;
  }
}

// Everything but printing: ranges, fix-its in the primary file, spans,
// margin and horizontal offset.
void build_layout(layout &lay, diagnostic_context *context, const rich_location &richloc,
                  diagnostic_t diagnostic_kind, pretty_printer *pp) {
  // The order matters: ranges come first because spans depend on them. The margin width comes from
  // the last span's last line, and the x offset comes last because it uses the margin width.
  tolvar_assert(context->source_file_cache);
  lay.context = context;
  lay.options = &context->source_printing;
  lay.cache = context->source_file_cache;
  lay.pp = pp ? pp : context->printer;
  lay.policy = diagnostic_column_policy(context->tabstop);
  lay.print_ch = default_print_decoded_ch;
  if (richloc.escape_on_output_p()) {
    // An invalid byte is escaped as "<xx>", so it takes 4 cells.
    lay.policy.invalid_byte_width = 4;
    switch (context->escape_format) {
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
  lay.primary_loc = richloc.get_loc();
  lay.primary = richloc.get_expanded_location(0);
  lay.primary_display_column =
      lay.start_display_column(lay.primary.file, lay.primary.line, lay.primary.column);
  lay.path_kind = diagnostic_kind == DIAG_PATH;
  lay.colors = {lay.pp, diagnostic_kind, -1};
  lay.x_offset_display = 0;
  for (unsigned i = 0; i < richloc.get_num_locations(); ++i)
    maybe_add_location_range(lay, *richloc.get_range(i), i, false);
  for (unsigned i = 0; i < richloc.get_num_fixit_hints(); ++i) {
    const fixit_hint *hint = richloc.get_fixit_hint(i);
    if (lay.in_primary_file(expand_location(hint->get_start_loc()).file) &&
        lay.in_primary_file(expand_location(hint->get_next_loc()).file))
      lay.fixits.push_back(hint);
  }
  tolvar_qsort(lay.fixits.data(), lay.fixits.size(), sizeof(const fixit_hint *),
               fixit_cmp);
  calculate_line_spans(lay);
  int last_line = lay.spans.back().last_line;
  // A last line of 1234 gives a 4-digit margin. More than one span forces at least 3, and
  // min_margin_width minus one is a further lower bound.
  lay.linenum_width = last_line < 0 ? 0 : num_digits(last_line);
  if (lay.spans.size() > 1)
    lay.linenum_width = std::max(lay.linenum_width, 3);
  lay.linenum_width = std::max(lay.linenum_width, lay.options->min_margin_width - 1);
  calculate_x_offset(lay);
}

// Whole lines inserted before ROW, each on a line marked "+".
void print_leading_fixits(layout &lay, int row) {
  // Whole-line insertions print above their row with '+' in the margin. get_length minus one drops
  // the trailing newline.
  for (const fixit_hint *hint : lay.fixits) {
    if (!hint->ends_with_newline_p() ||
        !hint->affects_line_p(line_table, lay.primary.file, row))
      continue;
    lay.colors.set_state(-1);
    lay.start_annotation_line('+');
    pp_character(lay.pp, '+');
    lay.colors.set_state(-2);
    std::string text(hint->get_string(), hint->get_length() - 1);
    pp_string(lay.pp, text.c_str());
    lay.print_newline();
  }
}

// Prints the source line; returns the first and last non-blank columns.
void print_source_line(layout &lay, int row, const char *line, int line_bytes,
                       int *first_non_blank, int *last_non_blank) {
  // Trailing blanks are trimmed before printing. If a wide character straddles the scroll offset,
  // advance_display_cols goes past it, and the cells skipped beyond the offset are padded with
  // blanks.
  lay.colors.set_state(-1);
  pp_emit_prefix(lay.pp);
  if (lay.options->show_line_numbers) {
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
    // Both columns are 1-based and are read before the code point is consumed.
    int byte_column = dw.bytes_consumed() + 1;
    int display_column = dw.cells_consumed() + 1;
    cpp_decoded_char ch;
    int width = dw.process_next_codepoint(&ch);
    if (lay.options->colorize_source) {
      bool caret = false;
      // Colouring tests byte columns against the whole line, so the first and last non-blank
      // columns are not yet known or needed here.
      int r = lay.state_at(row, byte_column, 0, INT_MAX, true, &caret);
      lay.colors.set_state(r >= 0 ? lay.range_state(r) : -1);
    }
    bool blank = *ch.first_byte == ' ' || *ch.first_byte == '\t';
    if (!blank) {
      if (!*first_non_blank)
        *first_non_blank = display_column;
      *last_non_blank = display_column + width - 1;
    }
    // A tab is printed as its expanded width in spaces, keeping annotation columns aligned with
    // display columns.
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
  // Drawing runs up to the furthest needed column. That is at least the primary caret, the finish
  // of a range ending on this row, or the last non-blank column for a range that continues below.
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
    int r = lay.state_at(row, column, first_non_blank, last_non_blank, false, &caret);
    if (r >= 0) {
      lay.colors.set_state(lay.range_state(r));
      // The first three ranges take their caret character from the options and later ones use '^'.
      // Covered cells that are not a caret get '~'.
      char c = r < 3 ? lay.options->caret_chars[r] : '^';
      pp_character(lay.pp, caret ? c : '~');
    } else {
      lay.colors.set_state(-1);
      pp_character(lay.pp, ' ');
    }
  }
  lay.print_newline();
}

struct line_label {
  int state; // the layout range's index
  int column;
  label_string text;
  int display_width;
  int label_line;
  bool has_vbar;
};

// Sorts by column, and at equal columns puts the higher range index first.
int line_label_cmp(const void *a, const void *b) {
  const line_label *la = static_cast<const line_label *>(a);
  const line_label *lb = static_cast<const line_label *>(b);
  if (la->column != lb->column)
    return la->column < lb->column ? -1 : 1;
  // At one column the lower range comes later, so it is drawn higher.
  if (la->state != lb->state)
    return la->state > lb->state ? -1 : 1;
  return 0;
}

// Labels under the carets of ROW, each further label line holding the ones
// that would touch a label to their right.
void print_labels(layout &lay, int row) {
  std::vector<line_label> labels;
  for (size_t i = 0; i < lay.ranges.size(); ++i) {
    const layout_range &r = lay.ranges[i];
    if (!r.label || r.caret.line != row || r.caret.display_column <= lay.x_offset_display)
      continue;
    label_string text = r.label->get_text(r.original_idx);
    if (!text.text)
      continue;
    int width = lay.display_width(text.text, strlen(text.text));
    labels.push_back({static_cast<int>(i), r.caret.display_column, text, width, 0, true});
  }
  if (labels.empty())
    return;
  tolvar_qsort(labels.data(), labels.size(), sizeof(line_label), line_label_cmp);

  int max_label_line = 1;
  int next_column = INT_MAX;
  for (size_t i = labels.size(); i-- > 0;) {
    line_label &label = labels[i];
    if (label.column + label.display_width >= next_column) {
      ++max_label_line;
      // Two labels at the same column: the lower one has no bar, since the upper label's text
      // occupies that column.
      if (label.column == next_column)
        label.has_vbar = false;
    }
    label.label_line = max_label_line;
    next_column = label.column;
  }

  for (int label_line = 0; label_line <= max_label_line; ++label_line) {
    lay.start_annotation_line();
    pp_character(lay.pp, ' ');
    int column = lay.x_offset_display + 1;
    for (const line_label &label : labels) {
      // label_line never rises along the column-sorted vector, so once one label is above this
      // line, all later ones are too.
      if (label.label_line < label_line)
        break;
      if (label.label_line == label_line) {
        lay.move_to_column(&column, label.column, true);
        if (!lay.path_kind)
          lay.colors.set_state(lay.range_state(label.state));
        pp_string(lay.pp, label.text.text);
        lay.colors.set_state(-1);
        column += label.display_width;
      } else if (label.has_vbar) {
        lay.move_to_column(&column, label.column, true);
        lay.colors.set_state(lay.range_state(label.state));
        pp_character(lay.pp, '|');
        lay.colors.set_state(-1);
        ++column;
      }
    }
    lay.print_newline();
  }
  for (line_label &label : labels)
    if (label.text.owned)
      free(label.text.text);
}

// One edit of a line as shown under it; touching edits are joined with
// the source between them.
struct correction {
  // bytes_start..bytes_finish are the inclusive byte columns replaced.
  // printed_start..printed_finish are the display cells the shown text needs.
  int bytes_start, bytes_finish;
  int cols_start, cols_finish;
  int printed_start, printed_finish;
  std::string text;
  int display_width;

  // An insertion replaces nothing, so its finish is one byte before its start.
  bool insertion_p() const { return bytes_start == bytes_finish + 1; }
};

bool range_shown_exactly(const layout &lay, int row, int start_column,
                         int finish_column) {
  for (const layout_range &r : lay.ranges)
    if (r.start.line == row && r.finish.line == row &&
        r.start.display_column == start_column &&
        r.finish.display_column == finish_column)
      return true;
  return false;
}

// Builds the in-line edits for one row, leaving out whole-line insertions.
std::vector<correction> line_corrections(layout &lay, int row) {
  std::vector<correction> corrections;
  for (const fixit_hint *hint : lay.fixits) {
    if (hint->ends_with_newline_p() ||
        !hint->affects_line_p(line_table, lay.primary.file, row))
      continue;
    expanded_location start = expand_location(hint->get_start_loc());
    expanded_location finish = expand_location(hint->get_next_loc());
    // get_next_loc is one past the edit, so subtracting one gives an inclusive finish.
    --finish.column;
    tolvar_assert(finish.column >= start.column - 1);
    correction c;
    c.bytes_start = start.column;
    c.bytes_finish = finish.column;
    c.cols_start = location_compute_display_column(*lay.cache, start, lay.policy);
    c.cols_finish = c.insertion_p()
                        ? c.cols_start - 1
                        : location_compute_display_column(*lay.cache, finish, lay.policy);
    c.text.assign(hint->get_string(), hint->get_length());
    c.display_width = lay.display_width(c.text.data(), c.text.size());
    c.printed_start = c.cols_start;
    c.printed_finish = c.cols_start + c.display_width - 1;
    if (!c.insertion_p())
      c.printed_finish = std::max(c.cols_finish, c.printed_finish);

    if (!corrections.empty()) {
      correction &prev = corrections.back();
      // The new edit is merged when it starts inside the previous edit's printed text but after
      // the bytes it replaced. The source bytes between are copied in, so the merged text reads as
      // the edited line. Take prev replacing bytes 3-4 and the next edit starting at byte 6: one
      // byte, byte 5, is copied.
      if (c.printed_start <= prev.printed_finish &&
          c.bytes_start - 1 >= prev.bytes_finish) {
        char_span line = lay.cache->get_source_line(lay.primary.file, row);
        if (line.ptr && static_cast<long>(line.len) > c.bytes_start - 1) {
          int old_width = prev.display_width;
          prev.text.append(line.ptr + prev.bytes_finish,
                           static_cast<size_t>(c.bytes_start - 1 - prev.bytes_finish));
          prev.text += c.text;
          prev.display_width = lay.display_width(prev.text.data(), prev.text.size());
          prev.bytes_finish = c.bytes_finish;
          prev.cols_finish = c.cols_finish;
          // The printed end grows by exactly as much as the merged text widened.
          prev.printed_finish += prev.display_width - old_width;
          continue;
        }
      }
    }
    corrections.push_back(c);
  }
  return corrections;
}

// Insertions and replacement texts under the line, deletions as "-".
void print_trailing_fixits(layout &lay, int row) {
  std::vector<correction> corrections = line_corrections(lay, row);
  if (corrections.empty())
    return;
  lay.start_annotation_line();
  int column = lay.x_offset_display;
  for (const correction &c : corrections) {
    if (c.insertion_p()) {
      lay.move_to_column(&column, c.printed_start, true);
      lay.colors.set_state(-2);
      pp_string(lay.pp, c.text.c_str());
      lay.colors.set_state(-1);
      column += c.display_width;
      continue;
    }
    // A range underlining exactly the replaced text already marks it.
    if (!(range_shown_exactly(lay, row, c.cols_start, c.cols_finish) &&
          !c.text.empty())) {
      lay.move_to_column(&column, c.cols_start, true);
      lay.colors.set_state(-3);
      for (; column <= c.cols_finish; ++column)
        pp_character(lay.pp, '-');
      lay.colors.set_state(-1);
    }
    if (!c.text.empty()) {
      lay.move_to_column(&column, c.cols_start, true);
      lay.colors.set_state(-2);
      pp_string(lay.pp, c.text.c_str());
      lay.colors.set_state(-1);
      column += c.display_width;
    }
  }
  // When the column is past x_offset_display, this ends the line without starting a new margin.
  lay.move_to_column(&column, lay.x_offset_display, false);
}

// Take max_width 120 and offset 0. The hundreds row shows digits only at 100, 110 and 120. The
// tens row shows a digit every tenth column, and the units row shows one at every column.
void print_ruler(layout &lay) {
  int max_width = lay.options->max_width;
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

// Where a span without the primary line is said to begin.
expanded_location span_heading(const layout &lay, const line_span &span) {
  expanded_location heading = lay.primary;
  if (lay.primary.line >= span.first_line && lay.primary.line <= span.last_line)
    return heading;
  for (const layout_range &r : lay.ranges)
    if (r.start.line >= span.first_line && r.start.line <= span.last_line) {
      heading.line = r.start.line;
      heading.column = r.start.byte_column;
      return heading;
    }
  for (const fixit_hint *hint : lay.fixits) {
    expanded_location start = expand_location(hint->get_start_loc());
    if (start.line >= span.first_line && start.line <= span.last_line)
      return start;
  }
  tolvar_unreachable();
}

} // namespace

// A plain location already quoted just before is skipped: no hints, one range and no label.
// Reserved locations are never quoted.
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
  layout lay;
  build_layout(lay, this, richloc, diagnostic_kind, pp);
  if (!lay.primary.file)
    return;
  if (source_printing.show_ruler)
    print_ruler(lay);

  // Spans are separated by a row of dots when line numbers are shown. Otherwise the span callback
  // prints a heading for each later span, and for a first span lying above the primary line.
  for (size_t i = 0; i < lay.spans.size(); ++i) {
    const line_span &span = lay.spans[i];
    if (source_printing.show_line_numbers) {
      if (i > 0) {
        pp_emit_prefix(lay.pp);
        for (int d = 0; d < lay.linenum_width + 1; ++d)
          pp_character(lay.pp, '.');
        pp_newline(lay.pp);
      }
    } else if (i > 0 || lay.primary.line > span.last_line) {
      start_span_callback(this, span_heading(lay, span));
    }
    for (int row = span.first_line; row <= span.last_line; ++row) {
      char_span line = source_file_cache->get_source_line(lay.primary.file, row);
      // Rows the cache cannot provide are skipped without output.
      if (!line.ptr)
        continue;
      print_leading_fixits(lay, row);
      int first_non_blank, last_non_blank;
      print_source_line(lay, row, line.ptr, static_cast<int>(line.len), &first_non_blank,
                        &last_non_blank);
      print_annotation_line(lay, row, first_non_blank, last_non_blank);
      if (source_printing.show_labels)
        print_labels(lay, row);
      print_trailing_fixits(lay, row);
    }
  }
  // Leaves the output uncoloured after the last line.
  lay.colors.set_state(-1);
}

// Builds a throwaway layout of this rich_location as an error on the global context. The new range
// is added only if the layout would accept it.
bool tolvar_rich_location::add_location_if_nearby(location_t loc,
                                                  bool restrict_to_current_line_spans,
                                                  const range_label *label) {
  layout lay;
  build_layout(lay, global_dc, *this, DIAG_ERROR, nullptr);
  location_range range = {loc, RANGE_WITHOUT_CARET, label};
  if (!maybe_add_location_range(lay, range, 0, restrict_to_current_line_spans))
    return false;
  add_range(loc, RANGE_WITHOUT_CARET, label);
  return true;
}
