// The target's share of option handling, reached only through targetm_common.
#ifndef OPTIONS_COMMON_TARGET_HOOKS_H
#define OPTIONS_COMMON_TARGET_HOOKS_H

#include <cstdint>

#include "preprocessor/locations/line_map.h"
#include "support/vec.h"

struct cl_decoded_option;
struct cl_option_handlers;
struct default_options;
struct diagnostic_context;
struct switchstr;
struct tolvar_options;

// Kinds of unwind information for exceptions.
constexpr int UI_SJLJ = 1;
constexpr int UI_DWARF2 = 2;

struct common_target_hooks {
  bool (*handle_target_option)(tolvar_options *opts, tolvar_options *opts_set,
                               const cl_decoded_option *decoded, location_t loc);
  void (*init_options_struct_hook)(tolvar_options *opts);
  const default_options *optimization_defaults;
  // Its low 32 bits start target_flags.
  uint64_t initial_target_flags;
  int (*except_unwind_info)(tolvar_options *opts);
  bool (*split_stack_supported)(bool report, tolvar_options *opts);
  // The values worth suggesting for a target option; a vector without a
  // block means none are known.
  vec<const char *> (*get_valid_option_values)(int option_index, const char *prefix);
  const char *(*compute_multilib)(const switchstr *switches, int n_switches,
                                  const char *multilib_dir, const char *multilib_defaults,
                                  const char *multilib_select,
                                  const char *multilib_matches,
                                  const char *multilib_exclusions,
                                  const char *multilib_reuse);
  unsigned char unwind_tables_on_by_default;
  unsigned char named_sections_supported;
  unsigned char strip_dotdot_always;
};

extern const common_target_hooks targetm_common;

// The target's optimisation-level table, ended by an OPTLEVEL_NONE row.
extern const default_options aarch_option_optimization_table[];

// The handler the drivers register for OPTF_TARGET options.
bool target_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          location_t loc, const cl_option_handlers *handlers,
                          diagnostic_context *dc, void (*target_override_hook)());

int default_except_unwind_info(tolvar_options *opts);
int dwarf2_except_unwind_info(tolvar_options *opts);
int sjlj_except_unwind_info(tolvar_options *opts);
bool default_target_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                                  const cl_decoded_option *decoded, location_t loc);
vec<const char *> default_get_valid_option_values(int option_index, const char *prefix);
const char *
default_compute_multilib(const switchstr *switches, int n_switches,
                         const char *multilib_dir, const char *multilib_defaults,
                         const char *multilib_select, const char *multilib_matches,
                         const char *multilib_exclusions, const char *multilib_reuse);

// The 64-bit Arm handler in the handle_target_option slot: runs after the
// option's variable was stored.
bool aarch64_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                           const cl_decoded_option *decoded, location_t loc);

#endif
