// The hyperlink decision from the terminal environment, and the OSC 8 forms.
#include "diagnostics/url.h"

#include <cstring>

#include "support/fancy_abort.h"

// tolvar_urls wins over term_urls even when it is "no". With neither set the result is BEL; "" or
// "no" gives none, "st" gives ST, and any other value, such as "yes", gives BEL.
url_escape_format parse_env_vars_for_urls(const terminal_env &env) {
  const char *value = env.tolvar_urls != nullptr ? env.tolvar_urls : env.term_urls;
  if (value == nullptr)
    return URL_FORMAT_BEL;
  if (*value == '\0' || strcmp(value, "no") == 0)
    return URL_FORMAT_NONE;
  if (strcmp(value, "st") == 0)
    return URL_FORMAT_ST;
  return URL_FORMAT_BEL;
}

url_escape_format parse_env_vars_for_urls() {
  return parse_env_vars_for_urls(read_terminal_env());
}

static bool equals(const char *value, const char *text) {
  return value != nullptr && strcmp(value, text) == 0;
}

// ALWAYS still honours a variable saying "no". For AUTO the order matters. Without colour, or
// under the two named COLORTERM terminals, there are no links whatever the variables say. Next, a
// set variable decides. Only after that does a bare xterm or linux TERM rule links out; otherwise
// the result is BEL.
url_escape_format determine_url_format(diagnostic_url_rule_t rule,
                                       const terminal_env &env) {
  switch (rule) {
  case URL_RULE_NEVER:
    return URL_FORMAT_NONE;
  case URL_RULE_ALWAYS:
    return parse_env_vars_for_urls(env);
  case URL_RULE_AUTO:
    if (!should_colorize(env))
      return URL_FORMAT_NONE;
    // These terminals mishandle the escapes.
    if (equals(env.colorterm, "xfce4-terminal") ||
        equals(env.colorterm, "gnome-terminal"))
      return URL_FORMAT_NONE;
    if (env.tolvar_urls != nullptr || env.term_urls != nullptr)
      return parse_env_vars_for_urls(env);
    // Plain xterm and the Linux console print the escapes as garbage.
    if (env.colorterm == nullptr &&
        (equals(env.term, "xterm") || equals(env.term, "linux")))
      return URL_FORMAT_NONE;
    return parse_env_vars_for_urls(env);
  }
  tolvar_unreachable();
}

url_escape_format determine_url_format(diagnostic_url_rule_t rule) {
  return determine_url_format(rule, read_terminal_env());
}

// With NONE both this and the closing text are empty, so no escape is written.
const char *get_url_terminator(url_escape_format format) {
  switch (format) {
  case URL_FORMAT_NONE:
    return "";
  case URL_FORMAT_ST:
    return "\33\\";
  case URL_FORMAT_BEL:
    return "\a";
  }
  tolvar_unreachable();
}

const char *get_end_url_string(url_escape_format format) {
  switch (format) {
  case URL_FORMAT_NONE:
    return "";
  case URL_FORMAT_ST:
    return "\33]8;;\33\\";
  case URL_FORMAT_BEL:
    return "\33]8;;\a";
  }
  tolvar_unreachable();
}
