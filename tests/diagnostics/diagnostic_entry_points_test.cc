// The report functions: final kind, counters, printed text and result under
// the settings that change a diagnostic's kind.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_output_format.h"
#include "preprocessor/locations/rich_location.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// The four context flags a case sets before it reports; all are off by default.
struct settings {
  bool werror = false;
  bool pedantic_errors = false;
  bool permissive = false;
  bool inhibit_warnings = false;
};

// One row of the table. counter is a DIAG_* index, or -1 when no count may rise.
struct entry_case {
  const char *what;
  std::function<bool()> report;
  settings with;
  const char *printed; // standard error
  int counter;         // the counter that rose, -1 for none
  bool result;         // what the report function returned (true for void ones)
  bool seen;           // seen_error()
  bool error_printed;  // what the driver's exit status follows
};

// Each report function is adapted to bool(). The void ones return true through the comma operator.
bool call_error() { return error("e %d", 1), true; }
bool call_warning() { return warning(0, "w"); }
bool call_pedwarn() { return pedwarn(NO_LOCATION, 0, "p"); }
bool call_permerror() { return permerror(NO_LOCATION, "pe"); }
bool call_inform() { return inform(NO_LOCATION, "n"), true; }
bool call_sorry() { return sorry("s"), true; }

// Small builders, so table rows can name their settings in one call.
settings werror() {
  settings s;
  s.werror = true;
  return s;
}
settings pedantic(bool with_werror) {
  settings s;
  s.pedantic_errors = true;
  s.werror = with_werror;
  return s;
}
settings permissive(bool with_werror) {
  settings s;
  s.permissive = true;
  s.werror = with_werror;
  return s;
}
settings no_warnings() {
  settings s;
  s.inhibit_warnings = true;
  return s;
}

class EntryPoint : public DiagnosticTest,
                   public testing::WithParamInterface<entry_case> {};

TEST_P(EntryPoint, SettlesKindCounterAndText) {
  const entry_case &c = GetParam();
  // The flags are set on the context the fixture initialized, before capture starts.
  global_dc->werror_requested = c.with.werror;
  global_dc->pedantic_errors = c.with.pedantic_errors;
  global_dc->permissive = c.with.permissive;
  global_dc->inhibit_warnings = c.with.inhibit_warnings;

  capture();
  bool result = c.report();
  EXPECT_EQ(captured(), c.printed);
  EXPECT_EQ(result, c.result);
  // Exactly the named counter is 1 and every other kind stays 0, so no report may raise two
  // counters.
  for (int kind = 0; kind < DIAG_KIND_COUNT; kind++)
    EXPECT_EQ(global_dc->kind_counts[kind], kind == c.counter ? 1 : 0) << "kind " << kind;
  EXPECT_EQ(seen_error(), c.seen);
  EXPECT_EQ(error_printed_p(), c.error_printed);
}

