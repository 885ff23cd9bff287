// Decoding of command lines: respellings, arguments, aliases, error bits,
// canonical forms and the pruning of cancelled options.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/obstack.h"

namespace {

// Language masks for the decode calls below, alone or combined with OPTF_COMMON.
constexpr unsigned LANG_C = 0x8;
constexpr unsigned LANG_FORTRAN = 0x40;

class OptionDecode : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // Decoding needs opts_obstack ready. The null-chunk check keeps a second suite from setting it
    // up again in the same process.
    if (opts_obstack.chunk == nullptr)
      init_opts_obstack();
  }
};

std::string text_of(size_t index) {
  // The special indices get bracketed names so the tables can name them. Any other index past the
  // option table shows as "<bad index>".
  switch (index) {
  case OPTIDX_UNKNOWN:
    return "<unknown>";
  case OPTIDX_IGNORE:
    return "<ignore>";
  case OPTIDX_WARN_REMOVED:
    return "<removed>";
  case OPTIDX_PROGRAM_NAME:
    return "<program>";
  case OPTIDX_INPUT_FILE:
    return "<input>";
  }
  return index < cl_options_count ? cl_options[index].option_text : "<bad index>";
}

// Lets a null pointer be compared as text and printed in a failure message.
std::string str(const char *s) { return s ? s : "<null>"; }

std::string canonical(const cl_decoded_option &d) {
  std::string out;
  // At most four canonical words are read, joined by '|'.
  for (size_t i = 0; i < d.canonical_word_count && i < 4; i++)
    out += (i ? "|" : "") + str(d.canonical_words[i]);
  return out;
}

// A writable, null-terminated argv built from string literals. Decoding can rewrite entries, as
// ParamWordIsRewrittenInPlace shows, so each word is a private copy.
struct Words {
  std::vector<std::string> storage;
  std::vector<char *> argv;
  explicit Words(std::initializer_list<const char *> words) {
    for (const char *w : words)
      storage.emplace_back(w);
    // Pointers are taken only after every string is stored. An emplace_back could move earlier
    // strings and leave pointers into freed storage.
    for (std::string &s : storage)
      argv.push_back(&s[0]);
    argv.push_back(nullptr);
  }
};

