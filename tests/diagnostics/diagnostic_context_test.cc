// The context: set-up from the environment, ownership of its objects, the
// source-quoting width and the option classifier.
#include <climits>
#include <cstdlib>
#include <pty.h>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_diagram.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/text-art/canvas.h"
#include "diagnostics/text-art/style.h"
#include "diagnostics/text-art/theme.h"
#include "diagnostics/urlifier.h"
#include "support/alloc.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/support/capture_output.h"
#include "tests/support/scratch_dir.h"

namespace {

// Sets or unsets an environment variable for the life of the object.
class scoped_env {
public:
  // Copies the old value into a std::string, because the pointer getenv returns may be invalidated
  // by the setenv that follows. A null value unsets the variable.
  scoped_env(const char *name, const char *value) : m_name(name) {
    const char *old = getenv(name);
    m_had = old != nullptr;
    if (m_had)
      m_old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the previous value, or removes the variable if it was unset. Nested scopes therefore
  // undo in reverse order.
  ~scoped_env() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

private:
  // Kept as a pointer and not copied, so the name must outlive the object; every use passes a
  // literal.
  const char *m_name;
  bool m_had;
  std::string m_old;
};

// initialize(0) must build the printer, file cache and text output format, and set the listed
// defaults, before anything is reported.
TEST(DiagnosticContext, InitializeSetsTheDefaults) {
  global_dc->initialize(0);
  EXPECT_NE(global_dc->printer, nullptr);
  EXPECT_NE(global_dc->source_file_cache, nullptr);
  EXPECT_NE(global_dc->output_format, nullptr);
  EXPECT_FALSE(global_dc->output_format->machine_readable_stderr_p());
  EXPECT_EQ(global_dc->column_unit_setting, COLUMN_UNIT_DISPLAY);
  EXPECT_EQ(global_dc->column_origin, 1);
  EXPECT_EQ(global_dc->tabstop, 8);
  EXPECT_EQ(global_dc->escape_format, ESCAPE_FORMAT_UNICODE);
  EXPECT_FALSE(global_dc->source_printing.enabled);
  // Compared as three bytes, because caret_chars is a character array and not a terminated string.
  EXPECT_EQ(std::string(global_dc->source_printing.caret_chars, 3), "^^^");
  EXPECT_EQ(global_dc->max_errors, 0);
  global_dc->finish();
}

TEST(DiagnosticContext, ExtraOutputOnlyForTheTwoExactNames) {
  struct {
    const char *value;
    int kind;
  } cases[] = {{nullptr, 0}, {"fixits-v1", 1},  {"fixits-v2", 2}, {"fixits-v3", 0},
               {"", 0},      {"fixits-v1 ", 0}, {"FIXITS-V1", 0}};
  // Only the exact names "fixits-v1" and "fixits-v2" select kinds 1 and 2. Trailing spaces, other
  // case, empty and other versions all give 0.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // The variable is set before initialize, which is where the context reads it. finish ends each
    // round, so the next initialize starts fresh.
    scoped_env env("TOLVAR_EXTRA_DIAGNOSTIC_OUTPUT", c.value);
    global_dc->initialize(0);
    EXPECT_EQ(global_dc->extra_output_kind, c.kind);
    global_dc->finish();
  }
}

TEST(DiagnosticContext, TerminalWidthComesFromColumns) {
  struct {
    const char *value;
    int width;
  } cases[] = {{nullptr, INT_MAX}, {"0", INT_MAX}, {"-3", INT_MAX},
               {"junk", INT_MAX},  {"80", 80},     {"132x", 132}};
  // COLUMNS is read as a leading number: "132x" gives 132. Unset, zero, negative or non-numeric
  // values give INT_MAX, meaning unlimited.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    scoped_env env("COLUMNS", c.value);
    EXPECT_EQ(get_terminal_width(), c.width);
  }
}

