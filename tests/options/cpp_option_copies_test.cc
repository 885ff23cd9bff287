// The copies between the warning options and the preprocessor's options:
// each option reaches its own field and nothing else, the fields come back
// into the variables, and a new reader's defaults reach the variables whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "options/cpp_option_copies.h"
#include "options/option_codes.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "tests/options/option_test_support.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// One field of the preprocessor's options, read and written as an int.
struct cpp_field {
  // Widens the field to int, so one-byte fields and int fields compare alike in the checks.
  int (*get)(const cpp_options &);
  // Converts v to the field's own declared type before storing it, so the expected record is built
  // the same way whatever the field's width.
  void (*set)(cpp_options &, int);
};
// Builds both accessors from one member name. The lambdas capture nothing, so they convert to the
// plain function pointers of cpp_field.
#define FIELD(NAME)                                                                      \
  cpp_field {                                                                            \
    [](const cpp_options &c) { return int(c.NAME); },                                    \
        [](cpp_options &c, int v) { c.NAME = decltype(c.NAME)(v); }                      \
  }

// A byte pattern that no copied value has: every write shows.
constexpr int PATTERN = 0x55;

// Uses opts, opts_set, handlers and capture()/captured() from CompilerOptions. Each case resets
// opts itself.
class CppOptionCopies : public CompilerOptions {
protected:
  // Every language, so that each warning is accepted whatever its front ends.
  static constexpr unsigned MASK = OPTF_LANG_MASK | OPTF_COMMON;

  // Decodes and handles WORD as a compiler would; returns its row.
  size_t handle(const char *word) {
    // The program name comes first, so the option under test decodes to entry 1 of the array.
    Words w{"tolvar", word};
    cl_decoded_option *decoded;
    unsigned count;
    decode_cmdline_options_to_array(w.argc(), w.argv.data(), MASK, &decoded, &count);
    // Exactly two entries means the word decoded as one option and was not split or rejected.
    EXPECT_EQ(count, 2u);
    // Diagnostics are collected from here on. The empty check below proves the option was accepted
    // without any message.
    capture();
    read_cmdline_option(&opts, &opts_set, &decoded[1], NO_LOCATION, MASK, &handlers,
                        global_dc);
    EXPECT_EQ(captured(), "");
    // The row is read after aliases are resolved. For example, "-Wcomments" yields OPT_Wcomment
    // and "-Wno-bidi-chars" yields OPT_Wbidi_chars_eq, as copy_case.row expects.
    size_t row = decoded[1].option_index;
    // The decoded array is released only after its row has been read.
    free(decoded);
    return row;
  }
};

// One option word, the row it must resolve to, the preprocessor field it must reach, and the value
// that field must then hold.
struct copy_case {
  const char *word;
  size_t row; // after aliases
  cpp_field field;
  int value;
};

// Negative forms expect 0 and plain forms expect 1. The "=" forms show levels: "-Wnormalized"
// alone expects 1, while "=nfkc" expects 0 and "=id" expects 2.
const copy_case copy_cases[] = {
    {"-Wbidi-chars=ucn,any", OPT_Wbidi_chars_eq, FIELD(bidi_warning_level), 6},
    {"-Wno-bidi-chars", OPT_Wbidi_chars_eq, FIELD(bidi_warning_level), 0},
    {"-Wno-builtin-macro-redefined", OPT_Wbuiltin_macro_redefined,
     FIELD(builtin_redefined_warning), 0},
    {"-Wc++-compat", OPT_Wcxx_compat, FIELD(operator_names_warning), 1},
    {"-Wc++0x-compat", OPT_Wcxx11_compat, FIELD(cxx11_compat_warning), 1},
    {"-Wc++2a-compat", OPT_Wcxx20_compat, FIELD(cxx20_compat_warning), 1},
    {"-Wc11-c23-compat", OPT_Wc11_c23_compat, FIELD(c11_c23_compat_warning), 1},
    {"-Wno-c90-c99-compat", OPT_Wc90_c99_compat, FIELD(c90_c99_compat_warning), 0},
    {"-Wcomments", OPT_Wcomment, FIELD(comment_warning), 1},
    {"-Wdate-time", OPT_Wdate_time, FIELD(date_time_warning), 1},
    {"-Wno-deprecated", OPT_Wdeprecated, FIELD(deprecated_warning), 0},
    {"-Wno-endif-labels", OPT_Wendif_labels, FIELD(endif_labels_warning), 0},
    {"-Wexpansion-to-defined", OPT_Wexpansion_to_defined,
     FIELD(expansion_to_defined_warning), 1},
    {"-Winvalid-pch", OPT_Winvalid_pch, FIELD(invalid_pch_warning), 1},
    {"-Winvalid-utf8", OPT_Winvalid_utf8, FIELD(invalid_utf8_warning), 1},
    {"-Wno-literal-suffix", OPT_Wliteral_suffix, FIELD(literal_suffix_warning), 0},
    {"-Wlong-long", OPT_Wlong_long, FIELD(long_long_warning), 1},
    {"-Wmissing-include-dirs", OPT_Wmissing_include_dirs,
     FIELD(missing_include_dirs_warning), 1},
    {"-Wno-multichar", OPT_Wmultichar, FIELD(multichar_warning), 0},
    {"-Wnormalized=nfkc", OPT_Wnormalized_eq, FIELD(normalize_warning_level), 0},
    {"-Wnormalized", OPT_Wnormalized_eq, FIELD(normalize_warning_level), 1},
    {"-Wnormalized=id", OPT_Wnormalized_eq, FIELD(normalize_warning_level), 2},
    {"-Wpedantic", OPT_Wpedantic, FIELD(pedantic_mode), 1},
    {"-Wtraditional", OPT_Wtraditional, FIELD(warn_traditional_c), 1},
    {"-Wtrigraphs", OPT_Wtrigraphs, FIELD(trigraph_warning), 1},
    {"-Wundef", OPT_Wundef, FIELD(undef_warning), 1},
    {"-Wunicode", OPT_Wunicode, FIELD(unicode_warning), 1},
    {"-Wno-variadic-macros", OPT_Wvariadic_macros, FIELD(variadic_macros_warning), 0},
};

