// The -O levels: reading them from the command line and applying the generic
// and the target's tables.
#include "options/opt_levels.h"

#include <cerrno>

#include "diagnostics/diagnostic_core.h"
#include "options/common_target_hooks.h"
#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "options/option_table.h"
#include "options/options_record.h"
#include "support/fancy_abort.h"

// clang-format off
const default_options default_options_table[] = {
    {OPTLEVEL_O1_PLUS, OPT_fcombine_stack_adjustments, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fcompare_elim, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fcprop_registers, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fdefer_pop, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fforward_propagate, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fguess_branch_probability, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fipa_profile, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fipa_pure_const, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fipa_reference, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fipa_reference_addressable, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fmerge_constants, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fomit_frame_pointer, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_freorder_blocks, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fshrink_wrap, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fsplit_wide_types, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fthread_jumps, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_builtin_call_dce, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_ccp, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_ch, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_coalesce_vars, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_copy_prop, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_dce, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_dominator_opts, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_fre, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_sink, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_slsr, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_ftree_ter, nullptr, 1},
    {OPTLEVEL_O1_PLUS, OPT_fvar_tracking, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fbranch_count_reg, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fdse, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fif_conversion, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fif_conversion2, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_finline_functions_called_once, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fmove_loop_invariants, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fmove_loop_stores, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fssa_phiopt, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_fipa_modref, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_ftree_bit_ccp, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_ftree_dse, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_ftree_pta, nullptr, 1},
    {OPTLEVEL_O1_PLUS_NOT_DEBUG, OPT_ftree_sra, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fcaller_saves, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fcode_hoisting, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fcrossjumping, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fcse_follow_jumps, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fdevirtualize, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fdevirtualize_speculatively, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fexpensive_optimizations, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fgcse, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fhoist_adjacent_loads, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_findirect_inlining, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_finline_small_functions, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fipa_bit_cp, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fipa_cp, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fipa_icf, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fipa_ra, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fipa_sra, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fipa_vrp, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fisolate_erroneous_paths_dereference, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_flra_remat, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_foptimize_sibling_calls, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fpartial_inlining, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fpeephole2, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_freorder_functions, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_frerun_cse_after_loop, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fschedule_insns2, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fstrict_aliasing, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fstore_merging, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_ftree_pre, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_ftree_switch_conversion, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_ftree_tail_merge, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_ftree_vrp, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_fvect_cost_model_eq, nullptr, -3},
    {OPTLEVEL_O2_PLUS, OPT_finline_functions, nullptr, 1},
    {OPTLEVEL_O2_PLUS, OPT_ftree_loop_distribute_patterns, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_falign_functions, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_falign_jumps, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_falign_labels, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_falign_loops, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_foptimize_strlen, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_freorder_blocks_algorithm_eq, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_ftree_loop_vectorize, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_ftree_slp_vectorize, nullptr, 1},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_fopenmp_target_simd_clone_eq, nullptr, 2},
    {OPTLEVEL_O2_PLUS_SPEED, OPT_fschedule_insns, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fgcse_after_reload, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fipa_cp_clone, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_floop_interchange, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_floop_unroll_and_jam, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fpeel_loops, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fpredictive_commoning, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fsplit_loops, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fsplit_paths, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_ftree_loop_distribution, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_ftree_partial_pre, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_funswitch_loops, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT_fvect_cost_model_eq, nullptr, -1},
    {OPTLEVEL_O3_PLUS, OPT_fversion_loops_for_strides, nullptr, 1},
    {OPTLEVEL_O3_PLUS, OPT__param_eq_max_inline_insns_auto_eq, nullptr, 30},
    {OPTLEVEL_O3_PLUS, OPT__param_eq_early_inlining_insns_eq, nullptr, 14},
    {OPTLEVEL_O3_PLUS, OPT__param_eq_inline_heuristics_hint_percent_eq, nullptr, 600},
    {OPTLEVEL_O3_PLUS, OPT__param_eq_inline_min_speedup_eq, nullptr, 15},
    {OPTLEVEL_O3_PLUS, OPT__param_eq_max_inline_insns_single_eq, nullptr, 200},
    {OPTLEVEL_FAST, OPT_ffast_math, nullptr, 1},
    {OPTLEVEL_FAST, OPT_fallow_store_data_races, nullptr, 1},
    {OPTLEVEL_FAST, OPT_fsemantic_interposition, nullptr, 0},
    {OPTLEVEL_NONE, 0, nullptr, 0},
};
// clang-format on

