// Source quoting: golden layouts of carets, ranges, labels and fix-it lines
// under quoted lines.
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/source_location.h"
#include "diagnostics/tolvar_rich_location.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/rich_location.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// LONG_LINE is ten-byte pieces built up: LONG_LINE_X100 is ten LONG_LINE_X10 (100 bytes), and
// LONG_LINE is three of those plus a newline. That makes a 300-byte line, which the long-line
// cases must shift to fit a width of 80.
#define LONG_LINE_X10 "xxxxxxxxxx"
#define LONG_LINE_X100                                                                   \
  LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10    \
      LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10 LONG_LINE_X10
#define LONG_LINE LONG_LINE_X100 LONG_LINE_X100 LONG_LINE_X100 "\n"

// Colours of the default palette.
#define KIND_COLOR "\x1b[01;31m\x1b[K"
// In the goldens the primary range takes KIND_COLOR, the second range RANGE1 and the third RANGE2,
// as "labels apart, colour" shows.
#define RANGE1 "\x1b[32m\x1b[K"
#define RANGE2 "\x1b[34m\x1b[K"
// INSERT wraps fix-it replacement or insertion text, and DELETE wraps the dashes under a removal.
// STOP ends every coloured run.
#define INSERT "\x1b[32m\x1b[K"
#define DELETE "\x1b[31m\x1b[K"
#define STOP "\x1b[m\x1b[K"

// A range as line, first and last byte column, caret column and label.
struct quoted_range {
  // Columns are 1-based byte columns, and finish is inclusive: {1, 7, 9, 7} on "  foo(bar, baz);"
  // covers "bar" and prints as ^~~. For every range after the first, quote() places a finish below
  // start on the next line.
  int line, start, finish, caret;
  // nullptr means the range has no label; otherwise quote() wraps the text in a static_label.
  const char *label = nullptr;
};

// A fix-it replacing bytes start to finish of the line; a finish before
// the start inserts before the start.
struct quoted_fixit {
  int line, start, finish;
  const char *text;
};

// Returns the same borrowed text for whatever range index it is asked about; the pointer must
// outlive the rich_location that holds the label.
class static_label : public range_label {
public:
  explicit static_label(const char *text) : m_text(text) {}
  label_string get_text(unsigned) const override {
    // The const_cast only fits the literal's pointer into label_string; the text is never copied
    // here.
    return {const_cast<char *>(m_text), false};
  }

private:
  const char *m_text;
};

// Field order matches the aggregate initialisers in GoldenLayouts, and the two defaulted trailing
// fields let most cases leave them out.
struct quoting_case {
  const char *name;
  const char *source;
  std::vector<quoted_range> ranges;
  bool line_numbers;
  bool color;
  // With a width set, long lines are shifted so the caret stays in view, and the ruler is numbered
  // up to this width.
  int max_width; // 0: unlimited
  bool ruler;
  // quote() turns escaping on for any nonzero value; only 2 selects the bytes form. The cases pass
  // false, true or 2, so true arrives as 1.
  int escape; // 0 none, 1 Unicode form, 2 bytes form
  const char *expected;
  std::vector<quoted_fixit> fixits = {};
  bool colorize_source = false;
};

// Empty fixture: each test relies on DiagnosticTest for the global_dc that quote() configures.
class SourceQuotingTest : public DiagnosticTest {};