TEST_F(OptionDecode, OneOption) {
  struct Case {
    std::initializer_list<const char *> words;
    unsigned mask;
    const char *row;
    const char *arg;
    long long value;
    int errors;
    // How many argv words the decode consumed.
    unsigned used;
    const char *canonical; // words joined by '|'
  } cases[] = {
      // Negative forms through the respelling table.
      {{"-fno-diagnostics-show-caret"},
       OPTF_COMMON,
       "-fdiagnostics-show-caret",
       nullptr,
       0,
       0,
       1,
       "-fno-diagnostics-show-caret"},
      {{"-mno-cpu=x"},
       OPTF_DRIVER,
       "<unknown>",
       "-mno-cpu=x",
       0,
       OPTERR_NEGATED,
       1,
       "-mno-cpu=x"},
      {{"-fbogus-option"},
       OPTF_DRIVER,
       "<unknown>",
       "-fbogus-option",
       1,
       0,
       1,
       "-fbogus-option"},
      // Two-word respellings; "--warn-" needs more after it.
      {{"--std", "c99", "x"},
       OPTF_DRIVER,
       "-std=c99",
       nullptr,
       1,
       OPTERR_WRONG_LANG,
       2,
       "-std=c99"},
      {{"--machine", "no-strict-align"},
       OPTF_TARGET,
       "-mstrict-align",
       nullptr,
       0,
       0,
       2,
       "-mno-strict-align"},
      {{"--machine-strict-align"},
       OPTF_TARGET,
       "-mstrict-align",
       nullptr,
       1,
       0,
       1,
       "-mstrict-align"},
      {{"--warn-"}, OPTF_DRIVER, "<unknown>", "--warn-", 1, 0, 1, "--warn-"},
      {{"--he"}, OPTF_DRIVER, "--help", nullptr, 1, 0, 1, "--help"},
      // Joined and separate arguments.
      {{"-o"}, OPTF_DRIVER, "-o", nullptr, 1, OPTERR_MISSING_ARG, 1, "-o"},
      {{"-o", "a.out"}, OPTF_DRIVER, "-o", "a.out", 1, 0, 2, "-o|a.out"},
      {{"-oa.out"}, OPTF_DRIVER, "-o", "a.out", 1, 0, 1, "-o|a.out"},
      {{"-MD", "x"}, OPTF_DRIVER, "-MD", nullptr, 1, OPTERR_WRONG_LANG, 1, "-MD"},
      {{"-MD", "x"}, LANG_C, "-MD", "x", 1, OPTERR_WRONG_LANG, 2, "-MD|x"},
      {{"-sectalign", "a", "b", "c", "d"},
       OPTF_DRIVER,
       "-sectalign",
       "a",
       1,
       0,
       4,
       "-sectalign|a|b|c"},
      {{"-sectalign", "a"},
       OPTF_DRIVER,
       "-sectalign",
       "a",
       1,
       OPTERR_MISSING_ARG,
       2,
       "-sectalign|a"},
      {{"-march=ARMv8-A"}, OPTF_TARGET, "-march=", "armv8-a", 1, 0, 1, "-march=armv8-a"},
      // Integers: decimal even with a leading 0, prefixes without units.
      {{"-fmax-errors=010"},
       OPTF_COMMON,
       "-fmax-errors=",
       "010",
       10,
       0,
       1,
       "-fmax-errors=010"},
      {{"-fmax-errors=0x10"},
       OPTF_COMMON,
       "-fmax-errors=",
       "0x10",
       16,
       0,
       1,
       "-fmax-errors=0x10"},
      {{"-fmax-errors=ten"},
       OPTF_COMMON,
       "-fmax-errors=",
       "ten",
       -1,
       OPTERR_BAD_INTEGER,
       1,
       "-fmax-errors=ten"},
      {{"-fmax-errors="},
       OPTF_COMMON,
       "-fmax-errors=",
       nullptr,
       1,
       OPTERR_MISSING_ARG,
       1,
       "-fmax-errors="},
      {{"--param=aarch64-double-recp-precision=9"},
       OPTF_TARGET,
       "--param=aarch64-double-recp-precision=",
       "9",
       9,
       OPTERR_OUT_OF_RANGE,
       1,
       "--param=aarch64-double-recp-precision=9"},
      // Size units.
      {{"-Wstack-usage=2KiB"},
       OPTF_COMMON,
       "-Wstack-usage=",
       "2KiB",
       2048,
       0,
       1,
       "-Wstack-usage=2KiB"},
      {{"-Wstack-usage=2kib"},
       OPTF_COMMON,
       "-Wstack-usage=",
       "2kib",
       2048,
       0,
       1,
       "-Wstack-usage=2kib"},
      {{"-Wstack-usage=2kb"},
       OPTF_COMMON,
       "-Wstack-usage=",
       "2kb",
       -1,
       OPTERR_BAD_INTEGER,
       1,
       "-Wstack-usage=2kb"},
      {{"-Wstack-usage=0x10"},
       OPTF_COMMON,
       "-Wstack-usage=",
       "0x10",
       -1,
       OPTERR_BAD_INTEGER,
       1,
       "-Wstack-usage=0x10"},
      {{"-Wstack-usage=18446744073709551615EiB"},
       OPTF_COMMON,
       "-Wstack-usage=",
       "18446744073709551615EiB",
       -1,
       0,
       1,
       "-Wstack-usage=18446744073709551615EiB"},
      // Enumerations: plain, sets with groups, bit sets.
      {{"-fdiagnostics-color=never"},
       OPTF_DRIVER,
       "-fdiagnostics-color=",
       "never",
       0,
       0,
       1,
       "-fdiagnostics-color=never"},
      {{"-fdiagnostics-color=alway"},
       OPTF_DRIVER,
       "-fdiagnostics-color=",
       "alway",
       1,
       OPTERR_BAD_ENUM,
       1,
       "-fdiagnostics-color=alway"},
      {{"-fcf-protection=branch,return"},
       OPTF_DRIVER,
       "-fcf-protection=",
       "branch,return",
       3,
       OPTERR_WRONG_LANG,
       1,
       "-fcf-protection=branch,return"},
      {{"-fcf-protection=full,none"},
       OPTF_DRIVER,
       "-fcf-protection=",
       "full,none",
       3,
       OPTERR_WRONG_LANG | OPTERR_BAD_ENUM_SET,
       1,
       "-fcf-protection=full,none"},
      {{"-fsanitize-coverage=trace-pc,,trace-cmp"},
       LANG_C,
       "-fsanitize-coverage=",
       "trace-pc,,trace-cmp",
       1,
       OPTERR_WRONG_LANG | OPTERR_BAD_ENUM_SET,
       1,
       "-fsanitize-coverage=trace-pc,,trace-cmp"},
      // Aliases, with the arguments they give for each form.
      {{"-fdiagnostics-color"},
       OPTF_DRIVER,
       "-fdiagnostics-color=",
       "always",
       1,
       0,
       1,
       "-fdiagnostics-color=always"},
      {{"-fno-diagnostics-color"},
       OPTF_DRIVER,
       "-fdiagnostics-color=",
       "never",
       0,
       0,
       1,
       "-fdiagnostics-color=never"},
      {{"-Whsa"}, OPTF_DRIVER, "<ignore>", nullptr, 1, 0, 1, "<null>"},
      {{"-Wno-chkp"}, OPTF_DRIVER, "<removed>", nullptr, 0, 0, 1, "<null>"},
      {{"-fkeep-inline-dllexport"},
       OPTF_COMMON,
       "-fkeep-inline-dllexport",
       nullptr,
       1,
       OPTERR_DISABLED,
       1,
       "-fkeep-inline-dllexport"},
      // -Werror= checks the language of the warning it names, when one.
      {{"-Werror=line-truncation"},
       OPTF_COMMON | LANG_C,
       "-Werror=",
       "line-truncation",
       1,
       OPTERR_WRONG_LANG,
       1,
       "-Werror=line-truncation"},
      {{"-Werror=line-truncation,x"},
       OPTF_COMMON | LANG_C,
       "-Werror=",
       "line-truncation,x",
       1,
       0,
       1,
       "-Werror=line-truncation,x"},
      {{"-Werror=line-truncation"},
       OPTF_COMMON | LANG_FORTRAN,
       "-Werror=",
       "line-truncation",
       1,
       0,
       1,
       "-Werror=line-truncation"},
      {{"-Werror=unused"},
       OPTF_DRIVER,
       "-Werror=",
       "unused",
       1,
       OPTERR_WRONG_LANG,
       1,
       "-Werror=unused"},
  };
  for (const Case &c : cases) {
    Words w(c.words);
    std::string first = *c.words.begin();
    cl_decoded_option d;
    // For "--std c99 x", two words are consumed and the canonical form is "-std=c99". For
    // "-sectalign a b c d", the option takes three arguments, so four words go and "d" is left.
    // "-fmax-errors=010" is 10 and "0x10" is 16. "-Wstack-usage=2KiB" is 2048, but hex is refused
    // once units apply. "-march=ARMv8-A" comes back lowercased. "-fcf-protection=branch,return"
    // has the value 3.
    unsigned used = decode_cmdline_option(w.argv.data(), c.mask, &d);
    // Bad words keep their full text in arg_text under the unknown index, and the table's value
    // for them is 1, or 0 for a negative form.
    EXPECT_EQ(text_of(d.option_index), c.row) << first;
    EXPECT_EQ(str(d.arg_text), str(c.arg)) << first;
    EXPECT_EQ(d.option_value, c.value) << first;
    EXPECT_EQ(d.error_bits, c.errors) << first;
    EXPECT_EQ(used, c.used) << first;
    EXPECT_EQ(canonical(d), c.canonical) << first;
  }
}

