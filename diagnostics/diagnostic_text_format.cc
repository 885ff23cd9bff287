// The text output format: prefixes, location texts, suffixes, fix-it lines
// for tools and the -Werror summary.
#include "diagnostics/diagnostic_text_format.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "diagnostics/color.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_diagram.h"
#include "diagnostics/diagnostic_path.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/source_location.h"
#include "diagnostics/source_text.h"
#include "diagnostics/text-art/canvas.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// Prints nothing unless at least one diagnostic was counted as DIAG_WERROR. When werror_requested
// is set, the line says "all warnings" are treated as errors; otherwise it says "some", for
// warnings promoted one at a time.
diagnostic_text_output_format::~diagnostic_text_output_format() {
  if (m_context.kind_counts[DIAG_WERROR] == 0)
    return;
  pp_verbatim(m_context.printer,
              m_context.werror_requested ? "%s: all warnings being treated as errors"
                                         : "%s: some warnings being treated as errors",
              progname);
  pp_newline_and_flush(m_context.printer);
}

void diagnostic_text_output_format::on_begin_diagnostic(
    const diagnostic_info &diagnostic) {
  // Delegates to the context's starter hook rather than building the prefix here, so a context can
  // install its own starter, such as default_diagnostic_starter below.
  m_context.starter_callback(&m_context, &diagnostic);
}

void diagnostic_text_output_format::on_end_diagnostic(const diagnostic_info &diagnostic,
                                                      diagnostic_t orig_diag_kind) {
  m_context.finalizer_callback(&m_context, &diagnostic, orig_diag_kind);
}

// The prefix is taken off the printer so the diagram's rows are not led by the location prefix. It
// is put back afterwards so the rest of the diagnostic keeps it. Each canvas row is indented by
// two spaces.
void diagnostic_text_output_format::on_diagram(const diagnostic_diagram &diagram) {
  pretty_printer *pp = m_context.printer;
  char *saved_prefix = pp_take_prefix(pp);
  pp_newline(pp);
  diagram.get_canvas().print_to_pp(pp, "  ");
  pp_newline(pp);
  pp_set_prefix(pp, saved_prefix);
  pp_flush(pp);
}

// Execution paths, one event a line: thread by thread, and indented by
// stack depth for the inline form.
void print_path_as_text(diagnostic_context *context, const diagnostic_path *path) {
  // PATH_FORMAT_NONE prints nothing at all, not even thread headers.
  if (context->path_format == PATH_FORMAT_NONE)
    return;
  pretty_printer *pp = context->printer;
  char *saved_prefix = pp_take_prefix(pp);
  const char *path_cs = colorize_start(pp->show_color, "path");
  const char *path_ce = colorize_stop(pp->show_color);
  // All events are scanned once per thread, so each event appears under its own thread. The number
  // shown is the event's overall index plus one, so it can skip within a thread. For example,
  // events with thread ids 0,1,0 print (1) and (3) under thread 0, then (2) under thread 1.
  for (unsigned t = 0; t < path->num_threads(); t++) {
    // A thread header appears only when the path has more than one thread.
    if (path->num_threads() > 1) {
      label_string name = path->get_thread(t).get_name(pp->show_color);
      pp_printf(pp, "Thread: %qs", name.text);
      pp_newline(pp);
      // The label text is freed only when the label owns it.
      if (name.owned)
        free(name.text);
    }
    for (unsigned i = 0; i < path->num_events(); i++) {
      const diagnostic_event &event = path->get_event(i);
      if (event.get_thread_id() != t)
        continue;
      // The inline form indents by stack depth plus one pairs of spaces: depth 0 gets two spaces
      // and depth 2 gets six.
      if (context->path_format == PATH_FORMAT_INLINE_EVENTS)
        for (int d = 0; d <= event.get_stack_depth(); d++)
          pp_string(pp, "  ");
      char *location_text =
          context->get_location_text(expand_location(event.get_location()));
      label_string desc = event.get_desc(pp->show_color);
      // The location text already ends in ":", so a line reads as the location, then the DIAG_PATH
      // kind text in the path colour, then "(n)" and the event description.
      pp_printf(pp, "%s %s%s%s(%u) %s", location_text, path_cs,
                diagnostic_kind_text[DIAG_PATH], path_ce, i + 1, desc.text);
      if (context->show_path_depths)
        pp_printf(pp, " [depth %i]", event.get_stack_depth());
      pp_newline(pp);
      free(location_text);
      if (desc.owned)
        free(desc.text);
    }
  }
  // Restores the prefix taken at the start, so later output of the same diagnostic keeps its
  // prefix.
  pp_set_prefix(pp, saved_prefix);
  pp_flush(pp);
}

