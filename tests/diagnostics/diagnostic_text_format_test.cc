// The text format: location texts, kind prefixes, colours, the suffixes and
// the escaping of fix-it lines for tools.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/file_cache.h"
#include "preprocessor/locations/rich_location.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"

namespace {

// These are the escape sequences that coloured output writes. Error and internal-error kinds use
// bold_red, warnings use bold_magenta, and stop ends any colour.
const char bold[] = "\33[01m\33[K";
const char bold_red[] = "\33[01;31m\33[K";
const char bold_magenta[] = "\33[01;35m\33[K";
const char stop[] = "\33[m\33[K";

// The string returned by the code under test is copied and then released with free, so each check
// frees the result it was given.
std::string take(char *s) {
  std::string result = s;
  free(s);
  return result;
}

// Each row holds an expanded location, the context's column settings and the location text
// expected from them.
struct location_case {
  const char *what;
  const char *file;
  int line;
  int column;
  bool show_column;
  int origin;
  diagnostics_column_unit unit;
  const char *text;
};

class LocationText : public DiagnosticTest,
                     public testing::WithParamInterface<location_case> {};

// A column is printed only when show_column is on and the raw column is non-zero. Origin 0 then
// subtracts one, so column 5 prints as 4 and column 1 prints as 0, while a raw column 0 is dropped
// whatever the origin.
TEST_P(LocationText, ReadsFileLineAndColumn) {
  const location_case &c = GetParam();
  global_dc->show_column = c.show_column;
  global_dc->column_origin = c.origin;
  global_dc->column_unit_setting = c.unit;
  expanded_location s = {};
  s.file = c.file;
  s.line = c.line;
  s.column = c.column;
  EXPECT_EQ(take(global_dc->get_location_text(s)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocationText,
    testing::Values(
        location_case{"line_and_column", "a.c", 3, 5, true, 1, COLUMN_UNIT_DISPLAY,
                      "a.c:3:5:"},
        location_case{"origin_zero", "a.c", 3, 5, true, 0, COLUMN_UNIT_DISPLAY,
                      "a.c:3:4:"},
        location_case{"byte_columns", "a.c", 3, 5, true, 1, COLUMN_UNIT_BYTE, "a.c:3:5:"},
        location_case{"byte_columns_origin_zero", "a.c", 3, 5, true, 0, COLUMN_UNIT_BYTE,
                      "a.c:3:4:"},
        // Column 1 at origin 0 is column 0, which is still printed.
        location_case{"first_column_origin_zero", "a.c", 3, 1, true, 0, COLUMN_UNIT_BYTE,
                      "a.c:3:0:"},
        location_case{"column_zero", "a.c", 3, 0, true, 1, COLUMN_UNIT_DISPLAY, "a.c:3:"},
        location_case{"columns_not_shown", "a.c", 3, 5, false, 1, COLUMN_UNIT_DISPLAY,
                      "a.c:3:"},
        location_case{"line_zero", "a.c", 0, 5, true, 1, COLUMN_UNIT_DISPLAY, "a.c:"},
        location_case{"built_in", "<built-in>", 3, 5, true, 1, COLUMN_UNIT_DISPLAY,
                      "<built-in>:"},
        location_case{"no_file", nullptr, 0, 0, true, 1, COLUMN_UNIT_DISPLAY, "tolvar:"},
        location_case{"no_file_with_line", nullptr, 7, 0, false, 1, COLUMN_UNIT_DISPLAY,
                      "tolvar:7:"}),
    [](const testing::TestParamInfo<location_case> &info) { return info.param.what; });

// s is zeroed, so its column starts at 0, and convert_column_unit gives -1 in either unit. Column
// 9 in bytes comes back unchanged, and converted_column then applies the origin: 9 at origin 0
// gives 8, while column 0 still gives -1.
TEST_F(DiagnosticTest, ColumnsConvertToTheUnitAndOrigin) {
  file_cache fc;
  expanded_location s = {};
  s.file = "a.c";
  s.line = 1;
  EXPECT_EQ(convert_column_unit(fc, COLUMN_UNIT_BYTE, 8, s), -1);
  EXPECT_EQ(convert_column_unit(fc, COLUMN_UNIT_DISPLAY, 8, s), -1);
  s.column = 9;
  EXPECT_EQ(convert_column_unit(fc, COLUMN_UNIT_BYTE, 8, s), 9);
  global_dc->column_origin = 0;
  EXPECT_EQ(global_dc->converted_column(s), 8);
  s.column = 0;
  EXPECT_EQ(global_dc->converted_column(s), -1);
}

// An error without a location prints the bold program name and the kind in the error colour. %qs
// puts its argument in bold between plain quotes.
TEST_F(DiagnosticTest, ColouredDriverError) {
  global_dc->printer->show_color = true;
  capture();
  error("bad %qs", "x");
  EXPECT_EQ(captured(), std::string(bold) + "tolvar:" + stop + " " + bold_red +
                            "error: " + stop + "bad '" + bold + "x" + stop + "'\n");
}

// The prefix of a diagnostic without a location is the bold program name, a space, and then the
// kind text in its kind's colour. DIAG_PEDWARN gets plain text, and DIAG_UNSPECIFIED gets no text
// at all.
TEST_F(DiagnosticTest, PrefixCarriesTheKindColour) {
  global_dc->printer->show_color = true;
  rich_location richloc(nullptr, NO_LOCATION);
  diagnostic_info info;
  info.message.rich_loc = &richloc;
  info.rich_loc = &richloc;
  struct {
    diagnostic_t kind;
    std::string text;
  } cases[] = {
      {DIAG_WARNING, std::string(bold_magenta) + "warning: " + stop},
      {DIAG_NOTE, std::string("\33[01;36m\33[K") + "note: " + stop},
      {DIAG_ICE_NOBT, std::string(bold_red) + "internal compiler error: " + stop},
      // No colour for the kinds that never reach output.
      {DIAG_PEDWARN, "pedwarn: "},
      {DIAG_UNSPECIFIED, ""},
  };
  for (const auto &c : cases) {
    info.kind = c.kind;
    EXPECT_EQ(take(diagnostic_build_prefix(global_dc, &info)),
              std::string(bold) + "tolvar:" + stop + " " + c.text);
  }
}

// DIAG_KIND_COUNT lies past the kind tables, so building its prefix is an internal error that
// exits with code 4 and names diagnostic_build_prefix. There is no fixture here, so the test sets
// up and finishes the context itself.
TEST(DiagnosticTextDeathTest, PrefixOfAKindOutOfRangeIsAnInternalError) {
  progname = "tolvar";
  global_dc->initialize(0);
  rich_location richloc(nullptr, NO_LOCATION);
  diagnostic_info info;
  info.message.rich_loc = &richloc;
  info.kind = DIAG_KIND_COUNT;
  EXPECT_EXIT(diagnostic_build_prefix(global_dc, &info), testing::ExitedWithCode(4),
              "in diagnostic_build_prefix");
  global_dc->finish();
}

// Only "x.c:" is coloured, and the space that follows stays outside the colour.
TEST_F(DiagnosticTest, FileNameAsPrefix) {
  EXPECT_EQ(take(file_name_as_prefix(global_dc, "x.c")), "x.c: ");
  global_dc->printer->show_color = true;
  EXPECT_EQ(take(file_name_as_prefix(global_dc, "x.c")),
            std::string(bold) + "x.c:" + stop + " ");
}

// The result is wrapped in double quotes. Tab, newline, quote and backslash get backslash escapes,
// and every other byte that is not printable ASCII becomes a three-digit octal escape, one byte at
// a time, so \x7f gives \177.
TEST(TextFormat, EscapedStrings) {
  struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"", "\"\""},
      {"abc", "\"abc\""},
      {"a\tb", "\"a\\tb\""},
      {"line\n", "\"line\\n\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\x01\x7f", "\"\\001\\177\""},
      {"\xc3\xa9", "\"\\303\\251\""},
  };
  for (const auto &c : cases) {
    pretty_printer pp;
    print_escaped_string(&pp, c.in);
    EXPECT_STREQ(pp_formatted_text(&pp), c.out) << c.in;
  }
}

// A rich location without fix-it hints prints nothing and leaves the printer's line prefix as it
// was.
TEST(TextFormat, ParseableFixitsWithoutHintsPrintNothing) {
  pretty_printer pp;
  file_cache fc;
  rich_location richloc(nullptr, NO_LOCATION);
  pp_set_prefix(&pp, xstrdup("kept: "));
  print_parseable_fixits(fc, &pp, &richloc, COLUMN_UNIT_BYTE, 8);
  EXPECT_STREQ(pp_formatted_text(&pp), "");
  EXPECT_STREQ(pp.line_prefix, "kept: ");
}

// With extra_output_kind set to 1, a diagnostic without a location still prints only its plain
// error line.
TEST_F(DiagnosticTest, ExtraOutputAddsNothingAtLocationZero) {
  global_dc->extra_output_kind = 1;
  capture();
  error("e");
  EXPECT_EQ(captured(), "tolvar: error: e\n");
}

// Zero counts as one digit, and 2147483647 has ten.
TEST(TextFormat, NumDigits) {
  struct {
    int value, digits;
  } cases[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {2147483647, 10}};
  for (const auto &c : cases)
    EXPECT_EQ(num_digits(c.value), c.digits) << c.value;
}

// Unlike the out-of-range prefix, which exits with code 4, a negative argument fails an assertion
// that dies by SIGABRT with a message naming num_digits.
TEST(TextFormatDeathTest, NumDigitsOfANegativeNumberIsAnInternalError) {
  EXPECT_EXIT(num_digits(-1), testing::KilledBySignal(SIGABRT), "in num_digits");
}

TEST(TextFormat, CweUrl) {
  EXPECT_EQ(take(get_cwe_url(119)), "https://cwe.mitre.org/data/definitions/119.html");
}

// Each make_ function returns a fresh xstrdup copy of its fixed string, or nullptr when that
// string is null.
class named_rule : public diagnostic_metadata::rule {
public:
  named_rule(const char *desc, const char *url) : m_desc(desc), m_url(url) {}
  char *make_description() const override { return m_desc ? xstrdup(m_desc) : nullptr; }
  char *make_url() const override { return m_url ? xstrdup(m_url) : nullptr; }

private:
  const char *m_desc, *m_url;
};

// The suffixes appear only once show_cwe and show_rules are on: the CWE number first, then the
// rules in the order they were added. The nameless rule prints nothing. With URL_FORMAT_BEL, items
// that have a URL are wrapped in hyperlink escapes ended by BEL, while R2, which has no URL, stays
// bare.
TEST_F(DiagnosticTest, CweAndRuleSuffixes) {
  diagnostic_metadata metadata;
  metadata.add_cwe(119);
  named_rule with_url("R1", "https://r/1"), no_url("R2", nullptr), nameless(nullptr, "u");
  metadata.add_rule(with_url);
  metadata.add_rule(nameless);
  metadata.add_rule(no_url);
  rich_location richloc(nullptr, NO_LOCATION);

  capture();
  warning_meta(&richloc, metadata, 0, "plain");
  global_dc->show_cwe = true;
  global_dc->show_rules = true;
  warning_meta(&richloc, metadata, 0, "suffixed");
  global_dc->printer->url_format = URL_FORMAT_BEL;
  error_meta(&richloc, metadata, "linked");
  EXPECT_EQ(captured(),
            "tolvar: warning: plain\n"
            "tolvar: warning: suffixed [CWE-119] [R1] [R2]\n"
            "tolvar: error: linked"
            " [\33]8;;https://cwe.mitre.org/data/definitions/119.html\aCWE-119\33]8;;\a]"
            " [\33]8;;https://r/1\aR1\33]8;;\a] [R2]\n");
}

// Option 0 has no name, so its suffix is left out. Any other option's name encodes the option, the
// original kind and the final kind as numbers, so the output shows both kinds.
char *name_of_option(diagnostic_context *, int option, diagnostic_t orig,
                     diagnostic_t kind) {
  if (option == 0)
    return nullptr;
  return xasprintf("-Wopt%d=%d>%d", option, (int)orig, (int)kind);
}

char *url_of_option(diagnostic_context *, int option, unsigned) {
  return xasprintf("https://o/%d", option);
}

// After finishing the context the fixture set up, the test re-initialises it with 3 and installs
// the hooks. werror_requested turns each warning into an error, and the suffix shows the kind
// before and after. With URL_FORMAT_ST, the option name is linked with escapes ended by ST.
TEST_F(DiagnosticTest, OptionSuffixNamesTheKindBeforeAndAfterPromotion) {
  global_dc->finish();
  global_dc->initialize(3);
  global_dc->set_option_hooks(nullptr, nullptr, name_of_option, url_of_option, 0);
  global_dc->show_option_requested = true;
  global_dc->werror_requested = true;
  capture();
  warning(2, "w");
  warning(0, "no name");
  global_dc->printer->url_format = URL_FORMAT_ST;
  warning(1, "linked");
  EXPECT_EQ(captured(),
            "tolvar: error: w [-Wopt2=6>4]\n"
            "tolvar: error: no name\n"
            "tolvar: error: linked [\33]8;;https://o/1\33\\-Wopt1=6>4\33]8;;\33\\]\n");
}

// The format works like printf and returns a fresh string for the caller to free.
TEST_F(DiagnosticTest, BuildMessageString) {
  EXPECT_EQ(take(build_message_string("%s-%d", "a", 5)), "a-5");
}

} // namespace

