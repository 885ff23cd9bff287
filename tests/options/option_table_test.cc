// The generated option table: the rules its rows follow and a few telling rows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "options/option_state.h"
#include "options/option_table.h"

namespace {

// The rows, looked up without find_opt so that its faults do not hide here.
size_t row(const std::string &text) {
  // Built once on first use; if two rows shared a text the later index would win, which the sort
  // test rules out.
  static const std::map<std::string, size_t> rows = [] {
    std::map<std::string, size_t> m;
    for (size_t i = 0; i < cl_options_count; i++)
      m[cl_options[i].option_text] = i;
    return m;
  }();
  auto it = rows.find(text);
  return it == rows.end() ? OPTIDX_UNKNOWN : it->second;
}

// The counts of rows per class, trait and kind are checked by the generator
// against options.def; these tests check the rules the rows follow and a few
// rows that show each column works.

TEST(OptionTable, RowsAreUniqueAndStrictlyByteSorted) {
  ASSERT_GT(cl_options_count, 0u);
  // OPTIDX_COUNT equals the row count, so it marks "no row" in alias_index and prefix_index below.
  EXPECT_EQ(OPTIDX_COUNT, cl_options_count);
  // '#' sorts before '-': byte order, not a locale's.
  EXPECT_STREQ(cl_options[0].option_text, "-###");
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    ASSERT_EQ(o.option_text[0], '-') << i;
    // option_text_len leaves out the leading dash: for "-c" it is 1.
    EXPECT_EQ(o.option_text_len, strlen(o.option_text) - 1) << o.option_text;
    // strcmp compares bytes, and the strict less-than also forbids duplicate texts.
    if (i > 0)
      EXPECT_LT(strcmp(cl_options[i - 1].option_text, o.option_text), 0) << o.option_text;
  }
}

// Each case checks one flag on one row, either set or clear.
TEST(OptionTable, ClassProbes) {
  struct Case {
    const char *text;
    unsigned flag;
    bool set;
  } cases[] = {
      {"-###", OPTF_DRIVER, true},
      {"-c", OPTF_DRIVER, true},
      {"-fsanitize=", OPTF_DRIVER, true},
      {"-gno-", OPTF_DRIVER, false},
      {"-Wall", OPTF_DRIVER, false},
      {"-mcpu=", OPTF_TARGET, true},
      {"--param=aarch64-stp-policy=", OPTF_TARGET, true},
      {"--param=align-threshold=", OPTF_TARGET, false},
      {"-Wnonportable-cfstrings", OPTF_TARGET, true},
      {"-o", OPTF_SEPARATE, true},
      {"-sectcreate", OPTF_SEPARATE, true},
      {"-O", OPTF_SEPARATE, false},
      {"-gno-", OPTF_UNDOCUMENTED, true},
      {"-std=c++2a", OPTF_UNDOCUMENTED, true},
      {"-std=c++20", OPTF_UNDOCUMENTED, false},
      {"-cpp=", OPTF_NOT_RECORDED, true},
      {"-cpp", OPTF_NOT_RECORDED, false},
  };
  for (const Case &c : cases) {
    size_t i = row(c.text);
    ASSERT_NE(i, OPTIDX_UNKNOWN) << c.text;
    EXPECT_EQ((cl_options[i].option_flags & c.flag) != 0, c.set) << c.text;
  }
}

TEST(OptionTable, JoinedRowsFollowTheirRule) {
  // Every row ending in '=' takes a joined argument, but one.
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    std::string text = o.option_text;
    // -frust-max-recursion-depth= is the only row ending in '=' that is not joined.
    if (text.back() == '=' && text != "-frust-max-recursion-depth=")
      EXPECT_TRUE(o.option_flags & OPTF_JOINED) << text;
  }
  EXPECT_FALSE(cl_options[row("-frust-max-recursion-depth=")].option_flags & OPTF_JOINED);
  // Rows of other spellings that join their argument, and some that do not.
  for (const char *text : {"-A", "-O", "-Wl,", "-fdump-", "-ftemplate-depth-", "-x"})
    EXPECT_TRUE(cl_options[row(text)].option_flags & OPTF_JOINED) << text;
  for (const char *text : {"-c", "-v", "-Wall", "-fPIC"})
    EXPECT_FALSE(cl_options[row(text)].option_flags & OPTF_JOINED) << text;
}

