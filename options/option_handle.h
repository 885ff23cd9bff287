// Acting on decoded options: storing their values, calling the handlers of
// their classes and reporting their errors.
#ifndef OPTIONS_OPTION_HANDLE_H
#define OPTIONS_OPTION_HANDLE_H

#include <cstddef>
#include <cstdint>

#include "preprocessor/line_map.h"
#include "support/vec.h"

struct cl_decoded_option;
struct cl_option;
struct cl_option_handlers;
struct diagnostic_context;
struct obstack;
struct tolvar_options;

// Returns false when it does not accept the option.
typedef bool (*cl_option_handler_fn)(tolvar_options *opts, tolvar_options *opts_set,
                                     const cl_decoded_option *decoded, unsigned lang_mask,
                                     int kind, location_t loc,
                                     const cl_option_handlers *handlers,
                                     diagnostic_context *dc,
                                     void (*target_override_hook)());

struct cl_option_handler_entry {
  cl_option_handler_fn handler_fn;
  unsigned flag_mask; // called for rows that share a bit with it
};

struct cl_option_handlers {
  // True when the unknown option is to be reported now.
  bool (*unknown_option_hook)(const cl_decoded_option *decoded);
  void (*wrong_language_hook)(const cl_decoded_option *decoded, unsigned lang_mask);
  void (*target_override_hook)();
  size_t handler_count;
  cl_option_handler_entry handler_entries[3];
};

// One use of an option whose variable collects its uses.
struct deferred_option_entry {
  size_t option_index;
  const char *arg;
  int value;
};
typedef vec<deferred_option_entry> deferred_option_list;

struct cl_option_state {
  const void *data;
  size_t size;
  char ch; // storage for the bit kinds
};

void read_cmdline_option(tolvar_options *opts, tolvar_options *opts_set,
                         const cl_decoded_option *decoded, location_t loc,
                         unsigned lang_mask, const cl_option_handlers *handlers,
                         diagnostic_context *dc);

bool handle_option(tolvar_options *opts, tolvar_options *opts_set,
                   const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                   location_t loc, const cl_option_handlers *handlers, bool generated_p,
                   diagnostic_context *dc);

bool handle_generated_option(tolvar_options *opts, tolvar_options *opts_set,
                             size_t opt_index, const char *arg, int64_t value,
                             unsigned lang_mask, int kind, location_t loc,
                             const cl_option_handlers *handlers, bool generated_p,
                             diagnostic_context *dc);

// False when the value was refused (and reported): too big for its variable.
bool set_option(tolvar_options *opts, tolvar_options *opts_set, size_t opt_index,
                int64_t value, const char *arg, int kind, location_t loc,
                diagnostic_context *dc, int64_t mask = 0);

// Reports the first of ERRORS that has a message; false when none had.
bool cmdline_handle_error(location_t loc, const cl_option *option, const char *opt,
                          const char *arg, int errors, unsigned lang_mask);

void control_warning_option(size_t opt_index, int kind, const char *arg, bool imply,
                            location_t loc, unsigned lang_mask,
                            const cl_option_handlers *handlers, tolvar_options *opts,
                            tolvar_options *opts_set, diagnostic_context *dc);

// The closest of CANDIDATES to ARG, or null; *STR gets them all joined by
// blanks (from xmalloc, freed by the caller).
const char *candidates_list_and_hint(const char *arg, char **str,
                                     const vec<const char *> *candidates);

// 1, 0 or (for an integer option) its sign; -1 when it cannot tell.
int option_enabled(size_t opt_index, unsigned lang_mask, const tolvar_options *opts);
bool get_option_state(tolvar_options *opts, size_t opt_index, cl_option_state *state);

// Splits a COLLECT_TOLVAR_OPTIONS value into words pushed on OB, ended by a
// null pointer; returns their count in *ARGC.
void parse_options_from_collect_tolvar_options(const char *value, obstack *ob, int *argc);
void prepend_xassembler_to_collect_as_options(const char *value, obstack *ob);

#endif