namespace {

// ORDER KIND: the two tables must follow the enumeration.
TEST(TextFormat, KindTablesFollowTheKinds) {
  // Each kind indexes both tables. The colour is a colour-class name, or nullptr for kinds printed
  // without colour. DIAG_WERROR shares the text "error: ", and the slot at DIAG_KIND_COUNT holds a
  // sentinel.
  struct {
    diagnostic_t kind;
    const char *text;
    const char *color;
  } cases[] = {
      {DIAG_UNSPECIFIED, "", nullptr},
      {DIAG_IGNORED, "", nullptr},
      {DIAG_FATAL, "fatal error: ", "error"},
      {DIAG_ICE, "internal compiler error: ", "error"},
      {DIAG_ERROR, "error: ", "error"},
      {DIAG_SORRY, "sorry, unimplemented: ", "error"},
      {DIAG_WARNING, "warning: ", "warning"},
      {DIAG_ANACHRONISM, "anachronism: ", "warning"},
      {DIAG_NOTE, "note: ", "note"},
      {DIAG_DEBUG, "debug: ", "note"},
      {DIAG_PATH, "path: ", "path"},
      {DIAG_PEDWARN, "pedwarn: ", nullptr},
      {DIAG_PERMERROR, "permerror: ", nullptr},
      {DIAG_WERROR, "error: ", nullptr},
      {DIAG_ICE_NOBT, "internal compiler error: ", "error"},
      {DIAG_KIND_COUNT, "must-not-happen", nullptr},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(diagnostic_kind_text[c.kind], c.text) << c.kind;
    EXPECT_STREQ(diagnostic_kind_color[c.kind], c.color) << c.kind;
  }
}

} // namespace
