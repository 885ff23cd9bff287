// The option hooks of the diagnostic context: the name in a diagnostic's
// option tag and the documentation URL of an option.
#ifndef OPTIONS_DIAGNOSTIC_OPTION_HOOKS_H
#define OPTIONS_DIAGNOSTIC_OPTION_HOOKS_H

#include "diagnostics/diagnostic.h"

// Where the online manual of this version lives; ends in '/'.
extern const char documentation_root_url[];

// The full URL of the option's page (from xmalloc), or null.
char *get_option_url(diagnostic_context *context, int option_index, unsigned lang_mask);

// The option that controls a diagnostic as its tag names it (from xmalloc),
// or null.
char *option_name(diagnostic_context *context, int option_index,
                  diagnostic_t orig_diag_kind, diagnostic_t diag_kind);

#endif