TEST(DiagnosticContext, CaretWidthFollowsTheTerminalOnlyOnATerminal) {
  scoped_env env("COLUMNS", "80");
  global_dc->initialize(0);
  // The original stream is put back before the streams opened here are closed.
  FILE *saved = global_dc->printer->buffer->output_stream;

  // Redirected to a file: unlimited whatever COLUMNS says.
  FILE *file = tmpfile();
  global_dc->printer->buffer->output_stream = file;
  // Passing 0 asks for the terminal's width, but a temporary file is no terminal, so the width
  // stays unlimited despite COLUMNS=80.
  diagnostic_set_caret_max_width(global_dc, 0);
  EXPECT_EQ(global_dc->source_printing.max_width, INT_MAX);

  int master, slave;
  // The pty's slave end is a real terminal, so COLUMNS=80 applies with one column kept free,
  // giving 79.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  FILE *tty = fdopen(slave, "w");
  global_dc->printer->buffer->output_stream = tty;
  diagnostic_set_caret_max_width(global_dc, 0);
  EXPECT_EQ(global_dc->source_printing.max_width, 79);

  // An explicit width wins; 1 leaves nothing and means unlimited.
  diagnostic_set_caret_max_width(global_dc, 100);
  // An explicit width also loses one column: 100 gives 99.
  EXPECT_EQ(global_dc->source_printing.max_width, 99);
  diagnostic_set_caret_max_width(global_dc, 1);
  // A width of 1 leaves 0 columns, which is treated as unlimited.
  EXPECT_EQ(global_dc->source_printing.max_width, INT_MAX);

  global_dc->printer->buffer->output_stream = saved;
  fclose(tty);
  close(master);
  fclose(file);
  global_dc->finish();
}

// Counts its own destruction.
class counted_format : public diagnostic_output_format {
public:
  // The shared counter rises when the context deletes this object, which shows when ownership
  // ends. Every other hook does nothing.
  counted_format(diagnostic_context &context, int *deleted)
      : diagnostic_output_format(context), m_deleted(deleted) {}
  ~counted_format() override { ++*m_deleted; }
  void on_begin_group() override {}
  void on_end_group() override {}
  void on_begin_diagnostic(const diagnostic_info &) override {}
  void on_end_diagnostic(const diagnostic_info &, diagnostic_t) override {}
  void on_diagram(const diagnostic_diagram &) override {}
  bool machine_readable_stderr_p() const override { return false; }

private:
  int *m_deleted;
};

class counted_urlifier : public urlifier {
public:
  // Counts its own deletions like counted_format; it never returns a URL.
  explicit counted_urlifier(int *deleted) : m_deleted(deleted) {}
  ~counted_urlifier() override { ++*m_deleted; }
  char *get_url_for_quoted_text(const char *, size_t) const override { return nullptr; }

private:
  int *m_deleted;
};

// The context owns what it is given. Each setter deletes the object it replaces, and
// set_urlifier(nullptr) deletes the current urlifier. finish deletes the rest and nulls the
// pointers. Trace: formats 1 after the replacement, then 2 at finish; urlifiers 1, then 2 on the
// null set, then 3 at finish.
TEST(DiagnosticContext, OwnedObjectsAreReplacedAndFinishedOnce) {
  global_dc->initialize(0);
  int formats = 0, urlifiers = 0;
  global_dc->set_output_format(new counted_format(*global_dc, &formats));
  global_dc->set_output_format(new counted_format(*global_dc, &formats));
  EXPECT_EQ(formats, 1);
  global_dc->set_urlifier(new counted_urlifier(&urlifiers));
  global_dc->set_urlifier(new counted_urlifier(&urlifiers));
  EXPECT_EQ(urlifiers, 1);
  global_dc->set_urlifier(nullptr);
  EXPECT_EQ(urlifiers, 2);
  global_dc->set_urlifier(new counted_urlifier(&urlifiers));

  global_dc->finish();
  EXPECT_EQ(formats, 2);
  EXPECT_EQ(urlifiers, 3);
  EXPECT_EQ(global_dc->printer, nullptr);
  EXPECT_EQ(global_dc->output_format, nullptr);
  EXPECT_EQ(global_dc->source_file_cache, nullptr);

  // A second finish deletes nothing more: the counts stay at 2 and 3.
  global_dc->finish();
  EXPECT_EQ(formats, 2);
  EXPECT_EQ(urlifiers, 3);
}

