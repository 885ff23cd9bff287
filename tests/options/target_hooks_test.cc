// The target hook vector: its slots in this configuration, the drivers'
// target handler with the Arm option handler behind it, and generic hooks.
#include "options/common_target_hooks.h"

#include <csignal>
#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "options/aarch64_common.h"
#include "options/default_options.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "options/options_record.h"
#include "options/target_hooks_generic.h"
#include "support/obstack.h"

namespace {

// Fixture whose handler table has one entry, target_handle_option for OPTF_TARGET, so options
// passed through handle reach only the target path after being stored.
class TargetHooks : public testing::Test {
protected:
  // The obstack is created once per process and reused by later tests; the option record is
  // rebuilt for each test.
  void SetUp() override {
    progname = "tolvar";
    global_dc->initialize(0);
    if (opts_obstack.chunk == nullptr)
      init_opts_obstack();
    init_options_struct(&opts, &opts_set);
    handlers = cl_option_handlers();
    handlers.handler_count = 1;
    handlers.handler_entries[0] = {target_handle_option, OPTF_TARGET};
  }
  void TearDown() override { global_dc->finish(); }

  // The option as the drivers hand it on: stored, then the target handler.
  bool handle(size_t option_index, const char *arg, int64_t value) {
    // handle_generated_option stores the value in opts and opts_set, then dispatches to the
    // registered handlers; its result is what the tests assert on.
    return handle_generated_option(&opts, &opts_set, option_index, arg, value,
                                   OPTF_DRIVER, 0, 0, &handlers, false, global_dc);
  }