namespace {

// Decides whether a table row applies at LEVEL given -Os/-Oz, -Ofast and -Og, e.g. an
// O2_PLUS_SPEED row at -Os has level 2 but SIZE set, so it does not apply; OPTLEVEL_NONE, the
// table terminator, and any value not listed abort.
bool level_enabled(opt_levels levels, int level, bool size, bool fast, bool debug) {
  switch (levels) {
  case OPTLEVEL_ALL:
    return true;
  case OPTLEVEL_O0_ONLY:
    return level == 0;
  case OPTLEVEL_O1_PLUS:
    return level >= 1;
  case OPTLEVEL_O1_PLUS_SPEED:
    return level >= 1 && !size && !debug;
  case OPTLEVEL_O1_PLUS_NOT_DEBUG:
    return level >= 1 && !debug;
  case OPTLEVEL_O2_PLUS:
    return level >= 2;
  case OPTLEVEL_O2_PLUS_SPEED:
    return level >= 2 && !size && !debug;
  case OPTLEVEL_O3_PLUS:
    return level >= 3;
  case OPTLEVEL_O3_PLUS_AND_SIZE:
    return level >= 3 || size;
  case OPTLEVEL_SIZE:
    return size;
  case OPTLEVEL_FAST:
    return fast;
  case OPTLEVEL_NONE:
    break;
  }
  fancy_abort(__FILE__, __LINE__, __func__);
}

// Walks TABLE up to its OPTLEVEL_NONE row, using the levels already stored in OPTS, so those
// fields must be set before the call.
void apply_table(tolvar_options *opts, tolvar_options *opts_set,
                 const default_options *table, unsigned lang_mask,
                 const cl_option_handlers *handlers, location_t loc,
                 diagnostic_context *dc) {
  // Rows are handled in table order; for the vect-cost-model option at -O3 the -1 row is handled
  // after the O2_PLUS row's -3.
  for (const default_options *row = table; row->levels != OPTLEVEL_NONE; row++)
    maybe_default_option(opts, opts_set, row, opts->optimize, opts->optimize_size != 0,
                         opts->optimize_fast != 0, opts->optimize_debug != 0, lang_mask,
                         handlers, loc, dc);
}

} // namespace

void maybe_default_option(tolvar_options *opts, tolvar_options *opts_set,
                          const default_options *default_opt, int level, bool size,
                          bool fast, bool debug, unsigned lang_mask,
                          const cl_option_handlers *handlers, location_t loc,
                          diagnostic_context *dc) {
  // These asserts hold the pairing kept by default_options_optimization: size only at level 2,
  // fast only at 3, debug only at 1.
  if (size)
    tolvar_assert(level == 2);
  if (fast)
    tolvar_assert(level == 3);
  if (debug)
    tolvar_assert(level == 1);
  const cl_option *option = &cl_options[default_opt->opt_index];
  // A row that applies is handled with its argument and value; one that does not, and has no
  // argument, a negative form and no params flag, is handled with the negated value, so e.g. a
  // value of 1 (or -3) becomes 0.
  if (level_enabled(default_opt->levels, level, size, fast, debug))
    handle_generated_option(opts, opts_set, default_opt->opt_index, default_opt->arg,
                            default_opt->value, lang_mask, 0, loc, handlers, true, dc);
  else if (!default_opt->arg && !(option->argument_traits & OPTT_NO_NEGATIVE_FORM) &&
           !(option->option_flags & OPTF_PARAMS))
    handle_generated_option(opts, opts_set, default_opt->opt_index, nullptr,
                            !default_opt->value, lang_mask, 0, loc, handlers, true, dc);
}

