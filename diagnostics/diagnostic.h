// The diagnostic context of a run, the kinds of diagnostic and one
// diagnostic on its way through the reporting pipeline.
#ifndef DIAGNOSTICS_DIAGNOSTIC_H
#define DIAGNOSTICS_DIAGNOSTIC_H

#include "diagnostics/pretty_print.h"
#include "preprocessor/locations/line_map.h"
#include "support/hash_set.h"
#include "support/hash_traits.h"
#include "support/vec.h"

class diagnostic_client_data_hooks;
class diagnostic_output_format;
class diagnostic_path;
class diagnostic_diagram;
class edit_context;
class file_cache;
class rich_location;
class urlifier;
struct line_map_ordinary;
namespace json {
class value;
}
namespace text_art {
class theme;
}

// ORDER KIND: diagnostic_kind_text and diagnostic_kind_color follow it.
enum diagnostic_t {
  DIAG_UNSPECIFIED = 0,
  DIAG_IGNORED = 1,
  DIAG_FATAL = 2,
  DIAG_ICE = 3,
  DIAG_ERROR = 4,
  DIAG_SORRY = 5,
  DIAG_WARNING = 6,
  DIAG_ANACHRONISM = 7,
  DIAG_NOTE = 8,
  DIAG_DEBUG = 9,
  DIAG_PATH = 10,
  DIAG_PEDWARN = 11,
  DIAG_PERMERROR = 12,
  // Only a counter index: warnings that -Werror turned into errors.
  DIAG_WERROR = 13,
  DIAG_ICE_NOBT = 14,
  DIAG_KIND_COUNT = 15,
  // A pop entry of the classification history.
  DIAG_POP = 16,
  // Enabled, keeping the kind the caller chose.
  DIAG_ANY = 17
};

extern const char *const diagnostic_kind_text[DIAG_KIND_COUNT + 1];
// Colour capability of each kind, null for none.
extern const char *const diagnostic_kind_color[DIAG_KIND_COUNT + 1];

enum diagnostics_output_format {
  OUTPUT_FORMAT_TEXT = 0,
  OUTPUT_FORMAT_JSON_STDERR = 1,
  OUTPUT_FORMAT_JSON_FILE = 2,
  OUTPUT_FORMAT_SARIF_STDERR = 3,
  OUTPUT_FORMAT_SARIF_FILE = 4
};

enum diagnostic_text_art_charset {
  TEXT_ART_CHARSET_NONE = 0,
  TEXT_ART_CHARSET_ASCII = 1,
  TEXT_ART_CHARSET_UNICODE = 2,
  TEXT_ART_CHARSET_EMOJI = 3
};

enum diagnostics_column_unit { COLUMN_UNIT_DISPLAY = 0, COLUMN_UNIT_BYTE = 1 };

enum diagnostics_escape_format { ESCAPE_FORMAT_UNICODE = 0, ESCAPE_FORMAT_BYTES = 1 };

enum diagnostic_path_format {
  PATH_FORMAT_NONE = 0,
  PATH_FORMAT_SEPARATE_EVENTS = 1,
  PATH_FORMAT_INLINE_EVENTS = 2
};

// Optional facts attached to a diagnostic: a CWE number and rules.
class diagnostic_metadata {
public:
  // Each text it makes is newly allocated (or null) and freed by the caller.
  class rule {
  public:
    virtual ~rule() {}
    virtual char *make_description() const = 0;
    virtual char *make_url() const = 0;
  };

  void add_cwe(int cwe) { m_cwe = cwe; }
  int get_cwe() const { return m_cwe; }
  void add_rule(const rule &r) { m_rules.safe_push(&r); }
  unsigned get_num_rules() const { return m_rules.length(); }
  const rule &get_rule(unsigned idx) const { return *m_rules[idx]; }

private:
  int m_cwe = 0;
  auto_vec<const rule *> m_rules;
};