TEST(OptionTable, ParamRowsAreJoinedParamsWithoutNegativeForm) {
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    // A row is a param exactly when its text starts with the 8 bytes "--param=".
    bool is_param = strncmp(o.option_text, "--param=", 8) == 0;
    EXPECT_EQ((o.option_flags & OPTF_PARAMS) != 0, is_param) << o.option_text;
    if (is_param) {
      EXPECT_TRUE(o.option_flags & OPTF_JOINED) << o.option_text;
      EXPECT_TRUE(o.argument_traits & OPTT_NO_NEGATIVE_FORM) << o.option_text;
    }
  }
}

// negation_index runs each row to the next one in its list and the last back to the first, e.g.
// -fPIC to -fPIE to -fpic to -fpie to -fPIC.
TEST(OptionTable, CancelCycles) {
  const std::vector<std::vector<const char *>> cycles = {
      {"-Qn", "-Qy"},
      {"-fPIC", "-fPIE", "-fpic", "-fpie"},
      {"-gferin-pubnames", "-gno-pubnames", "-gpubnames"},
      {"-no-pie", "-shared", "-static-pie", "-pie"},
  };
  for (const auto &cycle : cycles)
    for (size_t k = 0; k < cycle.size(); k++) {
      size_t from = row(cycle[k]), to = row(cycle[(k + 1) % cycle.size()]);
      ASSERT_NE(from, OPTIDX_UNKNOWN) << cycle[k];
      EXPECT_EQ(cl_options[from].negation_index, (int32_t)to) << cycle[k];
    }
  // "-cpp=" leads into the -cpp/-nocpp cycle without being part of it.
  EXPECT_EQ(cl_options[row("-cpp=")].negation_index, (int32_t)row("-nocpp"));
  EXPECT_EQ(cl_options[row("-nocpp")].negation_index, (int32_t)row("-cpp"));
  EXPECT_EQ(cl_options[row("-cpp")].negation_index, (int32_t)row("-nocpp"));
  // Joined rows that cancel only themselves, without a negative form: the
  // last of them wins whatever its argument.
  for (const char *text : {"-march=", "-mcpu=", "-mtune="}) {
    const cl_option &o = cl_options[row(text)];
    EXPECT_EQ(o.negation_index, (int32_t)row(text)) << text;
    EXPECT_TRUE(o.argument_traits & OPTT_NO_NEGATIVE_FORM) << text;
  }
  // -1 means the row cancels nothing.
  EXPECT_EQ(cl_options[row("-c")].negation_index, -1);

  // From every row the chain runs into a cycle and never off the table.
  for (size_t i = 0; i < cl_options_count; i++) {
    size_t at = i;
    // The walk stops at a negative index or on returning to i, and takes at most cl_options_count
    // + 1 steps, so a chain looping elsewhere still ends; what is checked is that each index stays
    // inside the table.
    for (size_t steps = 0;
         steps <= cl_options_count && cl_options[at].negation_index >= 0; steps++) {
      ASSERT_LT(size_t(cl_options[at].negation_index), cl_options_count);
      at = size_t(cl_options[at].negation_index);
      if (at == i)
        break;
    }
  }
}

