// Option finishing: the checks and adjustments that run once every option of
// a compiler's command line has been handled.
#include "options/finish_options.h"

#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "options/debug_options.h"
#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/options_record.h"
#include "options/sanitizer_options.h"
#include "support/fancy_abort.h"

namespace {

// Linear search by name. The name must be in sanitizer_opts, or this aborts.
unsigned sanitizer_bits(const char *name) {
  for (const sanitizer_opt_info *s = sanitizer_opts; s->name; s++)
    if (strcmp(s->name, name) == 0)
      return s->flag;
  fancy_abort(__FILE__, __LINE__, __func__);
}

// The IPA passes that live patching cannot allow; the first four only for
// inline-only-static.
struct ipa_conflict {
  // The member pointer lets one row name both the flag's text and the field that is checked or
  // cleared.
  const char *option;
  int tolvar_options::*var;
};

// Level 1 (inline-only-static) checks both tables, and level 2 checks only the second. A
// conflicting pass is an error only when it was explicitly enabled; otherwise it is forced off
// even if an -O level turned it on. For example, -O2 -flive-patching=inline-clone quietly clears
// -fipa-icf.
void check_live_patching(tolvar_options *opts, tolvar_options *opts_set, location_t loc) {
  int level = opts->opt_flive_patching_eq;
  const char *live =
      level == 1 ? "-flive-patching=inline-only-static" : "-flive-patching=inline-clone";
  if (opts->opt_flto_eq)
    sorry_at(loc, "live patching (with %qs) is not supported with LTO", live);
  // This vtable-verification test only runs when live patching is on, because this function is
  // only called then.
  if (opts->opt_fvtable_verify && opts->opt_flto_eq)
    sorry_at(loc, "vtable verification is not supported with LTO");
  // clang-format off
  static const ipa_conflict static_only[] = {
      {"-fipa-cp-clone", &tolvar_options::opt_fipa_cp_clone},
      {"-fipa-sra", &tolvar_options::opt_fipa_sra},
      {"-fpartial-inlining", &tolvar_options::opt_fpartial_inlining},
      {"-fipa-cp", &tolvar_options::opt_fipa_cp},
  };
  static const ipa_conflict both[] = {
      {"-fwhole-program", &tolvar_options::opt_fwhole_program},
      {"-fipa-pta", &tolvar_options::opt_fipa_pta},
      {"-fipa-reference", &tolvar_options::opt_fipa_reference},
      {"-fipa-ra", &tolvar_options::opt_fipa_ra},
      {"-fipa-icf", &tolvar_options::opt_fipa_icf},
      {"-fipa-icf-functions", &tolvar_options::opt_fipa_icf_functions},
      {"-fipa-icf-variables", &tolvar_options::opt_fipa_icf_variables},
      {"-fipa-bit-cp", &tolvar_options::opt_fipa_bit_cp},
      {"-fipa-vrp", &tolvar_options::opt_fipa_vrp},
      {"-fipa-pure-const", &tolvar_options::opt_fipa_pure_const},
      {"-fipa-modref", &tolvar_options::opt_fipa_modref},
      {"-fipa-reference-addressable", &tolvar_options::opt_fipa_reference_addressable},
      {"-fipa-stack-alignment", &tolvar_options::opt_fipa_stack_alignment},
  };
  // clang-format on
  auto check = [&](const ipa_conflict &c) {
    if (opts_set->*c.var && opts->*c.var) {
      if (strcmp(c.option, "-fipa-modref") == 0)
        error_at(loc, "%<-fipa-modref%> is incompatible with %qs", live);
      else
        error_at(loc, "%qs is incompatible with %qs", c.option, live);
    } else {
      // The pass was not explicitly enabled, so it is cleared whatever its current value.
      opts->*c.var = 0;
    }
  };
  if (level == 1)
    for (const ipa_conflict &c : static_only)
      check(c);
  for (const ipa_conflict &c : both)
    check(c);
}

// First the combination rules, then the per-sanitizer recover and trap support (vptr is exempt
// from the trap check), then the adjustments to other options.
void check_sanitizers(tolvar_options *opts, tolvar_options *opts_set, location_t loc) {
  const unsigned address = SANITIZE_ADDRESS;
  const unsigned kernel_address = SANITIZE_KERNEL_ADDRESS;
  const unsigned thread = SANITIZE_THREAD;
  const unsigned leak = SANITIZE_LEAK;
  const unsigned hwaddress = SANITIZE_HWADDRESS;
  const unsigned any_address = address | kernel_address;
  unsigned sanitize = opts->flag_sanitize;
  if ((sanitize & sanitizer_bits("pointer-compare")) && !(sanitize & any_address))
    error_at(loc, "%<-fsanitize=pointer-compare%> must be combined with "
                  "%<-fsanitize=address%> or %<-fsanitize=kernel-address%>");
  if ((sanitize & sanitizer_bits("pointer-subtract")) && !(sanitize & any_address))
    error_at(loc, "%<-fsanitize=pointer-subtract%> must be combined with "
                  "%<-fsanitize=address%> or %<-fsanitize=kernel-address%>");
  report_conflicting_sanitizer_options(opts, loc, thread, address);
  report_conflicting_sanitizer_options(opts, loc, thread, hwaddress);
  report_conflicting_sanitizer_options(opts, loc, leak, thread);
  report_conflicting_sanitizer_options(opts, loc, hwaddress, address);
  report_conflicting_sanitizer_options(opts, loc, SANITIZE_USER_HWADDRESS,
                                       SANITIZE_KERNEL_HWADDRESS);
  report_conflicting_sanitizer_options(opts, loc, SANITIZE_USER_ADDRESS, kernel_address);

  for (const sanitizer_opt_info *s = sanitizer_opts; s->name; s++) {
    if ((opts->flag_sanitize_recover & s->flag) && !s->can_recover)
      error_at(loc, "%<-fsanitize-recover=%s%> is not supported", s->name);
    if ((unsigned(opts->flag_sanitize_trap) & s->flag) && !s->can_trap &&
        strcmp(s->name, "vptr") != 0)
      error_at(loc, "%<-fsanitize-trap=%s%> is not supported", s->name);
  }

  if (sanitize & (sanitizer_bits("null") | sanitizer_bits("nonnull-attribute") |
                  sanitizer_bits("returns-nonnull-attribute")))
    opts->opt_fdelete_null_pointer_checks = 0;
  // Any sanitizer bit outside thread and leak, e.g. address, turns off aggressive loop
  // optimisations.
  if (sanitize & ~(thread | leak))
    opts->opt_faggressive_loop_optimizations = 0;
  // Use-after-scope defaults on for user address or hwaddress sanitizing unless given. Once on, it
  // forces -fstack-reuse to 0, and an explicit non-zero setting is an error.
  if ((sanitize & (SANITIZE_USER_ADDRESS | SANITIZE_USER_HWADDRESS)) &&
      !opts_set->opt_fsanitize_address_use_after_scope)
    opts->opt_fsanitize_address_use_after_scope = 1;
  if (opts->opt_fsanitize_address_use_after_scope) {
    if (opts_set->opt_fstack_reuse && opts->opt_fstack_reuse != 0)
      error_at(loc, "%<-fsanitize-address-use-after-scope%> requires "
                    "%<-fstack-reuse=none%> option");
    opts->opt_fstack_reuse = 0;
  }
  if ((sanitize & SANITIZE_USER_ADDRESS) && opts->opt_fferin_tm)
    sorry_at(loc, "transactional memory is not supported with %<-fsanitize=address%>");
  if ((sanitize & SANITIZE_KERNEL_ADDRESS) && opts->opt_fferin_tm)
    sorry_at(loc, "transactional memory is not supported with "
                  "%<-fsanitize=kernel-address%>");
}

// Either selective-scheduling pass counts.
bool selective_scheduling(const tolvar_options *opts) {
  return opts->opt_fselective_scheduling || opts->opt_fselective_scheduling2;
}

// -gtoggle flips between level 0 with no debug and level 2 DWARF-2. Var tracking is cleared unless
// the result is DWARF at level 2 or more, with a warning only when it was explicitly requested.
// The toggle of assignments is applied last, so it inverts the computed default.
void finish_var_tracking(tolvar_options *opts, tolvar_options *opts_set, location_t loc) {
  if (opts->opt_gtoggle) {
    if (opts->debug_info_level == 0) {
      opts->debug_info_level = 2;
      opts->write_symbols = DWARF2_DEBUG;
    } else {
      opts->debug_info_level = 0;
      opts->write_symbols = NO_DEBUG;
    }
  }
  const bool dwarf = dwarf_debuginfo_p(opts);
  // Statement frontiers default on only for DWARF at level 2 or more without selective scheduling.
  if (!opts_set->opt_gstatement_frontiers)
    opts->opt_gstatement_frontiers =
        dwarf && opts->debug_info_level > 1 && !selective_scheduling(opts);

  if (opts->debug_info_level < 2 || !dwarf) {
    if ((opts_set->opt_fvar_tracking && opts->opt_fvar_tracking) ||
        (opts_set->opt_fvar_tracking_uninit && opts->opt_fvar_tracking_uninit)) {
      if (opts->debug_info_level < 2)
        warning_at(loc, 0,
                   "variable tracking requested, but useless unless producing "
                   "debug info");
      else
        warning_at(loc, 0,
                   "variable tracking requested, but not supported by this debug "
                   "format");
    }
    opts->opt_fvar_tracking = 0;
    opts->opt_fvar_tracking_uninit = 0;
    opts->opt_fvar_tracking_assignments = 0;
  }

  if (!opts_set->opt_fvar_tracking_assignments)
    opts->opt_fvar_tracking_assignments =
        opts->opt_fvar_tracking && !selective_scheduling(opts);
  if (opts->opt_fvar_tracking_assignments_toggle)
    opts->opt_fvar_tracking_assignments = !opts->opt_fvar_tracking_assignments;
  if (opts->opt_fvar_tracking_assignments && selective_scheduling(opts))
    warning_at(loc, 0, "var-tracking-assignments changes selective scheduling");
}

} // namespace

