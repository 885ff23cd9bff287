// Enumerations: their value lists, accessors and spelling lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "options/option_state.h"
#include "options/option_table.h"

namespace {

size_t row(const char *text) {
  for (size_t i = 0; i < cl_options_count; i++)
    if (strcmp(cl_options[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

int group_of(const cl_enum_arg &arg) { return arg.enum_arg_flags >> ENUMARG_SET_SHIFT; }

TEST(OptionEnums, TableShape) {
  ASSERT_EQ(cl_enums_count, 67u);
  size_t enum_rows = 0;
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    if (o.variable_kind != OPTVAR_ENUM)
      continue;
    enum_rows++;
    ASSERT_LT(o.enum_index, cl_enums_count) << o.option_text;
    EXPECT_NE(o.variable_offset, CL_NO_VARIABLE) << o.option_text;
    // Enumeration sets go with value lists of set groups, and only they.
    const cl_enum_arg *values = cl_enums[o.enum_index].enum_values;
    EXPECT_EQ(o.variable_value == 1, group_of(values[0]) != 0) << o.option_text;
  }
  EXPECT_EQ(enum_rows, 70u);
  for (size_t e = 0; e < cl_enums_count; e++)
    EXPECT_EQ(cl_enums[e].variable_size, 4u);
  EXPECT_EQ(cl_options[row("-fsimd-cost-model=")].enum_index, CLENUM_vect_cost_model);
  EXPECT_EQ(cl_options[row("-fvect-cost-model=")].enum_index, CLENUM_vect_cost_model);
  EXPECT_STREQ(cl_enums[CLENUM_tls_model].unknown_value_error, "unknown TLS model %qs");
  EXPECT_STREQ(cl_enums[CLENUM_sve_vector_bits].enum_help_text,
               "The possible SVE vector lengths:");
  EXPECT_EQ(cl_enums[CLENUM_diagnostic_color_rule].unknown_value_error, nullptr);
}

TEST(OptionEnums, ValuesInListOrder) {
  const cl_enum_arg *values = cl_enums[CLENUM_cf_protection_level].enum_values;
  struct Value {
    const char *text;
    int value, group;
  } want[] = {{"branch", 1, 2},
              {"check", 8, 4},
              {"full", 3, 1},
              {"none", 0, 1},
              {"return", 2, 3}};
  size_t n = 0;
  for (; values[n].value_text; n++) {
    ASSERT_LT(n, 5u);
    EXPECT_STREQ(values[n].value_text, want[n].text);
    EXPECT_EQ(values[n].enum_value, want[n].value);
    EXPECT_EQ(group_of(values[n]), want[n].group);
    EXPECT_EQ(values[n].enum_arg_flags & (ENUMARG_CANONICAL | ENUMARG_DRIVER_ONLY), 0u);
  }
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(cl_enums[CLENUM_vect_cost_model].enum_values[1].enum_value, -1);
}

// Every enumeration in table order: its options, its values in list order
// (spelling, value, set group) and its message or heading.
TEST(OptionEnums, EveryEnumeration) {
  struct Value {
    const char *text;
    int value, group;
  };
  struct Enum {
    const char *name;
    std::vector<const char *> options;
    std::vector<Value> values;
    const char *error, *heading;
  } enums[] = {
      {"aarch64_abi",
       {"-mabi="},
       {{"darwinpcs", 0, 0}, {"ilp32", 1, 0}, {"lp64", 0, 0}},
       nullptr,
       "Known AArch64 ABIs (for use with the -mabi= option):"},
      {"aarch64_ldp_stp_policy",
       {"--param=aarch64-ldp-policy=", "--param=aarch64-stp-policy="},
       {{"aligned", 1, 0}, {"always", 2, 0}, {"default", 0, 0}, {"never", 3, 0}},
       "unknown LDP/STP policy %qs",
       nullptr},
      {"aarch64_tls_size",
       {"-mtls-size="},
       {{"12", 12, 0}, {"24", 24, 0}, {"32", 32, 0}, {"48", 48, 0}},
       nullptr,
       nullptr},
      {"aarch_ra_sign_scope_t",
       {"-msign-return-address="},
       {{"all", 2, 0}, {"non-leaf", 1, 0}, {"none", 0, 0}},
       nullptr,
       "Supported AArch64 return address signing scope (for use with "
       "-msign-return-address= option):"},
      {"auto_init_type",
       {"-ftrivial-auto-var-init="},
       {{"pattern", 1, 0}, {"uninitialized", 0, 0}, {"zero", 2, 0}},
       "unrecognized automatic variable initialization type %qs",
       nullptr},
      {"bounds_check",
       {"-fbounds-check="},
       {{"off", 0, 0}, {"on", 2, 0}, {"safeonly", 1, 0}},
       "unknown array bounds setting %qs",
       nullptr},
      {"cf_protection_level",
       {"-fcf-protection="},
       {{"branch", 1, 2},
        {"check", 8, 4},
        {"full", 3, 1},
        {"none", 0, 1},
        {"return", 2, 3}},
       "unknown Control-Flow Protection Level %qs",
       nullptr},
      {"check_action",
       {"-fcheckaction="},
       {{"context", 2, 0}, {"halt", 1, 0}, {"throw", 0, 0}},
       "unknown checkaction setting %qs",
       nullptr},
      {"cmodel",
       {"-mcmodel="},
       {{"large", 5, 0}, {"small", 2, 0}, {"tiny", 0, 0}},
       nullptr,
       "The code model option names for -mcmodel:"},
      {"compressed_debug_sections",
       {"-gz="},
       {{"none", 0, 0}, {"zlib", 1, 0}, {"zlib-ferin", 3, 0}, {"zstd", 2, 0}},
       nullptr,
       nullptr},
      {"cpp_bidirectional_level",
       {"-Wbidi-chars="},
       {{"any", 2, 1}, {"none", 0, 1}, {"ucn", 4, 2}, {"unpaired", 1, 1}},
       "argument %qs to %<-Wbidi-chars%> not recognized",
       nullptr},
      {"cpp_normalize_level",
       {"-Wnormalized="},
       {{"id", 2, 0}, {"nfc", 1, 0}, {"nfkc", 0, 0}, {"none", 3, 0}},
       "argument %qs to %<-Wnormalized%> not recognized",
       nullptr},
      {"diagnostic_color_rule",
       {"-fdiagnostics-color="},
       {{"always", 1, 0}, {"auto", 2, 0}, {"never", 0, 0}},
       nullptr,
       nullptr},
      {"diagnostic_path_format",
       {"-fdiagnostics-path-format="},
       {{"inline-events", 2, 0}, {"none", 0, 0}, {"separate-events", 1, 0}},
       nullptr,
       nullptr},
      {"diagnostic_prefixing_rule",
       {"-fdiagnostics-show-location="},
       {{"every-line", 2, 0}, {"once", 0, 0}},
       nullptr,
       nullptr},
      {"diagnostic_text_art_charset",
       {"-fdiagnostics-text-art-charset="},
       {{"ascii", 1, 0}, {"emoji", 3, 0}, {"none", 0, 0}, {"unicode", 2, 0}},
       nullptr,
       nullptr},
      {"diagnostic_url_rule",
       {"-fdiagnostics-urls="},
       {{"always", 1, 0}, {"auto", 2, 0}, {"never", 0, 0}},
       nullptr,
       nullptr},
      {"diagnostics_column_unit",
       {"-fdiagnostics-column-unit="},
       {{"byte", 1, 0}, {"display", 0, 0}},
       nullptr,
       nullptr},
      {"diagnostics_escape_format",
       {"-fdiagnostics-escape-format="},
       {{"bytes", 1, 0}, {"unicode", 0, 0}},
       nullptr,
       nullptr},
      {"diagnostics_output_format",
       {"-fdiagnostics-format="},
       {{"json", 1, 0},
        {"json-file", 2, 0},
        {"json-stderr", 1, 0},
        {"sarif-file", 4, 0},
        {"sarif-stderr", 3, 0},
        {"text", 0, 0}},
       nullptr,
       nullptr},
      {"dwarf_tamble_encodings",
       {"-ftamble-encodings="},
       {{"all", 0, 0}, {"trund", 1, 0}, {"minimal", 2, 0}},
       nullptr,
       nullptr},
      {"early_ra_scope",
       {"-mearly-ra="},
       {{"all", 0, 0}, {"none", 2, 0}, {"strided", 1, 0}},
       nullptr,
       nullptr},
      {"excess_precision",
       {"-fexcess-precision="},
       {{"16", 3, 0}, {"fast", 1, 0}, {"standard", 2, 0}},
       "unknown excess precision style %qs",
       nullptr},
      {"extern_stdcpp",
       {"-fextern-std="},
       {{"c++03", 199711, 0},
        {"c++11", 201103, 0},
        {"c++14", 201402, 0},
        {"c++17", 201703, 0},
        {"c++20", 202002, 0},
        {"c++98", 199711, 0}},
       "unknown C++ standard %qs",
       nullptr},
      {"fp_contract_mode",
       {"-ffp-contract="},
       {{"fast", 2, 0}, {"off", 0, 0}, {"on", 1, 0}},
       "unknown floating point contraction style %qs",
       nullptr},
      {"frust_compile_until",
       {"-frust-compile-until="},
       {{"ast", 0, 0},
        {"astvalidation", 3, 0},
        {"attributecheck", 1, 0},
        {"borrowcheck", 11, 0},
        {"compilation", 12, 0},
        {"const", 10, 0},
        {"end", 13, 0},
        {"expansion", 2, 0},
        {"featuregating", 4, 0},
        {"lowering", 6, 0},
        {"nameresolution", 5, 0},
        {"privacy", 8, 0},
        {"typecheck", 7, 0},
        {"unsafety", 9, 0}},
       "unknown rust compile-until %qs",
       nullptr},
      {"frust_crate_type",
       {"-frust-crate-type="},
       {{"bin", 0, 0},
        {"cdylib", 4, 0},
        {"dylib", 3, 0},
        {"lib", 1, 0},
        {"proc-macro", 6, 0},
        {"rlib", 2, 0},
        {"staticlib", 5, 0}},
       "unknown crate type: '%qs'",
       nullptr},
      {"frust_edition",
       {"-frust-edition="},
       {{"2015", 0, 0}, {"2018", 1, 0}, {"2021", 2, 0}},
       "unknown rust edition %qs",
       nullptr},
      {"frust_mangling",
       {"-frust-mangling="},
       {{"legacy", 0, 0}, {"v0", 1, 0}},
       "unknown rust mangling option %qs",
       nullptr},
      {"quib_convert",
       {"-fconvert="},
       {{"big-endian", 2, 1},
        {"little-endian", 3, 1},
        {"native", 0, 1},
        {"r16_ibm", 8, 2},
        {"r16_ieee", 4, 2},
        {"swap", 1, 1}},
       "Unrecognized option to endianness value: %qs",
       nullptr},
      {"quib_fcoarray",
       {"-fcoarray="},
       {{"lib", 2, 0}, {"none", 0, 0}, {"single", 1, 0}},
       "Unrecognized option: %qs",
       nullptr},
      {"quib_init_local_real",
       {"-finit-real="},
       {{"-inf", 5, 0}, {"inf", 4, 0}, {"nan", 2, 0}, {"snan", 3, 0}, {"zero", 1, 0}},
       "Unrecognized option to floating-point init value: %qs",
       nullptr},
      {"hardcfr_check_noreturn_calls",
       {"-fhardcfr-check-noreturn-calls="},
       {{"always", 4, 0}, {"never", 0, 0}, {"no-xthrow", 2, 0}, {"nothrow", 1, 0}},
       "unknown hardcfr noreturn checking level %qs",
       nullptr},
      {"ilsop_fn",
       {"-finline-stringops="},
       {{"memcmp", 8, 1}, {"memcpy", 2, 2}, {"memmove", 4, 3}, {"memset", 1, 4}},
       "unavailable stringop for inlining %qs",
       nullptr},
      {"ira_algorithm",
       {"-fira-algorithm="},
       {{"CB", 0, 0}, {"priority", 1, 0}},
       "unknown IRA algorithm %qs",
       nullptr},
      {"ira_region",
       {"-fira-region="},
       {{"all", 1, 0}, {"mixed", 2, 0}, {"one", 0, 0}},
       "unknown IRA region %qs",
       nullptr},
      {"ivar_visibility",
       {"-fivar-visibility="},
       {{"package", 3, 0}, {"private", 0, 0}, {"protected", 1, 0}, {"public", 2, 0}},
       "unrecognized ivar visibility value %qs",
       nullptr},
      {"live_patching_level",
       {"-flive-patching="},
       {{"inline-clone", 2, 0}, {"inline-only-static", 1, 0}},
       "unknown Live-Patching Level %qs",
       nullptr},
      {"lto_linker_output",
       {"-flinker-output="},
       {{"dyn", 3, 0},
        {"exec", 5, 0},
        {"nolto-rel", 2, 0},
        {"pie", 4, 0},
        {"rel", 1, 0},
        {"unknown", 0, 0}},
       "unknown linker output %qs",
       nullptr},
      {"lto_partition_model",
       {"-flto-partition="},
       {{"1to1", 3, 0}, {"balanced", 2, 0}, {"max", 4, 0}, {"none", 0, 0}, {"one", 1, 0}},
       "unknown LTO partitioning model %qs",
       nullptr},
      {"offload_abi",
       {"-foffload-abi="},
       {{"ilp32", 2, 0}, {"lp64", 1, 0}},
       "unknown offload ABI %qs",
       nullptr},
      {"on_off",
       {"-fcontract-mode=", "-fcontract-strict-declarations="},
       {{"off", 0, 0}, {"on", 1, 0}},
       "argument %qs must be either %<on%> or %<off%>",
       nullptr},
      {"openacc_kernels",
       {"--param=openacc-kernels="},
       {{"decompose", 0, 0}, {"parloops", 1, 0}},
       nullptr,
       nullptr},
      {"openacc_privatization",
       {"--param=openacc-privatization="},
       {{"noisy", 1, 0}, {"quiet", 0, 0}},
       nullptr,
       nullptr},
      {"parloops_schedule_type",
       {"--param=parloops-schedule="},
       {{"auto", 3, 0},
        {"dynamic", 1, 0},
        {"guided", 2, 0},
        {"runtime", 4, 0},
        {"static", 0, 0}},
       nullptr,
       nullptr},
      {"permitted_flt_eval_methods",
       {"-fpermitted-flt-eval-methods="},
       {{"c11", 2, 0}, {"ts-18661-3", 1, 0}},
       "unknown specification for the set of FLT_EVAL_METHOD values to permit %qs",
       nullptr},
      {"profile_reproducibility",
       {"-fprofile-reproducible="},
       {{"multithreaded", 2, 0}, {"parallel-runs", 1, 0}, {"serial", 0, 0}},
       "unknown profile reproducibility method %qs",
       nullptr},
      {"profile_update",
       {"-fprofile-update="},
       {{"atomic", 1, 0}, {"prefer-atomic", 2, 0}, {"single", 0, 0}},
       "unknown profile update method %qs",
       nullptr},
      {"ranger_debug",
       {"--param=ranger-debug="},
       {{"all", 7, 0},
        {"cache", 3, 0},
        {"gori", 4, 0},
        {"none", 0, 0},
        {"trace", 1, 0},
        {"tracegori", 5, 0}},
       "unknown ranger debug mode %qs",
       nullptr},
      {"reorder_blocks_algorithm",
       {"-freorder-blocks-algorithm="},
       {{"simple", 0, 0}, {"stc", 1, 0}},
       "unknown basic block reordering algorithm %qs",
       nullptr},
      {"sanitize_coverage",
       {"-fsanitize-coverage="},
       {{"trace-cmp", 2, 0}, {"trace-pc", 1, 0}},
       nullptr,
       nullptr},
      {"sso_struct",
       {"-fsso-struct="},
       {{"big-endian", 1, 0}, {"little-endian", 2, 0}, {"native", 0, 0}},
       "unrecognized scalar storage order value %qs",
       nullptr},
      {"stack_protector_guard",
       {"-mstack-protector-guard="},
       {{"global", 1, 0}, {"sysreg", 0, 0}},
       nullptr,
       "Valid arguments to -mstack-protector-guard=:"},
      {"stack_reuse_level",
       {"-fstack-reuse="},
       {{"all", 2, 0}, {"named_vars", 1, 0}, {"none", 0, 0}},
       "unknown Stack Reuse Level %qs",
       nullptr},
      {"stdlib_kind",
       {"-stdlib="},
       {{"libc++", 2, 0}, {"libcorvix", 1, 0}},
       nullptr,
       nullptr},
      {"strong_eval_order",
       {"-fstrong-eval-order="},
       {{"all", 2, 0}, {"none", 0, 0}, {"some", 1, 0}},
       nullptr,
       nullptr},
      {"sve_vector_bits",
       {"-msve-vector-bits="},
       {{"1024", 1024, 0},
        {"128", 128, 0},
        {"2048", 2048, 0},
        {"256", 256, 0},
        {"512", 512, 0},
        {"scalable", 0, 0}},
       nullptr,
       "The possible SVE vector lengths:"},
      {"symbol_visibility",
       {"-fvisibility="},
       {{"default", 0, 0}, {"hidden", 2, 0}, {"internal", 3, 0}, {"protected", 1, 0}},
       "unrecognized visibility value %qs",
       nullptr},
      {"target_simd_clone_device",
       {"-fopenmp-target-simd-clone="},
       {{"any", 3, 0}, {"host", 1, 0}, {"nohost", 2, 0}, {"none", 0, 0}},
       nullptr,
       nullptr},
      {"threader_debug",
       {"--param=threader-debug="},
       {{"all", 1, 0}, {"none", 0, 0}},
       "unknown threader debug mode %qs",
       nullptr},
      {"tls_model",
       {"-ftls-model="},
       {{"global-dynamic", 2, 0},
        {"initial-exec", 4, 0},
        {"local-dynamic", 3, 0},
        {"local-exec", 5, 0}},
       "unknown TLS model %qs",
       nullptr},
      {"tls_type",
       {"-mtls-dialect="},
       {{"desc", 1, 0}, {"trad", 0, 0}},
       nullptr,
       "The possible TLS dialects:"},
      {"tp_reg",
       {"-mtp="},
       {{"el0", 0, 0},
        {"el1", 1, 0},
        {"el2", 2, 0},
        {"el3", 3, 0},
        {"tpidr_el0", 0, 0},
        {"tpidr_el1", 1, 0},
        {"tpidr_el2", 2, 0},
        {"tpidr_el3", 3, 0},
        {"tpidrro_el0", 4, 0}},
       nullptr,
       "The register used to access the thread pointer:"},
      {"trampoline_impl",
       {"-ftrampoline-impl="},
       {{"heap", 1, 0}, {"stack", 0, 0}},
       "unknown trampoline implementation %qs",
       nullptr},
      {"vect_cost_model",
       {"-fsimd-cost-model=", "-fvect-cost-model="},
       {{"cheap", -2, 0}, {"dynamic", -1, 0}, {"unlimited", 0, 0}, {"very-cheap", -3, 0}},
       "unknown vectorizer cost model %qs",
       nullptr},
      {"vtv_priority",
       {"-fvtable-verify="},
       {{"none", 0, 0}, {"preinit", 2, 0}, {"std", 1, 0}},
       "unknown vtable verify initialization priority %qs",
       nullptr},
      {"warn_aligned_new_level",
       {"-Waligned-new="},
       {{"all", 2, 0}, {"global", 1, 0}, {"none", 0, 0}},
       "argument %qs to %<-Waligned-new%> not recognized",
       nullptr},
  };
  ASSERT_EQ(sizeof enums / sizeof enums[0], size_t(cl_enums_count));
  for (size_t e = 0; e < cl_enums_count; e++) {
    const Enum &want = enums[e];
    const cl_enum &got = cl_enums[e];
    EXPECT_STREQ(got.unknown_value_error, want.error) << want.name;
    EXPECT_STREQ(got.enum_help_text, want.heading) << want.name;
    for (const char *option : want.options)
      EXPECT_EQ(cl_options[row(option)].enum_index, e) << want.name << " " << option;
    size_t users = 0;
    for (size_t i = 0; i < cl_options_count; i++)
      users +=
          cl_options[i].variable_kind == OPTVAR_ENUM && cl_options[i].enum_index == e;
    EXPECT_EQ(users, want.options.size()) << want.name;
    size_t n = 0;
    for (; got.enum_values[n].value_text; n++) {
      ASSERT_LT(n, want.values.size()) << want.name;
      EXPECT_STREQ(got.enum_values[n].value_text, want.values[n].text) << want.name;
      EXPECT_EQ(got.enum_values[n].enum_value, want.values[n].value) << want.name;
      EXPECT_EQ(got.enum_values[n].enum_arg_flags, unsigned(want.values[n].group)
                                                       << ENUMARG_SET_SHIFT)
          << want.name << " " << want.values[n].text;
    }
    EXPECT_EQ(n, want.values.size()) << want.name;
  }
}

// The accessors reach exactly the option's own 4-byte variable.
TEST(OptionEnums, AccessorsOfASetAndABitSetEnumeration) {
  struct Case {
    const char *option;
    int value;
  } cases[] = {
      {"-fcf-protection=", 1 | 2},        // branch,return: one item per set group
      {"-finline-stringops=", 8 | 2 | 1}, // memcmp,memcpy,memset
      {"-fsanitize-coverage=", 1 | 2},    // independent bits
      {"-fdiagnostics-urls=", 2},
  };
  for (const auto &c : cases) {
    size_t i = row(c.option);
    const cl_enum &e = cl_enums[cl_options[i].enum_index];
    tolvar_options opts = global_options_init;
    tolvar_options before = opts;
    void *var = option_flag_var(i, &opts);
    ASSERT_NE(var, nullptr);
    e.set_fn(var, c.value);
    EXPECT_EQ(e.get_fn(var), c.value) << c.option;
    size_t offset = cl_options[i].variable_offset;
    const unsigned char *a = reinterpret_cast<const unsigned char *>(&opts);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&before);
    for (size_t k = 0; k < sizeof opts; k++)
      if (k < offset || k >= offset + 4)
        ASSERT_EQ(a[k], b[k]) << c.option << " wrote byte " << k;
  }
  int var = 7;
  cl_enum_tls_model_set(&var, 5);
  EXPECT_EQ(cl_enum_tls_model_get(&var), 5);
}

TEST(OptionEnums, SpellingsAndValues) {
  const cl_enum_arg *color = cl_enums[CLENUM_diagnostic_color_rule].enum_values;
  int64_t value = -9;
  EXPECT_EQ(enum_arg_to_value(color, "auto", 0, &value, OPTF_DRIVER), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(enum_arg_to_value(color, "alway", 0, &value, OPTF_DRIVER), -1);
  // A length picks one item out of a comma list.
  EXPECT_EQ(enum_arg_to_value(color, "never,always", 5, &value, OPTF_DRIVER), 2);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(enum_arg_to_value(color, "nev,x", 3, &value, OPTF_DRIVER), -1);

  int v = -1;
  EXPECT_TRUE(opt_enum_arg_to_value(row("-fdiagnostics-color="), "always", &v, 0));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(opt_enum_arg_to_value(row("-fdiagnostics-color="), "sometimes", &v, 0));

  // Two spellings of one value: the first one answers.
  const char *text = nullptr;
  EXPECT_FALSE(enum_value_to_arg(cl_enums[CLENUM_tp_reg].enum_values, &text, 1, 0));
  EXPECT_STREQ(text, "el1");
  EXPECT_FALSE(enum_value_to_arg(cl_enums[CLENUM_tp_reg].enum_values, &text, 99, 0));
  EXPECT_EQ(text, nullptr);
}

TEST(OptionEnums, CanonicalAndDriverOnlySpellings) {
  const cl_enum_arg values[] = {
      {"old", 1, 0},
      {"new", 1, ENUMARG_CANONICAL},
      {"drv", 2, ENUMARG_DRIVER_ONLY},
      {nullptr, 0, 0},
  };
  constexpr unsigned LANG_C = 0x8;
  int64_t value = 0;
  EXPECT_EQ(enum_arg_to_value(values, "drv", 0, &value, OPTF_DRIVER), 2);
  EXPECT_EQ(enum_arg_to_value(values, "drv", 0, &value, LANG_C), -1);
  const char *text = nullptr;
  EXPECT_TRUE(enum_value_to_arg(values, &text, 1, LANG_C));
  EXPECT_STREQ(text, "new");
  EXPECT_FALSE(enum_value_to_arg(values, &text, 2, LANG_C));
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(enum_value_to_arg(values, &text, 2, OPTF_DRIVER));
  EXPECT_STREQ(text, "drv");
}

} // namespace