// Writes the source to a scratch file, maps it in a one-file line table, and builds a
// rich_location from the ranges and fix-its. It then sets global_dc's source printing from the
// case and returns the printed quote with every scratch path replaced by DIR. c.ranges must not be
// empty, since ranges[0] is read unconditionally.
std::string quote(const ScratchDir &dir, const quoting_case &c) {
  // A name per case: the context's file cache outlives each case.
  std::string base = c.name;
  for (char &ch : base)
    if (!isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  std::string file = dir.write(base + ".c", c.source);
  one_file_line_table table(file.c_str(), 5, 1000);
  // The global line_table points at this stack-local table only until the reset near the end of
  // the call. It must not be left dangling once the table is destroyed.
  line_table = &table.set;
  auto pos = [&](int line, int col) { return table.pos(line, col); };
  // The rich_location keeps raw label pointers, so this vector must own the labels until
  // show_locus has printed.
  std::vector<std::unique_ptr<static_label>> labels;
  auto label_of = [&labels](const quoted_range &r) -> const range_label * {
    if (!r.label)
      return nullptr;
    labels.push_back(std::make_unique<static_label>(r.label));
    return labels.back().get();
  };
  // The first range becomes the primary location, with its caret, start and finish all on r0.line.
  const quoted_range &r0 = c.ranges[0];
  rich_location richloc(&table.set,
                        table.set.make_location(pos(r0.line, r0.caret),
                                                pos(r0.line, r0.start),
                                                pos(r0.line, r0.finish)),
                        label_of(r0));
  for (size_t i = 1; i < c.ranges.size(); ++i) {
    const quoted_range &r = c.ranges[i];
    richloc.add_range(
        table.set.make_location(pos(r.line, r.caret), pos(r.line, r.start),
                                pos(r.finish < r.start ? r.line + 1 : r.line, r.finish)),
        RANGE_WITH_CARET, label_of(r));
  }
  // The test for inserting matches quoted_fixit: finish < start inserts, anything else replaces
  // the inclusive byte span.
  for (const quoted_fixit &f : c.fixits) {
    if (f.finish < f.start)
      richloc.add_fixit_insert_before(pos(f.line, f.start), f.text);
    else
      richloc.add_fixit_replace(source_range{pos(f.line, f.start), pos(f.line, f.finish)},
                                f.text);
  }
  richloc.set_escape_on_output(c.escape != 0);
  // escape_format is set on every call, even when escaping is off, so no format carries over from
  // an earlier case.
  global_dc->escape_format = c.escape == 2 ? ESCAPE_FORMAT_BYTES : ESCAPE_FORMAT_UNICODE;
  diagnostic_context *dc = global_dc;
  dc->source_printing.enabled = true;
  dc->source_printing.show_line_numbers = c.line_numbers;
  dc->source_printing.max_width = c.max_width;
  dc->source_printing.show_ruler = c.ruler;
  dc->source_printing.colorize_source = c.colorize_source;
  // Labels are always shown; each case chooses whether any range has one.
  dc->source_printing.show_labels = true;
  // Span headings go to the context's printer: quote there too.
  pretty_printer *pp = dc->printer;
  // Clearing before printing drops anything earlier output left in the shared printer, and
  // clearing after leaves it empty for the next case.
  pp_clear_output_area(pp);
  pp->show_color = c.color;
  // DIAG_ERROR is what gives the primary range KIND_COLOR in the coloured goldens.
  dc->show_locus(richloc, DIAG_ERROR, nullptr);
  std::string out = pp_formatted_text(pp);
  pp_clear_output_area(pp);
  line_table = nullptr;
  // Every occurrence is replaced, searching again from the start each time, so multi-file headings
  // such as "DIR/fix_it_far_from_the_caret.c:1:" do not depend on where the scratch directory is.
  for (size_t at; (at = out.find(dir.path)) != std::string::npos;)
    out.replace(at, dir.path.size(), "DIR");
  return out;
}

// Each case's whole output must match its golden exactly; the case name is printed on a mismatch.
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
      {"two ranges, colour in the source too", "  foo(bar, baz);\n", {{1, 7, 9, 7}, {1, 12, 14, 12}}, false, true, 0, false, false,
       "   foo(" KIND_COLOR "bar" STOP ", " RANGE1 "baz" STOP ");\n"
       "       " KIND_COLOR "^~~" STOP "  " RANGE1 "^~~" STOP "\n",
       {}, true},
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
      {"escaped control and invalid bytes, bytes form", "a\x01\xff = 1;\n", {{1, 5, 5, 5}}, false, false, 0, false, 2,
       " a<01><ff> = 1;\n"
       "           ^\n"},
      {"escaped U+00E9, bytes form", "caf\xc3\xa9 = 1;\n", {{1, 7, 7, 7}}, false, false, 0, false, 2,
       " caf<c3><a9> = 1;\n"
       "             ^\n"},
      {"long line shifted", LONG_LINE, {{1, 200, 200, 200}}, false, false, 80, false, false,
       " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
       "                                                                     ^\n"},
      {"ruler", "int x = y;\n", {{1, 9, 9, 9}}, false, false, 20, true, false,
       "          1         2\n"
       " 12345678901234567890\n"
       " int x = y;\n"
       "         ^\n"},
      {"caret past the end, colour", "ab\n", {{1, 6, 6, 6}}, false, true, 0, false, false,
       " ab\n"
       "      " KIND_COLOR "^" STOP "\n"},
      {"ruler with line numbers", "int x = y;\n", {{1, 9, 9, 9}}, true, false, 20, true, false,
       "  |          1         2\n"
       "  | 12345678901234567890\n"
       "1 | int x = y;\n"
       "  |         ^\n"},
      {"long line shifted, line numbers", LONG_LINE, {{1, 200, 200, 200}}, true, false, 80, false, false,
       "1 | xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
       "  |                                                                  ^\n"},
      {"labels apart", "sum = first + second;\n", {{1, 13, 13, 13}, {1, 7, 11, 7, "int"}, {1, 15, 20, 15, "const char *"}}, false, false, 0, false, false,
       " sum = first + second;\n"
       "       ^~~~~ ^ ^~~~~~\n"
       "       |       |\n"
       "       int     const char *\n"},
      {"labels apart, colour", "sum = first + second;\n", {{1, 13, 13, 13}, {1, 7, 11, 7, "int"}, {1, 15, 20, 15, "const char *"}}, false, true, 0, false, false,
       " sum = first + second;\n"
       "       " RANGE1 "^~~~~" STOP " " KIND_COLOR "^" STOP " " RANGE2 "^~~~~~" STOP "\n"
       "       " RANGE1 "|" STOP "       " RANGE2 "|" STOP "\n"
       "       " RANGE1 "int" STOP "     " RANGE2 "const char *" STOP "\n"},
      {"labels that collide", "sum = first + second;\n", {{1, 13, 13, 13}, {1, 7, 11, 7, "integer value"}, {1, 15, 20, 15, "const char *"}}, true, false, 0, false, false,
       "1 | sum = first + second;\n"
       "  |       ^~~~~ ^ ^~~~~~\n"
       "  |       |       |\n"
       "  |       |       const char *\n"
       "  |       integer value\n"},
      {"labels at one column", "sum = first + second;\n", {{1, 13, 13, 13, "first"}, {1, 13, 13, 13, "second"}}, false, false, 0, false, false,
       " sum = first + second;\n"
       "             ^\n"
       "             |\n"
       "             first\n"
       "             second\n"},
      {"replacement under its range", "int x = foo;\n", {{1, 9, 11, 9}}, false, false, 0, false, false,
       " int x = foo;\n"
       "         ^~~\n"
       "         bar\n",
       {{1, 9, 11, "bar"}}},
      {"replacement under its range, colour", "int x = foo;\n", {{1, 9, 11, 9}}, false, true, 0, false, false,
       " int x = foo;\n"
       "         " KIND_COLOR "^~~" STOP "\n"
       "         " INSERT "bar" STOP "\n",
       {{1, 9, 11, "bar"}}},
      {"removal under its range, colour", "int x = foo;\n", {{1, 9, 11, 9}}, false, true, 0, false, false,
       " int x = foo;\n"
       "         " KIND_COLOR "^~~" STOP "\n"
       "         " DELETE "---" STOP "\n",
       {{1, 9, 11, ""}}},
      {"replacement elsewhere", "int x = foo;\n", {{1, 5, 5, 5}}, true, false, 0, false, false,
       "1 | int x = foo;\n"
       "  |     ^\n"
       "  |         ---\n"
       "  |         bar\n",
       {{1, 9, 11, "bar"}}},
      {"insertions apart", "int y = a + b;\n", {{1, 9, 9, 9}}, false, false, 0, false, false,
       " int y = a + b;\n"
       "         ^\n"
       "         (    )\n",
       {{1, 9, 8, "("}, {1, 14, 13, ")"}}},
      {"insertions that touch join", "int y = a + b;\n", {{1, 9, 9, 9}}, false, false, 0, false, false,
       " int y = a + b;\n"
       "         ^\n"
       "         -----\n"
       "         ((((((a + b)\n",
       {{1, 9, 8, "(((((("}, {1, 14, 13, ")"}}},
      {"fix-it far from the caret", "a;\nb;\nc;\nd;\ne;\n", {{5, 1, 1, 1}}, false, false, 0, false, false,
       "DIR/fix_it_far_from_the_caret.c:1:\n"
       " a;\n"
       " -\n"
       " A\n"
       "DIR/fix_it_far_from_the_caret.c:5:\n"
       " e;\n"
       " ^\n",
       {{1, 1, 1, "A"}}},
      {"fix-it far from the caret, line numbers", "a;\nb;\nc;\nd;\ne;\n", {{5, 1, 1, 1}}, true, false, 0, false, false,
       "  1 | a;\n"
       "    | -\n"
       "    | A\n"
       "....\n"
       "  5 | e;\n"
       "    | ^\n",
       {{1, 1, 1, "A"}}},
      {"whole line inserted, line numbers", "a;\nb;\n", {{2, 1, 1, 1}}, true, false, 0, false, false,
       "1 | a;\n"
       "+ |+int z;\n"
       "2 | b;\n"
       "  | ^\n",
       {{2, 1, 0, "int z;\n"}}},
      {"whole line inserted, colour", "a;\nb;\n", {{2, 1, 1, 1}}, false, true, 0, false, false,
       " a;\n"
       "+" INSERT "int z;" STOP "\n"
       " b;\n"
       " " KIND_COLOR "^" STOP "\n",
       {{2, 1, 0, "int z;\n"}}},
  };
  // clang-format on
  ScratchDir dir;
  // All cases share one ScratchDir; the per-case file names keep their sources apart.
  for (const quoting_case &c : cases)
    EXPECT_EQ(quote(dir, c), c.expected) << c.name;
}