// Each alias names its target row and the arguments it passes for its positive and negative forms,
// null where it passes none.
TEST(OptionTable, Aliases) {
  struct Case {
    const char *text, *target, *arg, *neg_arg;
  } cases[] = {
      {"--include-barrier", "-I", "-", nullptr},
      {"-Waligned-new", "-Waligned-new=", "global", "none"},
      {"-Werror-implicit-function-declaration",
       "-Werror=", "implicit-function-declaration", nullptr},
      {"-Wno-vla-larger-than", "-Wvla-larger-than=", "18446744073709551615EiB", "none"},
      {"-fdiagnostics-color", "-fdiagnostics-color=", "always", "never"},
      {"-m64", "-mabi=", "darwinpcs", nullptr},
      {"--all-warnings", "-Wall", nullptr, nullptr},
      {"--assert=", "-A", nullptr, nullptr},
      {"--sysroot", "--sysroot=", nullptr, nullptr},
      {"-fhelp=", "--help=", nullptr, nullptr},
      {"-mtarget-linker=", "-mtarget-linker", nullptr, nullptr},
      {"-std=iso9899:2018", "-std=c17", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    const cl_option &o = cl_options[row(c.text)];
    EXPECT_EQ(o.alias_index, row(c.target)) << c.text;
    EXPECT_STREQ(o.alias_arg_text, c.arg) << c.text;
    EXPECT_STREQ(o.alias_neg_arg_text, c.neg_arg) << c.text;
  }
  // OPTIDX_IGNORE and OPTIDX_WARN_REMOVED are markers above OPTIDX_COUNT, while OPTIDX_COUNT
  // itself means the row is no alias.
  EXPECT_EQ(cl_options[row("-Wimport")].alias_index, OPTIDX_IGNORE);
  EXPECT_EQ(cl_options[row("-fcilkplus")].alias_index, OPTIDX_IGNORE);
  EXPECT_EQ(cl_options[row("-static-libmpx")].alias_index, OPTIDX_WARN_REMOVED);
  EXPECT_EQ(cl_options[row("-Wall")].alias_index, OPTIDX_COUNT);

  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    if (o.alias_index == OPTIDX_COUNT) {
      EXPECT_EQ(o.alias_arg_text, nullptr) << o.option_text;
      continue;
    }
    ASSERT_TRUE(o.alias_index < OPTIDX_COUNT || o.alias_index == OPTIDX_IGNORE ||
                o.alias_index == OPTIDX_WARN_REMOVED)
        << o.option_text;
    // A marker alias passes no arguments; only a real target can receive them.
    if (o.alias_index > OPTIDX_COUNT) {
      EXPECT_EQ(o.alias_arg_text, nullptr) << o.option_text;
      EXPECT_EQ(o.alias_neg_arg_text, nullptr) << o.option_text;
    } else {
      // An alias stores nothing of its own: its target does.
      EXPECT_EQ(o.variable_offset, CL_NO_VARIABLE) << o.option_text;
      // One step of redirection: a target is no alias itself.
      const cl_option &target = cl_options[o.alias_index];
      // A target may itself be an alias only when it carries OPTT_ALIAS_KEEPS_SEPARATE.
      EXPECT_TRUE(target.alias_index == OPTIDX_COUNT ||
                  (target.argument_traits & OPTT_ALIAS_KEEPS_SEPARATE))
          << o.option_text;
      // A negative argument is given only together with a positive one.
      if (o.alias_neg_arg_text != nullptr)
        EXPECT_NE(o.alias_arg_text, nullptr) << o.option_text;
    }
  }
}

// The expected index comes from scanning back from i for the first joined row whose whole text
// starts this row's text; OPTIDX_COUNT means there is none, e.g. -Ofast points to -O.
TEST(OptionTable, PrefixIndexIsTheNearestEarlierJoinedPrefix) {
  for (size_t i = 0; i < cl_options_count; i++) {
    size_t want = OPTIDX_COUNT;
    // k runs from i - 1 down to 0; comparing option_text_len + 1 bytes covers the dash and the
    // whole prefix.
    for (size_t k = i; k-- > 0;) {
      const cl_option &p = cl_options[k];
      if ((p.option_flags & OPTF_JOINED) &&
          strncmp(cl_options[i].option_text, p.option_text, p.option_text_len + 1) == 0) {
        want = k;
        break;
      }
    }
    EXPECT_EQ(cl_options[i].prefix_index, want) << cl_options[i].option_text;
  }
  EXPECT_EQ(cl_options[row("-Ofast")].prefix_index, row("-O"));
  EXPECT_EQ(cl_options[row("-fdiagnostics-color=")].prefix_index, OPTIDX_COUNT);
}