TEST_F(CppOptionCopies, EachOptionSetsItsFieldAndComesBack) {
  for (const copy_case &c : copy_cases) {
    SCOPED_TRACE(c.word);
    // Resets opts for each case, so an option handled in an earlier case cannot affect the
    // variable compared at the end.
    init_options_struct(&opts, &opts_set);
    size_t row = handle(c.word);
    EXPECT_EQ(row, c.row);

    cpp_options before, after, expected;
    // The record is filled with the pattern, so any field the copy writes differs from its old
    // bytes.
    memset(&before, PATTERN, sizeof before);
    memcpy(&after, &before, sizeof after);
    // Copies the variable for this row into after; the other fields should keep the pattern.
    cpp_handle_option_auto(&opts, row, &after);
    // expected is the pattern with only the one field set. The whole-struct memcmp therefore
    // catches a write to any other field.
    memcpy(&expected, &before, sizeof expected);
    c.field.set(expected, c.value);
    EXPECT_EQ(memcmp(&after, &expected, sizeof after), 0) << "another field changed";
    EXPECT_EQ(c.field.get(after), c.value);

    // Back from a record whose other fields are valid.
    cpp_options record{};
    // Starts from a zeroed record so the fields not under test hold valid values before the copy
    // back.
    cpp_handle_option_auto(&opts, row, &record);
    // back starts from the global defaults. Copying the record back must reproduce the value
    // handling stored in opts, which proves the round trip.
    tolvar_options back = global_options_init;
    init_global_opts_from_cpp(&back, &record);
    EXPECT_EQ(*int_var(row, &back), *int_var(row, &opts));
  }
}

// Exactly these rows have a field; every other row leaves the record alone.
TEST_F(CppOptionCopies, OnlyTheCopiedWarningsTouchTheRecord) {
  // Listed in row order, because touching is filled as i ascends. The joined rows appear under
  // their "=" texts.
  const std::vector<std::string> copied = {"-Wbidi-chars=",
                                           "-Wbuiltin-macro-redefined",
                                           "-Wc++-compat",
                                           "-Wc++11-compat",
                                           "-Wc++20-compat",
                                           "-Wc11-c23-compat",
                                           "-Wc90-c99-compat",
                                           "-Wcomment",
                                           "-Wdate-time",
                                           "-Wdeprecated",
                                           "-Wendif-labels",
                                           "-Wexpansion-to-defined",
                                           "-Winvalid-pch",
                                           "-Winvalid-utf8",
                                           "-Wliteral-suffix",
                                           "-Wlong-long",
                                           "-Wmissing-include-dirs",
                                           "-Wmultichar",
                                           "-Wnormalized=",
                                           "-Wpedantic",
                                           "-Wtraditional",
                                           "-Wtrigraphs",
                                           "-Wundef",
                                           "-Wunicode",
                                           "-Wvariadic-macros"};
  std::vector<std::string> touching;
  cpp_options before;
  memset(&before, PATTERN, sizeof before);
  // Covers every table row and every special index up to OPTIDX_INPUT_FILE inclusive. Indices from
  // OPTIDX_COUNT on have no cl_options entry, so one that wrote the record would show as "a
  // special index" and fail the comparison.
  for (size_t i = 0; i <= OPTIDX_INPUT_FILE; i++) {
    cpp_options after;
    memcpy(&after, &before, sizeof after);
    // after is refilled from the pattern for each index, so one index's writes cannot be blamed on
    // the next.
    cpp_handle_option_auto(&opts, i, &after);
    if (memcmp(&after, &before, sizeof after) != 0)
      touching.push_back(i < OPTIDX_COUNT ? cl_options[i].option_text
                                          : "a special index");
  }
  EXPECT_EQ(touching, copied);
}

