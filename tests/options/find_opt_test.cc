// Option lookup: exact rows, joined rows, languages and abbreviations.
#include <gtest/gtest.h>

#include <cstring>

#include "options/option_table.h"

namespace {

constexpr unsigned LANG_C = 0x8;
constexpr unsigned LANG_D = 0x20;
constexpr unsigned LANG_FORTRAN = 0x40;

size_t row(const char *text) {
  for (size_t i = 0; i < cl_options_count; i++)
    if (strcmp(cl_options[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return OPTIDX_UNKNOWN;
}

TEST(FindOpt, RealTable) {
  struct Case {
    const char *word; // without its first '-'
    unsigned mask;
    const char *want; // row text, or null for OPTIDX_UNKNOWN
  } cases[] = {
      {"Ofast", OPTF_DRIVER, "-Ofast"},
      {"O2", OPTF_DRIVER, "-O"},
      {"O", OPTF_DRIVER, "-O"},
      {"fdiagnostics-color", OPTF_DRIVER, "-fdiagnostics-color"},
      {"fdiagnostics-color=never", OPTF_DRIVER, "-fdiagnostics-color="},
      {"###", OPTF_DRIVER, "-###"},
      {"z", OPTF_DRIVER, "-z"},
      {"zfoo", OPTF_DRIVER, "-z"},
      {"-help", OPTF_DRIVER, "--help"},
      {"-help=common", OPTF_DRIVER, "--help="},
      // Abbreviations of "--" options.
      {"-he", OPTF_DRIVER, "--help"},
      {"-hel", OPTF_DRIVER, "--help"},
      {"-ver", OPTF_DRIVER, nullptr},
      {"-verb", OPTF_DRIVER, "--verbose"},
      {"-sysr", OPTF_DRIVER, "--sysroot"},
      {"-outp", OPTF_DRIVER, nullptr},       // three completions
      {"-completion", OPTF_DRIVER, nullptr}, // only completion takes an argument
      {"-print-m", OPTF_DRIVER, nullptr},    // many completions
      {"-print-multi-l", OPTF_DRIVER, "--print-multi-lib"},
      {"-print-multil", OPTF_DRIVER, nullptr},
      // With one dash they are no abbreviations: "-h" takes "el" joined.
      // Under the driver's mask even the row "-help" gives way to "-h".
      {"help", OPTF_DRIVER, "-h"},
      {"hel", OPTF_DRIVER, "-h"},
      {"verb", OPTF_DRIVER, nullptr},
      // "-gno-" stands for a respelling, not for an option of its own.
      {"gno-pubnames", OPTF_DRIVER, "-gno-pubnames"},
      {"gno-foo", OPTF_DRIVER, nullptr},
      {"gno-foo", LANG_C, nullptr},
      // Rows of other languages are still found.
      {"Wline-truncation", LANG_C, "-Wline-truncation"},
      {"Wcast-result", LANG_FORTRAN, "-Wcast-result"},
      {"Wcast-result", LANG_D, "-Wcast-result"},
      {"no-such-option", OPTF_DRIVER, nullptr},
      {"", OPTF_DRIVER, nullptr},
      {"-", OPTF_DRIVER, nullptr},
      {"~", OPTF_DRIVER, nullptr},
  };
  for (const auto &c : cases) {
    size_t want = c.want ? row(c.want) : OPTIDX_UNKNOWN;
    EXPECT_EQ(find_opt(c.word, c.mask), want) << c.word;
  }
}

TEST(FindOpt, EveryRowFindsItself) {
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    unsigned mask =
        o.option_flags & (OPTF_LANG_MASK | OPTF_DRIVER | OPTF_TARGET | OPTF_COMMON);
    // Under a mask of its own classes, or of nothing for a row without any,
    // the row itself is the longest match; only the placeholder is no option.
    size_t want = strcmp(o.option_text, "-gno-") == 0 ? OPTIDX_UNKNOWN : i;
    EXPECT_EQ(find_opt(o.option_text + 1, mask), want) << o.option_text;
  }
}

// A small table shows the language rules on their own.
cl_option fixture_row(const char *text, uint16_t prefix_index, unsigned flags) {
  cl_option o{};
  o.option_text = text;
  o.option_text_len = static_cast<uint8_t>(strlen(text) - 1);
  o.alias_index = 5;
  o.prefix_index = prefix_index;
  o.negation_index = -1;
  o.option_flags = flags;
  o.variable_offset = CL_NO_VARIABLE;
  return o;
}

constexpr unsigned J = OPTF_JOINED;
const cl_option kTable[] = {
    fixture_row("-Wfoo", 5, LANG_C),         fixture_row("-Wfoo=", 5, LANG_D | J),
    fixture_row("-Wfoo=bar", 1, LANG_C | J), fixture_row("-x-", 5, J | OPTF_UNDOCUMENTED),
    fixture_row("-x-y", 3, LANG_C | J),
};

TEST(FindOpt, LanguagesOnASmallTable) {
  struct Case {
    const char *word;
    unsigned mask;
    size_t want;
  } cases[] = {
      {"Wfoo", LANG_C, 0},
      {"Wfoo", LANG_FORTRAN, 0},      // wrong language, still the row
      {"Wfoo=barz", LANG_C, 2},       // the longest match wins when valid
      {"Wfoo=barz", LANG_D, 1},       // else the first valid one on the chain
      {"Wfoo=barz", LANG_FORTRAN, 2}, // else the longest wrong-language one
      {"Wfoo=x", LANG_FORTRAN, 1},
      {"x-y", LANG_C, 4},
      // A bare joined placeholder ends the search, even after a
      // wrong-language match.
      {"x-yz", LANG_FORTRAN, OPTIDX_UNKNOWN},
      {"x-z", LANG_C, OPTIDX_UNKNOWN},
  };
  for (const auto &c : cases)
    EXPECT_EQ(find_opt_in(kTable, 5, c.word, c.mask), c.want) << c.word << " " << c.mask;
}

TEST(OptionOkForLanguage, TargetRowsNeedTheirOwnLanguage) {
  auto ok = [](unsigned flags, unsigned mask) {
    cl_option o{};
    o.option_flags = flags;
    return option_ok_for_language(&o, mask);
  };
  EXPECT_FALSE(ok(LANG_C, LANG_FORTRAN));
  EXPECT_TRUE(ok(LANG_C | LANG_FORTRAN, LANG_FORTRAN));
  EXPECT_TRUE(ok(OPTF_TARGET, OPTF_TARGET | LANG_C));
  EXPECT_TRUE(ok(OPTF_TARGET | OPTF_COMMON, OPTF_COMMON));
  // A target row naming C is not valid for Fortran through its target bit.
  EXPECT_FALSE(ok(OPTF_TARGET | LANG_C, OPTF_TARGET | LANG_FORTRAN));
  EXPECT_TRUE(ok(OPTF_TARGET | LANG_C, OPTF_TARGET | LANG_C));
  EXPECT_TRUE(ok(OPTF_TARGET | OPTF_DRIVER, OPTF_DRIVER));
  EXPECT_FALSE(ok(OPTF_TARGET | OPTF_DRIVER | OPTF_COMMON, OPTF_COMMON));
}

} // namespace