  tolvar_options opts;
  tolvar_options opts_set;
  cl_option_handlers handlers;
};

// Checks this configuration's slots by identity and value. The optimization table ends at the
// first row whose levels equal OPTLEVEL_NONE, with eight rows before it.
TEST_F(TargetHooks, SlotsOfThisConfiguration) {
  EXPECT_EQ(targetm_common.handle_target_option, aarch64_handle_option);
  EXPECT_EQ(targetm_common.optimization_defaults, aarch_option_optimization_table);
  size_t rows = 0;
  while (aarch_option_optimization_table[rows].levels != OPTLEVEL_NONE)
    rows++;
  EXPECT_EQ(rows, 8u);
  EXPECT_EQ(targetm_common.initial_target_flags, 0u);
  EXPECT_EQ(targetm_common.except_unwind_info(&opts), UI_DWARF2);
  EXPECT_FALSE(targetm_common.split_stack_supported(true, &opts));
  vec<const char *> values = targetm_common.get_valid_option_values(OPT_march_eq, "arm");
  EXPECT_FALSE(values.exists());
  const char *dir = "thumb";
  EXPECT_EQ(targetm_common.compute_multilib(nullptr, 0, dir, "", "", "", "", ""), dir);
  EXPECT_EQ(targetm_common.unwind_tables_on_by_default, 0);
  EXPECT_EQ(targetm_common.named_sections_supported, 1);
  EXPECT_EQ(targetm_common.strip_dotdot_always, 0);

  // What the option record starts from follows from these slots.
  tolvar_options before = opts;
  // The hook must leave the record byte for byte as init_options_struct made it in SetUp, so the
  // zero target flags and unwind-tables flag checked next come from that initialization.
  targetm_common.init_options_struct_hook(&opts);
  EXPECT_EQ(memcmp(&before, &opts, sizeof opts), 0);
  EXPECT_EQ(opts.target_flags, 0);
  EXPECT_EQ(*static_cast<int *>(option_flag_var(OPT_funwind_tables, &opts)), 0);

  // The two generic unwind-info hooks are also called directly, apart from the slot that holds the
  // DWARF2 one.
  EXPECT_EQ(dwarf2_except_unwind_info(&opts), UI_DWARF2);
  EXPECT_EQ(sjlj_except_unwind_info(&opts), UI_SJLJ);
}

// The unrelated bit 0x1 set beforehand shows that only the strict-align bit changes: value 1 ORs
// it in, value 0 clears it, and 0x1 survives both calls.
TEST_F(TargetHooks, StrictAlignSetsAndClearsItsBit) {
  opts.target_flags = 0x1;
  ASSERT_TRUE(handle(OPT_mstrict_align, nullptr, 1));
  EXPECT_EQ(opts.target_flags, 0x1 | AARCH64_TARGET_STRICT_ALIGN);
  ASSERT_TRUE(handle(OPT_mstrict_align, nullptr, 0));
  EXPECT_EQ(opts.target_flags, 0x1);
}

TEST_F(TargetHooks, GeneralRegsOnlyDropsFloatingPointFromIsaFlags) {
  const aarch64_feature_flags apple_m1 = 0x1f002500070df0;
  aarch64_set_asm_isa_flags(&opts, apple_m1);
  ASSERT_EQ(opts.aarch64_isa_flags, apple_m1);
  // General-regs-only keeps the assembler ISA flags as given but removes AARCH64_FL_FP_REGS from
  // the effective ISA flags.
  ASSERT_TRUE(handle(OPT_mgeneral_regs_only, nullptr, 1));
  EXPECT_TRUE(opts.target_flags & AARCH64_TARGET_GENERAL_REGS_ONLY);
  EXPECT_EQ(opts.aarch64_asm_isa_flags, apple_m1);
  EXPECT_EQ(opts.aarch64_isa_flags, apple_m1 & ~AARCH64_FL_FP_REGS);
  // Later architecture choices keep to the general registers.
  aarch64_set_asm_isa_flags(&opts, 0x10000000008c0);
  EXPECT_EQ(opts.aarch64_isa_flags, 0x1000000000800u);
}

// The other target options are accepted, whatever they carry.
TEST_F(TargetHooks, OtherTargetOptionsAccepted) {
  // Snapshot taken so the loop can show that accepting these options leaves the target and ISA
  // flags unchanged.
  tolvar_options before = opts;
  const std::pair<size_t, const char *> cases[] = {
      {OPT_march_eq, "armv8.2-a"},     {OPT_mcpu_eq, "apple-m1"},
      {OPT_mtune_eq, "generic"},       {OPT_mfix_cortex_a53_835769, nullptr},
      {OPT_moutline_atomics, nullptr}, {OPT_momit_leaf_frame_pointer, nullptr},
      {OPT_mkernel, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_TRUE(handle(c.first, c.second, 1)) << cl_options[c.first].option_text;
  EXPECT_EQ(opts.target_flags, before.target_flags);
  EXPECT_EQ(opts.aarch64_isa_flags, before.aarch64_isa_flags);
  // default_target_handle_option is called directly on a generated decoded option and accepts it
  // as well.
  cl_decoded_option decoded;
  generate_option(OPT_march_eq, "armv9-a", 1, OPTF_DRIVER, &decoded);
  EXPECT_TRUE(default_target_handle_option(&opts, &opts_set, &decoded, 0));
}

TEST_F(TargetHooks, TargetHandlerChecksItsCaller) {
  // The threadsafe death-test style re-runs the test binary for each EXPECT_EXIT child instead of
  // forking the current process state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  cl_decoded_option decoded;
  generate_option(OPT_mstrict_align, nullptr, 1, OPTF_DRIVER, &decoded);
  EXPECT_TRUE(target_handle_option(&opts, &opts_set, &decoded, OPTF_DRIVER, 0, 0,
                                   &handlers, global_dc, nullptr));
  // With DIAG_ERROR as the kind, or with a context other than global_dc, the handler ends in an
  // internal compiler error and exit code 4.
  EXPECT_EXIT(target_handle_option(&opts, &opts_set, &decoded, OPTF_DRIVER, DIAG_ERROR, 0,
                                   &handlers, global_dc, nullptr),
              testing::ExitedWithCode(4), "internal compiler error");
  diagnostic_context other = diagnostic_context();
  EXPECT_EXIT(target_handle_option(&opts, &opts_set, &decoded, OPTF_DRIVER, 0, 0,
                                   &handlers, &other, nullptr),
              testing::ExitedWithCode(4), "internal compiler error");
}

TEST(GenericHooks, TheOnesWithBehaviour) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Any non-null pointer serves here; x points at itself, and the identity hook is expected to
  // hand back the same pointer.
  rtx x = reinterpret_cast<rtx>(&x);
  EXPECT_EQ(hook_rtx_rtx_identity(x), x);
  EXPECT_TRUE(default_can_output_mi_thunk_no_vcall(nullptr, 16, 0, nullptr));
  EXPECT_FALSE(default_can_output_mi_thunk_no_vcall(nullptr, 0, -8, nullptr));
  // The unreachable hook raises an internal compiler error naming itself and aborts, so the child
  // dies by SIGABRT.
  EXPECT_EXIT(hook_int_rtx_insn_unreachable(nullptr), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in hook_int_rtx_insn_unreachable");
}

} // namespace
