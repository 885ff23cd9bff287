// The diagnostic context: its state, set-up, configuration, tear-down and
// the option classifier that decides whether a diagnostic is wanted.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_client_data_hooks.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_format_json.h"
#include "diagnostics/diagnostic_format_sarif.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/edit_context.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/source_location.h"
#include "diagnostics/text-art/theme.h"
#include "diagnostics/urlifier.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// ORDER KIND
const char *const diagnostic_kind_text[DIAG_KIND_COUNT + 1] = {
    "",
    "",
    "fatal error: ",
    "internal compiler error: ",
    "error: ",
    "sorry, unimplemented: ",
    "warning: ",
    "anachronism: ",
    "note: ",
    "debug: ",
    "path: ",
    "pedwarn: ",
    "permerror: ",
    "error: ",
    "internal compiler error: ",
    "must-not-happen"};

// ORDER KIND
const char *const diagnostic_kind_color[DIAG_KIND_COUNT + 1] = {
    nullptr, nullptr, "error", "error", "error", "error", "warning", "warning",
    "note",  "note",  "path",  nullptr, nullptr, nullptr, "error",   nullptr};

// Zero-initialised as a global until initialize() runs.
diagnostic_context global_diagnostic_context;
diagnostic_context *const global_dc = &global_diagnostic_context;

const char *progname;

void diagnostic_context::initialize(int n_opts) {
  // Installed first so a failed check during the rest of set-up is already reported through the
  // context.
  set_fancy_abort_handler(report_failed_check);
  // Both objects live in xmalloc'd memory with placement new, so finish() must run their
  // destructors explicitly and free the memory rather than use delete.
  printer = new (xmalloc(sizeof(pretty_printer))) pretty_printer(0);
  source_file_cache = new (xmalloc(sizeof(file_cache))) file_cache();

  memset(kind_counts, 0, sizeof kind_counts);
  werror_requested = false;
  option_count = n_opts;
  // The classifier keeps its own copy of the option count, which bounds every option index it
  // accepts.
  option_classifier.init(n_opts);

  source_printing.enabled = false;
  // Must follow the printer's creation, since it reads the printer's output stream; the printer's
  // line cutoff is the starting width.
  diagnostic_set_caret_max_width(this, printer->line_cutoff);
  for (char &c : source_printing.caret_chars)
    c = '^';

  show_cwe = false;
  show_rules = false;
  path_format = PATH_FORMAT_NONE;
  show_path_depths = false;
  show_option_requested = false;
  abort_on_error = false;
  show_column = false;
  pedantic_errors = false;
  permissive = false;
  permissive_option = 0;
  fatal_errors = false;
  inhibit_warnings = false;
  warn_system_headers = false;
  max_errors = 0;

  starter_callback = default_diagnostic_starter;
  start_span_callback = default_diagnostic_start_span_fn;
  finalizer_callback = default_diagnostic_finalizer;
  internal_error_callback = nullptr;
  option_enabled_callback = nullptr;
  option_state = nullptr;
  option_name_callback = nullptr;
  option_url_callback = nullptr;
  option_lang_mask = 0;
  current_urlifier = nullptr;
  last_quoted_location = NO_LOCATION;
  last_include_map = nullptr;
  client_opaque_data = nullptr;
  lock_depth = 0;
  inhibit_notes = false;
  source_printing.colorize_source = false;
  source_printing.show_labels = false;
  source_printing.show_line_numbers = false;
  source_printing.min_margin_width = 0;
  source_printing.show_ruler = false;
  report_bug = false;
  extra_output_kind = 0;

  // Any other value leaves extra_output_kind at 0.
  if (const char *value = getenv("TOLVAR_EXTRA_DIAGNOSTIC_OUTPUT")) {
    if (!strcmp(value, "fixits-v1"))
      extra_output_kind = 1;
    else if (!strcmp(value, "fixits-v2"))
      extra_output_kind = 2;
  }

  column_unit_setting = COLUMN_UNIT_DISPLAY;
  column_origin = 1;
  tabstop = 8;
  escape_format = ESCAPE_FORMAT_UNICODE;
  active_edit_context = nullptr;
  group_depth = 0;
  group_emission_count = 0;

  // Text is the default format; diagnostic_output_format_init replaces it only for the JSON and
  // SARIF formats.
  output_format = new diagnostic_text_output_format(*this);
  inlining_locations_callback = nullptr;
  ice_handler_callback = nullptr;
  includes_seen_set = nullptr;
  client_data_hooks = nullptr;
  text_art_theme = nullptr;

  // LANG set to exactly "C" picks the ASCII theme; anything else, including an unset LANG, picks
  // the emoji theme.
  const char *lang = getenv("LANG");
  set_text_art_charset(lang && !strcmp(lang, "C") ? TEXT_ART_CHARSET_ASCII
                                                  : TEXT_ART_CHARSET_EMOJI);
}