// Notable rows: a note stays a note under werror, and sorry ignores inhibit_warnings. Under
// pedantic_errors a pedwarn is a plain error that seen_error sees, even with werror. Inhibited
// warnings return false and count nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryPoint,
    testing::Values(
        entry_case{"error",
                   call_error,
                   {},
                   "tolvar: error: e 1\n",
                   DIAG_ERROR,
                   true,
                   true,
                   true},
        entry_case{"warning",
                   call_warning,
                   {},
                   "tolvar: warning: w\n",
                   DIAG_WARNING,
                   true,
                   false,
                   false},
        // Promoted warnings count apart: seen_error stays false, yet the run
        // printed an error and must fail.
        entry_case{"warning_werror", call_warning, werror(), "tolvar: error: w\n",
                   DIAG_WERROR, true, false, true},
        entry_case{"warning_inhibited", call_warning, no_warnings(), "", -1, false, false,
                   false},
        entry_case{"pedwarn",
                   call_pedwarn,
                   {},
                   "tolvar: warning: p\n",
                   DIAG_WARNING,
                   true,
                   false,
                   false},
        entry_case{"pedwarn_werror", call_pedwarn, werror(), "tolvar: error: p\n",
                   DIAG_WERROR, true, false, true},
        entry_case{"pedwarn_pedantic_errors", call_pedwarn, pedantic(false),
                   "tolvar: error: p\n", DIAG_ERROR, true, true, true},
        // Not a promoted warning: a plain error.
        entry_case{"pedwarn_pedantic_errors_werror", call_pedwarn, pedantic(true),
                   "tolvar: error: p\n", DIAG_ERROR, true, true, true},
        entry_case{"pedwarn_inhibited", call_pedwarn, no_warnings(), "", -1, false, false,
                   false},
        entry_case{"permerror",
                   call_permerror,
                   {},
                   "tolvar: error: pe\n",
                   DIAG_ERROR,
                   true,
                   true,
                   true},
        entry_case{"permerror_permissive", call_permerror, permissive(false),
                   "tolvar: warning: pe\n", DIAG_WARNING, true, false, false},
        entry_case{"permerror_permissive_werror", call_permerror, permissive(true),
                   "tolvar: error: pe\n", DIAG_WERROR, true, false, true},
        entry_case{"inform",
                   call_inform,
                   {},
                   "tolvar: note: n\n",
                   DIAG_NOTE,
                   true,
                   false,
                   false},
        entry_case{"inform_werror", call_inform, werror(), "tolvar: note: n\n", DIAG_NOTE,
                   true, false, false},
        entry_case{"sorry",
                   call_sorry,
                   {},
                   "tolvar: sorry, unimplemented: s\n",
                   DIAG_SORRY,
                   true,
                   true,
                   true},
        entry_case{"sorry_inhibited", call_sorry, no_warnings(),
                   "tolvar: sorry, unimplemented: s\n", DIAG_SORRY, true, true, true}),
    [](const testing::TestParamInfo<entry_case> &info) { return info.param.what; });

TEST_F(DiagnosticTest, SingularOnlyForACountOfOne) {
  capture();
  // The singular form is chosen only for n == 1, so 0 takes the plural: "0 files".
  inform_n(NO_LOCATION, 0, "%llu file", "%llu files", 0ULL);
  inform_n(NO_LOCATION, 1, "%llu file", "%llu files", 1ULL);
  inform_n(NO_LOCATION, 2, "%llu file", "%llu files", 2ULL);
  error_n(NO_LOCATION, 1, "one %s", "many %s", "x");
  // warning_n takes the option (0) before the count (3), so "many" is chosen.
  warning_n(NO_LOCATION, 0, 3, "one %s", "many %s", "y");
  EXPECT_EQ(captured(), "tolvar: note: 0 files\n"
                        "tolvar: note: 1 file\n"
                        "tolvar: note: 2 files\n"
                        "tolvar: error: one x\n"
                        "tolvar: warning: many y\n");
}

TEST_F(DiagnosticTest, NotesCanBeInhibited) {
  global_dc->inhibit_notes = true;
  capture();
  inform(NO_LOCATION, "hidden");
  // An inhibited note is neither printed nor counted.
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(global_dc->kind_counts[DIAG_NOTE], 0);
}

TEST_F(DiagnosticTest, ThePredefinedLocationReadsBuiltIn) {
  capture();
  error_at(PREDEFINED_LOCATION, "in the built-ins");
  EXPECT_EQ(captured(), "<built-in>: error: in the built-ins\n");
}

TEST_F(DiagnosticTest, FormatDirectivesAndSavedErrno) {
  capture();
  errno = ENOENT;
  // %qs quotes the argument with plain quotes, since colour is off. %m expands strerror of the
  // errno set just before.
  error("cannot open %qs: %m", "a.c");
  EXPECT_EQ(captured(),
            std::string("tolvar: error: cannot open 'a.c': ") + strerror(ENOENT) + "\n");
}