// One diagnostic on its way through the pipeline.
struct diagnostic_info {
  text_info message;
  rich_location *rich_loc = nullptr;
  const diagnostic_metadata *metadata = nullptr;
  void *client_data = nullptr;
  diagnostic_t kind = DIAG_UNSPECIFIED;
  int option_index = 0;
  auto_vec<location_t, 8> inlining_locations;
  void *abstract_origin = nullptr;
  bool all_system_locations = false;
};

struct diagnostic_context;

// -Werror=/-Wno-error= and the location-bound overrides of options.
struct diagnostic_option_classifier {
  struct history_entry {
    location_t location;
    int option;
    diagnostic_t kind;
  };

  int option_count;
  diagnostic_t *per_option_kind;
  history_entry *pragma_history;
  int pragma_history_count;
  int *push_stack;
  int push_count;

  void init(int n);
  void fini();
  // Returns the previous kind, or DIAG_UNSPECIFIED (changing nothing) for an
  // option or kind out of range.
  diagnostic_t classify_diagnostic(const diagnostic_context *context, int option_index,
                                   diagnostic_t new_kind, location_t where);
  void push();
  void pop(location_t where);
  diagnostic_t update_effective_level_from_pragmas(diagnostic_info *diagnostic) const;
  diagnostic_t get_current_override(int option_index) const;
};

typedef void (*diagnostic_starter_fn)(diagnostic_context *, const diagnostic_info *);
typedef void (*diagnostic_start_span_fn)(diagnostic_context *, expanded_location);
typedef void (*diagnostic_finalizer_fn)(diagnostic_context *, const diagnostic_info *,
                                        diagnostic_t);
typedef void (*internal_error_fn)(diagnostic_context *, const char *, va_list *);
typedef int (*option_enabled_fn)(int option_index, unsigned lang_mask, void *state);
typedef char *(*option_name_fn)(diagnostic_context *, int option_index,
                                diagnostic_t orig_kind, diagnostic_t kind);
typedef char *(*option_url_fn)(diagnostic_context *, int option_index,
                               unsigned lang_mask);
typedef void (*path_printer_fn)(diagnostic_context *, const diagnostic_path *);
typedef json::value *(*path_json_fn)(diagnostic_context *, const diagnostic_path *);
typedef void (*inlining_locations_fn)(diagnostic_context *, diagnostic_info *);
typedef void (*ice_handler_fn)(diagnostic_context *);
// Names the input character set of a file, or returns null for UTF-8 (the
// file cache's own type, repeated so that this header stays small).
typedef const char *(*diagnostic_input_charset_callback)(const char *file);

typedef int_hash<location_t, NO_LOCATION, PREDEFINED_LOCATION> location_hash;

struct diagnostic_source_printing_options {
  bool enabled;
  int max_width;
  char caret_chars[3];
  bool colorize_source;
  bool show_labels;
  bool show_line_numbers;
  int min_margin_width;
  bool show_ruler;
};

// All state of diagnostic reporting. The one instance is zero until
// initialize(); a null printer is what tells fancy_abort there is no context.
struct diagnostic_context {
  pretty_printer *printer;
  file_cache *source_file_cache;
  int kind_counts[DIAG_KIND_COUNT];
  bool werror_requested;
  int option_count;
  diagnostic_option_classifier option_classifier;
  bool show_cwe;
  bool show_rules;
  diagnostic_path_format path_format;
  bool show_path_depths;
  bool show_option_requested;
  bool abort_on_error;
  bool show_column;
  bool pedantic_errors;
  bool permissive;
  int permissive_option;
  bool fatal_errors;
  bool inhibit_warnings;
  bool warn_system_headers;
  int max_errors;
  diagnostic_starter_fn starter_callback;
  diagnostic_start_span_fn start_span_callback;
  diagnostic_finalizer_fn finalizer_callback;
  internal_error_fn internal_error_callback;
  option_enabled_fn option_enabled_callback;
  void *option_state;
  option_name_fn option_name_callback;
  option_url_fn option_url_callback;
  unsigned option_lang_mask;
  urlifier *current_urlifier;
  path_printer_fn path_printer_callback;
  path_json_fn path_json_callback;
  void *client_opaque_data;
  location_t last_quoted_location;
  const line_map_ordinary *last_include_map;
  int lock_depth;
  bool inhibit_notes;
  diagnostic_source_printing_options source_printing;
  bool report_bug;
  int extra_output_kind;
  diagnostics_column_unit column_unit_setting;
  int column_origin;
  int tabstop;
  diagnostics_escape_format escape_format;
  edit_context *active_edit_context;
  int group_depth;
  int group_emission_count;
  diagnostic_output_format *output_format;
  inlining_locations_fn inlining_locations_callback;
  ice_handler_fn ice_handler_callback;
  hash_key_set<location_t, location_hash> *includes_seen_set;
  diagnostic_client_data_hooks *client_data_hooks;
  text_art::theme *text_art_theme;

