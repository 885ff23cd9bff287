// The pretty printer: formats messages through format directives into a
// text buffer, with line prefixes, line wrapping, colours and hyperlinks.
#ifndef DIAGNOSTICS_PRETTY_PRINT_H
#define DIAGNOSTICS_PRETTY_PRINT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "diagnostics/url.h"
#include "preprocessor/locations/rich_location.h"
#include "support/escaped_text.h"
#include "support/obstack.h"

class pretty_printer;
class urlifier;
struct chunk_info;

enum diagnostic_prefixing_rule {
  PREFIXING_RULE_ONCE = 0,
  PREFIXING_RULE_NEVER = 1,
  PREFIXING_RULE_EVERY_LINE = 2
};

// One message: its format and the arguments its directives consume in order.
struct text_info {
  text_info() = default;
  text_info(const char *format, va_list *args, int err, void *client_data = nullptr,
            rich_location *loc = nullptr)
      : format_string(format), argument_list(args), saved_errno(err), data(client_data),
        rich_loc(loc) {}

  // The primary location for index 0, no location for the others.
  location_t get_location(unsigned index) const;
  void set_location(unsigned index, location_t loc, range_display_kind kind);

  const char *format_string = nullptr;
  va_list *argument_list = nullptr;
  int saved_errno = 0; // what %m prints
  void *data = nullptr;
  rich_location *rich_loc = nullptr;
};

struct output_buffer {
  output_buffer();
  ~output_buffer();
  output_buffer(const output_buffer &) = delete;
  output_buffer &operator=(const output_buffer &) = delete;

  obstack formatted_obstack;
  obstack chunk_obstack;
  // formatted_obstack, except while directives are being formatted.
  obstack *current_obstack;
  chunk_info *current_chunk_array; // innermost message being formatted
  FILE *output_stream;
  int line_length; // characters since the last newline
  char digit_buffer[128];
  bool flush_to_stream;
};

// A client's formatter for directives the printer does not know. PRECISION
// is 0 none, 1 "l", 2 "ll", 3 "z", 4 "t"; false means the directive is bad.
typedef bool (*printer_fn)(pretty_printer *pp, text_info *text, const char *spec,
                           int precision, bool wide, bool plus, bool hash, bool *quoted,
                           const char **chunk_slot);

// Runs once at the end of the directive phase of each message.
class pp_postprocessor {
public:
  virtual ~pp_postprocessor() {}
  virtual pp_postprocessor *clone() const = 0;
  virtual void handle(pretty_printer *pp) = 0;
};

class pretty_printer {
public:
  explicit pretty_printer(int line_cutoff = 0);
  pretty_printer(const pretty_printer &other);
  pretty_printer &operator=(const pretty_printer &) = delete;
  virtual ~pretty_printer();
  virtual pretty_printer *clone() const;

  output_buffer *buffer;
  char *line_prefix;
  int padding_mode; // nonzero: pp_maybe_space owes a space
  int effective_max_length;
  int indentation;
  diagnostic_prefixing_rule wrap_rule;
  int line_cutoff; // 0 or less: no wrapping
  printer_fn format_decoder;
  pp_postprocessor *format_postprocessor;
  bool prefix_emitted;
  bool newline_pending;
  bool translate_identifiers;
  bool show_color;
  url_escape_format url_format;
  bool skip_null_url_end; // the open link had no URL
};

// Quote marks; no locale-specific quotes.
extern const char *open_quote;
extern const char *close_quote;

// The three phases: split and expand the directives, then write the text.
void pp_format(pretty_printer *pp, text_info *text, const urlifier *urlifier = nullptr);
void pp_output_formatted_text(pretty_printer *pp, const urlifier *urlifier = nullptr);
// All three phases, unprefixed and unwrapped.
void pp_format_verbatim(pretty_printer *pp, text_info *text);
void pp_printf(pretty_printer *pp, const char *msg, ...);
void pp_verbatim(pretty_printer *pp, const char *msg, ...);

// Text output.
void pp_string(pretty_printer *pp, const char *str);
void pp_character(pretty_printer *pp, int c);
void pp_newline(pretty_printer *pp);
void pp_indent(pretty_printer *pp);
void pp_maybe_space(pretty_printer *pp);
void pp_separate_with(pretty_printer *pp, char c);
void pp_newline_and_flush(pretty_printer *pp);
void pp_newline_and_indent(pretty_printer *pp, int n);
// LEN bytes of STR with unprintable bytes escaped as "\xNN".
void pp_quoted_string(pretty_printer *pp, const char *str, size_t len);
// TEXT escaped as pp_quoted_string escapes it: for file names and other
// user text printed with %s, so that their control bytes never reach the
// terminal.
std::string escaped_text(const char *text);
void pp_unicode_character(pretty_printer *pp, unsigned int code_point);
void pp_append_text(pretty_printer *pp, const char *start, const char *end);
void pp_emit_prefix(pretty_printer *pp);

// Quotes and links.
void pp_begin_quote(pretty_printer *pp, bool show_color);
void pp_end_quote(pretty_printer *pp, bool show_color);
void pp_begin_url(pretty_printer *pp, const char *url);
void pp_end_url(pretty_printer *pp);

// Prefix and line length.
void pp_set_prefix(pretty_printer *pp, char *prefix);
char *pp_take_prefix(pretty_printer *pp);
void pp_destroy_prefix(pretty_printer *pp);
void pp_set_line_maximum_length(pretty_printer *pp, int length);

// The buffered text.
const char *pp_formatted_text(pretty_printer *pp);
const char *pp_last_position_in_text(const pretty_printer *pp);
int pp_remaining_character_count_for_line(pretty_printer *pp);
void pp_clear_output_area(pretty_printer *pp);
void pp_write_text_to_stream(pretty_printer *pp);
void pp_flush(pretty_printer *pp);
void pp_really_flush(pretty_printer *pp);
void pp_write_text_as_dot_label_to_stream(pretty_printer *pp, bool for_record);
void pp_write_text_as_html_like_dot_to_stream(pretty_printer *pp);

// A number with two coefficients, printed "[a,b]" or "a" when b is 0.
template <typename C> struct poly_int2 { C coeffs[2]; };
void pp_wide_integer(pretty_printer *pp, const poly_int2<uint16_t> &value);
void pp_wide_integer(pretty_printer *pp, const poly_int2<int64_t> &value);
void pp_wide_integer(pretty_printer *pp, const poly_int2<uint64_t> &value);

extern void *(*identifier_to_locale_alloc)(size_t);
extern void (*identifier_to_locale_free)(void *);
extern bool locale_utf8;
const char *identifier_to_locale(const char *ident);

// A new string of as many spaces as STR has characters.
char *get_spaces(const char *str);
const char *fake_ngettext(const char *singular, const char *plural, unsigned long n);

#endif
