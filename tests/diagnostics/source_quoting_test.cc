// Source quoting: golden layouts of carets and ranges under quoted lines.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/source_location.h"
#include "preprocessor/rich_location.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

#define LONG_LINE_X10 "xxxxxxxxxx"
#define LONG_LINE_X100                                                                   \
  LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10    \
      LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10
#define LONG_LINE LONG_LINE_X100 LONG_LINE_X100 LONG_LINE_X100 "\n"

// A range as line, first and last byte column, and caret column.
struct quoted_range {
  int line, start, finish, caret;
};

struct quoting_case {
  const char *name;
  const char *source;
  std::vector<quoted_range> ranges;
  bool line_numbers;
  bool color;
  int max_width; // 0: unlimited
  bool ruler;
  bool escape;
  const char *expected;
};

class SourceQuotingTest : public DiagnosticTest {};

std::string quote(const ScratchDir &dir, const quoting_case &c) {
  // A name per case: the context's file cache outlives each case.
  std::string base = c.name;
  for (char &ch : base)
    if (!isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  std::string file = dir.write(base + ".c", c.source);
  one_file_line_table table(file.c_str(), 5, 1000);
  line_table = &table.set;
  auto pos = [&](int line, int col) { return table.pos(line, col); };
  const quoted_range &r0 = c.ranges[0];
  rich_location richloc(&table.set, table.set.make_location(pos(r0.line, r0.caret),
                                                            pos(r0.line, r0.start),
                                                            pos(r0.line, r0.finish)));
  for (size_t i = 1; i < c.ranges.size(); ++i) {
    const quoted_range &r = c.ranges[i];
    richloc.add_range(
        table.set.make_location(pos(r.line, r.caret), pos(r.line, r.start),
                                pos(r.finish < r.start ? r.line + 1 : r.line, r.finish)),
        RANGE_WITH_CARET);
  }
  richloc.set_escape_on_output(c.escape);
  diagnostic_context *dc = global_dc;
  dc->source_printing.enabled = true;
  dc->source_printing.show_line_numbers = c.line_numbers;
  dc->source_printing.max_width = c.max_width;
  dc->source_printing.show_ruler = c.ruler;
  dc->source_printing.colorize_source = false;
  // Span headings go to the context's printer: quote there too.
  pretty_printer *pp = dc->printer;
  pp_clear_output_area(pp);
  pp->show_color = c.color;
  dc->show_locus(richloc, DIAG_ERROR, nullptr);
  std::string out = pp_formatted_text(pp);
  pp_clear_output_area(pp);
  line_table = nullptr;
  for (size_t at; (at = out.find(dir.path)) != std::string::npos;)
    out.replace(at, dir.path.size(), "DIR");
  return out;
}

TEST_F(SourceQuotingTest, GoldenLayouts) {
  // clang-format off
  const quoting_case cases[] = {
      {"caret only", "int x = y;\n", {{1, 9, 9, 9}}, false, false, 0, false, false,
       " int x = y;\n"
       "         ^\n"},
      {"range", "  foo(bar, baz);\n", {{1, 7, 9, 7}}, false, false, 0, false, false,
       "   foo(bar, baz);\n"
       "       ^~~\n"},
      {"range with line numbers", "  foo(bar, baz);\n", {{1, 7, 9, 7}}, true, false, 0, false, false,
       "1 |   foo(bar, baz);\n"
       "  |       ^~~\n"},
      {"two ranges, colour", "  foo(bar, baz);\n", {{1, 7, 9, 7}, {1, 12, 14, 12}}, false, true, 0, false, false,
       "   foo(bar, baz);\n"
       "       \x1b""[01;31m\x1b""[K^~~\x1b""[m\x1b""[K  \x1b""[32m\x1b""[K^~~\x1b""[m\x1b""[K\n"},
      {"lines 1 and 3 without numbers", "a = 1;\nb = 2;\nc = 3;\n", {{1, 1, 1, 1}, {3, 1, 1, 1}}, false, false, 0, false, false,
       " a = 1;\n"
       " ^\n"
       "DIR/lines_1_and_3_without_numbers.c:3:\n"
       " c = 3;\n"
       " ^\n"},
      {"lines 1 and 3 with numbers", "a = 1;\nb = 2;\nc = 3;\n", {{1, 1, 1, 1}, {3, 1, 1, 1}}, true, false, 0, false, false,
       "1 | a = 1;\n"
       "  | ^\n"
       "2 | b = 2;\n"
       "3 | c = 3;\n"
       "  | ^\n"},
      {"lines 1 and 5 with numbers", "a;\nb;\nc;\nd;\ne;\n", {{1, 1, 1, 1}, {5, 1, 1, 1}}, true, false, 0, false, false,
       "  1 | a;\n"
       "    | ^\n"
       "....\n"
       "  5 | e;\n"
       "    | ^\n"},
      {"a range across lines", "f(a,\n  b);\n", {{1, 1, 1, 1}, {1, 3, 2, 3}}, false, false, 0, false, false,
       " f(a,\n"
       " ^ ^~\n"
       "   b);\n"
       "   \n"},
      {"caret past the end", "ab\n", {{1, 6, 6, 6}}, false, false, 0, false, false,
       " ab\n"
       "      ^\n"},
      {"tab", "\tx = 1;\n", {{1, 4, 4, 4}}, false, false, 0, false, false,
       "         x = 1;\n"
       "           ^\n"},
      {"wide", "\xe4\xb8\xad = 1;\n", {{1, 5, 5, 5}}, false, false, 0, false, false,
       " \xe4""\xb8""\xad"" = 1;\n"
       "    ^\n"},
      {"combining", "e\xcc\x81 = 1;\n", {{1, 5, 5, 5}}, false, false, 0, false, false,
       " e\xcc""\x81"" = 1;\n"
       "   ^\n"},
      {"escaped control and invalid bytes", "a\x01\xff = 1;\n", {{1, 5, 5, 5}}, false, false, 0, false, true,
       " a<U+0001><ff> = 1;\n"
       "               ^\n"},
      {"escaped U+00E9", "caf\xc3\xa9 = 1;\n", {{1, 7, 7, 7}}, false, false, 0, false, true,
       " caf<U+00E9> = 1;\n"
       "             ^\n"},
      {"long line shifted", LONG_LINE, {{1, 200, 200, 200}}, false, false, 80, false, false,
       " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
       "                                                                     ^\n"},
      {"ruler", "int x = y;\n", {{1, 9, 9, 9}}, false, false, 20, true, false,
       "          1         2\n"
       " 12345678901234567890\n"
       " int x = y;\n"
       "         ^\n"},
  };
  // clang-format on
  ScratchDir dir;
  for (const quoting_case &c : cases)
    EXPECT_EQ(quote(dir, c), c.expected) << c.name;
}

// A caret at column 100,000 of a 1 MB line, beyond what the line map's
// columns hold: the column override carries it for the shift, which puts
// the caret 10 columns before the right edge of 80.
TEST_F(SourceQuotingTest, CaretFarIntoAMegabyteLine) {
  ScratchDir dir;
  std::string text(1 << 20, 'x');
  text[99999] = '=';
  std::string file = dir.write("long.c", text + "\n");
  one_file_line_table table(file.c_str(), 0, 80);
  line_table = &table.set;
  rich_location richloc(&table.set, table.pos(1, 1));
  richloc.override_column(100000);
  diagnostic_context *dc = global_dc;
  dc->source_printing.enabled = true;
  dc->source_printing.max_width = 80;
  pretty_printer *pp = dc->printer;
  pp_clear_output_area(pp);
  dc->show_locus(richloc, DIAG_ERROR, nullptr);
  std::string out = pp_formatted_text(pp);
  pp_clear_output_area(pp);
  line_table = nullptr;
  // Offset 100,000 + 1 - (80 - 10): the source from column 99,932 on.
  size_t offset = 99931;
  std::string source_line = " " + text.substr(offset) + "\n";
  EXPECT_EQ(out.substr(0, source_line.size()), source_line);
  // The caret's character lands at display column 69 of the shifted line.
  EXPECT_EQ(source_line[69], '=');
}

} // namespace