TEST_F(OptionDecode, IgnoredOptionsHaveNoCanonicalWords) {
  Words w({"-Whsa"});
  cl_decoded_option d;
  decode_cmdline_option(w.argv.data(), OPTF_DRIVER, &d);
  // An ignored option counts one canonical word, yet every slot of canonical_words is null.
  EXPECT_EQ(d.canonical_word_count, 1u);
  for (const char *word : d.canonical_words)
    EXPECT_EQ(word, nullptr);
}

TEST_F(OptionDecode, OriginalTextShowsEmptyWords) {
  Words w({"-o", ""});
  cl_decoded_option d;
  // The empty argument is still a word, so two are consumed.
  EXPECT_EQ(decode_cmdline_option(w.argv.data(), OPTF_DRIVER, &d), 2u);
  // In original_text an empty word shows as a pair of quotes, while arg_text is the empty string,
  // not null.
  EXPECT_STREQ(d.original_text, "-o \"\"");
  EXPECT_STREQ(d.arg_text, "");
}

TEST_F(OptionDecode, EnumerationSetsCoverTheirGroups) {
  struct Case {
    const char *word;
    long long value, mask;
  } cases[] = {
      // full and none share group 1; branch and return are groups of their own.
      {"-fcf-protection=branch,return", 3, 3},
      {"-fcf-protection=none", 0, 3},
      {"-fcf-protection=check", 8, 8},
      // Bit sets cover only the bits named.
      {"-fsanitize-coverage=trace-cmp", 2, 2},
      {"-fsanitize-coverage=trace-pc,trace-cmp", 3, 3},
      // A negative form keeps 0 but still says what it covers.
      {"-fno-sanitize-coverage=trace-pc", 0, 1},
  };
  for (const Case &c : cases) {
    Words w({c.word});
    cl_decoded_option d;
    decode_cmdline_option(w.argv.data(), OPTF_COMMON, &d);
    // Only the wrong-language bit is tolerated, because OPTF_COMMON need not include these rows'
    // language.
    EXPECT_EQ(d.error_bits & ~OPTERR_WRONG_LANG, 0) << c.word;
    EXPECT_EQ(d.option_value, c.value) << c.word;
    // value_mask says which bits the option decided. "none" is 0 yet covers 3, because it shares a
    // group with "full". "check" covers only its own bit, 8. A negative form has value 0 but still
    // covers the bit it names.
    EXPECT_EQ(d.value_mask, c.mask) << c.word;
  }
}