TEST_F(DiagnosticTest, VerbatimIsUnprefixedAndUncounted) {
  capture();
  verbatim("plain %s", "text");
  EXPECT_EQ(captured(), "plain text\n");
  // verbatim prints no prefix and raises no kind counter.
  for (int count : global_dc->kind_counts)
    EXPECT_EQ(count, 0);
}

// Counts the group notifications of the pipeline.
class group_counter : public diagnostic_output_format {
public:
  // Counts group begins, group ends and diagnostics. The machine-readable flag decides whether
  // notices to stderr are silenced.
  explicit group_counter(diagnostic_context &context, bool machine_readable = false)
      : diagnostic_output_format(context), m_machine_readable(machine_readable) {}
  void on_begin_group() override { begins++; }
  void on_end_group() override { ends++; }
  void on_begin_diagnostic(const diagnostic_info &) override { diagnostics++; }
  void on_end_diagnostic(const diagnostic_info &, diagnostic_t) override {}
  void on_diagram(const diagnostic_diagram &) override {}
  bool machine_readable_stderr_p() const override { return m_machine_readable; }

  int begins = 0, ends = 0, diagnostics = 0;

private:
  bool m_machine_readable;
};

TEST_F(DiagnosticTest, OneGroupPerOutermostScopeWithOutput) {
  // The context owns the format after set_output_format, but this raw pointer stays usable while
  // it is installed.
  group_counter *format = new group_counter(*global_dc);
  global_dc->set_output_format(format);
  {
    auto_diagnostic_group outer;
    warning(0, "first");
    {
      auto_diagnostic_group inner;
      inform(NO_LOCATION, "joined");
    }
    // Closing the inner group ends nothing: only the outermost scope closes the group.
    EXPECT_EQ(format->ends, 0);
  }
  EXPECT_EQ(format->begins, 1);
  EXPECT_EQ(format->ends, 1);
  // One group holding two diagnostics: the warning and the joined note.
  EXPECT_EQ(format->diagnostics, 2);

  // Every report filtered out: no group at all.
  global_dc->inhibit_warnings = true;
  {
    auto_diagnostic_group group;
    warning(0, "dropped");
    warning(0, "dropped too");
  }
  // No diagnostic reached the format, so no begin or end was sent.
  EXPECT_EQ(format->begins, 1);
  EXPECT_EQ(format->ends, 1);

  // A lone report forms its own group.
  error("alone");
  EXPECT_EQ(format->begins, 2);
  EXPECT_EQ(format->ends, 2);
  // The lone error's implicit group is closed, and the depth is back to 0.
  EXPECT_EQ(global_dc->group_depth, 0);
}

TEST_F(DiagnosticTest, NoticesAreSilentWhileMachineReadableOnStderr) {
  capture();
  fnotice(stderr, "shown %d\n", 1);
  global_dc->set_output_format(new group_counter(*global_dc, true));
  // While the format claims machine-readable stderr, notices to stderr are dropped.
  fnotice(stderr, "hidden %d\n", 2);
  global_dc->set_output_format(new group_counter(*global_dc, false));
  fnotice(stderr, "shown %d\n", 3);
  EXPECT_EQ(captured(), "shown 1\nshown 3\n");
}

TEST_F(DiagnosticTest, NoticesToOtherStreamsAreNeverSilenced) {
  global_dc->set_output_format(new group_counter(*global_dc, true));
  char *text = nullptr;
  size_t size = 0;
  // A memory stream is not stderr, so the notice is written even with a machine-readable format.
  FILE *stream = open_memstream(&text, &size);
  fnotice(stream, "kept %s", "here");
  fclose(stream);
  EXPECT_STREQ(text, "kept here");
  free(text);
}