// Charset callback: names longer than three characters that end in ".l1" are read as ISO-8859-1,
// and null leaves other files with the default. "t.l1" has length 4, so it qualifies.
const char *latin1_for_l1_files(const char *file) {
  std::string name = file;
  return name.size() > 3 && name.substr(name.size() - 3) == ".l1" ? "ISO-8859-1"
                                                                  : nullptr;
}

// The context hands its input settings to the cache it reads sources with.
TEST(DiagnosticContext, InputContextReachesTheFileCache) {
  ScratchDir dir;
  std::string bom = dir.write("bom.c", "\xef\xbb\xbfint x;\n");
  std::string latin1 = dir.write("t.l1", "caf\xe9;\n");
  auto line1 = [](const std::string &file) {
    char_span line = global_dc->source_file_cache->get_source_line(file.c_str(), 1);
    return line.ptr ? std::string(line.ptr, line.len) : std::string("<none>");
  };

  global_dc->initialize(0);
  // Without an input context, lines come back raw: the BOM is kept and the Latin-1 byte 0xE9 is
  // unchanged.
  EXPECT_EQ(line1(bom), "\xef\xbb\xbfint x;");
  EXPECT_EQ(line1(latin1), "caf\xe9;");
  global_dc->finish();

  global_dc->initialize(0);
  // With the callback and the flag set, the BOM is stripped and the Latin-1 é is converted to
  // UTF-8 as C3 A9.
  global_dc->initialize_input_context(latin1_for_l1_files, true);
  EXPECT_EQ(line1(bom), "int x;");
  EXPECT_EQ(line1(latin1), "caf\xc3\xa9;");
  global_dc->finish();
}

TEST(DiagnosticContext, ReplacingTheTextFormatPrintsTheWerrorSummary) {
  progname = "tolvar";
  global_dc->initialize(0);
  int deleted = 0;
  capture_stderr();
  // This first warning comes before werror is requested, so it prints as a warning.
  warning(0, "w");
  global_dc->werror_requested = true;
  warning(0, "w");
  // The summary line appears while the text format is replaced, before finish is reached.
  global_dc->set_output_format(new counted_format(*global_dc, &deleted));
  EXPECT_EQ(captured_stderr(), "tolvar: warning: w\n"
                               "tolvar: error: w\n"
                               "tolvar: all warnings being treated as errors\n");
  global_dc->finish();
}

TEST(DiagnosticContext, SummarySaysSomeWhenOnlyOptionsPromoted) {
  progname = "tolvar";
  global_dc->initialize(0);
  // As -Werror=name would leave it: promoted warnings without -Werror.
  global_dc->kind_counts[DIAG_WERROR] = 1;
  capture_stderr();
  global_dc->finish();
  EXPECT_EQ(captured_stderr(), "tolvar: some warnings being treated as errors\n");
}

TEST(DiagnosticContext, NoSummaryWithoutPromotedWarnings) {
  global_dc->initialize(0);
  global_dc->kind_counts[DIAG_ERROR] = 2;
  capture_stderr();
  global_dc->finish();
  // Plain errors alone give no summary: only the DIAG_WERROR count triggers it.
  EXPECT_EQ(captured_stderr(), "");
}

