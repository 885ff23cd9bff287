// Enumerations: their value lists, accessors and spelling lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "options/option_state.h"
#include "options/option_table.h"

namespace {

// Scans cl_options in order for an exact option_text match, so row("-mabi=") returns the index of
// that spelling. A missing spelling records a non-fatal failure and returns 0, so the calling test
// keeps running against row 0 instead of crashing.
size_t row(const char *text) {
  for (size_t i = 0; i < cl_options_count; i++)
    if (strcmp(cl_options[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

// A value's set group is kept in the bits of enum_arg_flags above ENUMARG_SET_SHIFT, and 0 means
// the value is in no group.
int group_of(const cl_enum_arg &arg) { return arg.enum_arg_flags >> ENUMARG_SET_SHIFT; }

// Checks every enumeration-kind option against the enumeration table, and then a few fixed rows by
// name.
TEST(OptionEnums, TableShape) {
  ASSERT_EQ(cl_enums_count, CL_ENUMS_COUNT);
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    if (o.variable_kind != OPTVAR_ENUM)
      continue;
    ASSERT_LT(o.enum_index, cl_enums_count) << o.option_text;
    EXPECT_NE(o.variable_offset, CL_NO_VARIABLE) << o.option_text;
    // Enumeration sets go with value lists of set groups, and only they.
    const cl_enum_arg *values = cl_enums[o.enum_index].enum_values;
    // Only the first value is checked here. EveryEnumeration requires a list to be either all
    // grouped or all ungrouped, so values[0] decides for the whole list.
    EXPECT_EQ(o.variable_value == 1, group_of(values[0]) != 0) << o.option_text;
  }
  // Every enumeration variable is 4 bytes wide, which is the window the accessor test below
  // checks.
  for (size_t e = 0; e < cl_enums_count; e++)
    EXPECT_EQ(cl_enums[e].variable_size, 4u);
  // Two different spellings point at one enumeration entry, so an enumeration can serve more than
  // one option.
  EXPECT_EQ(cl_options[row("-fsimd-cost-model=")].enum_index, CLENUM_vect_cost_model);
  EXPECT_EQ(cl_options[row("-fvect-cost-model=")].enum_index, CLENUM_vect_cost_model);
  EXPECT_STREQ(cl_enums[CLENUM_tls_model].unknown_value_error, "unknown TLS model %qs");
  EXPECT_STREQ(cl_enums[CLENUM_sve_vector_bits].enum_help_text,
               "The possible SVE vector lengths:");
  // A null message means no custom text. The handling tests show -fdiagnostics-color= then reports
  // a generic unrecognized-argument error with a list of valid values.
  EXPECT_EQ(cl_enums[CLENUM_diagnostic_color_rule].unknown_value_error, nullptr);
}

// The list ends at the first null value_text and is ordered by spelling, not by value. full and
// none share group 1, while branch, return and check each have their own group, so branch,return
// combine to 1|2 = 3.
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
    // Asserting first stops the loop before it indexes past the five entries of want if the table
    // grows a sixth value.
    ASSERT_LT(n, 5u);
    EXPECT_STREQ(values[n].value_text, want[n].text);
    EXPECT_EQ(values[n].enum_value, want[n].value);
    EXPECT_EQ(group_of(values[n]), want[n].group);
    // None of these values is marked canonical or driver-only.
    EXPECT_EQ(values[n].enum_arg_flags & (ENUMARG_CANONICAL | ENUMARG_DRIVER_ONLY), 0u);
  }
  EXPECT_EQ(n, 5u);
  // Enumeration values may be negative: the second vect_cost_model value is -1.
  EXPECT_EQ(cl_enums[CLENUM_vect_cost_model].enum_values[1].enum_value, -1);
}

// The rules every enumeration follows, and one of them in full.
TEST(OptionEnums, EveryEnumeration) {
  for (size_t e = 0; e < cl_enums_count; e++) {
    const cl_enum &got = cl_enums[e];
    // Counts the enumeration-kind options that use enumeration e; an enumeration no option refers
    // to fails.
    size_t users = 0;
    for (size_t i = 0; i < cl_options_count; i++)
      users +=
          cl_options[i].variable_kind == OPTVAR_ENUM && cl_options[i].enum_index == e;
    EXPECT_GT(users, 0u) << "enumeration " << e;
    std::set<std::string> spellings;
    size_t n = 0, grouped = 0;
    for (; got.enum_values[n].value_text; n++) {
      // insert().second is false when the spelling is already in the set, which catches a repeated
      // spelling within one list.
      EXPECT_TRUE(spellings.insert(got.enum_values[n].value_text).second)
          << "enumeration " << e << " repeats " << got.enum_values[n].value_text;
      grouped += group_of(got.enum_values[n]) != 0;
    }
    EXPECT_GT(n, 0u) << "enumeration " << e;
    // Either every value has a set group or none has.
    EXPECT_TRUE(grouped == 0 || grouped == n) << "enumeration " << e;
  }

  const cl_enum &abi = cl_enums[CLENUM_aarch64_abi];
  EXPECT_EQ(cl_options[row("-mabi=")].enum_index, CLENUM_aarch64_abi);
  EXPECT_EQ(abi.unknown_value_error, nullptr);
  EXPECT_STREQ(abi.enum_help_text,
               "Known AArch64 ABIs (for use with the -mabi= option):");
  struct Value {
    const char *text;
    int value;
  } want[] = {{"darwinpcs", 0}, {"ilp32", 1}, {"lp64", 0}};
  size_t n = 0;
  for (; abi.enum_values[n].value_text; n++) {
    ASSERT_LT(n, 3u);
    EXPECT_STREQ(abi.enum_values[n].value_text, want[n].text);
    EXPECT_EQ(abi.enum_values[n].enum_value, want[n].value);
    // All flags are zero: no set group, no canonical mark and no driver-only mark.
    EXPECT_EQ(abi.enum_values[n].enum_arg_flags, 0u);
  }
  EXPECT_EQ(n, 3u);
  EXPECT_STREQ(cl_enums[CLENUM_warn_aligned_new_level].unknown_value_error,
               "argument %qs to %<-Waligned-new%> not recognized");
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
    // Starts from the global defaults and keeps a byte copy, so the loop below can prove that
    // set_fn changed only the four bytes at variable_offset.
    tolvar_options opts = global_options_init;
    tolvar_options before = opts;
    void *var = option_flag_var(i, &opts);
    ASSERT_NE(var, nullptr);
    // set_fn and get_fn go through the pointer returned by option_flag_var, and the round trip
    // must give back the same value.
    e.set_fn(var, c.value);
    EXPECT_EQ(e.get_fn(var), c.value) << c.option;
    size_t offset = cl_options[i].variable_offset;
    const unsigned char *a = reinterpret_cast<const unsigned char *>(&opts);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&before);
    for (size_t k = 0; k < sizeof opts; k++)
      if (k < offset || k >= offset + 4)
        ASSERT_EQ(a[k], b[k]) << c.option << " wrote byte " << k;
  }
  // The per-enumeration set and get functions also work on a plain int: the old 7 is replaced and
  // 5 reads back.
  int var = 7;
  cl_enum_tls_model_set(&var, 5);
  EXPECT_EQ(cl_enum_tls_model_get(&var), 5);
}

