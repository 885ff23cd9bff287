// The handler of language-independent options and the helpers behind it:
// alignment values, patchable entries, profiles, fast math, lists.
#ifndef OPTIONS_COMMON_HANDLER_H
#define OPTIONS_COMMON_HANDLER_H

#include "options/option_handle.h"

struct cl_optimization;

// The "--help=" arguments in command-line order.
extern vec<const char *> help_option_arguments;
extern bool flag_canon_prefix_map;

// Takes the help requests in place of print_specific_help when set (tests
// record them here).
extern void (*print_specific_help_hook)(unsigned include_flags, unsigned exclude_flags,
                                        unsigned any_flags, tolvar_options *opts,
                                        unsigned lang_mask);

bool common_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          location_t loc, const cl_option_handlers *handlers,
                          diagnostic_context *dc, void (*target_override_hook)());

bool parse_and_check_align_values(const char *flag, const char *name,
                                  vec<unsigned> *result_values, bool report_error,
                                  location_t loc);
void check_alignment_argument(location_t loc, const char *flag, const char *name,
                              int *opt_flag, const char **opt_str);
void parse_and_check_patch_area(const char *arg, bool report_error,
                                int64_t *patch_area_size, int64_t *patch_area_start);

void enable_fdo_optimizations(tolvar_options *opts, tolvar_options *opts_set, int value);
void set_unsafe_math_optimizations_flags(tolvar_options *opts, int set);
bool fast_math_flags_set_p(const tolvar_options *opts);
// The same test on a saved optimisation record.
bool fast_math_flags_struct_set_p(const cl_optimization *opt);

// Appends the comma-separated items of ARG (a backslash keeps a comma) to
// the vec<char *> at *PVEC, made on first use.
void add_comma_separated_to_vector(void **pvec, const char *arg);

#endif