// Notices are formatted before they are written: short and long texts,
// around the size of the formatting buffer, and a NUL byte inside.
TEST_F(DiagnosticTest, NoticesAreWrittenWholeWhateverTheirLength) {
  // The lengths sit around 512, the size of the formatting buffer, and include 0 and a much longer
  // text.
  for (size_t length : {size_t(0), size_t(1), size_t(510), size_t(511), size_t(512),
                        size_t(513), size_t(5000)}) {
    std::string word(length, 'w');
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    // %c with 0 writes a NUL byte, which is why the check builds the string from text and size.
    fnotice(stream, "%s|%c|", word.c_str(), 0);
    fclose(stream);
    EXPECT_EQ(std::string(text, size), word + "|" + std::string(1, '\0') + "|") << length;
    free(text);
  }
}

TEST_F(DiagnosticTest, AppendedNoteGoesStraightToThePrinter) {
  capture();
  diagnostic_append_note(global_dc, NO_LOCATION, "see %s", "above");
  // The note sits in the printer's buffer until pp_flush writes it out.
  pp_flush(global_dc->printer);
  EXPECT_EQ(captured(), "tolvar: note: see above\n");
  // Appended notes are not counted.
  EXPECT_EQ(global_dc->kind_counts[DIAG_NOTE], 0);
}

TEST_F(DiagnosticTest, AppendedNoteRespectsInhibitNotes) {
  global_dc->inhibit_notes = true;
  capture();
  diagnostic_append_note(global_dc, NO_LOCATION, "hidden");
  pp_flush(global_dc->printer);
  EXPECT_EQ(captured(), "");
}

TEST(DiagnosticDeathTest, NullRichLocationIsAnInternalError) {
  progname = "tolvar";
  global_dc->initialize(0);
  // A null rich_location is reported as an internal error, and the child exits with code 4.
  EXPECT_EXIT(error_at((rich_location *)nullptr, "x"), testing::ExitedWithCode(4),
              "internal compiler error: in error_at");
  global_dc->finish();
}

} // namespace

namespace {

const diagnostic_path *printed_path;
// Callback that only records which path it was handed.
void record_path(diagnostic_context *, const diagnostic_path *path) {
  printed_path = path;
}

TEST_F(DiagnosticTest, DebugReportsThePathThroughThePrinterCallback) {
  // The path is only handed on, never looked into.
  const diagnostic_path *path = reinterpret_cast<const diagnostic_path *>(&printed_path);
  printed_path = nullptr;
  capture();
  debug(const_cast<diagnostic_path *>(path));
  // With no callback set, debug prints only its note.
  EXPECT_EQ(printed_path, nullptr); // no callback set
  global_dc->path_printer_callback = record_path;
  debug(const_cast<diagnostic_path *>(path));
  EXPECT_EQ(captured(), "tolvar: note: debug path\ntolvar: note: debug path\n");
  // The callback got the very pointer passed to debug.
  EXPECT_EQ(printed_path, path);
}

} // namespace

namespace {

TEST_F(DiagnosticTest, NoticesFollowTheChosenOutputFormat) {
  diagnostic_output_format *text = global_dc->output_format;
  // Choosing text with no file name keeps the existing text format object.
  diagnostic_output_format_init(global_dc, nullptr, OUTPUT_FORMAT_TEXT, false);
  EXPECT_EQ(global_dc->output_format, text);

  std::string base = scratch_parent() + "/notices_" + std::to_string(getpid());
  capture();
  // With a JSON file log, notices to stderr are still printed.
  diagnostic_output_format_init(global_dc, base.c_str(), OUTPUT_FORMAT_JSON_FILE, false);
  fnotice(stderr, "with a file log\n");
  // With JSON on stderr, the notice is silenced, so only the first line appears.
  diagnostic_output_format_init(global_dc, nullptr, OUTPUT_FORMAT_JSON_STDERR, false);
  fnotice(stderr, "with a log on stderr\n");
  EXPECT_EQ(captured(), "with a file log\n");
  // Removes the log file that the JSON file format created from the base name.
  remove((base + ".tolvar.json").c_str());
}

} // namespace