  // Set-up and tear-down.
  void initialize(int n_opts);
  void finish();
  void set_output_format(diagnostic_output_format *format);
  void set_urlifier(urlifier *u);
  void set_client_data_hooks(diagnostic_client_data_hooks *hooks);
  void set_option_hooks(option_enabled_fn enabled, void *state, option_name_fn name,
                        option_url_fn url, unsigned lang_mask);
  // Tells the file cache how to read source files.
  void initialize_input_context(diagnostic_input_charset_callback ccb,
                                bool should_skip_bom);
  // From now on the fix-its of every reported diagnostic are applied to
  // copies of their files in a new edit context (any earlier one is dropped).
  void create_edit_context();
  void color_init(int value);
  void urls_init(int value);
  void set_text_art_charset(diagnostic_text_art_charset charset);

  // Filtering.
  diagnostic_t classify_diagnostic(int option_index, diagnostic_t new_kind,
                                   location_t where) {
    return option_classifier.classify_diagnostic(this, option_index, new_kind, where);
  }
  void push_diagnostics() { option_classifier.push(); }
  void pop_diagnostics(location_t where) { option_classifier.pop(where); }
  bool diagnostic_enabled(diagnostic_info *diagnostic);
  bool warning_enabled_at(location_t loc, int option_index);

  // The pipeline.
  bool report_diagnostic(diagnostic_info *diagnostic);
  void check_max_errors(bool flush);
  void action_after_output(diagnostic_t kind);
  [[noreturn]] void error_recursion();
  // For an internal-error hook: the context is finished as the internal-error
  // path ends (after the backtrace and the bug-report lines), not now.
  void finish_at_internal_error_exit();
  void get_any_inlining_info(diagnostic_info *diagnostic);
  void show_any_path(const diagnostic_info &diagnostic);
  void begin_group() { group_depth++; }
  void end_group();
  void emit_diagram(const diagnostic_diagram &diagram);

  // Text output pieces.
  char *get_location_text(const expanded_location &s) const;
  int converted_column(expanded_location s) const;
  void report_current_module(location_t where);
  bool includes_seen_p(const line_map_ordinary *map);
  void print_any_cwe(const diagnostic_info &diagnostic);
  void print_any_rules(const diagnostic_info &diagnostic);
  void print_option_information(const diagnostic_info &diagnostic,
                                diagnostic_t orig_diag_kind);
  void maybe_show_locus(const rich_location &richloc, diagnostic_t diagnostic_kind,
                        pretty_printer *pp);
  void show_locus(const rich_location &richloc, diagnostic_t diagnostic_kind,
                  pretty_printer *pp);
};

extern diagnostic_context global_diagnostic_context;
extern diagnostic_context *const global_dc;

// The running program's name; the drivers set it.
extern const char *progname;

// Installs the output format named by -fdiagnostics-format=; the text
// format keeps whatever format is current.
void diagnostic_output_format_init(diagnostic_context *context,
                                   const char *base_file_name,
                                   diagnostics_output_format format,
                                   bool json_formatting);

int get_terminal_width();
void diagnostic_set_caret_max_width(diagnostic_context *context, int value);

#endif