// is_placeholder_row holds for -gno- and for no other row.
TEST(OptionTable, OnlyGnoLooksLikeNoOptionAtAll) {
  for (size_t i = 0; i < cl_options_count; i++)
    EXPECT_EQ(is_placeholder_row(&cl_options[i]),
              strcmp(cl_options[i].option_text, "-gno-") == 0)
        << cl_options[i].option_text;
}

TEST(OptionTable, MessagesAndTraits) {
  struct Case {
    const char *text;
    const char *missing_arg;
  } missing[] = {
      {"--assert=", "assertion missing after %qs"},
      {"-D", "macro name missing after %qs"},
      {"-o", "missing filename after %qs"},
      {"-I", "missing path after %qs"},
      {"-MT", "missing makefile target after %qs"},
      {"-flang-info-module-cmi=", "missing module name"},
      {"-foffload-options=", "options or targets=options missing after %qs"},
      {"-c", nullptr},
  };
  for (const Case &c : missing)
    EXPECT_STREQ(cl_options[row(c.text)].missing_arg_text, c.missing_arg) << c.text;
  EXPECT_STREQ(cl_options[row("-fhandle-exceptions")].use_warning_text,
               "%<-fhandle-exceptions%> has been renamed %<-fexceptions%> (and is now on "
               "by default)");
  EXPECT_STREQ(cl_options[row("-O")].help_text,
               "-O<number>\tSet optimization level to <number>.");

  auto extra = [](const char *text) {
    // The extra separate-argument count sits in the trait bits above bit 0, hence the shift:
    // -sectcreate takes 2 more arguments, -o none.
    return (cl_options[row(text)].argument_traits & OPTT_EXTRA_SEPARATE_ARGS) >> 1;
  };
  EXPECT_EQ(extra("-segaddr"), 1u);
  EXPECT_EQ(extra("-sectcreate"), 2u);
  EXPECT_EQ(extra("-o"), 0u);

  struct TraitCase {
    const char *text;
    unsigned trait;
    bool set;
  } traits[] = {
      {"-fkeep-inline-dllexport", OPTT_DISABLED, true},
      {"-MD", OPTT_NO_ARG_IN_DRIVER, true},
      {"-MF", OPTT_NO_ARG_IN_DRIVER, false},
      {"-quiet", OPTT_DRIVER_REJECTS, true},
      {"-march=", OPTT_LOWERCASE_ARG, true},
      {"-mabi=", OPTT_LOWERCASE_ARG, false},
      {"-Wall", OPTT_ALIAS_KEEPS_SEPARATE, false},
      {"-Wall", OPTT_ALIAS_NEGATES, false},
  };
  for (const TraitCase &c : traits)
    EXPECT_EQ((cl_options[row(c.text)].argument_traits & c.trait) != 0, c.set)
        << c.text << " trait 0x" << std::hex << c.trait;

  struct RangeCase {
    const char *text;
    int low, high;
  } ranges[] = {
      {"-Wimplicit-fallthrough=", 0, 5},
      {"-flto-compression-level=", 0, 19},
      {"--param=aarch64-double-recp-precision=", 1, 5},
      {"--param=aarch64-ldp-alias-check-limit=", 0, 65536},
      {"-c", -1, -1},
  };
  // Rows without a range carry -1 for both bounds, as -c shows.
  for (const RangeCase &c : ranges) {
    EXPECT_EQ(cl_options[row(c.text)].range_low, c.low) << c.text;
    EXPECT_EQ(cl_options[row(c.text)].range_high, c.high) << c.text;
  }
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    EXPECT_LE(o.range_low, o.range_high) << o.option_text;
    // An argument trait needs an argument.
    if (o.argument_traits & (OPTT_EMPTY_ARG_ALLOWED | OPTT_LOWERCASE_ARG))
      EXPECT_TRUE(o.option_flags & (OPTF_JOINED | OPTF_SEPARATE)) << o.option_text;
    // A missing-argument message is only found on rows that take an argument.
    if (o.missing_arg_text != nullptr)
      EXPECT_TRUE(o.option_flags & (OPTF_JOINED | OPTF_SEPARATE)) << o.option_text;
  }
}

