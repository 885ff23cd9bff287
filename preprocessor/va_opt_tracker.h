// The __VA_OPT__ tracker: follows the groups of a variadic macro's
// replacement, checking their shape when the macro is defined and deciding
// which of their tokens are kept when its arguments are substituted.
#ifndef PREPROCESSOR_VA_OPT_TRACKER_H
#define PREPROCESSOR_VA_OPT_TRACKER_H

#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_token;
struct macro_arg;

enum va_opt_verdict { VAOPT_UNKNOWN, VAOPT_DROP_GROUP, VAOPT_INCLUDE_GROUP };

// What to do with the token just seen.
enum va_opt_action {
  VAOPT_INCLUDE, // outside a group, or inside one that is kept
  VAOPT_DROP,    // the group's "(", or inside a group that is dropped
  VAOPT_BEGIN,   // the __VA_OPT__ token
  VAOPT_END,     // the ")" that closes the group
  VAOPT_ERROR    // a faulty group (the error was given); the token is dropped
};

struct va_opt_tracker {
  // The variable argument while arguments are substituted; null while the
  // definition is checked, when no verdict is needed.
  macro_arg *va_arg = nullptr;
  int state = 0;      // 0 outside, 1 after __VA_OPT__, 2 after its "(", more: inside
  location_t loc = 0; // the __VA_OPT__ token's
  bool stringify = false;
  bool last_was_paste = false;
  va_opt_verdict verdict = VAOPT_UNKNOWN;
};

va_opt_action va_opt_update(cpp_reader *pfile, va_opt_tracker *t, const cpp_token *token);
// At the end of the replacement: false, with the error given, when a group
// is still open.
bool va_opt_completed(cpp_reader *pfile, const va_opt_tracker *t);

#endif
