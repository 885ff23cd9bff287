// Help listings: headings, the two-column layout and its wrapping, ranges,
// current settings, and the "--help=" argument words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "options/common_handler.h"
#include "options/help_output.h"
#include "options/opt_levels.h"
#include "options/option_decode.h"
#include "tests/options/option_test_support.h"
#include "tests/support/capture_output.h"

namespace {

// The class mask each help listing gets unless a test passes its own: the common, target and
// params rows.
constexpr unsigned MASK = OPTF_COMMON | OPTF_TARGET | OPTF_PARAMS;

// Splits on newlines with getline. A trailing newline adds no empty last entry, but a blank line
// inside the text comes back as an empty string. Empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// Every option line: two blanks, the option column padded to 27, a blank,
// the description; continuation lines leave the column empty; no line runs
// past COLUMNS unless its text has no place to break.
void check_layout(const std::string &out, unsigned columns) {
  // Only option rows and continuation rows are checked. Headings, blank lines and indented
  // enumeration values fall to the final branch and are skipped.
  for (const std::string &line : lines_of(out)) {
    if (line.rfind("  -", 0) == 0) {
      // END is the first blank after the option text. For "  -Wshadow" it is 10.
      size_t end = line.find(' ', 2);
      // A short option is padded so its description starts at 30. For "  -Wshadow", column_end is
      // 29, line[29] must be a blank, and the first non-blank after 10 must be at 30. A longer
      // option such as "  --param=aarch64-ldp-writeback=<0,2>" pushes the column to its own end
      // (37), and its description then starts at 38.
      size_t column_end = end < 29 ? 29 : end;
      // A row with no description fails here rather than indexing past the string. ASSERT only
      // leaves check_layout, so the test goes on with the next listing.
      ASSERT_LT(column_end, line.size()) << line;
      EXPECT_EQ(line[column_end], ' ') << line;
      EXPECT_EQ(line.find_first_not_of(' ', end), column_end + 1) << line;
    } else if (line.rfind(std::string(30, ' '), 0) == 0) {
      EXPECT_NE(line[30], ' ') << line;
    } else {
      continue;
    }
    // An over-long line passes only if no blank appears at or after COLUMNS, meaning its overflow
    // is a single word with nowhere to break.
    if (line.size() > columns)
      EXPECT_EQ(line.find(' ', columns), std::string::npos) << line;
  }
}

class HelpOutput : public CompilerOptions {
protected:
  void SetUp() override {
    CompilerOptions::SetUp();
    // With opt_quiet at 1, rows show their descriptions. CurrentSettingsWithQuietAtZero shows that
    // 0 puts each option's setting in their place.
    opts.opt_quiet = 1;
    // Without COLUMNS the listing uses its default width. The layout checks below expect 80.
    unsetenv("COLUMNS");
  }
  void TearDown() override {
    // Frees the marks of what this test listed, so the next test starts with none.
    forget_listings();
    CompilerOptions::TearDown();
  }
  // A program keeps its listing marks for the run; a test owns its record.
  void forget_listings() {
    free(opts.help_printed);
    free(opts.help_enum_printed);
    // Nulling the pointers lets a later print_help start a new record. Calling this twice is
    // harmless because free(nullptr) does nothing.
    opts.help_printed = opts.help_enum_printed = nullptr;
  }