TEST(DiagnosticContext, ColorAndUrlSettingsReachThePrinter) {
  global_dc->initialize(0);
  // TOLVAR_COLORS is unset rather than empty, because an empty value would keep even the always
  // rule from turning colour on.
  scoped_env colors("TOLVAR_COLORS", nullptr);
  scoped_env urls("TOLVAR_URLS", "st");
  global_dc->color_init(COLOR_RULE_ALWAYS);
  global_dc->urls_init(URL_RULE_ALWAYS);
  EXPECT_TRUE(global_dc->printer->show_color);
  // TOLVAR_URLS=st makes the always rule pick the ST terminator.
  EXPECT_EQ(global_dc->printer->url_format, URL_FORMAT_ST);
  global_dc->color_init(COLOR_RULE_NEVER);
  global_dc->urls_init(URL_RULE_NEVER);
  EXPECT_FALSE(global_dc->printer->show_color);
  EXPECT_EQ(global_dc->printer->url_format, URL_FORMAT_NONE);
  global_dc->finish();
}

// The classifier.

TEST(OptionClassifier, WithoutOptionsNothingIsClassified) {
  global_dc->initialize(0);
  for (location_t where : {NO_LOCATION, PREDEFINED_LOCATION})
    for (int opt : {-1, 0, 1, 5})
      EXPECT_EQ(global_dc->classify_diagnostic(opt, DIAG_ERROR, where), DIAG_UNSPECIFIED);
  EXPECT_EQ(global_dc->option_classifier.pragma_history_count, 0);
  global_dc->finish();
}

class ClassifierTest : public DiagnosticTest {
protected:
  void SetUp() override {
    progname = "tolvar";
    // A table of four options, numbered 0 to 3. progname supplies the "tolvar:" prefix in the
    // printed text.
    global_dc->initialize(4);
  }
};

TEST_F(ClassifierTest, KindsOutOfRangeAreRefused) {
  // A kind at DIAG_KIND_COUNT and option 4 (one past the table) are both refused. The refused
  // calls leave option 2 untouched.
  EXPECT_EQ(global_dc->classify_diagnostic(2, DIAG_KIND_COUNT, NO_LOCATION),
            DIAG_UNSPECIFIED);
  EXPECT_EQ(global_dc->classify_diagnostic(4, DIAG_ERROR, NO_LOCATION), DIAG_UNSPECIFIED);
  EXPECT_EQ(global_dc->option_classifier.get_current_override(2), DIAG_UNSPECIFIED);
}

TEST_F(ClassifierTest, CommandLineSettingsReturnThePreviousKind) {
  EXPECT_EQ(global_dc->classify_diagnostic(2, DIAG_ERROR, NO_LOCATION), DIAG_UNSPECIFIED);
  // A command-line setting returns the kind it replaced: UNSPECIFIED at first, then the ERROR it
  // set before.
  EXPECT_EQ(global_dc->classify_diagnostic(2, DIAG_WARNING, NO_LOCATION), DIAG_ERROR);
  EXPECT_EQ(global_dc->option_classifier.get_current_override(2), DIAG_WARNING);
  EXPECT_EQ(global_dc->option_classifier.pragma_history_count, 0);
}

TEST_F(ClassifierTest, OverridesDecideTheKind) {
  global_dc->classify_diagnostic(1, DIAG_ERROR, NO_LOCATION);   // -Werror=one
  global_dc->classify_diagnostic(2, DIAG_IGNORED, NO_LOCATION); // -Wno-two
  global_dc->classify_diagnostic(3, DIAG_WARNING, NO_LOCATION); // -Wno-error=three
  // werror is set after the overrides: option 3's explicit warning keeps it a warning, option 1 is
  // an error by its own override, and option 2 is dropped.
  global_dc->werror_requested = true;
  capture();
  EXPECT_TRUE(warning(1, "one"));
  // A dropped report returns false.
  EXPECT_FALSE(warning(2, "two"));
  EXPECT_TRUE(warning(3, "three"));
  EXPECT_EQ(captured(), "tolvar: error: one\ntolvar: warning: three\n");
  // A warning made an error by its option counts as a promoted warning.
  EXPECT_EQ(global_dc->kind_counts[DIAG_WERROR], 1);
  EXPECT_EQ(global_dc->kind_counts[DIAG_WARNING], 1);
  EXPECT_FALSE(global_dc->warning_enabled_at(NO_LOCATION, 2));
  EXPECT_TRUE(global_dc->warning_enabled_at(NO_LOCATION, 1));
}