// The raw int placed in the variable, and the value the field must show after the copy.
struct store_case {
  size_t row;
  int variable;
  cpp_field field;
  int value;
};

// One-byte fields take the low byte, but for the four that hold 0 or 1; the
// normalisation level is a whole int.
TEST_F(CppOptionCopies, StoredAsTheLowByteAsZeroOrOneOrWhole) {
  // For example, trigraph_warning takes the low byte of 0x102, giving 2, and comment_warning takes
  // the low byte of 0x100, giving 0. invalid_pch, cxx11, cxx20 and unicode store any nonzero value
  // as 1, so 0x100, 2 and -1 all become 1.
  const store_case cases[] = {
      {OPT_Wtrigraphs, 0x102, FIELD(trigraph_warning), 2},
      {OPT_Wcomment, 0x100, FIELD(comment_warning), 0},
      {OPT_Wc90_c99_compat, -1, FIELD(c90_c99_compat_warning), -1},
      {OPT_Wbidi_chars_eq, 0x104, FIELD(bidi_warning_level), 4},
      {OPT_Winvalid_pch, 0x100, FIELD(invalid_pch_warning), 1},
      {OPT_Wcxx11_compat, 2, FIELD(cxx11_compat_warning), 1},
      {OPT_Wcxx20_compat, -1, FIELD(cxx20_compat_warning), 1},
      {OPT_Wunicode, 0x100, FIELD(unicode_warning), 1},
      {OPT_Wnormalized_eq, 0x103, FIELD(normalize_warning_level), 0x103},
  };
  for (const store_case &c : cases) {
    SCOPED_TRACE(cl_options[c.row].option_text);
    *int_var(c.row, &opts) = c.variable;
    cpp_options record{};
    // A fresh zeroed record for each case isolates that case's one field.
    cpp_handle_option_auto(&opts, c.row, &record);
    EXPECT_EQ(c.field.get(record), c.value);
  }
}

// A host copies a new reader's defaults into the variables before reading
// its command line: levels and "not given" (-1) survive the copy.
TEST_F(CppOptionCopies, ReaderDefaultsReachTheVariables) {
  owned_line_table table{0};
  // The reader is built over the table's set. The table lives until the end of the test, past
  // cpp_destroy.
  cpp_reader *pfile = cpp_create_reader(CXX17, nullptr, &table.set);
  tolvar_options vars;
  // Pattern-filled, so any variable the copy skips keeps pattern bytes and fails its check below.
  memset(&vars, PATTERN, sizeof vars);
  init_global_opts_from_cpp(&vars, &pfile->opts);
  // The reader can go once its options have been copied, because the checks read only vars.
  cpp_destroy(pfile);
  // -1 for the two C compatibility rows means "not given". Trigraphs at 2 and normalized at 1 are
  // levels, not booleans.
  const std::pair<size_t, int> defaults[] = {
      {OPT_Wbidi_chars_eq, 1},
      {OPT_Wbuiltin_macro_redefined, 1},
      {OPT_Wcxx_compat, 0},
      {OPT_Wcxx11_compat, 0},
      {OPT_Wcxx20_compat, 0},
      {OPT_Wc11_c23_compat, -1},
      {OPT_Wc90_c99_compat, -1},
      {OPT_Wcomment, 0},
      {OPT_Wdate_time, 0},
      {OPT_Wdeprecated, 1},
      {OPT_Wendif_labels, 1},
      {OPT_Wexpansion_to_defined, 0},
      {OPT_Winvalid_pch, 0},
      {OPT_Winvalid_utf8, 0},
      {OPT_Wliteral_suffix, 1},
      {OPT_Wlong_long, 0},
      {OPT_Wmissing_include_dirs, 0},
      {OPT_Wmultichar, 1},
      {OPT_Wnormalized_eq, 1},
      {OPT_Wpedantic, 0},
      {OPT_Wtraditional, 0},
      {OPT_Wtrigraphs, 2},
      {OPT_Wundef, 0},
      {OPT_Wunicode, 0},
      {OPT_Wvariadic_macros, 1},
  };
  // Each listed row's variable is read through int_var at that row's own location in vars.
  for (const auto &[row, value] : defaults)
    EXPECT_EQ(*int_var(row, &vars), value) << cl_options[row].option_text;
}

} // namespace