TEST(OptionTable, LanguageBits) {
  // Other tests and the drivers name these bits.
  ASSERT_GE(cl_lang_count, 7u);
  EXPECT_STREQ(lang_names[0], "Ada");
  EXPECT_STREQ(lang_names[3], "C");
  EXPECT_STREQ(lang_names[4], "C++");
  EXPECT_STREQ(lang_names[5], "D");
  EXPECT_STREQ(lang_names[6], "Fortran");
  EXPECT_LE(cl_lang_count, 14u);
  // Every language bit lies below cl_lang_count, so the language mask fits in the lowest
  // cl_lang_count bits of the flags.
  EXPECT_EQ(OPTF_LANG_MASK >> cl_lang_count, 0u);
}

TEST(OptionTable, NamedVariables) {
  size_t n = 0;
  // cl_vars ends with a null name, and the entries before it must number CL_VARS_COUNT.
  while (cl_vars[n].name)
    n++;
  ASSERT_EQ(n, CL_VARS_COUNT);
  // The record begins with them, in their order.
  EXPECT_STREQ(cl_vars[0].name, "aarch64_asm_isa_flags");
  EXPECT_EQ(cl_vars[0].offset, 0u);
  std::map<std::string, uint16_t> offsets;
  for (size_t i = 0; i < n; i++) {
    offsets[cl_vars[i].name] = cl_vars[i].offset;
    if (i > 0)
      EXPECT_LT(cl_vars[i - 1].offset, cl_vars[i].offset) << cl_vars[i].name;
  }
  // An equal size means no name is repeated.
  EXPECT_EQ(offsets.size(), n);
  // The offsets match offsetof, so they are byte offsets into tolvar_options.
  EXPECT_EQ(offsets["selected_tune"], offsetof(tolvar_options, selected_tune));
  EXPECT_EQ(offsets["target_flags"], offsetof(tolvar_options, target_flags));
  EXPECT_EQ(offsets["flag_instrument_functions_exclude_functions"],
            offsetof(tolvar_options, flag_instrument_functions_exclude_functions));
  // Option variables follow them, but for the one placed among them and the
  // target bits in target_flags.
  std::set<uint16_t> named_offsets;
  for (size_t i = 0; i < n; i++)
    named_offsets.insert(cl_vars[i].offset);
  for (size_t i = 0; i < cl_options_count; i++) {
    uint16_t offset = cl_options[i].variable_offset;
    // Any other row's variable lies past the last named variable, except the one for
    // -ftamble-encodings=.
    if (offset != CL_NO_VARIABLE && !named_offsets.count(offset) &&
        strcmp(cl_options[i].option_text, "-ftamble-encodings=") != 0)
      EXPECT_GT(offset, cl_vars[n - 1].offset) << cl_options[i].option_text;
  }
  // The -ftamble-encodings= variable sits between these two.
  uint16_t tamble = cl_options[row("-ftamble-encodings=")].variable_offset;
  EXPECT_GT(tamble, offsets["debug_struct_ordinary"]);
  EXPECT_LT(tamble, offsets["flag_incremental_link"]);
  // The five target bits share target_flags.
  for (const char *text : {"-mbig-endian", "-mdynamic-no-pic", "-mgeneral-regs-only",
                           "-mlittle-endian", "-mstrict-align"})
    EXPECT_EQ(cl_options[row(text)].variable_offset, offsets["target_flags"]) << text;
  // -fsigned-char and -funsigned-char write the same variable.
  EXPECT_EQ(cl_options[row("-fsigned-char")].variable_offset,
            cl_options[row("-funsigned-char")].variable_offset);
}

} // namespace