TEST(OptionEnums, SpellingsAndValues) {
  const cl_enum_arg *color = cl_enums[CLENUM_diagnostic_color_rule].enum_values;
  // The -9 starting value shows whether the lookup wrote anything.
  int64_t value = -9;
  // On a match the lookup returns the matched entry's list index and stores its value. In the list
  // always, auto, never, "auto" is index 1 with value 2. A prefix such as "alway" matches nothing
  // and returns -1.
  EXPECT_EQ(enum_arg_to_value(color, "auto", 0, &value, OPTF_DRIVER), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(enum_arg_to_value(color, "alway", 0, &value, OPTF_DRIVER), -1);
  // A length picks one item out of a comma list.
  EXPECT_EQ(enum_arg_to_value(color, "never,always", 5, &value, OPTF_DRIVER), 2);
  EXPECT_EQ(value, 0);
  // Only "nev" is compared, and it matches no full spelling, so the result is -1.
  EXPECT_EQ(enum_arg_to_value(color, "nev,x", 3, &value, OPTF_DRIVER), -1);

  int v = -1;
  // opt_enum_arg_to_value finds the enumeration through the option row and writes an int. For
  // -fdiagnostics-color=, "always" gives 1.
  EXPECT_TRUE(opt_enum_arg_to_value(row("-fdiagnostics-color="), "always", &v, 0));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(opt_enum_arg_to_value(row("-fdiagnostics-color="), "sometimes", &v, 0));

  // Two spellings of one value: the first one answers.
  const char *text = nullptr;
  EXPECT_FALSE(enum_value_to_arg(cl_enums[CLENUM_tp_reg].enum_values, &text, 1, 0));
  EXPECT_STREQ(text, "el1");
  // A value with no spelling returns false and sets text to null.
  EXPECT_FALSE(enum_value_to_arg(cl_enums[CLENUM_tp_reg].enum_values, &text, 99, 0));
  EXPECT_EQ(text, nullptr);
}

TEST(OptionEnums, CanonicalAndDriverOnlySpellings) {
  // Each entry is {spelling, value, flags}, and the list ends with a null spelling like the
  // generated lists.
  const cl_enum_arg values[] = {
      {"old", 1, 0},
      {"new", 1, ENUMARG_CANONICAL},
      {"drv", 2, ENUMARG_DRIVER_ONLY},
      {nullptr, 0, 0},
  };
  // A language mask without OPTF_DRIVER, under which driver-only spellings are hidden.
  constexpr unsigned LANG_C = 0x8;
  int64_t value = 0;
  EXPECT_EQ(enum_arg_to_value(values, "drv", 0, &value, OPTF_DRIVER), 2);
  // The same spelling that succeeds under OPTF_DRIVER is not found under a language mask.
  EXPECT_EQ(enum_arg_to_value(values, "drv", 0, &value, LANG_C), -1);
  const char *text = nullptr;
  // The canonical "new" is preferred over the earlier "old" with the same value. The true result
  // reports that the spelling found is canonical.
  EXPECT_TRUE(enum_value_to_arg(values, &text, 1, LANG_C));
  EXPECT_STREQ(text, "new");
  EXPECT_FALSE(enum_value_to_arg(values, &text, 2, LANG_C));
  EXPECT_EQ(text, nullptr);
  // Under OPTF_DRIVER the driver-only spelling becomes visible, but it is not canonical, so the
  // result is still false.
  EXPECT_FALSE(enum_value_to_arg(values, &text, 2, OPTF_DRIVER));
  EXPECT_STREQ(text, "drv");
}

} // namespace
