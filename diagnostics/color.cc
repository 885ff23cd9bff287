// The colour capability table, TOLVAR_COLORS and the automatic colour rule.
#include "diagnostics/color.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

// Builds an escape text at compile time by string-literal concatenation: ESC, '[', VALUE and 'm',
// then ESC "[K"; set_color_value builds the same shape at run time.
#define SGR_SEQ(VALUE) "\33[" VALUE "m\33[K"

namespace {

struct color_cap {
  const char *name;
  const char *val;
  // Must equal strlen(name): find_color_cap compares this count before the bytes, so a wrong count
  // makes the entry unreachable.
  int name_len;
  bool free_val; // val came from parse_tolvar_colors and is ours to free
};

} // namespace

// The entry with a null name ends the table for find_color_cap; values start as string literals
// and are replaced only through set_color_value.
static color_cap color_dict[] = {
    {"error", SGR_SEQ("01;31"), 5, false},
    {"warning", SGR_SEQ("01;35"), 7, false},
    {"note", SGR_SEQ("01;36"), 4, false},
    {"range1", SGR_SEQ("32"), 6, false},
    {"range2", SGR_SEQ("34"), 6, false},
    {"locus", SGR_SEQ("01"), 5, false},
    {"quote", SGR_SEQ("01"), 5, false},
    {"path", SGR_SEQ("01;36"), 4, false},
    {"fnname", SGR_SEQ("01;32"), 6, false},
    {"targs", SGR_SEQ("35"), 5, false},
    {"fixit-insert", SGR_SEQ("32"), 12, false},
    {"fixit-delete", SGR_SEQ("31"), 12, false},
    {"diff-filename", SGR_SEQ("01"), 13, false},
    {"diff-hunk", SGR_SEQ("36"), 9, false},
    {"diff-delete", SGR_SEQ("31"), 11, false},
    {"diff-insert", SGR_SEQ("32"), 11, false},
    {"type-diff", SGR_SEQ("01;32"), 9, false},
    {"valid", SGR_SEQ("01;32"), 5, false},
    {"invalid", SGR_SEQ("01;31"), 7, false},
    {nullptr, nullptr, 0, false},
};

// The text colorize_stop returns, SGR_SEQ with an empty value.
static const char sgr_end[] = SGR_SEQ("");

// Matches on exact length and bytes, so a prefix such as "err" does not find "error"; the name
// need not be NUL-terminated, which lets the parser pass pointers into the middle of the
// environment string.
static color_cap *find_color_cap(const char *name, size_t name_len) {
  for (color_cap *cap = color_dict; cap->name != nullptr; cap++)
    if (static_cast<size_t>(cap->name_len) == name_len &&
        memcmp(cap->name, name, name_len) == 0)
      return cap;
  return nullptr;
}

terminal_env read_terminal_env() {
  terminal_env env;
  env.term = getenv("TERM");
  env.colorterm = getenv("COLORTERM");
  env.tolvar_colors = getenv("TOLVAR_COLORS");
  env.tolvar_urls = getenv("TOLVAR_URLS");
  env.term_urls = getenv("TERM_URLS");
  env.stderr_is_tty = isatty(2) != 0;
  return env;
}

// All three must hold; for example TERM=xterm with standard error redirected to a file gives
// false.
bool should_colorize(const terminal_env &env) {
  return env.term != nullptr && strcmp(env.term, "dumb") != 0 && env.stderr_is_tty;
}

bool should_colorize() { return should_colorize(read_terminal_env()); }

const char *colorize_start(bool show_color, const char *name, size_t name_len) {
  if (!show_color)
    return "";
  const color_cap *cap = find_color_cap(name, name_len);
  return cap != nullptr ? cap->val : "";
}

// A null name is a kind without colour.
const char *colorize_start(bool show_color, const char *name) {
  if (name == nullptr)
    return "";
  return colorize_start(show_color, name, strlen(name));
}

const char *colorize_stop(bool show_color) { return show_color ? sgr_end : ""; }

// Sets the escape text of NAME to the SGR form of the value; unknown names
// are ignored.
static void set_color_value(const char *name, size_t name_len, const char *value,
                            size_t value_len) {
  color_cap *cap = find_color_cap(name, name_len);
  if (cap == nullptr)
    return;
  // Two bytes before the value and four after it ('m', ESC, '[', 'K'); the extra byte holds the
  // NUL that the five-byte copy below brings. For a value "01;33" that is 2+5+4 = 11 bytes plus
  // the NUL.
  size_t len = 2 + value_len + 4;
  char *text = static_cast<char *>(xmalloc(len + 1));
  memcpy(text, "\33[", 2);
  memcpy(text + 2, value, value_len);
  memcpy(text + 2 + value_len, "m\33[K", 5);
  // Only a value made here is freed; the table's initial string literals never are.
  if (cap->free_val)
    free(const_cast<char *>(cap->val));
  cap->val = text;
  cap->free_val = true;
}

// Entries are NAME or NAME=VALUE separated by ':'. A malformed spot ends
// the parse silently with colour left on; earlier entries stay applied.
bool parse_tolvar_colors(const char *value) {
  // An unset variable keeps the default table with colour on, while an empty string turns colour
  // off.
  if (value == nullptr)
    return true;
  if (*value == '\0')
    return false;
  const char *name = value;
  size_t name_len = 0;
  const char *val = nullptr;
  for (const char *p = value;; p++) {
    // At each ':' or the end, a pending NAME=VALUE pair is applied; an entry without '=' leaves
    // val null and changes nothing.
    if (*p == '\0' || *p == ':') {
      if (val != nullptr)
        set_color_value(name, name_len, val, static_cast<size_t>(p - val));
      if (*p == '\0')
        return true;
      name = p + 1;
      val = nullptr;
    } else if (*p == '=') {
      // An empty name ("=01") or a second '=' in one entry stops the parse.
      if (p == name || val != nullptr)
        return true;
      name_len = static_cast<size_t>(p - name);
      val = p + 1;
    } else if (val != nullptr && *p != ';' && !ISDIGIT(*p)) {
      return true;
    }
  }
}

bool parse_tolvar_colors() { return parse_tolvar_colors(getenv("TOLVAR_COLORS")); }

// NEVER leaves the table untouched; ALWAYS reads TOLVAR_COLORS even when standard error is not a
// terminal; AUTO reads it only when should_colorize agrees.
bool colorize_init(diagnostic_color_rule_t rule, const terminal_env &env) {
  switch (rule) {
  case COLOR_RULE_NEVER:
    return false;
  case COLOR_RULE_ALWAYS:
    return parse_tolvar_colors(env.tolvar_colors);
  case COLOR_RULE_AUTO:
    return should_colorize(env) ? parse_tolvar_colors(env.tolvar_colors) : false;
  }
  tolvar_unreachable();
}

bool colorize_init(diagnostic_color_rule_t rule) {
  return colorize_init(rule, read_terminal_env());
}

const char *diagnostic_get_color_for_kind(int kind) {
  // The tables hold DIAG_KIND_COUNT + 1 entries, but the assertion keeps the last one out of
  // reach.
  tolvar_assert(kind >= 0 && kind < DIAG_KIND_COUNT);
  return diagnostic_kind_color[kind];
}
