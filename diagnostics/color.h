// Colour decisions and the SGR escape texts of each colour capability.
#ifndef DIAGNOSTICS_COLOR_H
#define DIAGNOSTICS_COLOR_H

#include <cstddef>

enum diagnostic_color_rule_t {
  COLOR_RULE_NEVER = 0,
  COLOR_RULE_ALWAYS = 1,
  COLOR_RULE_AUTO = 2
};

// Everything the colour and hyperlink decisions read from the process, so
// that the decisions themselves are pure functions of it.
struct terminal_env {
  const char *term = nullptr;          // TERM
  const char *colorterm = nullptr;     // COLORTERM
  const char *tolvar_colors = nullptr; // TOLVAR_COLORS
  const char *tolvar_urls = nullptr;   // TOLVAR_URLS
  const char *term_urls = nullptr;     // TERM_URLS
  bool stderr_is_tty = false;          // isatty(2)
};

// The current environment and standard error.
terminal_env read_terminal_env();

bool should_colorize(const terminal_env &env);
bool should_colorize();

// Applies a TOLVAR_COLORS value to the colour table; false turns colour off.
bool parse_tolvar_colors(const char *value);
bool parse_tolvar_colors();

bool colorize_init(diagnostic_color_rule_t rule, const terminal_env &env);
bool colorize_init(diagnostic_color_rule_t rule);

// The escape text of the capability NAME, "" when colour is off or the
// name is unknown.
const char *colorize_start(bool show_color, const char *name, size_t name_len);
const char *colorize_start(bool show_color, const char *name);
const char *colorize_stop(bool show_color);

// The colour capability name of a diagnostic kind (a diagnostic_t, taken as
// an int so that this header need not include the diagnostic context), null
// for kinds without colour.
const char *diagnostic_get_color_for_kind(int kind);

#endif