  // Standard output and standard error of one "--help=" argument.
  std::string help(const char *arg, std::string *err = nullptr,
                   unsigned lang_mask = MASK) {
    capture_stdout();
    capture();
    print_help(&opts, lang_mask, arg);
    // Standard error is collected before standard output is returned. A caller that passes no ERR
    // still has the error text drained.
    std::string e = captured();
    if (err)
      *err = e;
    return captured_stdout();
  }
};

TEST_F(HelpOutput, ClassesHaveTheirHeadingsAndRows) {
  struct Case {
    const char *arg;
    const char *heading;
    std::vector<const char *> lines, absent;
  } cases[] = {
      {"warnings",
       "The following options control compiler warning messages:",
       {"  -Wshadow                    This option lacks documentation.",
        "  -Wcomplain-wrong-lang       Complain when a command-line option is valid, but",
        "                              not applicable to the current front end."},
       {"  -Werror ", "  -fgcse "}},
      {"optimizers",
       "The following options control optimizations:",
       {"  -fgcse                      This option lacks documentation."},
       {"  -Wshadow ", "  --param="}},
      {"params",
       "The following options control parameters:",
       {"  --param=aarch64-ldp-writeback=<0,2> This option lacks documentation.",
        "  --param=align-threshold=<1,65536> This option lacks documentation."},
       {"  -fgcse "}},
      {"target",
       "The following options are target specific:",
       {"  -march=                     Use features of architecture ARCH."},
       {"  --param="}},
      {"^joined,undocumented",
       "The following options are not documented:",
       {"  -Wc++0x-compat              This option lacks documentation."},
       {"  --completion="}},
      {"common",
       "The following options are language-independent:",
       {"  -O<number>                  Set optimization level to <number>.",
        "  -fdiagnostics-color=[never|always|auto] Colorize diagnostics."},
       {"  -Wall "}},
      {"Fortran",
       "The following options are supported by the language Fortran:",
       {"  -Wall                       Enable most warning messages."},
       {}},
  };
  // Each case starts from freshly initialised options with no listing marks. Otherwise rows
  // printed by an earlier case count as already displayed and would be missing here.
  for (const Case &c : cases) {
    tolvar_options fresh{}, fresh_set{};
    init_options_struct(&fresh, &fresh_set);
    forget_listings();
    opts = fresh;
    // The struct copy overwrote the fixture's quiet setting, so it is set again.
    opts.opt_quiet = 1;
    std::string err;
    std::string out = help(c.arg, &err);
    EXPECT_EQ(err, "") << c.arg;
    std::vector<std::string> lines = lines_of(out);
    ASSERT_FALSE(lines.empty()) << c.arg;
    EXPECT_EQ(lines[0], c.heading);
    // Each wanted line must match a whole line exactly, padding included.
    for (const char *want : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
          << c.arg << ": " << want;
    // Unwanted rows are looked for only at a line start. The trailing blank in "  -Werror " keeps
    // a longer name such as "-Werror=" from matching.
    for (const char *unwanted : c.absent)
      EXPECT_EQ(out.find(std::string("\n") + unwanted), std::string::npos)
          << c.arg << ": " << unwanted;
    check_layout(out, 80);
  }
}

TEST_F(HelpOutput, WrapsAtTheTerminalWidth) {
  // COLUMNS is read when the listing is printed and stored in help_columns. It is unset right
  // after so no later test sees it.
  setenv("COLUMNS", "50", 1);
  std::string out = help("warnings");
  unsetenv("COLUMNS");
  EXPECT_EQ(opts.help_columns, 50);
  // At 50 columns, "Complain when a" ends at 45, and " command-line" would reach 58, so the line
  // breaks there. The next line, "command-line option", ends at 49, and " is" would make 52.
  EXPECT_NE(out.find("  -Wcomplain-wrong-lang       Complain when a\n"
                     "                              command-line option\n"),
            std::string::npos);
  check_layout(out, 50);
}

TEST_F(HelpOutput, EnumerationValuesFollowTheListing) {
  std::string out = help("target");
  // After the rows, each enumeration has an indented heading, its values indented by four, and a
  // blank line.
  EXPECT_NE(out.find("\n  The possible TLS dialects:\n    desc trad\n\n"),
            std::string::npos);
}

TEST_F(HelpOutput, CurrentSettingsWithQuietAtZero) {
  // An empty result means the command line drew no diagnostics.
  EXPECT_EQ(
      read_command_line({"-O2", "-fno-gcse", "-fvect-cost-model=cheap"}, MASK, true), "");
  opts.opt_quiet = 0;
  std::vector<std::string> lines = lines_of(help("optimizers"));
  // Boolean rows show [enabled] or [disabled] after two tabs; enumeration rows show the chosen
  // value. -fgcse stays disabled because -fno-gcse comes after -O2.
  for (const char *want : {"  -fcode-hoisting             \t\t[enabled]",
                           "  -fgcse                      \t\t[disabled]",
                           "  -fvect-cost-model=          \t\tcheap",
                           "  -fpeel-loops                \t\t[disabled]"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

TEST_F(HelpOutput, ArgumentWords) {
  std::string err;
  // "o" begins both "optimizers" and "ObjC".
  EXPECT_EQ(help("o", &err), "");
  // Every bad argument below prints nothing on standard output; only standard error tells what
  // went wrong.
  EXPECT_EQ(err, "tolvar: warning: '--help' argument 'o' is ambiguous, please be more "
                 "specific\n");
  EXPECT_EQ(help("colours", &err), "");
  EXPECT_EQ(err,
            "tolvar: warning: unrecognized argument to '--help=' option: 'colours'\n");
  EXPECT_EQ(help("^", &err), "");
  EXPECT_EQ(err, "tolvar: error: missing argument to '--help=^'\n");
  // Only exclusions: nothing to list.
  EXPECT_EQ(help("^warnings", &err), "");
  // "hard" gets the fixed -fhardened list, which ends with a blank line.
  EXPECT_EQ(help("hard", &err), "The following options are enabled by -fhardened:\n"
                                "  -D_FORTIFY_SOURCE=3 (or =2 for tessik < 2.35)\n"
                                "  -D_ZANDRIK_ASSERTIONS\n"
                                "  -ftrivial-auto-var-init=zero\n"
                                "  -fstack-protector-strong\n"
                                "  -fstack-clash-protection\n"
                                "  -fcf-protection=full\n\n");
  // "c" is the language, not "common".
  EXPECT_EQ(lines_of(help("c"))[0],
            "The following options are supported by the language C:");
  // The drivers list their own options.
  EXPECT_EQ(help("warnings", &err, OPTF_DRIVER), "");
}

TEST_F(HelpOutput, RowsAreListedOnce) {
  // The first call marks every warning row as printed.
  help("warnings");
  // The second call still prints the heading but has no rows left to list.
  EXPECT_EQ(
      help("warnings"),
      "The following options control compiler warning messages:\n"
      " All options with the desired characteristics have already been displayed\n\n");
  // A language that has no rows in this listing gets the "None found" line, which names that
  // language twice.
  EXPECT_EQ(help("Vexmund"),
            "The following options are supported by the language Vexmund:\n"
            " None found.  Use --help=Vexmund to show *all* the options supported by the "
            "Vexmund front-end.\n\n");
}

} // namespace