TEST_F(OptionDecode, UseWarningOfAnAliasSurvives) {
  Words w({"-fhandle-exceptions"});
  cl_decoded_option d;
  decode_cmdline_option(w.argv.data(), OPTF_COMMON, &d);
  EXPECT_EQ(text_of(d.option_index), "-fexceptions");
  ASSERT_NE(d.warning_text, nullptr);
  // The decoded row is the alias target, but the alias's own renaming warning is kept.
  EXPECT_NE(strstr(d.warning_text, "has been renamed"), nullptr);
}

TEST(IntegralArgument, Forms) {
  struct Case {
    const char *text;
    bool units;
    long long value;
    int err;
  } cases[] = {
      {"0", false, 0, 0},           {"010", false, 10, 0},
      {"0x1f", false, 31, 0},       {"017x", false, -1, EINVAL},
      {"", false, -1, EINVAL},      {"-1", false, -1, EINVAL},
      {" 1", false, -1, EINVAL},    {"12", true, 12, 0},
      {"1kB", true, 1000, 0},       {"1KB", true, 1024, 0},
      {"1kb", true, -1, EINVAL},    {"1mb", true, -1, EINVAL},
      {"1gb", true, 1000000000, 0}, {"3MiB", true, 3 << 20, 0},
      {"1tib", true, 1LL << 40, 0}, {"2PB", true, 2000000000000000LL, 0},
      {"1EiB", true, 1LL << 60, 0}, {"16EiB", true, -1, 0}, // overflows 64 bits
      {"1 KiB", true, -1, EINVAL},  {"0x10", true, -1, EINVAL},
  };
  for (const Case &c : cases) {
    // ERR starts at a value no call returns, so every row checks that err is written, 0 included.
    int err = 12345;
    // Leading zeros are still decimal, "0x" is hex, and any junk, blank, sign or empty text gives
    // EINVAL. With units, "kB" is 1000 and "KB" or "KiB" 1024. Lower-case "kb" and "mb" are
    // refused, while "gb" and "tib" are taken. "16EiB" is 2^64, which wraps to 0 in 64 bits, so it
    // comes back as -1 with err 0.
    EXPECT_EQ(integral_argument(c.text, &err, c.units), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
}

// A number past INT64_MAX cannot be a value: ERANGE, never a wrapped or
// saturated number. A size with a unit that comes to more than that means
// no limit (-1).
TEST(IntegralArgument, TooBigForAValue) {
  struct Case {
    const char *text;
    bool units;
    long long value;
    int err;
  } cases[] = {
      {"9223372036854775807", false, INT64_MAX, 0},
      {"9223372036854775808", false, -1, ERANGE},
      {"18446744073709551614", false, -1, ERANGE},
      {"18446744073709551615", false, -1, ERANGE},
      {"99999999999999999999", false, -1, ERANGE},
      {"0x7fffffffffffffff", false, INT64_MAX, 0},
      {"0x8000000000000000", false, -1, ERANGE},
      {"0xfffffffffffffffffff", false, -1, ERANGE},
      {"99999999999999999999x", false, -1, EINVAL},
      {"99999999999999999999", true, -1, ERANGE},
      {"99999999999999999999kB", true, -1, 0},
      {"99999999999999999999xB", true, -1, EINVAL},
      {"7EiB", true, 7LL << 60, 0},
      {"8EiB", true, -1, 0},
      {"10EB", true, -1, 0},
      {"1000000EB", true, -1, 0},
      {"9223372036854775807B", true, -1, EINVAL},
  };
  for (const Case &c : cases) {
    int err = 12345;
    // INT64_MAX itself is a value, and one more is ERANGE. A bare number too big for a value stays
    // ERANGE even with units. A unit that pushes the size past INT64_MAX gives -1 with err 0:
    // "7EiB" is 7·2^60, but "8EiB" is 2^63. A lone "B" is not a unit, so it is EINVAL.
    EXPECT_EQ(integral_argument(c.text, &err, c.units), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
}

TEST_F(OptionDecode, CanonicalAndGeneratedForms) {
  cl_decoded_option d;
  // Value 0 on a row with a negative form gives the "-Wno-" spelling, with no error bits.
  generate_option(OPT_Wunused, nullptr, 0, OPTF_COMMON, &d);
  EXPECT_STREQ(d.original_text, "-Wno-unused");
  EXPECT_EQ(d.error_bits, 0);
  // A separate argument becomes a second canonical word, and original_text joins the two with a
  // blank.
  generate_option(OPT_o, "x.o", 1, OPTF_DRIVER, &d);
  EXPECT_EQ(canonical(d), "-o|x.o");
  EXPECT_STREQ(d.original_text, "-o x.o");
  // No negative spelling for a row that has none.
  generate_option(OPT_march_eq, "a", 0, OPTF_DRIVER, &d);
  EXPECT_STREQ(d.original_text, "-march=a");
  // Under the driver mask, the target row also gets the wrong-language bit.
  EXPECT_EQ(d.error_bits, OPTERR_WRONG_LANG);
  // An input file gets the special input index, and its own name is the original text.
  generate_option_input_file("x.f90", &d);
  EXPECT_EQ(d.option_index, size_t(OPTIDX_INPUT_FILE));
  EXPECT_STREQ(d.original_text, "x.f90");
}

TEST(OptionPrefixRemapping, FirstPrefixInTableOrder) {
  struct Case {
    const char *text, *prefix, *new_prefix;
  } cases[] = {
      {"-Wno-unused", "-Wno-", "-W"},         {"-fno-", "-fno-", "-f"},
      {"--machine-no-x", "--machine-", "-m"}, {"--machinex", "--machine", "-m"},
      {"--std=c99", "--std=", "-std="},       {"--foo", "--", "-f"},
      {"-Wunused", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    const char *new_prefix = nullptr;
    // Returns the first matching prefix in table order and sets its replacement. "--machine-no-x"
    // matches "--machine-" before "--machine", and "--foo" falls through to "--", which gives
    // "-f". With no match it returns null and leaves new_prefix null.
    const char *prefix = get_option_prefix_remapping(c.text, strlen(c.text), &new_prefix);
    EXPECT_EQ(str(prefix), str(c.prefix)) << c.text;
    EXPECT_EQ(str(new_prefix), str(c.new_prefix)) << c.text;
  }
  // Only the given length counts.
  const char *new_prefix;
  // Only "-Wno" is inside the length, which is not a whole "-Wno-" prefix.
  EXPECT_EQ(get_option_prefix_remapping("-Wno-unused", 4, &new_prefix), nullptr);
}

// The decoded array as "row[=arg]" texts, with "!" after an entry that
// carries error bits.
std::vector<std::string> decode_all(Words &w, unsigned mask) {
  cl_decoded_option *decoded;
  unsigned count;
  // The count excludes the terminating null. The decoder allocates the array, and the caller must
  // free it.
  decode_cmdline_options_to_array(unsigned(w.argv.size() - 1), w.argv.data(), mask,
                                  &decoded, &count);
  std::vector<std::string> out;
  for (unsigned i = 0; i < count; i++) {
    // "=" joins the row and its argument, so a joined row such as "-march=" shows as "-march==b".
    std::string s = text_of(decoded[i].option_index);
    if (decoded[i].arg_text)
      s += "=" + std::string(decoded[i].arg_text);
    if (decoded[i].error_bits)
      s += "!";
    out.push_back(s);
  }
  free(decoded);
  return out;
}

TEST_F(OptionDecode, WholeCommandLines) {
  struct Case {
    std::initializer_list<const char *> words;
    unsigned mask;
    std::vector<std::string> want;
  } cases[] = {
      // The last colour choice and -Wcomplain-wrong-lang go first.
      {{"tolvar", "-fdiagnostics-color=always", "x.f90", "-fdiagnostics-color=never",
        "-Wcomplain-wrong-lang"},
       OPTF_DRIVER,
       {"<program>=tolvar", "-Wcomplain-wrong-lang!", "-fdiagnostics-color==never",
        "<input>=x.f90"}},
      // A bad colour stays in place.
      {{"tolvar", "-fdiagnostics-color=alway", "-fdiagnostics-urls=never", "-c"},
       OPTF_DRIVER,
       {"<program>=tolvar", "-fdiagnostics-urls==never", "-fdiagnostics-color==alway!",
        "-c"}},
      // Cancel cycles.
      {{"tolvar", "-march=a", "-march=b"},
       OPTF_TARGET,
       {"<program>=tolvar", "-march==b"}},
      {{"tolvar", "-fPIC", "-fpie"}, OPTF_DRIVER, {"<program>=tolvar", "-fpie!"}},
      {{"tolvar", "-fpie", "-fPIC"}, OPTF_DRIVER, {"<program>=tolvar", "-fPIC!"}},
      {{"tolvar", "-fPIC", "-fPIE"}, OPTF_DRIVER, {"<program>=tolvar", "-fPIE!"}},
      {{"tolvar", "-fpic", "-fPIC", "-fpic"},
       OPTF_DRIVER,
       {"<program>=tolvar", "-fpic!"}},
      {{"tolvar", "-Qy", "-Qn", "-Qy"}, OPTF_DRIVER, {"<program>=tolvar", "-Qy"}},
      {{"tolvar", "-cpp", "-cpp=x", "-nocpp"},
       OPTF_DRIVER,
       {"<program>=tolvar", "-cpp==x!", "-nocpp!"}},
      // "-" alone is an input; a missing argument is kept with its error.
      {{"tolvar", "-", "-o"}, OPTF_DRIVER, {"<program>=tolvar", "<input>=-", "-o!"}},
      {{"tolvar", "--param", "max-inline-insns-auto=10"},
       OPTF_DRIVER,
       {"<program>=tolvar", "--param=max-inline-insns-auto==10!"}},
      {{"tolvar", "--param"}, OPTF_DRIVER, {"<program>=tolvar", "<unknown>=--param"}},
      {{"tolvar", "-fdiagnostics-plain-output", "a.c"},
       OPTF_DRIVER,
       {"<program>=tolvar", "-fdiagnostics-color==never", "-fdiagnostics-urls==never",
        "-fdiagnostics-show-caret!", "-fdiagnostics-show-line-numbers!",
        "-fdiagnostics-path-format==separate-events!",
        "-fdiagnostics-text-art-charset==none", "<input>=a.c"}},
  };
  for (const Case &c : cases) {
    Words w(c.words);
    // The second word labels a failure, because the first is always the program name.
    EXPECT_EQ(decode_all(w, c.mask), c.want) << *(c.words.begin() + 1);
  }
}

// Only the last of a cancelling run of options survives, with its value.
TEST_F(OptionDecode, LaterUseCancelsAnEarlierOne) {
  struct Case {
    std::initializer_list<const char *> words;
    const char *row;
    int64_t value;
    unsigned mask = OPTF_COMMON;
  } cases[] = {
      {{"tolvar", "-Wshadow", "-Wno-shadow", "-Wshadow"}, "-Wshadow", 1},
      {{"tolvar", "-fdiagnostics-show-caret", "-fno-diagnostics-show-caret"},
       "-fdiagnostics-show-caret",
       0},
      {{"tolvar", "-fno-common", "-fcommon"}, "-fcommon", 1},
      // "-gno-" is a negative spelling too.
      {{"tolvar", "-gsplit-dwarf", "-gno-split-dwarf"}, "-gsplit-dwarf", 0, OPTF_DRIVER},
      {{"tolvar", "-gno-strict-dwarf", "-gstrict-dwarf"},
       "-gstrict-dwarf",
       1,
       OPTF_DRIVER},
  };
  for (const Case &c : cases) {
    Words w(c.words);
    cl_decoded_option *decoded;
    unsigned count;
    decode_cmdline_options_to_array(unsigned(w.argv.size() - 1), w.argv.data(), c.mask,
                                    &decoded, &count);
    // After pruning, only the program name and the last option of the run remain.
    ASSERT_EQ(count, 2u) << *(c.words.begin() + 1);
    EXPECT_EQ(text_of(decoded[1].option_index), c.row);
    // The survivor's value is that of the last spelling, positive or negative.
    EXPECT_EQ(decoded[1].option_value, c.value) << c.row;
    // A wrong language does not stop the pruning.
    EXPECT_EQ(decoded[1].error_bits & ~OPTERR_WRONG_LANG, 0u) << c.row;
    free(decoded);
  }
}

TEST_F(OptionDecode, ParamWordIsRewrittenInPlace) {
  Words w({"tolvar", "--param", "max-inline-insns-auto=10"});
  cl_decoded_option *decoded;
  unsigned count;
  decode_cmdline_options_to_array(3, w.argv.data(), OPTF_COMMON, &decoded, &count);
  // The two words "--param" and its setting are joined into one, written back into argv[2].
  EXPECT_STREQ(w.argv[2], "--param=max-inline-insns-auto=10");
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(decoded[1].option_value, 10);
  // Both the decoded value and original_text come from the joined word.
  EXPECT_STREQ(decoded[1].original_text, "--param=max-inline-insns-auto=10");
  free(decoded);
}

} // namespace