// Returns the first table entry whose bits are all enabled and that covers every bit in BITS, or
// null. The table order decides which name wins when several entries qualify.
const char *find_sanitizer_argument(tolvar_options *opts, unsigned bits) {
  for (const sanitizer_opt_info *s = sanitizer_opts; s->name; s++)
    if ((s->flag & opts->flag_sanitize) == s->flag && (s->flag & bits) == bits)
      return s->name;
  return nullptr;
}

void report_conflicting_sanitizer_options(tolvar_options *opts, location_t loc,
                                          unsigned first, unsigned second) {
  // Nothing is reported unless both groups have a bit set in flag_sanitize.
  if (!(opts->flag_sanitize & first) || !(opts->flag_sanitize & second))
    return;
  const char *a = find_sanitizer_argument(opts, opts->flag_sanitize & first);
  const char *b = find_sanitizer_argument(opts, opts->flag_sanitize & second);
  tolvar_assert(a && b);
  error_at(loc, "%<-fsanitize=%s%> is incompatible with %<-fsanitize=%s%>", a, b);
}

// The steps run in order, and later ones read values earlier ones set. -fself-test forces
// -fsyntax-only, which later clears debug output. PIC/PIE defaults are settled only once per
// record, guarded by flag_opts_finished.
void finish_options(tolvar_options *opts, tolvar_options *opts_set, location_t loc) {
  // The dumpdir is prefixed once: dumpdir "out/" with dumpbase "a.c" gives "out/a.c". A dumpbase
  // that contains '/' is left as it is, and dump_base_name_prefixed stops a second prefix on a
  // later call.
  if (opts->opt_dumpbase && !opts->dump_base_name_prefixed) {
    if (opts->opt_dumpdir && !strchr(opts->opt_dumpbase, '/'))
      opts->opt_dumpbase = opts_concat(opts->opt_dumpdir, opts->opt_dumpbase, nullptr);
    opts->dump_base_name_prefixed = true;
  }

  if (!opts->opt_funit_at_a_time) {
    if (opts_set->opt_fsection_anchors && opts->opt_fsection_anchors)
      error_at(loc, "section anchors must be disabled when unit-at-a-time is disabled");
    opts->opt_fsection_anchors = 0;
    if (opts->opt_ftoplevel_reorder == 1)
      error_at(loc, "toplevel reorder must be disabled when unit-at-a-time is disabled");
    opts->opt_ftoplevel_reorder = 0;
  }

  if (opts->opt_fself_test)
    opts->opt_fsyntax_only = 1;
  if (opts->opt_fferin_tm && opts->opt_fnon_call_exceptions)
    sorry_at(loc, "transactional memory is not supported with non-call exceptions");

  // At -O0 a top-level-reorder value of 2 drops to 0, along with section anchors, unless anchors
  // were explicitly enabled. The explicit-anchors case is then caught as an error by the check
  // that follows.
  if (!opts->optimize && opts->opt_ftoplevel_reorder == 2 &&
      !(opts_set->opt_fsection_anchors && opts->opt_fsection_anchors)) {
    opts->opt_ftoplevel_reorder = 0;
    opts->opt_fsection_anchors = 0;
  }
  if (!opts->opt_ftoplevel_reorder && opts_set->opt_fsection_anchors &&
      opts->opt_fsection_anchors) {
    error_at(loc, "section anchors must be disabled when toplevel reorder is disabled");
    opts->opt_fsection_anchors = 0;
  }

  if (opts->opt_fhardened) {
    // -fhardened picks value 2 unless the option was given, and only warns when the given value
    // differs.
    if (!opts_set->opt_ftrivial_auto_var_init)
      opts->opt_ftrivial_auto_var_init = 2;
    else if (opts->opt_ftrivial_auto_var_init != 2)
      warning_at(loc, OPT_Whardened,
                 "%<-ftrivial-auto-var-init=zero%> is not enabled by %<-fhardened%> "
                 "because it was specified on the command line");
  }

  if (!opts->flag_opts_finished) {
    // With neither option given, both take 2 under -fhardened and 0 otherwise. With only -fpic
    // given, pie becomes 0. A non-zero -fpie copies into pic. With -fno-pie, pic becomes 0 unless
    // -fpic was given, in which case flag_shlib is set.
    if (!opts_set->opt_fpie && !opts_set->opt_fpic) {
      opts->opt_fpie = opts->opt_fpic = opts->opt_fhardened ? 2 : 0;
    } else if (!opts_set->opt_fpie) {
      opts->opt_fpie = 0;
      if (opts->opt_fpic)
        opts->flag_shlib = 1;
    } else if (opts->opt_fpie) {
      opts->opt_fpic = opts->opt_fpie;
    } else if (!opts_set->opt_fpic) {
      opts->opt_fpic = 0;
    } else if (opts->opt_fpic) {
      opts->flag_shlib = 1;
    }
    opts->flag_opts_finished = true;
  }

  // -1 means unset. -fhardened then picks 3, and stack_protector_set_by_fhardened records that it
  // was chosen this way.
  if (opts->opt_fstack_protector == -1) {
    opts->opt_fstack_protector = opts->opt_fhardened ? 3 : 0;
    opts->stack_protector_set_by_fhardened = opts->opt_fhardened;
  } else if (opts->opt_fhardened && opts->opt_fstack_protector != 3) {
    warning_at(NO_LOCATION, OPT_Whardened,
               "%<-fstack-protector-strong%> is not enabled by %<-fhardened%> because it "
               "was specified on the command line");
  }

  if (!opts->optimize) {
    opts->opt_Winline = 0;
    opts->opt_finline = 1;
  }
  if ((!opts->optimize || opts->optimize_debug) && !opts_set->opt_funreachable_traps)
    opts->opt_funreachable_traps = 1;

  if (!opts->opt_fsel_sched_pipelining)
    opts->opt_fsel_sched_pipelining_outer_loops = 0;
  // These sizes apply only to parameters not given explicitly.
  if (opts->opt_fconserve_stack) {
    if (!opts_set->param_large_stack_frame)
      opts->param_large_stack_frame = 100;
    if (!opts_set->param_large_stack_frame_growth)
      opts->param_large_stack_frame_growth = 40;
  }

  if (opts->opt_flto_eq) {
    opts->flag_generate_lto = 1;
    opts->opt_fwhole_program = 0;
    // Under LTO, fat objects are forced on; an explicit -fno-fat-lto-objects is reported first.
    if (!opts->opt_ffat_lto_objects) {
      if (opts_set->opt_ffat_lto_objects)
        error_at(loc, "%<-fno-fat-lto-objects%> are supported only with linker plugin");
      opts->opt_ffat_lto_objects = 1;
    }
    if (opts->opt_gsplit_dwarf) {
      inform(loc, "%<-gsplit-dwarf%> is not supported with LTO, disabling");
      opts->opt_gsplit_dwarf = 0;
    }
  }

  // -1 means unset and becomes 0. Any enabled value is an error here and is then cleared.
  if (opts->opt_fsplit_stack == -1) {
    opts->opt_fsplit_stack = 0;
  } else if (opts->opt_fsplit_stack) {
    // This configuration has no split-stack support.
    error_at(loc, "%<-fsplit-stack%> is not supported by this compiler configuration");
    opts->opt_fsplit_stack = 0;
  }
  if (opts->opt_freorder_blocks_and_partition && !opts_set->opt_freorder_functions)
    opts->opt_freorder_functions = 1;
  if (opts->opt_gsplit_dwarf)
    opts->opt_gpubnames = 2;

  check_sanitizers(opts, opts_set, loc);

  if (opts->opt_flive_patching_eq == 1 || opts->opt_flive_patching_eq == 2)
    check_live_patching(opts, opts_set, loc);

  if (!opts_set->opt_funroll_completely_grow_size)
    opts->opt_funroll_completely_grow_size =
        opts->opt_funroll_loops || opts->opt_fpeel_loops || opts->optimize > 2;
  // The Fortran rules are tested second, so they win when both are on: limited range sets 0, then
  // Fortran rules set 1. Turning either option off explicitly restores the default method.
  if (opts->opt_fcx_limited_range)
    opts->flag_complex_method = 0;
  else if (opts_set->opt_fcx_limited_range)
    opts->flag_complex_method = opts->flag_default_complex_method;
  if (opts->opt_fcx_fortran_rules)
    opts->flag_complex_method = 1;
  else if (opts_set->opt_fcx_fortran_rules)
    opts->flag_complex_method = opts->flag_default_complex_method;
  // Only at exactly -O2, with vectorisation explicitly requested and no cost model given.
  if (opts->optimize == 2 && !opts_set->opt_fvect_cost_model_eq &&
      (opts_set->opt_ftree_loop_vectorize || opts_set->opt_ftree_vectorize))
    opts->opt_fvect_cost_model_eq = -2;

  // This runs before the -fsyntax-only step, so clearing write_symbols there does not feed the
  // var-tracking decisions.
  finish_var_tracking(opts, opts_set, loc);

  if (opts->opt_fsyntax_only) {
    opts->write_symbols = NO_DEBUG;
    opts->opt_pg = 0;
  }
  // -Wstrict-flex-arrays needs an explicit -fstrict-flex-arrays; without it the warning flag is
  // cleared after this warning.
  if (opts->opt_Wstrict_flex_arrays && !opts_set->opt_fstrict_flex_arrays_eq) {
    warning_at(loc, OPT_Wstrict_flex_arrays,
               "%<-Wstrict-flex-arrays%> is ignored when %<-fstrict-flex-arrays%> is not "
               "present");
    opts->opt_Wstrict_flex_arrays = 0;
  }

  // Runs last, after every adjustment above.
  diagnose_options(opts, opts_set, loc);
}

// The unwind information of this target is DWARF-2 with default unwind
// tables and named sections, so none of the partitioning checks applies.
void diagnose_options(tolvar_options *, tolvar_options *, location_t) {}