TEST_F(ClassifierTest, LocationBoundSettingsAndPops) {
  diagnostic_option_classifier &c = global_dc->option_classifier;
  // The first location-bound setting records the command-line state.
  EXPECT_EQ(global_dc->classify_diagnostic(1, DIAG_IGNORED, PREDEFINED_LOCATION),
            DIAG_ANY);
  EXPECT_EQ(c.get_current_override(1), DIAG_ANY);
  EXPECT_EQ(global_dc->classify_diagnostic(1, DIAG_ERROR, PREDEFINED_LOCATION),
            DIAG_IGNORED);
  // Two settings give exactly two history entries; recording the command-line state adds none.
  ASSERT_EQ(c.pragma_history_count, 2);

  capture();
  warning_at(PREDEFINED_LOCATION, 1, "now an error");
  // The later setting at the same location wins, so the warning prints as an error.
  EXPECT_EQ(captured(), "<built-in>: error: now an error\n");

  // A pop returns to the state before the matching push.
  global_dc->push_diagnostics();
  global_dc->classify_diagnostic(1, DIAG_IGNORED, PREDEFINED_LOCATION);
  EXPECT_FALSE(global_dc->warning_enabled_at(PREDEFINED_LOCATION, 1));
  global_dc->pop_diagnostics(PREDEFINED_LOCATION);
  EXPECT_TRUE(global_dc->warning_enabled_at(PREDEFINED_LOCATION, 1));
  EXPECT_EQ(c.pragma_history[c.pragma_history_count - 1].kind, DIAG_POP);
  // A DIAG_POP entry's option holds the history count at the matching push: two entries existed
  // then, so it is 2.
  EXPECT_EQ(c.pragma_history[c.pragma_history_count - 1].option, 2);

  // A pop without a push leads below entry 0: nothing decides any more.
  global_dc->pop_diagnostics(PREDEFINED_LOCATION);
  // The unmatched pop records 0, so no earlier history entry applies.
  EXPECT_EQ(c.pragma_history[c.pragma_history_count - 1].option, 0);
  EXPECT_TRUE(global_dc->warning_enabled_at(PREDEFINED_LOCATION, 1));
  capture();
  warning_at(PREDEFINED_LOCATION, 1, "a warning again");
  // With the history popped to 0, option 1 is a plain warning again.
  EXPECT_EQ(captured(), "<built-in>: warning: a warning again\n");
}

// Enabled callback that reports only option 2 as on; the other arguments are unused.
int only_option_two(int option, unsigned, void *) { return option == 2; }

TEST_F(ClassifierTest, TheEnabledCallbackFiltersAllButThePermissiveOption) {
  // Only the enabled callback is installed; the other hooks are null.
  global_dc->set_option_hooks(only_option_two, nullptr, nullptr, nullptr, 0);
  global_dc->permissive_option = 3;
  capture();
  // Option 1 is off according to the callback, so the warning is dropped and returns false.
  EXPECT_FALSE(warning(1, "off"));
  EXPECT_TRUE(warning(2, "on"));
  // Option 0 means "no option" and is never filtered by the callback.
  EXPECT_TRUE(warning(0, "no option"));
  // permerror uses the permissive option 3, which the callback calls off, yet the error is still
  // printed.
  EXPECT_TRUE(permerror(NO_LOCATION, "permissive option"));
  EXPECT_EQ(captured(), "tolvar: warning: on\ntolvar: warning: no option\n"
                        "tolvar: error: permissive option\n");
  // The callback's state also seeds location-bound settings.
  EXPECT_EQ(global_dc->classify_diagnostic(1, DIAG_WARNING, PREDEFINED_LOCATION),
            DIAG_IGNORED);
}

