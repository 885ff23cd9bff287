// Terminal hyperlinks: whether to emit them and the OSC 8 escape texts.
#ifndef DIAGNOSTICS_URL_H
#define DIAGNOSTICS_URL_H

#include "diagnostics/color.h"

enum diagnostic_url_rule_t { URL_RULE_NEVER = 0, URL_RULE_ALWAYS = 1, URL_RULE_AUTO = 2 };

enum url_escape_format { URL_FORMAT_NONE = 0, URL_FORMAT_ST = 1, URL_FORMAT_BEL = 2 };

url_escape_format parse_env_vars_for_urls(const terminal_env &env);
url_escape_format parse_env_vars_for_urls();

url_escape_format determine_url_format(diagnostic_url_rule_t rule,
                                       const terminal_env &env);
url_escape_format determine_url_format(diagnostic_url_rule_t rule);

// What ends the opening "\33]8;;URL" of a link: ESC backslash or BEL.
const char *get_url_terminator(url_escape_format format);
// The text that closes a link; "" without links.
const char *get_end_url_string(url_escape_format format);

#endif