// Each field is cleared once its object is gone, so a second call is harmless.
void diagnostic_context::finish() {
  // The format's destructor may still print (the -Werror summary, a log).
  delete output_format;
  // The format is deleted first, while the printer and file cache still exist, so anything its
  // destructor prints still has somewhere to go.
  output_format = nullptr;

  delete text_art_theme;
  text_art_theme = nullptr;

  // Paired with the placement new in initialize: explicit destructor, then free.
  if (source_file_cache) {
    source_file_cache->~file_cache();
    free(source_file_cache);
    source_file_cache = nullptr;
  }

  option_classifier.fini();

  if (printer) {
    printer->~pretty_printer();
    free(printer);
    printer = nullptr;
  }

  delete active_edit_context;
  active_edit_context = nullptr;

  delete includes_seen_set;
  includes_seen_set = nullptr;
  delete client_data_hooks;
  client_data_hooks = nullptr;
  delete current_urlifier;
  current_urlifier = nullptr;
}

// Each setter deletes the object it replaces, so the context owns whatever it is given and the
// caller must not delete it.
void diagnostic_context::set_output_format(diagnostic_output_format *format) {
  delete output_format;
  output_format = format;
}

void diagnostic_context::set_urlifier(urlifier *u) {
  delete current_urlifier;
  current_urlifier = u;
}

void diagnostic_context::set_client_data_hooks(diagnostic_client_data_hooks *hooks) {
  delete client_data_hooks;
  client_data_hooks = hooks;
}

void diagnostic_context::set_option_hooks(option_enabled_fn enabled, void *state,
                                          option_name_fn name, option_url_fn url,
                                          unsigned lang_mask) {
  option_enabled_callback = enabled;
  option_state = state;
  option_name_callback = name;
  option_url_callback = url;
  option_lang_mask = lang_mask;
}

void diagnostic_context::initialize_input_context(diagnostic_input_charset_callback ccb,
                                                  bool should_skip_bom) {
  source_file_cache->initialize_input_context(ccb, should_skip_bom);
}

// Asserts that the file cache exists, so this is valid only after initialize().
void diagnostic_context::create_edit_context() {
  delete active_edit_context;
  active_edit_context = nullptr;
  tolvar_assert(source_file_cache);
  active_edit_context = new edit_context(*source_file_cache);
}

// A negative value means automatic; any other value is cast straight to the rule enum.
void diagnostic_context::color_init(int value) {
  diagnostic_color_rule_t rule =
      value < 0 ? COLOR_RULE_AUTO : (diagnostic_color_rule_t)value;
  printer->show_color = colorize_init(rule);
}

void diagnostic_context::urls_init(int value) {
  diagnostic_url_rule_t rule = value < 0 ? URL_RULE_AUTO : (diagnostic_url_rule_t)value;
  printer->url_format = determine_url_format(rule);
}

void diagnostic_output_format_init(diagnostic_context *context,
                                   const char *base_file_name,
                                   diagnostics_output_format format,
                                   bool json_formatting) {
  // The text case returns without touching the context, leaving the format initialize() installed
  // or whatever format was set later.
  switch (format) {
  case OUTPUT_FORMAT_TEXT:
    return;
  case OUTPUT_FORMAT_JSON_STDERR:
    diagnostic_output_format_init_json_stderr(context, json_formatting);
    return;
  case OUTPUT_FORMAT_JSON_FILE:
    diagnostic_output_format_init_json_file(context, json_formatting, base_file_name);
    return;
  case OUTPUT_FORMAT_SARIF_STDERR:
    diagnostic_output_format_init_sarif_stderr(context, json_formatting);
    return;
  case OUTPUT_FORMAT_SARIF_FILE:
    diagnostic_output_format_init_sarif_file(context, json_formatting, base_file_name);
    return;
  }
  tolvar_unreachable();
}

