// The -O levels: what each level turns on or off, and explicit options after
// them; option finishing and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/common_handler.h"
#include "options/finish_options.h"
#include "options/opt_levels.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "tests/options/option_test_support.h"

namespace {

constexpr unsigned MASK = OPTF_COMMON | OPTF_TARGET | OPTF_PARAMS;

class OptLevels : public CompilerOptions {
protected:
  // Applies the levels of WORDS, then reads them as a compiler does, and
  // finishes the options when FINISH; returns what was printed.
  std::string run(std::initializer_list<const char *> words, bool finish = false) {
    // FINISH also runs option finishing, so the returned text then includes its diagnostics.
    return read_command_line(words, MASK, true, finish);
  }
  // Reads the int variable of row OPT from opts. It is meant only for rows whose variable is an
  // int.
  int value(size_t opt) { return *int_var(opt, &opts); }
};

TEST_F(OptLevels, EachLevelSetsItsOptions) {
  // A freshly initialised record gives the default that -O2 must leave in place for
  // max-inline-insns-auto.
  tolvar_options initial{}, initial_set{};
  init_options_struct(&initial, &initial_set);
  const int auto_insns = *int_var(OPT__param_eq_max_inline_insns_auto_eq, &initial);
  struct Case {
    std::initializer_list<const char *> words;
    int optimize, size;
    std::vector<std::pair<size_t, int>> want;
  } cases[] = {
      {{},
       0,
       0,
       {{OPT_fgcse, 0},
        {OPT_ftree_ccp, 0},
        {OPT_fomit_frame_pointer, 0},
        {OPT_funwind_tables, 1},
        {OPT__param_eq_stack_clash_protection_guard_size_eq, 16}}},
      {{"-O"},
       1,
       0,
       {{OPT_ftree_ccp, 1}, {OPT_fdse, 1}, {OPT_fgcse, 0}, {OPT_fsection_anchors, 1}}},
      // -Og leaves out what spoils debugging.
      {{"-Og"},
       1,
       0,
       {{OPT_ftree_ccp, 1}, {OPT_fdse, 0}, {OPT__param_eq_max_combine_insns_eq, 2}}},
      {{"-O2"},
       2,
       0,
       {{OPT_fgcse, 1},
        {OPT_falign_loops, 1},
        {OPT_fvect_cost_model_eq, -3},
        {OPT_fpeel_loops, 0},
        {OPT__param_eq_max_fields_for_field_sensitive_eq, 100},
        {OPT_mearly_ra_eq, 0},
        // A --param of a level not reached keeps its value.
        {OPT__param_eq_max_inline_insns_auto_eq, auto_insns}}},
      {{"-Os"},
       2,
       1,
       {{OPT_fgcse, 1},
        {OPT_falign_loops, 0},
        {OPT__param_eq_min_crossjump_insns_eq, 1}}},
      {{"-O3"},
       3,
       0,
       {{OPT_fpeel_loops, 1},
        {OPT_fvect_cost_model_eq, -1},
        {OPT__param_eq_max_inline_insns_auto_eq, 30}}},
      {{"-Ofast"}, 3, 0, {{OPT_ffast_math, 1}, {OPT_fsemantic_interposition, 0}}},
      // The last level counts.
      {{"-O3", "-Os"}, 2, 1, {{OPT_fpeel_loops, 0}, {OPT_fgcse, 1}}},
      {{"-Oz"}, 2, 2, {{OPT_falign_loops, 0}}},
      {{"-O2", "-O0"}, 0, 0, {{OPT_fgcse, 0}}},
      {{"-O300"}, 255, 0, {{OPT_fpeel_loops, 1}}},
  };
  for (const Case &c : cases) {
    const char *first = c.words.size() ? *c.words.begin() : "(none)";
    // Both records are reset, so no setting or explicit mark from an earlier case carries over.
    init_options_struct(&opts, &opts_set);
    // The levels must read without diagnostics. "-O300" is accepted and stored as 255, and it
    // turns on -fpeel-loops as -O3 does.
    EXPECT_EQ(run(c.words), "") << first;
    // For "-O3", "-Os" the later level wins: optimize 2, optimize_size 1, and -fpeel-loops off
    // again. "-Oz" gives size 2.
    EXPECT_EQ(opts.optimize, c.optimize) << first;
    EXPECT_EQ(opts.optimize_size, c.size) << first;
    for (auto [opt, want] : c.want)
      EXPECT_EQ(value(opt), want) << first << " " << cl_options[opt].option_text;
  }
}

TEST_F(OptLevels, BadLevelIsReportedAndLeavesTheLevel) {
  // The bad level is reported once, and the -O2 read before it stays in force.
  EXPECT_EQ(
      run({"-O2", "-Ox"}),
      "tolvar: error: argument to '-O' should be a non-negative integer, 'g', 's', 'z' "
      "or 'fast'\n");
  EXPECT_EQ(opts.optimize, 2);
}

TEST_F(OptLevels, LaterExplicitOptionWins) {
  // Explicit options after a level override what the level chose, whether they turn something off
  // or on.
  run({"-O2", "-fno-gcse", "-fpeel-loops"});
  EXPECT_EQ(value(OPT_fgcse), 0);
  EXPECT_EQ(value(OPT_fpeel_loops), 1);
  // The second run shows that explicit options hold even when a level comes after them.
  init_options_struct(&opts, &opts_set);
  run({"-fno-omit-frame-pointer", "-O1", "--param=max-fields-for-field-sensitive=7",
       "-O2"});
  // -fno-omit-frame-pointer came before -O1 and -O2 yet stays 0.
  EXPECT_EQ(value(OPT_fomit_frame_pointer), 0);
  // The --param given between -O1 and -O2 keeps 7, although -O2 alone gives this param 100.
  EXPECT_EQ(value(OPT__param_eq_max_fields_for_field_sensitive_eq), 7);
}

TEST_F(OptLevels, FinishingReportsWhatCannotWork) {
  struct Case {
    std::initializer_list<const char *> words;
    const char *want;
  } cases[] = {
      {{"-fno-unit-at-a-time", "-fsection-anchors"},
       "tolvar: error: section anchors must be disabled when unit-at-a-time is "
       "disabled\n"},
      {{"-fno-unit-at-a-time", "-ftoplevel-reorder"},
       "tolvar: error: toplevel reorder must be disabled when unit-at-a-time is "
       "disabled\n"},
      {{"-fferin-tm", "-fnon-call-exceptions"},
       "tolvar: sorry, unimplemented: transactional memory is not supported with "
       "non-call "
       "exceptions\n"},
      {{"-fno-toplevel-reorder", "-fsection-anchors"},
       "tolvar: error: section anchors must be disabled when toplevel reorder is "
       "disabled\n"},
      {{"-fhardened", "-ftrivial-auto-var-init=pattern"},
       "tolvar: warning: '-ftrivial-auto-var-init=zero' is not enabled by '-fhardened' "
       "because it was specified on the command line\n"},
      {{"-fhardened", "-fno-stack-protector"},
       "tolvar: warning: '-fstack-protector-strong' is not enabled by '-fhardened' "
       "because "
       "it was specified on the command line\n"},
      {{"-flto=auto", "-fno-fat-lto-objects"},
       "tolvar: error: '-fno-fat-lto-objects' are supported only with linker plugin\n"},
      {{"-fsplit-stack"},
       "tolvar: error: '-fsplit-stack' is not supported by this compiler "
       "configuration\n"},
      {{"-fsanitize=pointer-compare"},
       "tolvar: error: '-fsanitize=pointer-compare' must be combined with "
       "'-fsanitize=address' or '-fsanitize=kernel-address'\n"},
      {{"-fsanitize=pointer-subtract"},
       "tolvar: error: '-fsanitize=pointer-subtract' must be combined with "
       "'-fsanitize=address' or '-fsanitize=kernel-address'\n"},
      {{"-fsanitize=thread,address"},
       "tolvar: error: '-fsanitize=thread' is incompatible with '-fsanitize=address'\n"},
      {{"-fsanitize=leak,thread"},
       "tolvar: error: '-fsanitize=leak' is incompatible with '-fsanitize=thread'\n"},
      {{"-fsanitize=address", "-fsanitize=kernel-address"},
       "tolvar: error: '-fsanitize=address' is incompatible with "
       "'-fsanitize=kernel-address'\n"},
      {{"-fsanitize=address", "-fstack-reuse=all"},
       "tolvar: error: '-fsanitize-address-use-after-scope' requires "
       "'-fstack-reuse=none' "
       "option\n"},
      {{"-fsanitize=address", "-fferin-tm"},
       "tolvar: sorry, unimplemented: transactional memory is not supported with "
       "'-fsanitize=address'\n"},
      {{"-fsanitize=kernel-address", "-fferin-tm"},
       "tolvar: sorry, unimplemented: transactional memory is not supported with "
       "'-fsanitize=kernel-address'\n"},
      {{"-flive-patching=inline-clone", "-flto=auto"},
       "tolvar: sorry, unimplemented: live patching (with "
       "'-flive-patching=inline-clone') is not supported with LTO\n"},
      {{"-fvtable-verify=std", "-flive-patching=inline-clone", "-flto=auto"},
       "tolvar: sorry, unimplemented: live patching (with "
       "'-flive-patching=inline-clone') is not supported with LTO\n"
       "tolvar: sorry, unimplemented: vtable verification is not supported with LTO\n"},
      {{"-O2", "-flive-patching=inline-only-static", "-fipa-cp", "-fipa-modref"},
       "tolvar: error: '-fipa-cp' is incompatible with "
       "'-flive-patching=inline-only-static'\n"
       "tolvar: error: '-fipa-modref' is incompatible with "
       "'-flive-patching=inline-only-static'\n"},
      {{"-Wstrict-flex-arrays"},
       "tolvar: warning: '-Wstrict-flex-arrays' is ignored when '-fstrict-flex-arrays' "
       "is "
       "not present\n"},
      {{"-O2", "-Wstrict-flex-arrays", "-fstrict-flex-arrays=2", "-fsection-anchors"},
       ""},
  };
  for (const Case &c : cases) {
    init_options_struct(&opts, &opts_set);
    // Finishing is on, and the whole output must match, so a case with two diagnostics also checks
    // their order. The last case, a combination that finishes cleanly, must print nothing.
    EXPECT_EQ(run(c.words, true), c.want) << *c.words.begin();
  }
}

TEST_F(OptLevels, FinishingResolvesDependentOptions) {
  // With no options at all, finishing leaves pic, pie, the stack protector and toplevel reorder at
  // 0, and unreachable traps at 1.
  run({}, true);
  EXPECT_EQ(opts.opt_fpic, 0);
  EXPECT_EQ(opts.opt_fpie, 0);
  EXPECT_EQ(opts.opt_fstack_protector, 0);
  EXPECT_EQ(opts.opt_ftoplevel_reorder, 0);
  EXPECT_EQ(opts.opt_funreachable_traps, 1);
  init_options_struct(&opts, &opts_set);
  // -fhardened placed before the level still gives these finished values: pie 2, stack protector
  // 3, auto-var-init 2, toplevel reorder 2.
  run({"-O2", "-fhardened"}, true);
  EXPECT_EQ(opts.opt_fpie, 2);
  EXPECT_EQ(opts.opt_fstack_protector, 3);
  EXPECT_EQ(opts.opt_ftrivial_auto_var_init, 2);
  EXPECT_EQ(opts.opt_ftoplevel_reorder, 2);
  init_options_struct(&opts, &opts_set);
  // -fsanitize=address turns on use-after-scope, and -fpic sets flag_shlib. With -ftree-vectorize,
  // the -O2 cost model becomes -2 instead of the -3 plain -O2 gives.
  run({"-fpic", "-fsanitize=address", "-ftree-vectorize", "-O2"}, true);
  EXPECT_EQ(opts.flag_shlib, 1);
  EXPECT_EQ(opts.opt_fsanitize_address_use_after_scope, 1);
  EXPECT_EQ(opts.opt_faggressive_loop_optimizations, 0);
  EXPECT_EQ(opts.opt_fvect_cost_model_eq, -2);
}

TEST_F(OptLevels, FinishingTracksVariablesOnlyWithDebugInfo) {
  struct Case {
    std::initializer_list<const char *> words;
    const char *want;
    int var_tracking, assignments;
  } cases[] = {
      {{"-O2", "-g"}, "", 1, 1},
      // The level's own -fvar-tracking goes off without a word.
      {{"-O2"}, "", 0, 0},
      {{"-fvar-tracking"},
       "tolvar: warning: variable tracking requested, but useless unless producing debug "
       "info\n",
       0,
       0},
      {{"-fvar-tracking-uninit", "-g1"},
       "tolvar: warning: variable tracking requested, but useless unless producing debug "
       "info\n",
       0,
       0},
      {{"-gctf", "-fvar-tracking"},
       "tolvar: warning: variable tracking requested, but not supported by this debug "
       "format\n",
       0,
       0},
      {{"-O2", "-g", "-fselective-scheduling"}, "", 1, 0},
      {{"-O2", "-g", "-fselective-scheduling2", "-fvar-tracking-assignments"},
       "tolvar: warning: var-tracking-assignments changes selective scheduling\n",
       1,
       1},
      {{"-O2", "-g", "-fvar-tracking-assignments-toggle"}, "", 1, 0},
  };
  for (const Case &c : cases) {
    init_options_struct(&opts, &opts_set);
    // Each case checks the printed warning and both finished tracking variables.
    EXPECT_EQ(run(c.words, true), c.want) << *c.words.begin();
    // -O2 without -g ends with tracking off and no warning. An explicit -fvar-tracking without
    // usable debug info warns and is turned off. -fselective-scheduling alone clears assignments
    // silently, while asking for assignments with -fselective-scheduling2 warns and keeps them.
    EXPECT_EQ(opts.opt_fvar_tracking, c.var_tracking) << *c.words.begin();
    EXPECT_EQ(opts.opt_fvar_tracking_assignments, c.assignments) << *c.words.begin();
  }
}

TEST_F(OptLevels, FinishingDebugAndDumpSettings) {
  // -gtoggle after -g turns debug info off entirely: level 0, no symbols, no statement frontiers.
  run({"-g", "-gtoggle"}, true);
  EXPECT_EQ(opts.debug_info_level, 0);
  EXPECT_EQ(opts.write_symbols, 0u);
  EXPECT_EQ(opts.opt_gstatement_frontiers, 0);

  init_options_struct(&opts, &opts_set);
  // -gtoggle alone turns debug info on at level 2.
  run({"-gtoggle"}, true);
  EXPECT_EQ(opts.debug_info_level, 2);
  EXPECT_EQ(opts.opt_gstatement_frontiers, 1);

  init_options_struct(&opts, &opts_set);
  // Split DWARF is dropped under LTO with a note, and pubnames go off with it.
  EXPECT_EQ(run({"-gsplit-dwarf", "-flto=auto"}, true),
            "tolvar: note: '-gsplit-dwarf' is not supported with LTO, disabling\n");
  EXPECT_EQ(opts.opt_gsplit_dwarf, 0);
  EXPECT_EQ(opts.opt_gpubnames, 0);
  init_options_struct(&opts, &opts_set);
  // When not disabled, split DWARF leaves explicit -gpubnames at 2, with no message.
  EXPECT_EQ(run({"-gpubnames", "-gsplit-dwarf"}, true), "");
  EXPECT_EQ(opts.opt_gpubnames, 2);

  // The -dump options and -pg reach a compiler from the driver's command
  // lines; here their variables are set as those would. The dump directory
  // prefixes a bare dump base name, once.
  init_options_struct(&opts, &opts_set);
  opts.opt_dumpdir = "out-";
  opts.opt_dumpbase = "a";
  run({}, true);
  // "out-" plus the bare base name "a" gives "out-a".
  EXPECT_STREQ(opts.opt_dumpbase, "out-a");
  // A second finishing pass leaves "out-a" alone, so the prefix is never added twice.
  finish_options(&opts, &opts_set, NO_LOCATION);
  EXPECT_STREQ(opts.opt_dumpbase, "out-a");
  init_options_struct(&opts, &opts_set);
  opts.opt_dumpdir = "out/";
  opts.opt_dumpbase = "sub/a";
  run({}, true);
  // A base name that already holds a directory is left unprefixed.
  EXPECT_STREQ(opts.opt_dumpbase, "sub/a");

  init_options_struct(&opts, &opts_set);
  opts.opt_pg = 1;
  // -fsyntax-only cancels -pg and the debug symbols that -g asked for.
  run({"-g", "-fsyntax-only"}, true);
  EXPECT_EQ(opts.opt_pg, 0);
  EXPECT_EQ(opts.write_symbols, 0u);
}

TEST_F(OptLevels, FinishingRecordsWhoChoseTheStackProtector) {
  run({"-fhardened", "-O2"}, true);
  // Both runs end with the same protector value. Only the flag tells that -fhardened chose it.
  EXPECT_EQ(opts.opt_fstack_protector, 3);
  EXPECT_TRUE(opts.stack_protector_set_by_fhardened);
  init_options_struct(&opts, &opts_set);
  run({"-fhardened", "-O2", "-fstack-protector-strong"}, true);
  EXPECT_EQ(opts.opt_fstack_protector, 3);
  // An explicit -fstack-protector-strong takes the choice away from -fhardened.
  EXPECT_FALSE(opts.stack_protector_set_by_fhardened);
  init_options_struct(&opts, &opts_set);
  run({}, true);
  EXPECT_FALSE(opts.stack_protector_set_by_fhardened);
}

} // namespace