// Random sources, ranges, labels and fix-its under every combination of
// settings: the layout must hold together (the sanitizers watch), and each
// quote shows the primary line's text.
TEST_F(SourceQuotingTest, RandomLayoutsHoldTogether) {
  // pick(0, 10) chooses among all eleven pieces, mixing ASCII, blanks, a tab, multibyte sequences,
  // a control byte, an invalid byte and punctuation.
  static const char *const pieces[] = {
      "a",         "bc",   " ",    "\t", "\xc3\xa9", "\xe4\xb8\xad",
      "e\xcc\x81", "\x01", "\xff", "(",  ";"};
  static const char *const texts[] = {"", "x", "((", "long replacement", "\xe4\xb8\xad"};
  static const char *const label_texts[] = {"a", "label", "a much longer label"};
  // The fixed seed makes every round reproducible, and SCOPED_TRACE prints the failing round's
  // source.
  std::mt19937 rng(2026);
  // Both bounds are inclusive, so pick(0, 1) is a coin toss and pick(0, 2) == 0 happens one time
  // in three.
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  ScratchDir dir;
  for (int round = 0; round < 300; ++round) {
    int lines = pick(1, 6);
    std::vector<std::string> source_lines;
    std::string source;
    for (int l = 0; l < lines; ++l) {
      std::string line;
      for (int n = pick(0, 12); n > 0; --n)
        line += pieces[pick(0, 10)];
      source_lines.push_back(line);
      source += line + "\n";
    }
    // Returns a byte column from 1 to one past the end, like "caret past the end". It may land
    // inside a multibyte sequence, which the layout must also survive.
    auto column = [&](int line) {
      return pick(1, static_cast<int>(source_lines[line - 1].size()) + 1);
    };
    quoting_case c = {};
    std::string name = "random " + std::to_string(round);
    // Both pointers borrow from strings that live until the end of the round, which covers the
    // quote() call.
    c.name = name.c_str();
    c.source = source.c_str();
    int line0 = pick(1, lines);
    // finish0 is never below start0, so the primary range stays on one line and its caret is
    // picked inside it.
    int start0 = column(line0), finish0 = std::max(start0, column(line0));
    c.ranges.push_back({line0, start0, finish0, pick(start0, finish0),
                        pick(0, 2) ? nullptr : label_texts[pick(0, 2)]});
    for (int n = pick(0, 3); n > 0; --n) {
      int line = pick(1, lines);
      int start = column(line);
      // Now and then a range runs on to the next line.
      bool next_line = line < lines && pick(0, 3) == 0;
      // A finish from 0 to start - 1 is below start, which quote() reads as a finish on the next
      // line. That is why next_line requires line < lines.
      int finish = next_line ? pick(0, start - 1) : std::max(start, column(line));
      c.ranges.push_back(
          {line, start, finish, start, pick(0, 1) ? nullptr : label_texts[pick(0, 2)]});
    }
    for (int n = pick(0, 3); n > 0; --n) {
      int line = pick(1, lines);
      int len = static_cast<int>(source_lines[line - 1].size());
      // One fix-it in five is a whole-line insertion before column 1 (finish 0 < start 1).
      if (pick(0, 4) == 0) {
        c.fixits.push_back({line, 1, 0, "inserted line\n"});
      } else if (len > 0 && pick(0, 1)) {
        int start = pick(1, len);
        c.fixits.push_back({line, start, pick(start, len), texts[pick(0, 4)]});
      } else {
        // Insertions may go one past the end. texts[1..4] leaves out the empty text, so nothing
        // empty is inserted.
        int start = pick(1, len + 1);
        c.fixits.push_back({line, start, start - 1, texts[pick(1, 4)]});
      }
    }
    c.line_numbers = pick(0, 1);
    c.color = pick(0, 1);
    // Half the rounds are unlimited, and the rest get a width from 8 to 40. A ruler is only drawn
    // with a width.
    c.max_width = pick(0, 1) ? 0 : pick(8, 40);
    c.ruler = c.max_width && pick(0, 1);
    c.escape = pick(0, 2);
    c.colorize_source = pick(0, 1);
    c.expected = "";
    SCOPED_TRACE(testing::Message() << name << ": " << testing::PrintToString(source));
    std::string out = quote(dir, c);
    // The text check runs only when neither shifting, escaping nor colour can change how the
    // primary line appears.
    if (!c.max_width && !c.escape && !c.color) {
      std::string text = source_lines[line0 - 1];
      // Quoted lines lose their trailing blanks and show tabs as blanks.
      text.erase(text.find_last_not_of(" \t") + 1);
      if (text.find('\t') == std::string::npos)
        EXPECT_NE(out.find(text), std::string::npos) << out;
    }
  }
}