// Hooks.

void default_diagnostic_starter(diagnostic_context *context,
                                const diagnostic_info *diagnostic) {
  // The include or module chain is printed first, so those "In file included from" lines come
  // before the message line that carries the prefix.
  context->report_current_module(diagnostic->message.rich_loc->get_loc());
  // This prefix stays on the printer for the message text; default_diagnostic_finalizer takes it
  // off while the source quote is printed.
  pp_set_prefix(context->printer, diagnostic_build_prefix(context, diagnostic));
}

void default_diagnostic_start_span_fn(diagnostic_context *context, expanded_location s) {
  char *text = context->get_location_text(s);
  pp_string(context->printer, text);
  free(text);
  pp_newline(context->printer);
}

// The prefix is removed so the source quote and caret lines are not led by the location. The
// newline ends the message line before the quote begins.
void default_diagnostic_finalizer(diagnostic_context *context,
                                  const diagnostic_info *diagnostic, diagnostic_t) {
  pretty_printer *pp = context->printer;
  char *saved_prefix = pp_take_prefix(pp);
  pp_set_prefix(pp, nullptr);
  pp_newline(pp);
  tolvar_assert(diagnostic->rich_loc);
  context->maybe_show_locus(*diagnostic->rich_loc, diagnostic->kind, pp);
  pp_set_prefix(pp, saved_prefix);
  pp_flush(pp);
}

// Location text and prefix.

int convert_column_unit(file_cache &fc, diagnostics_column_unit column_unit, int tabstop,
                        expanded_location s) {
  // A column of zero or less means the location has no column; this is reported as -1.
  if (s.column <= 0)
    return -1;
  switch (column_unit) {
  case COLUMN_UNIT_DISPLAY:
    // Counts display columns using the tabstop from diagnostic_column_policy, so a tab can count
    // as several columns.
    return location_compute_display_column(fc, s, diagnostic_column_policy(tabstop));
  case COLUMN_UNIT_BYTE:
    return s.column;
  }
  // Every enumerator returns above; this is reached only if column_unit holds a value outside the
  // enumeration.
  tolvar_unreachable();
}

int diagnostic_context::converted_column(expanded_location s) const {
  tolvar_assert(source_file_cache);
  int column = convert_column_unit(*source_file_cache, column_unit_setting, tabstop, s);
  if (column <= 0)
    return -1;
  // Shifts the 1-based converted column to the configured origin. With column_origin 1, column 5
  // stays 5; with column_origin 0, it becomes 4.
  return column_origin + column - 1;
}

char *diagnostic_context::get_location_text(const expanded_location &s) const {
  pretty_printer *pp = printer;
  const char *locus_cs = colorize_start(pp->show_color, "locus");
  const char *locus_ce = colorize_stop(pp->show_color);
  const char *file = s.file ? s.file : progname;

  // Room for ":" and two ints.
  static char line_col[32];
  // line_col is static and outlives the call, so it must be cleared each time. Its text is copied
  // into the returned string before the function returns.
  line_col[0] = '\0';
  if (strcmp(file, special_fname_builtin) != 0 && s.line != 0) {
    // With show_column off, or when the location has no column, only ":line" is written.
    int col = show_column ? converted_column(s) : -1;
    if (col >= 0)
      snprintf(line_col, sizeof line_col, ":%d:%d", s.line, col);
    else
      snprintf(line_col, sizeof line_col, ":%d", s.line);
  }
  return build_message_string("%s%s%s:%s", locus_cs, file, line_col, locus_ce);
}