TEST_F(ClassifierTest, WarningsAreOffWhenInhibited) {
  global_dc->inhibit_warnings = true;
  // inhibit_warnings disables option 1 even though no override was set for it.
  EXPECT_FALSE(global_dc->warning_enabled_at(NO_LOCATION, 1));
}

TEST(OptionClassifierDeathTest, AnOptionOutsideTheTableIsAnInternalError) {
  progname = "tolvar";
  struct {
    int options, option;
  } cases[] = {{0, 7}, {4, 4}, {4, -1}, {0, -5}};
  // Each case is an option outside a table of the given size: past the end, equal to the count, or
  // negative. The report then dies as an internal error with exit code 4, while
  // classify_diagnostic merely refuses such options.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    global_dc->initialize(c.options);
    // EXPECT_EXIT runs the report in a child process, so the parent still has to finish the
    // context itself.
    EXPECT_EXIT(warning(c.option, "w"), testing::ExitedWithCode(4),
                "internal compiler error: in get_current_override");
    global_dc->finish();
  }
}

} // namespace

namespace {

TEST(DiagnosticContext, TextArtThemeFollowsLang) {
  struct {
    const char *lang;
    bool unicode, emoji;
  } cases[] = {{"C", false, false},
               {nullptr, true, true},
               {"C.UTF-8", true, true},
               {"en_US.UTF-8", true, true},
               {"", true, true}};
  // LANG "C" gives an ASCII theme without emoji. Unset, empty and UTF-8 values give Unicode with
  // emoji.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "(unset)");
    scoped_env env("LANG", c.lang);
    global_dc->initialize(0);
    ASSERT_NE(global_dc->text_art_theme, nullptr);
    EXPECT_EQ(global_dc->text_art_theme->unicode_p(), c.unicode);
    EXPECT_EQ(global_dc->text_art_theme->emojis_p(), c.emoji);
    global_dc->finish();
    // finish deletes the theme and leaves the pointer null.
    EXPECT_EQ(global_dc->text_art_theme, nullptr);
  }
}

TEST(DiagnosticContext, TextArtCharsetReplacesTheTheme) {
  global_dc->initialize(0);
  // An explicit charset replaces the LANG-based theme: Unicode comes without emoji, ASCII has
  // neither, and NONE removes the theme.
  global_dc->set_text_art_charset(TEXT_ART_CHARSET_UNICODE);
  EXPECT_TRUE(global_dc->text_art_theme->unicode_p());
  EXPECT_FALSE(global_dc->text_art_theme->emojis_p());
  global_dc->set_text_art_charset(TEXT_ART_CHARSET_ASCII);
  EXPECT_FALSE(global_dc->text_art_theme->unicode_p());
  global_dc->set_text_art_charset(TEXT_ART_CHARSET_NONE);
  EXPECT_EQ(global_dc->text_art_theme, nullptr);
  global_dc->finish();
}

TEST(DiagnosticContext, DiagramsPrintIndentedOnlyUnderATheme) {
  global_dc->initialize(0);
  text_art::style_manager sm;
  // A 3x2 canvas with 'a' at column 0 of row 0 and 'b' at column 2 of row 1.
  text_art::canvas canvas({3, 2}, sm);
  canvas.paint({0, 0}, text_art::styled_unichar('a'));
  canvas.paint({2, 1}, text_art::styled_unichar('b'));
  diagnostic_diagram diagram(canvas, "a and b");

  // A prefix is set to show that diagram lines neither use it nor clear it.
  pp_set_prefix(global_dc->printer, xstrdup("kept: "));
  capture_stderr();
  global_dc->emit_diagram(diagram);
  global_dc->set_text_art_charset(TEXT_ART_CHARSET_NONE);
  global_dc->emit_diagram(diagram);
  // The first emit prints a blank line, each row indented by two spaces without trailing spaces,
  // then another blank line. The second emit, with no theme, prints nothing.
  EXPECT_EQ(captured_stderr(), "\n  a\n    b\n\n");
  EXPECT_STREQ(global_dc->printer->line_prefix, "kept: ");
  global_dc->finish();
}

} // namespace