// Reads the -O family from the decoded options before the tables run; each later -O option
// overrides the earlier ones, so the last one decides the level.
void default_options_optimization(tolvar_options *opts, tolvar_options *opts_set,
                                  const cl_decoded_option *decoded_options,
                                  unsigned decoded_options_count, location_t loc,
                                  unsigned lang_mask, const cl_option_handlers *handlers,
                                  diagnostic_context *dc) {
  bool openacc_mode = false;
  // Scanning starts at index 1; entry 0 is not read.
  for (unsigned i = 1; i < decoded_options_count; i++) {
    const cl_decoded_option &d = decoded_options[i];
    switch (d.option_index) {
    case OPT_O:
      // A bare -O means level 1.
      if (!d.arg_text || !*d.arg_text) {
        opts->optimize = 1;
      } else {
        int err = 0;
        // A numeric argument gives the level; -1 from integral_argument means it is not a number,
        // which is reported and the option skipped; g, s, z and fast come as their own option
        // codes.
        int64_t level = integral_argument(d.arg_text, &err, false);
        // A number too big to read is as high as any other past 255.
        if (err == ERANGE)
          level = 255;
        if (level == -1) {
          error_at(loc,
                   "argument to %<-O%> should be a non-negative integer, %<g%>, %<s%>, "
                   "%<z%> or %<fast%>");
          continue;
        }
        // Levels above 255 are clamped, e.g. -O1000 gives 255.
        opts->optimize = level > 255 ? 255 : int(level);
      }
      // A numeric -O clears the size, fast and debug modes, so "-Os -O2" ends as plain level 2.
      opts->optimize_size = 0;
      opts->optimize_fast = 0;
      opts->optimize_debug = 0;
      break;
    case OPT_Ofast:
      opts->optimize = 3;
      opts->optimize_size = 0;
      opts->optimize_fast = 1;
      opts->optimize_debug = 0;
      break;
    case OPT_Og:
      opts->optimize = 1;
      opts->optimize_size = 0;
      opts->optimize_fast = 0;
      opts->optimize_debug = 1;
      break;
    case OPT_Os:
    case OPT_Oz:
      opts->optimize = 2;
      // -Os and -Oz both use level 2; optimize_size tells them apart as 1 and 2.
      opts->optimize_size = d.option_index == OPT_Os ? 1 : 2;
      opts->optimize_fast = 0;
      opts->optimize_debug = 0;
      break;
    // Any enabled -fopenacc sets the mode; a later negated one does not clear it.
    case OPT_fopenacc:
      if (d.option_value)
        openacc_mode = true;
      break;
    default:
      break;
    }
  }

  // The generic table runs first, then the adjustments below, then the target's table, so target
  // rows are handled after the generic ones.
  apply_table(opts, opts_set, default_options_table, lang_mask, handlers, loc, dc);

  // Each adjustment is made only when the user has not set that value, as opts_set records:
  // ipa-pta with OpenACC, field sensitivity from level 2, crossjump size under -Os/-Oz, combine
  // size under -Og.
  if (openacc_mode && !opts_set->opt_fipa_pta)
    opts->opt_fipa_pta = 1;
  if (opts->optimize >= 2 && !opts_set->param_max_fields_for_field_sensitive)
    opts->param_max_fields_for_field_sensitive = 100;
  if (opts->optimize_size && !opts_set->param_min_crossjump_insns)
    opts->param_min_crossjump_insns = 1;
  if (opts->optimize_debug && !opts_set->param_max_combine_insns)
    opts->param_max_combine_insns = 2;

  // The target table is walked with the same levels and handlers as the generic one.
  apply_table(opts, opts_set, targetm_common.optimization_defaults, lang_mask, handlers,
              loc, dc);
}