char *diagnostic_build_prefix(diagnostic_context *context,
                              const diagnostic_info *diagnostic) {
  tolvar_assert(diagnostic->kind >= 0 && diagnostic->kind < DIAG_KIND_COUNT);
  // Kind, as asserted above, indexes both tables. A kind whose colour entry is null gets no colour
  // codes around its text.
  const char *text = diagnostic_kind_text[diagnostic->kind];
  const char *color = diagnostic_kind_color[diagnostic->kind];
  bool show_color = context->printer->show_color;
  const char *text_cs = "", *text_ce = "";
  if (color) {
    text_cs = colorize_start(show_color, color);
    text_ce = colorize_stop(show_color);
  }
  // Uses location 0 of the rich location, its primary location. The result reads as that location
  // text followed by a space and the kind text, for example "foo.c:3:7: " followed by the kind
  // text.
  expanded_location s = diagnostic->message.rich_loc->get_expanded_location(0);
  char *location_text = context->get_location_text(s);
  char *result = build_message_string("%s %s%s%s", location_text, text_cs, text, text_ce);
  free(location_text);
  return result;
}

char *file_name_as_prefix(diagnostic_context *context, const char *file) {
  bool show_color = context->printer->show_color;
  // Only "file:" is coloured; the trailing space comes after the colour stop.
  return build_message_string("%s%s:%s ", colorize_start(show_color, "locus"), file,
                              colorize_stop(show_color));
}

// A module map: an ordinary map for a module below the macro locations.
static bool module_map_p(const line_map_ordinary *map) {
  // A null map is never a module map.
  return map && map->start_location < 0x70000000 && map->reason == LC_MODULE;
}

void diagnostic_context::report_current_module(location_t where) {
  // A pending newline is emitted before anything else, so the include chain starts on a fresh
  // line.
  if (printer->newline_pending) {
    pp_newline(printer);
    printer->newline_pending = false;
  }
  // Predefined and unknown locations have no include chain to report.
  if (where <= PREDEFINED_LOCATION)
    return;
  const line_map_ordinary *map = nullptr;
  linemap_resolve_location(line_table, where, RESOLVE_TO_DEFINITION, &map);
  // Consecutive diagnostics from the same map print their chain only once.
  if (!map || map == last_include_map)
    return;
  // Recorded before the seen-check, so the same map is not looked up again by the next diagnostic.
  last_include_map = map;
  if (includes_seen_p(map))
    return;

  // Message indexes: include, module and import wordings, each with its
  // continuation form at index + 1.
  static const char *const messages[] = {nullptr,
                                         "                 from",
                                         "In file included from",
                                         "        included from",
                                         "In module",
                                         "of module",
                                         "In module imported at",
                                         "imported at"};
  // need_inc is true on the first pass, so index 0 is never chosen. After the first pass msg is at
  // least 1, which means the null entry is never printed.
  bool first = true, need_inc = true;
  bool was_module = module_map_p(map);
  pretty_printer *pp = printer;
  const char *locus_cs = colorize_start(pp->show_color, "locus");
  const char *locus_ce = colorize_stop(pp->show_color);
  // Walks outward through the including maps until includes_seen_p says the chain above has
  // already been described, or the main file is reached.
  do {
    location_t include_loc = map->included_from;
    map = linemap_included_from_linemap(line_table, map);
    bool is_module = module_map_p(map);
    expanded_location s = {};
    s.file = map->to_file;
    s.line = static_cast<int>(SOURCE_LINE(map, include_loc));
    s.column = static_cast<int>(SOURCE_COLUMN(map, include_loc));
    char line_col[32] = "";
    if (s.line != 0) {
      // Only the innermost entry, the first one printed, gets a column; outer entries show the
      // line only.
      int col = first && show_column ? converted_column(s) : -1;
      if (col >= 0)
        snprintf(line_col, sizeof line_col, ":%d:%d", s.line, col);
      else
        snprintf(line_col, sizeof line_col, ":%d", s.line);
    }
    // Trace for a.h included from b.h:3, which is included from main.c:5. The first pass gives msg
    // 2, printing "In file included from b.h:3:col". The second pass has need_inc false, so msg is
    // 0+1 = 1, printing "                 from main.c:5" after ",\n".
    int msg = was_module ? 6 : is_module ? 4 : need_inc ? 2 : 0;
    if (!first)
      ++msg;
    // Module entries are joined with ", " on one line; include entries each start a new line.
    const char *sep = first ? "" : was_module ? ", " : ",\n";
    char *text = build_message_string("%s%s %s%s%s%s", sep, messages[msg], locus_cs,
                                      map->to_file, line_col, locus_ce);
    pp_string(pp, text);
    free(text);
    first = false;
    // After a module entry, the next include uses the "included from" wording again: index 2, plus
    // one when not first.
    need_inc = was_module;
    was_module = is_module;
  } while (!includes_seen_p(map));
  pp_string(pp, ":");
  pp_newline(pp);
}

