// The target hook vector of this configuration (64-bit Arm), its default
// hooks, and the drivers' handler for target options.
#include "options/common_target_hooks.h"

#include "diagnostics/diagnostic.h"
#include "options/aarch64_common.h"
#include "options/default_options.h"
#include "options/option_decode.h"
#include "options/option_table.h"
#include "options/options_record.h"
#include "options/target_hooks_generic.h"
#include "support/fancy_abort.h"

// What the -O levels change on 64-bit Arm beyond the generic table.
const default_options aarch_option_optimization_table[] = {
    {OPTLEVEL_O1_PLUS, OPT_fsection_anchors, nullptr, 1},
    {OPTLEVEL_ALL, OPT_fomit_frame_pointer, nullptr, 0},
    {OPTLEVEL_O1_PLUS, OPT_fsched_pressure, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_free, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_mearly_ra_eq, nullptr, 0},
    {OPTLEVEL_ALL, OPT_fasynchronous_unwind_tables, nullptr, 1},
    {OPTLEVEL_ALL, OPT_funwind_tables, nullptr, 1},
    {OPTLEVEL_ALL, OPT__param_eq_stack_clash_protection_guard_size_eq, nullptr, 16},
    {OPTLEVEL_NONE, 0, nullptr, 0},
};

// Positional initialisation in the field order of common_target_hooks: the 64-bit Arm handler, the
// init hook, this file's -O table, initial target_flags 0, DWARF-2 unwind info, the split-stack
// hook, the default option-value and multilib hooks, then unwind tables off by default, named
// sections supported, and no forced ".." stripping. Reordering the struct's fields silently shifts
// these values when the types still match.
const common_target_hooks targetm_common = {
    aarch64_handle_option,
    hook_void_tolvar_optionsp,
    aarch_option_optimization_table,
    0,
    default_except_unwind_info,
    hook_bool_bool_tolvar_optionsp_false,
    default_get_valid_option_values,
    default_compute_multilib,
    0,
    1,
    0,
};

// Gives the target slot the signature the drivers expect for a handler. It drops lang_mask,
// handlers and the override hook, and asserts that only the global context and an unspecified
// diagnostic kind ever reach it.
bool target_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          location_t loc, const cl_option_handlers *handlers,
                          diagnostic_context *dc, void (*target_override_hook)()) {
  tolvar_assert(dc == global_dc);
  tolvar_assert(kind == DIAG_UNSPECIFIED);
  return targetm_common.handle_target_option(opts, opts_set, decoded, loc);
}

// Each of these returns a fixed kind and ignores OPTS; the default and the DWARF-2 variant give
// the same answer.
int default_except_unwind_info(tolvar_options *opts) { return UI_DWARF2; }
int dwarf2_except_unwind_info(tolvar_options *opts) { return UI_DWARF2; }
int sjlj_except_unwind_info(tolvar_options *opts) { return UI_SJLJ; }

// Accepts every option and changes nothing.
bool default_target_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                                  const cl_decoded_option *decoded, location_t loc) {
  return true;
}

// A vector with no block, which callers read as "no known values".
vec<const char *> default_get_valid_option_values(int option_index, const char *prefix) {
  return vec<const char *>();
}

// Ignores the switches and the multilib specs and returns MULTILIB_DIR unchanged.
const char *
default_compute_multilib(const switchstr *switches, int n_switches,
                         const char *multilib_dir, const char *multilib_defaults,
                         const char *multilib_select, const char *multilib_matches,
                         const char *multilib_exclusions, const char *multilib_reuse) {
  return multilib_dir;
}

// Stores into the option's variable when the table gives it one of the
// expected kind (the generic store has done so already; this keeps the
// target's record right when the handler is called on its own).
template <typename T>
static void store_if_variable(tolvar_options *opts, size_t option_index, unsigned kind,
                              T value) {
  // The static_cast below is only sound when the table's kind matches T. For example, -march= has
  // a string variable and gets the arg_text pointer, while a kind mismatch returns without
  // writing.
  if (cl_options[option_index].variable_kind != kind)
    return;
  // A null result means the option has no variable in OPTS.
  if (void *var = option_flag_var(option_index, opts))
    *static_cast<T *>(var) = value;
}

bool aarch64_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                           const cl_decoded_option *decoded, location_t loc) {
  size_t code = decoded->option_index;
  // option_value is narrowed to int; the handled options only need 0 or 1.
  int value = static_cast<int>(decoded->option_value);
  switch (code) {
  case OPT_march_eq:
  case OPT_mcpu_eq:
  case OPT_mtune_eq:
    store_if_variable(opts, code, OPTVAR_STRING, decoded->arg_text);
    return true;
  case OPT_mfix_cortex_a53_835769:
  case OPT_momit_leaf_frame_pointer:
  case OPT_moutline_atomics:
    store_if_variable(opts, code, OPTVAR_INT, value);
    return true;
  // The flag is set before the call, so that recomputing from the current asm ISA flags sees it.
  case OPT_mgeneral_regs_only:
    opts->target_flags |= AARCH64_TARGET_GENERAL_REGS_ONLY;
    aarch64_set_asm_isa_flags(opts, opts->aarch64_asm_isa_flags);
    return true;
  case OPT_mstrict_align:
    // The value chooses set or clear: -mstrict-align sets the bit, and -mno-strict-align (value 0)
    // clears it.
    if (value)
      opts->target_flags |= AARCH64_TARGET_STRICT_ALIGN;
    else
      opts->target_flags &= ~AARCH64_TARGET_STRICT_ALIGN;
    return true;
  // Every other option is accepted unchanged, so this handler never rejects an option.
  default:
    return true;
  }
}