// A caret at column 100,000 of a 1 MB line, beyond what the line map's
// columns hold: the column override carries it for the shift, which puts
// the caret 10 columns before the right edge of 80.
TEST_F(SourceQuotingTest, CaretFarIntoAMegabyteLine) {
  ScratchDir dir;
  // 1 << 20 is 1,048,576 bytes. The '=' at index 99,999 is byte column 100,000, where the caret
  // goes.
  std::string text(1 << 20, 'x');
  text[99999] = '=';
  std::string file = dir.write("long.c", text + "\n");
  one_file_line_table table(file.c_str(), 0, 80);
  line_table = &table.set;
  // The location itself is column 1; override_column supplies the real column for printing.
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
  // Only the source line is compared; the caret line follows it.
  EXPECT_EQ(out.substr(0, source_line.size()), source_line);
  // The caret's character lands at display column 69 of the shifted line.
  EXPECT_EQ(source_line[69], '=');
}

} // namespace

namespace {

// A location joins the quote when its lines are already shown, or, without
// the restriction, whenever it lies in the primary file.
TEST_F(SourceQuotingTest, AddLocationIfNearby) {
  ScratchDir dir;
  std::string file = dir.write("near.c", "a;\nb;\nc;\nd;\ne;\nf;\n");
  std::string other = dir.write("other.c", "x;\n");
  one_file_line_table table(file.c_str(), 5, 80);
  // The first file's lines take their locations before the second file.
  linemap_line_start(&table.set, 6, 80);
  const line_map_ordinary *other_map = reinterpret_cast<const line_map_ordinary *>(
      linemap_add(&table.set, LC_RENAME, 0, other.c_str(), 1));
  location_t in_other = linemap_position_for_line_and_column(&table.set, other_map, 1, 1);
  line_table = &table.set;
  static_label label("here");
  struct nearby_case {
    int line;
    bool restrict_to_spans;
    bool added;
  };
  // clang-format off
  const nearby_case cases[] = {
      {2, true, true},
      {2, false, true},
      {5, true, false},
      {5, false, true},
  };
  // clang-format on
  for (const nearby_case &c : cases) {
    // Each case gets a fresh rich_location so that added locations do not accumulate. The
    // candidate is column 2 of the case's line.
    tolvar_rich_location richloc(table.pos(2, 1));
    EXPECT_EQ(
        richloc.add_location_if_nearby(table.pos(c.line, 2), c.restrict_to_spans, &label),
        c.added)
        << c.line << " " << c.restrict_to_spans;
    // ASSERT stops the test before get_range(1) is read when the count is wrong.
    ASSERT_EQ(richloc.get_num_locations(), c.added ? 2u : 1u);
    if (c.added) {
      // Added locations are drawn without a caret and keep the label passed in.
      EXPECT_EQ(richloc.get_range(1)->display_kind, RANGE_WITHOUT_CARET);
      EXPECT_EQ(richloc.get_range(1)->label, &label);
    }
  }
  tolvar_rich_location richloc(table.pos(2, 1));
  // A location in other.c is refused even without the restriction.
  EXPECT_FALSE(richloc.add_location_if_nearby(in_other, false, nullptr));
  // A token of a macro expansion is spelled in this file, but cannot be
  // shown beside an ordinary location.
  const line_map_macro *macro =
      linemap_enter_macro(&table.set, nullptr, table.pos(3, 1), 1);
  location_t token = linemap_add_macro_token(macro, 0, table.pos(1, 1), table.pos(1, 1));
  EXPECT_FALSE(richloc.add_location_if_nearby(token, false, nullptr));
  // The count stays 1 because neither refused call added a range.
  EXPECT_EQ(richloc.get_num_locations(), 1u);
  // Resetting the global before the table is destroyed leaves no dangling pointer for later tests.
  line_table = nullptr;
}

} // namespace