// Returns true when the chain above the map need not be printed. For an LC_RENAME map, the module
// check looks at the map that included it.
bool diagnostic_context::includes_seen_p(const line_map_ordinary *map) {
  // The main file is never described.
  if (map->included_from == NO_LOCATION)
    return true;
  const line_map_ordinary *probe = map;
  if (map->reason == LC_RENAME)
    probe = linemap_included_from_linemap(line_table, map);
  // Module maps are never recorded, so their chain is described each time it is reached.
  if (module_map_p(probe))
    return false;
  // The set is created on first use and is keyed by the include location, so the same #include
  // point is described only once. The result of add is the answer.
  if (!includes_seen_set)
    includes_seen_set = new hash_key_set<location_t, location_hash>();
  return includes_seen_set->add(map->included_from);
}

// Suffixes.

char *get_cwe_url(int cwe) {
  // Returns a new string that the caller frees, as print_any_cwe does.
  return xasprintf("https://cwe.mitre.org/data/definitions/%i.html", cwe);
}

void diagnostic_context::print_any_cwe(const diagnostic_info &diagnostic) {
  // Nothing is printed without metadata or when the CWE number is 0.
  if (!diagnostic.metadata)
    return;
  int cwe = diagnostic.metadata->get_cwe();
  if (!cwe)
    return;
  pretty_printer *pp = printer;
  char *saved_prefix = pp_take_prefix(pp);
  pp_string(pp, " [");
  pp_string(pp, colorize_start(pp->show_color, diagnostic_kind_color[diagnostic.kind]));
  // The CWE link is only added when the printer emits URLs; the text " [CWE-n]" is printed either
  // way, in the kind's colour.
  if (pp->url_format != URL_FORMAT_NONE) {
    char *url = get_cwe_url(cwe);
    pp_begin_url(pp, url);
    free(url);
  }
  pp_printf(pp, "CWE-%i", cwe);
  pp_set_prefix(pp, saved_prefix);
  if (pp->url_format != URL_FORMAT_NONE)
    pp_end_url(pp);
  pp_string(pp, colorize_stop(pp->show_color));
  pp_character(pp, ']');
}

void diagnostic_context::print_any_rules(const diagnostic_info &diagnostic) {
  if (!diagnostic.metadata)
    return;
  pretty_printer *pp = printer;
  // Adds one bracketed suffix per rule. Rules whose description is null are skipped entirely,
  // along with their URL.
  for (unsigned i = 0; i < diagnostic.metadata->get_num_rules(); i++) {
    const diagnostic_metadata::rule &rule = diagnostic.metadata->get_rule(i);
    char *desc = rule.make_description();
    if (!desc)
      continue;
    char *saved_prefix = pp_take_prefix(pp);
    pp_string(pp, " [");
    pp_string(pp, colorize_start(pp->show_color, diagnostic_kind_color[diagnostic.kind]));
    char *url = nullptr;
    if (pp->url_format != URL_FORMAT_NONE) {
      url = rule.make_url();
      if (url)
        pp_begin_url(pp, url);
    }
    pp_string(pp, desc);
    pp_set_prefix(pp, saved_prefix);
    if (url)
      pp_end_url(pp);
    free(url);
    pp_string(pp, colorize_stop(pp->show_color));
    pp_character(pp, ']');
    free(desc);
  }
}