// The old theme is dropped first, so TEXT_ART_CHARSET_NONE leaves no theme, and emit_diagram then
// draws nothing.
void diagnostic_context::set_text_art_charset(diagnostic_text_art_charset charset) {
  delete text_art_theme;
  text_art_theme = nullptr;
  switch (charset) {
  case TEXT_ART_CHARSET_NONE:
    return;
  case TEXT_ART_CHARSET_ASCII:
    text_art_theme = new text_art::ascii_theme();
    return;
  case TEXT_ART_CHARSET_UNICODE:
    text_art_theme = new text_art::unicode_theme();
    return;
  case TEXT_ART_CHARSET_EMOJI:
    text_art_theme = new text_art::emoji_theme();
    return;
  }
  tolvar_unreachable();
}

int get_terminal_width() {
  // A COLUMNS value that is not a positive number, such as "abc" or "0", counts as unset.
  if (const char *s = getenv("COLUMNS")) {
    int n = atoi(s);
    if (n > 0)
      return n;
  }
  return INT_MAX;
}

// A zero width on a terminal is taken from COLUMNS; one column is then reserved. COLUMNS=80 gives
// 79. A zero width off a terminal, or a result of zero or less, means no limit (INT_MAX).
void diagnostic_set_caret_max_width(diagnostic_context *context, int value) {
  if (value == 0 && isatty(fileno(context->printer->buffer->output_stream)))
    value = get_terminal_width();
  if (value != 0)
    value--;
  context->source_printing.max_width = value <= 0 ? INT_MAX : value;
}

void diagnostic_context::end_group() {
  // Only the outermost end_group reaches the format, and only when the group emitted at least one
  // diagnostic.
  if (--group_depth == 0) {
    if (group_emission_count > 0)
      output_format->on_end_group();
    group_emission_count = 0;
  }
}

void diagnostic_context::emit_diagram(const diagnostic_diagram &diagram) {
  if (!text_art_theme)
    return;
  tolvar_assert(output_format);
  output_format->on_diagram(diagram);
}

// The option classifier.

void diagnostic_option_classifier::init(int n) {
  option_count = n;
  // Made at the first setting: most runs set none.
  per_option_kind = nullptr;
  // The history array of an earlier run is reused, not dropped.
  pragma_history_count = 0;
  // Dropped here, unlike the history: pushes made before this point no longer apply.
  free(push_stack);
  push_stack = nullptr;
  push_count = 0;
}

// The history array is left alone: entries may still be read after fini.
void diagnostic_option_classifier::fini() {
  free(per_option_kind);
  per_option_kind = nullptr;
  free(push_stack);
  push_stack = nullptr;
  push_count = 0;
}

diagnostic_t
diagnostic_option_classifier::classify_diagnostic(const diagnostic_context *context,
                                                  int option_index, diagnostic_t new_kind,
                                                  location_t where) {
  // An out-of-range option or kind changes nothing; the check also bounds the per_option_kind
  // index below.
  if (option_index < 0 || option_index >= option_count || new_kind >= DIAG_KIND_COUNT)
    return DIAG_UNSPECIFIED;

  // xcalloc zeroes the array, and zero is DIAG_UNSPECIFIED, so every option starts without an
  // override.
  if (!per_option_kind)
    per_option_kind =
        static_cast<diagnostic_t *>(xcalloc(size_t(option_count), sizeof(diagnostic_t)));
  diagnostic_t old_kind = per_option_kind[option_index];
  // A command-line setting such as -Werror=name.
  if (where == NO_LOCATION) {
    per_option_kind[option_index] = new_kind;
    return old_kind;
  }

  // A location-bound setting: remember the command-line state first so a
  // pop can return to it.
  if (old_kind == DIAG_UNSPECIFIED) {
    // The command-line state is recorded as DIAG_IGNORED when the option-enabled hook says the
    // option is off, otherwise DIAG_ANY (enabled, kind chosen by the caller).
    old_kind = context->option_enabled_callback &&
                       !context->option_enabled_callback(
                           option_index, context->option_lang_mask, context->option_state)
                   ? DIAG_IGNORED
                   : DIAG_ANY;
    per_option_kind[option_index] = old_kind;
  }
  for (int i = pragma_history_count - 1; i >= 0; i--)
    if (pragma_history[i].option == option_index) {
      old_kind = pragma_history[i].kind;
      break;
    }

  // The history grows by one entry per call and is never shrunk; pops add entries too.
  pragma_history = static_cast<history_entry *>(
      xrealloc(pragma_history, (pragma_history_count + 1) * sizeof(history_entry)));
  pragma_history[pragma_history_count++] = {where, option_index, new_kind};
  return old_kind;
}

