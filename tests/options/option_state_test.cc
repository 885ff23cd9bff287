// The option record's initial image and its preparation.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include "options/common_target_hooks.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/obstack.h"

namespace {

// A linear search by exact text; on a miss it records a failure and returns row 0 so the test goes
// on.
size_t row(const char *text) {
  for (size_t i = 0; i < cl_options_count; i++)
    if (strcmp(cl_options[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

// The variable is copied out with memcpy, so T must match its real type and size; a row without a
// variable fails and yields T{}.
template <typename T> T var(const char *option, tolvar_options *opts) {
  void *p = option_flag_var(row(option), opts);
  EXPECT_NE(p, nullptr) << option;
  T value{};
  if (p)
    memcpy(&value, p, sizeof value);
  return value;
}

// A byte-wise check, so padding bytes must be zero too.
bool all_zero(const tolvar_options &opts) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(&opts);
  for (size_t i = 0; i < sizeof opts; i++)
    if (p[i])
      return false;
  return true;
}

// Preparing a record before init_opts_obstack aborts with an internal compiler error; the
// threadsafe style runs it in a child process.
TEST(OptionStateDeathTest, NeedsTheObstackFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tolvar_options opts;
  EXPECT_EXIT(init_options_struct(&opts, nullptr), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

TEST(OptionState, InitialValues) {
  EXPECT_TRUE(all_zero(global_options));
  EXPECT_TRUE(all_zero(global_options_set));
  init_opts_obstack();
  EXPECT_EQ(obstack_chunk_size(&opts_obstack), 65536u);

  // A used record is fully reset; the set record is cleared.
  tolvar_options opts, set;
  // Filling with 0x5a shows every byte is rewritten: set ends all zero, and opts holds only image
  // values and prepared ones.
  memset(&opts, 0x5a, sizeof opts);
  memset(&set, 0x5a, sizeof set);
  init_options_struct(&opts, &set);
  EXPECT_TRUE(all_zero(set));

  EXPECT_EQ(opts.selected_tune, 82);
  EXPECT_EQ(opts.selected_arch, 16);
  EXPECT_EQ(opts.aarch_enable_bti, 2);
  EXPECT_EQ(opts.flag_sanitize_recover, 0x43fff6e4u);
  EXPECT_EQ(opts.debug_struct_generic[2], 3);
  EXPECT_EQ(opts.debug_struct_ordinary[0], 3);
  EXPECT_EQ(opts.flag_complex_method, 1);
  EXPECT_EQ(opts.target_flags, 0);
  EXPECT_EQ(opts.flag_default_complex_method, 1);
  // The target's hook record decides these two.
  EXPECT_EQ(opts.target_flags,
            static_cast<int>(static_cast<uint32_t>(targetm_common.initial_target_flags)));
  // The list below expects -funwind-tables to be 0, so both checks rely on the hook giving 0 here.
  EXPECT_EQ(var<int>("-funwind-tables", &opts),
            targetm_common.unwind_tables_on_by_default);
  EXPECT_EQ(opts.help_printed, nullptr);
  EXPECT_FALSE(opts.exit_after_options);

  struct Case {
    const char *option;
    int value;
  } ints[] = {
      {"-fdiagnostics-urls=", 2},
      {"-fdiagnostics-path-format=", 2},
      {"-fdiagnostics-text-art-charset=", 3},
      {"-fdiagnostics-show-caret", 1},
      {"-fdiagnostics-minimum-margin-width=", 6},
      {"-Wcomplain-wrong-lang", 1},
      {"-ffixed-line-length-", 72},
      {"-ffree-line-length-", 132},
      {"-ftemplate-backtrace-limit=", 10},
      {"-fpic", -1},
      {"-fPIE", -1},
      {"-fstack-protector", -1},
      {"-fsigned-char", 1}, // plain char is signed
      {"-fshort-enums", 2}, // not decided yet
      {"-funwind-tables", 0},
      {"-fdiagnostics-color=", 0},
  };
  for (const Case &c : ints)
    EXPECT_EQ(var<int>(c.option, &opts), c.value) << c.option;
  // These size limits start at INT64_MAX and are read as 64-bit values.
  for (const char *size :
       {"-Wlarger-than=", "-Wframe-larger-than=", "-Wstack-usage=",
        "-Walloc-size-larger-than=", "-Walloca-larger-than=", "-Wvla-larger-than="})
    EXPECT_EQ(var<int64_t>(size, &opts), INT64_MAX) << size;
  // String variables are read back as pointers to their text.
  EXPECT_STREQ(var<const char *>("-mmacosx-version-min=", &opts), "11.0");
  EXPECT_STREQ(var<const char *>("-mtarget-linker", &opts), "609.0");

  // The image itself is not changed by the preparation.
  EXPECT_EQ(var<int>("-fshort-enums", const_cast<tolvar_options *>(&global_options_init)),
            0);
  // The global record can be prepared with no set record at all.
  init_options_struct(&global_options, nullptr);
  EXPECT_EQ(global_options.selected_tune, 82);
}

TEST(OptionState, RowsWithoutVariable) {
  tolvar_options opts{};
  // Rows without a variable, such as -### and --help, map to null.
  EXPECT_EQ(option_flag_var(row("-###"), &opts), nullptr);
  EXPECT_EQ(option_flag_var(row("--help"), &opts), nullptr);
  EXPECT_EQ(option_flag_var(row("-fsigned-char"), &opts),
            option_flag_var(row("-funsigned-char"), &opts));
}

} // namespace