void diagnostic_context::print_option_information(const diagnostic_info &diagnostic,
                                                  diagnostic_t orig_diag_kind) {
  if (!option_name_callback)
    return;
  // The hook receives both the original kind and the current kind. A null result means no option
  // suffix is printed.
  char *option_text = option_name_callback(this, diagnostic.option_index, orig_diag_kind,
                                           diagnostic.kind);
  if (!option_text)
    return;
  char *url = nullptr;
  // A URL is requested only when the printer emits URLs and a URL hook exists; otherwise the
  // option name is printed as plain text.
  if (printer->url_format != URL_FORMAT_NONE && option_url_callback)
    url = option_url_callback(this, diagnostic.option_index, option_lang_mask);
  pretty_printer *pp = printer;
  pp_string(pp, " [");
  pp_string(pp, colorize_start(pp->show_color, diagnostic_kind_color[diagnostic.kind]));
  if (url)
    pp_begin_url(pp, url);
  pp_string(pp, option_text);
  if (url)
    pp_end_url(pp);
  pp_string(pp, colorize_stop(pp->show_color));
  pp_character(pp, ']');
  free(url);
  free(option_text);
}

// Fix-it lines for tools.

void print_escaped_string(pretty_printer *pp, const char *text) {
  tolvar_assert(pp);
  tolvar_assert(text);
  pp_character(pp, '"');
  // Backslash, quote, tab and newline get short escapes, and printable ASCII passes through
  // unchanged. Every other byte, including "\r", becomes a three-digit octal escape. For example,
  // byte 0xE9 (233) splits into 3, 5 and 1, giving "\351".
  for (const char *ch = text; *ch; ch++) {
    unsigned char c = (unsigned char)*ch;
    switch (c) {
    case '\\':
      pp_string(pp, "\\\\");
      break;
    case '"':
      pp_string(pp, "\\\"");
      break;
    case '\t':
      pp_string(pp, "\\t");
      break;
    case '\n':
      pp_string(pp, "\\n");
      break;
    default:
      if (c >= 0x20 && c < 0x7f) {
        pp_character(pp, c);
      } else {
        // Five bytes hold the backslash, three digits and the terminating NUL.
        char octal[5];
        snprintf(octal, sizeof octal, "\\%o%o%o", (c >> 6) & 3, (c >> 3) & 7, c & 7);
        pp_string(pp, octal);
      }
      break;
    }
  }
  pp_character(pp, '"');
}

void print_parseable_fixits(file_cache &fc, pretty_printer *pp, rich_location *richloc,
                            diagnostics_column_unit column_unit, int tabstop) {
  tolvar_assert(pp);
  tolvar_assert(richloc);
  // The prefix is cleared so each line starts exactly with "fix-it:". It is restored after the
  // loop.
  char *saved_prefix = pp_take_prefix(pp);
  pp_set_prefix(pp, nullptr);
  for (unsigned i = 0; i < richloc->get_num_fixit_hints(); i++) {
    const fixit_hint *hint = richloc->get_fixit_hint(i);
    expanded_location start = expand_location(hint->get_start_loc());
    expanded_location next = expand_location(hint->get_next_loc());
    pp_string(pp, "fix-it:");
    print_escaped_string(pp, start.file);
    // Prints {startline:startcol-nextline:nextcol}, where next is the location just past the
    // replaced range. Columns use the same unit as the diagnostics, and a location with no column
    // prints -1.
    pp_printf(pp, ":{%i:%i-%i:%i}:", start.line,
              convert_column_unit(fc, column_unit, tabstop, start), next.line,
              convert_column_unit(fc, column_unit, tabstop, next));
    print_escaped_string(pp, hint->get_string());
    pp_newline(pp);
  }
  pp_set_prefix(pp, saved_prefix);
}

// Counts decimal digits of a non-negative value: 0 gives 1, and 1234 goes 1234→123→12→1, giving 4.
int num_digits(int value) {
  tolvar_assert(value >= 0);
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    digits++;
  }
  return digits;
}

// Returns a newly allocated string from xvasprintf; callers free it, as get_location_text's
// results are freed above.
char *build_message_string(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  char *str = xvasprintf(msg, ap);
  va_end(ap);
  return str;
}