void diagnostic_option_classifier::push() {
  push_stack = static_cast<int *>(xrealloc(push_stack, (push_count + 1) * sizeof(int)));
  push_stack[push_count++] = pragma_history_count;
}

// A pop records where the matching push began; with no push outstanding it records 0.
void diagnostic_option_classifier::pop(location_t where) {
  int jump_to = 0;
  if (push_count)
    jump_to = push_stack[--push_count];
  pragma_history = static_cast<history_entry *>(
      xrealloc(pragma_history, (pragma_history_count + 1) * sizeof(history_entry)));
  pragma_history[pragma_history_count++] = {where, jump_to, DIAG_POP};
}

diagnostic_t diagnostic_option_classifier::update_effective_level_from_pragmas(
    diagnostic_info *diagnostic) const {
  if (pragma_history_count == 0 || diagnostic->inlining_locations.is_empty())
    return DIAG_UNSPECIFIED;

  for (location_t loc : diagnostic->inlining_locations) {
    for (int i = pragma_history_count - 1; i >= 0; i--) {
      const history_entry &entry = pragma_history[i];
      // Entries that compare below the location being checked are skipped.
      if (linemap_compare_locations(line_table, entry.location, loc) < 0)
        continue;
      // Jumping lets the search pass over every entry made between the push and the pop. A pop
      // recorded without a push jumps to 0, which ends the search, so all earlier entries are
      // passed over.
      if (entry.kind == DIAG_POP) {
        // Continue just below the history index the pop returns to.
        i = entry.option;
        continue;
      }
      // An entry for option 0 matches every diagnostic, one for another option matches only that
      // option.
      if (entry.option == 0 || entry.option == diagnostic->option_index) {
        if (entry.kind != DIAG_UNSPECIFIED) {
          diagnostic->kind = entry.kind;
          return entry.kind;
        }
      }
    }
  }
  return DIAG_UNSPECIFIED;
}

diagnostic_t diagnostic_option_classifier::get_current_override(int option_index) const {
  tolvar_assert(option_index >= 0 && option_index < option_count);
  return per_option_kind ? per_option_kind[option_index] : DIAG_UNSPECIFIED;
}

bool diagnostic_context::diagnostic_enabled(diagnostic_info *diagnostic) {
  get_any_inlining_info(diagnostic);

  if (diagnostic->option_index == 0 || diagnostic->option_index == permissive_option)
    return true;

  if (option_enabled_callback &&
      !option_enabled_callback(diagnostic->option_index, option_lang_mask, option_state))
    return false;

  if (option_classifier.update_effective_level_from_pragmas(diagnostic) ==
      DIAG_UNSPECIFIED) {
    diagnostic_t kind = option_classifier.get_current_override(diagnostic->option_index);
    if (kind != DIAG_UNSPECIFIED && kind != DIAG_ANY)
      diagnostic->kind = kind;
  }
  return diagnostic->kind != DIAG_IGNORED;
}

bool diagnostic_context::warning_enabled_at(location_t loc, int option_index) {
  if (inhibit_warnings)
    return false;
  if (!warn_system_headers && linemap_location_in_system_header_p(line_table, loc))
    return false;
  rich_location richloc(line_table, loc);
  diagnostic_info diagnostic;
  diagnostic.message.rich_loc = &richloc;
  diagnostic.rich_loc = &richloc;
  diagnostic.kind = DIAG_WARNING;
  diagnostic.option_index = option_index;
  return diagnostic_enabled(&diagnostic);
}
