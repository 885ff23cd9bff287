// Tests of the SARIF output formats: every log is validated against the
// published SARIF 2.1.0 schema by python3's jsonschema, and its fields are
// read back with python3's JSON reader.
#include "diagnostics/diagnostic_format_sarif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diagnostic_test_fixture.h"
#include "diagnostics/diagnostic_client_data_hooks.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_diagram.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_path.h"
#include "diagnostics/logical_location.h"
#include "diagnostics/source_location.h"
#include "diagnostics/text-art/canvas.h"
#include "diagnostics/text-art/style.h"
#include "fixed_frames.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

namespace {

// The first answer is "valid" or the schema's complaint; then one answer
// per query (see sarif_check.py).
std::vector<std::string> check_log(const std::string &log,
                                   const std::vector<std::string> &queries) {
  // Writes the log into a fresh scratch directory and builds one shell command: the python3
  // interpreter, the checker script, the schema and the log's path, with each query wrapped in
  // single quotes as its own argument.
  ScratchDir dir;
  std::string path = dir.write("log.sarif", log);
  std::string cmd =
      std::string(TOLVAR_PYTHON3) + " " + SARIF_CHECK + " " + SARIF_SCHEMA + " " + path;
  for (const std::string &q : queries)
    cmd += " '" + q + "'";
  std::vector<std::string> answers;
  // popen runs the command through the shell, so the quoting above is what keeps queries with
  // blanks or brackets as single arguments.
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return answers;
  }
  // The text is read through a duplicate of the pipe's descriptor, so the descriptor handed to
  // read_all is a different one from the one pclose closes.
  std::string text = read_all(dup(fileno(p)));
  pclose(p);
  // Splits the output into lines; text after the last newline is dropped. For example
  // "valid\n[]\n" gives {"valid", "[]"}.
  size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    answers.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // Nothing at all came back, so there is no verdict to check and no answers to return.
  if (answers.empty()) {
    ADD_FAILURE() << "no answer from " << cmd;
    return answers;
  }
  // The schema's verdict comes first; on a mismatch the whole log is printed to help find the bad
  // field. Removing it lines the rest up with the queries by position.
  EXPECT_EQ(answers[0], "valid") << log;
  answers.erase(answers.begin());
  return answers;
}

// Expects each query's answer.
void expect_fields(const std::string &log,
                   const std::vector<std::pair<std::string, std::string>> &fields) {
  // Answers are matched to fields by position, so the queries keep the order of FIELDS.
  std::vector<std::string> queries;
  for (const auto &f : fields)
    queries.push_back(f.first);
  std::vector<std::string> answers = check_log(log, queries);
  // ASSERT stops here when the counts differ, before the loop below could index past the answers.
  ASSERT_EQ(answers.size(), fields.size());
  for (size_t i = 0; i < fields.size(); i++)
    EXPECT_EQ(answers[i], fields[i].second) << "at " << fields[i].first;
}

// What a child run leaves behind, as read by the tests.
struct RunResult {
  // The child's exit status, or -1 when it did not exit normally (for example when it was killed
  // by a signal).
  int exit_code;
  std::string err; // standard error, the log included
};

// Runs BODY in a child with sarif-stderr installed; the context is finished
// when BODY returns, which writes the log. Exits, the working directory and
// the remembered PWD stay in the child.
// N_OPTS, when given, makes room for that many options first.
RunResult sarif_stderr_run(const std::function<void()> &body, bool formatted = false,
                           int n_opts = 0) {
  ChildOutput out = run_in_child(
      [&] {
        // Restarting the context gives it room for N_OPTS options; this has to happen before the
        // SARIF format is installed, since installing binds the format to the context as it
        // stands.
        if (n_opts) {
          global_dc->finish();
          global_dc->initialize(n_opts);
        }
        diagnostic_output_format_init_sarif_stderr(global_dc, formatted);
        body();
        // Finishing the context is what writes the SARIF log to standard error.
        global_dc->finish();
        return std::string();
      },
      true);
  // A child ended by a signal reports -1, which the abort case below expects.
  return {WIFEXITED(out.status) ? WEXITSTATUS(out.status) : -1, out.text};
}

using SarifTest = DiagnosticTest;

// A driver error with no location: error returns rather than exiting, so the exit code stays 0,
// there are no rules, and the location list holds one empty object. The "keys:" queries check the
// order of members as well as their names.
TEST_F(SarifTest, DriverErrorWithoutLocation) {
  RunResult run = sarif_stderr_run([] { error("no input files"); });
  EXPECT_EQ(run.exit_code, 0);
  expect_fields(
      run.err,
      {{"keys:", "[\"$schema\", \"version\", \"runs\"]"},
       {"version", "\"2.1.0\""},
       {"keys:runs.0", "[\"tool\", \"invocations\", \"artifacts\", \"results\"]"},
       {"runs.0.tool",
        "{\"driver\": {\"name\": \"tolvar\", \"version\": \"" TOLVAR_VERSION "\", "
        "\"informationUri\": \"" TOLVAR_DOCUMENTATION_ROOT_URL "\", \"rules\": []}}"},
       {"runs.0.invocations",
        "[{\"executionSuccessful\": true, \"toolExecutionNotifications\": []}]"},
       {"runs.0.artifacts", "[]"},
       {"runs.0.results",
        "[{\"ruleId\": \"error\", \"level\": \"error\", \"message\": {\"text\": \"no "
        "input files\"}, \"locations\": [{}]}]"}});
}

// Runs that end early say so; fatal errors are errors, not warnings.
TEST_F(SarifTest, RunsEndedByErrorsAreNotSuccessful) {
  // Each case has a trace name, the body run in the child, the expected exit code and the expected
  // first result.
  struct {
    const char *name;
    std::function<void()> body;
    int exit_code;
    const char *result;
  } cases[] = {
      {"fatal error", [] { fatal_error(NO_LOCATION, "no input files"); }, 1,
       "{\"ruleId\": \"fatal error\", \"level\": \"error\", \"message\": {\"text\": \"no "
       "input files\"}, \"locations\": [{}]}"},
      {"-Wfatal-errors",
       [] {
         // With fatal errors on, the first error ends the run with exit code 1.
         global_dc->fatal_errors = true;
         error("first");
       },
       1,
       "{\"ruleId\": \"error\", \"level\": \"error\", \"message\": {\"text\": "
       "\"first\"}, \"locations\": [{}]}"},
      {"error limit",
       [] {
         // With a limit of one error, the run ends after the first; the second error never becomes
         // a result.
         global_dc->max_errors = 1;
         error("first");
         error("second");
       },
       1,
       "{\"ruleId\": \"error\", \"level\": \"error\", \"message\": {\"text\": "
       "\"first\"}, \"locations\": [{}]}"},
      {"internal error after errors",
       [] {
         // The earlier error stays the first result, while the internal error leads to exit code
         // 4.
         error("first");
         internal_error("confused");
       },
       4,
       "{\"ruleId\": \"error\", \"level\": \"error\", \"message\": {\"text\": "
       "\"first\"}, \"locations\": [{}]}"},
      {"sorry", [] { sorry("no %s", "way"); }, 0,
       "{\"ruleId\": \"sorry, unimplemented\", \"level\": \"error\", \"message\": "
       "{\"text\": \"no way\"}, \"locations\": [{}]}"},
  };
  // A run counts as successful only when its exit code is 0, so the sorry case, which exits with
  // 0, is successful even though its result has level error.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = sarif_stderr_run(c.body);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // Notices such as "compilation terminated." stay off standard error.
    expect_fields(run.err, {{"runs.0.invocations.0.executionSuccessful",
                             c.exit_code ? "false" : "true"},
                            {"runs.0.results.0", c.result}});
  }
}

// On standard error the log is the only text: what the internal-error path
// says after the error (backtrace, bug-report lines) becomes notifications.
TEST_F(SarifTest, InternalErrorTextGoesIntoTheLogOnly) {
  // The internal error becomes a notification, not a result; its members come in a different order
  // from a result's: locations, message, level.
  const std::string ice = "{\"locations\": [{}], \"message\": {\"text\": \"broken 3\"}, "
                          "\"level\": \"error\"}";
  // Builds the expected note-level notification for one line of text that follows the error.
  auto note = [](const char *text) {
    return "{\"message\": {\"text\": \"" + std::string(text) +
           "\"}, \"level\": \"note\"}";
  };
  // The text of the backtrace frame that fixed_frames supplies; the doubled backslashes are JSON
  // escapes, so the message itself holds a newline and a tab.
  const std::string frame = note("0x20 driver::main\\n\\tdriver/driver.cc:42");
  const std::string tail =
      note("Please submit a full bug report, with preprocessed source (by using "
           "-freport-bug).");
  const std::string include = note("Please include the complete backtrace with any bug "
                                   "report.");
  const std::string see = note("See <" TOLVAR_BUG_REPORT_URL "> for instructions.");
  struct {
    const char *name;
    std::function<void()> body;
    // Expected exit code, with -1 meaning the child was killed by a signal.
    int exit_code; // -1: killed by a signal
    std::string notifications;
  } cases[] = {
      {"with a backtrace", [] { internal_error("broken %d", 3); }, 4,
       "[" + ice + ", " + frame + ", " + tail + ", " + include + ", " + see + "]"},
      {"without a backtrace", [] { internal_error_no_backtrace("broken %d", 3); }, 4,
       "[" + ice + ", " + tail + ", " + see + "]"},
      // -dH aborts after the backtrace; the log is written first.
      {"aborting",
       [] {
         // Aborting on error stops the process right after the backtrace, so the bug-report lines
         // never appear, and the child dies by a signal (-1).
         global_dc->abort_on_error = true;
         internal_error("broken %d", 3);
       },
       -1, "[" + ice + ", " + frame + "]"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = sarif_stderr_run([&] {
      // Static, so the frame source outlives the lambda call and stays valid while the
      // internal-error path reads it in the child.
      static fixed_frames frames;
      set_backtrace_frame_source(&frames);
      c.body();
    });
    EXPECT_EQ(run.exit_code, c.exit_code);
    // check_log reads the whole of standard error as one document.
    expect_fields(run.err,
                  {{"runs.0.invocations.0.executionSuccessful", "false"},
                   {"runs.0.invocations.0.toolExecutionNotifications", c.notifications},
                   {"runs.0.results", "[]"}});
  }
}

// A warning promoted by -Werror keeps its rule id "warning" but gets level error. Notes inside the
// group become relatedLocations of that result rather than results of their own. The error after
// the group is a second result with no related locations, and there is no third result.
TEST_F(SarifTest, PromotedWarningAndNotesOfAGroup) {
  RunResult run = sarif_stderr_run([] {
    global_dc->werror_requested = true;
    {
      auto_diagnostic_group group;
      warning(0, "shadowed");
      inform(NO_LOCATION, "first here");
      inform(NO_LOCATION, "second here");
    }
    error("separate");
  });
  expect_fields(run.err, {{"runs.0.results.0.ruleId", "\"warning\""},
                          {"runs.0.results.0.level", "\"error\""},
                          {"runs.0.results.0.relatedLocations",
                           "[{\"message\": {\"text\": \"first here\"}}, {\"message\": "
                           "{\"text\": \"second here\"}}]"},
                          {"runs.0.results.1.message.text", "\"separate\""},
                          {"runs.0.results.1.relatedLocations", "<absent>"},
                          {"runs.0.results.2", "<absent>"}});
}

// Only option index 7 has a name; every other index yields nullptr. The name is returned as a
// freshly allocated copy.
char *option_name(diagnostic_context *, int option_index, diagnostic_t, diagnostic_t) {
  return option_index == 7 ? xstrdup("-Wseven") : nullptr;
}
// Like option_name: only index 7 has a documentation URL.
char *option_url(diagnostic_context *, int option_index, unsigned) {
  return option_index == 7 ? xstrdup("https://docs.example/seven") : nullptr;
}
// Reports every option as enabled, so warnings of option 7 are emitted.
int option_enabled(int, unsigned, void *) { return 1; }

// Two warnings of the same option give a single rule entry carrying that option's help URL. CWE
// metadata puts a taxa member right after ruleId in the result, and adds a taxonomies member to
// the run, between tool and invocations. CWE 476 is used twice but listed once, and the taxa come
// in ascending order (119 before 476).
TEST_F(SarifTest, OptionsBecomeRulesAndCweNumbersATaxonomy) {
  RunResult run = sarif_stderr_run(
      [] {
        global_dc->set_option_hooks(option_enabled, nullptr, option_name, option_url, 0);
        warning(7, "one");
        warning(7, "two");
        diagnostic_metadata m476, m119;
        m476.add_cwe(476);
        m119.add_cwe(119);
        // A rich location with no line table and no location; the results it gives have no
        // physical location.
        rich_location richloc(nullptr, NO_LOCATION);
        error_meta(&richloc, m476, "null");
        error_meta(&richloc, m119, "overflow");
        error_meta(&richloc, m476, "null again");
      },
      false, 10);
  expect_fields(
      run.err,
      {{"runs.0.tool.driver.rules",
        "[{\"id\": \"-Wseven\", \"helpUri\": \"https://docs.example/seven\"}]"},
       {"runs.0.results.1.ruleId", "\"-Wseven\""},
       {"runs.0.results.2.ruleId", "\"error\""},
       {"keys:runs.0.results.2", "[\"ruleId\", \"taxa\", \"level\", \"message\", "
                                 "\"locations\"]"},
       {"runs.0.results.2.taxa", "[{\"id\": \"476\", \"toolComponent\": {\"name\": "
                                 "\"cwe\"}}]"},
       {"keys:runs.0", "[\"tool\", \"taxonomies\", \"invocations\", \"artifacts\", "
                       "\"results\"]"},
       {"runs.0.taxonomies",
        "[{\"name\": \"CWE\", \"version\": \"4.7\", \"organization\": \"MITRE\", "
        "\"shortDescription\": {\"text\": \"The MITRE Common Weakness Enumeration\"}, "
        "\"taxa\": [{\"id\": \"119\", \"helpUri\": "
        "\"https://cwe.mitre.org/data/definitions/119.html\"}, {\"id\": \"476\", "
        "\"helpUri\": \"https://cwe.mitre.org/data/definitions/476.html\"}]}]"}});
}

// ---- Source locations ----

// A table of several files, each entered with all its lines.
struct files_table : owned_line_table {
  // A line table owned by the fixture, into which files are entered one after another.
  files_table() : owned_line_table(5) {}
  const line_map_ordinary *enter(const char *name, int lines) {
    const line_map_ordinary *map =
        linemap_check_ordinary(linemap_add(&set, LC_ENTER, 0, name, 1));
    // One line more, so that the next file starts after every column.
    for (int line = 1; line <= lines + 1; line++)
      linemap_line_start(&set, line, 100);
    return map;
  }
  // The location of LINE and COLUMN, in bytes, within the file map MAP.
  location_t pos(const line_map_ordinary *map, int line, int column) {
    return linemap_position_for_line_and_column(&set, map, line, column);
  }
};

const char source_text[] = "int main(void) {\n"
                           "\tint x = y;\n"
                           "  return x;\n"
                           "}\n";

// Runs diagnostics on real source files. Relative names resolve against a working directory whose
// name needs percent-encoding, and one file lies outside that directory under an absolute path.
class SarifSourceTest : public SarifTest {
protected:
  // The working directory has a blank and a '#' in its name, as has the
  // relative source file in it.
  void SetUp() override {
    SarifTest::SetUp();
    m_cwd = m_dir.at("work dir#1");
    m_dir.write("work dir#1/src/a b#1.c", source_text);
    // An absolute path outside the working directory, for files that need no base URI.
    m_abs = m_dir.write("abs.c", "char c;\n");
  }

  // BODY's diagnostics in a child working in m_cwd, with the line table.
  RunResult run(const std::function<void(files_table &)> &body) {
    return sarif_stderr_run([&] {
      // Both the directory and PWD are set, because the base URI that is reported comes from the
      // working directory. Exit code 9 marks a failed setup.
      if (chdir(m_cwd.c_str()) != 0 || setenv("PWD", m_cwd.c_str(), 1) != 0)
        _exit(9);
      files_table table;
      // Diagnostics resolve locations through the global table, so it points at this local table
      // only for as long as the table exists. Finishing before resetting it writes the log while
      // the table is still valid.
      line_table = &table.set;
      body(table);
      global_dc->finish();
      line_table = nullptr;
    });
  }

  ScratchDir m_dir;
  std::string m_cwd;
  std::string m_abs;
};

TEST_F(SarifSourceTest, RegionsColumnsAndArtifacts) {
  std::string abs = m_abs;
  RunResult r = run([&](files_table &t) {
    const line_map_ordinary *src = t.enter("src/a b#1.c", 4);
    // x .. y on line 2, after a tab: display columns are 7 more than bytes.
    location_t range =
        t.set.make_location(t.pos(src, 2, 10), t.pos(src, 2, 6), t.pos(src, 2, 10));
    error_at(range, "one line");
    location_t two_lines =
        t.set.make_location(t.pos(src, 2, 2), t.pos(src, 2, 2), t.pos(src, 3, 10));
    warning_at(two_lines, 0, "two lines");
    // Column 0 means "no column", so the region holds only startLine.
    inform(t.pos(src, 4, 0), "no column");
    const line_map_ordinary *absmap = t.enter(abs.c_str(), 1);
    error_at(t.pos(absmap, 1, 1), "absolute");
    // missing.c is never written, so its context region has no snippet and its artifact has no
    // contents.
    const line_map_ordinary *missing = t.enter("missing.c", 2);
    error_at(t.pos(missing, 2, 3), "unreadable");
  });
  // The expected base URI is the working directory with its blank and '#' percent-encoded, with a
  // trailing slash.
  std::string abs_uri = "\"" + abs + "\"";
  std::string cwd_uri = m_cwd;
  cwd_uri.replace(cwd_uri.find(' '), 1, "%20");
  cwd_uri.replace(cwd_uri.find('#'), 1, "%23");
  std::string pl = "runs.0.results.";
  // Artifacts are listed once each, in the order first used. Only files relative to the working
  // directory carry uriBaseId PWD, and originalUriBaseIds sits between invocations and artifacts.
  expect_fields(
      r.err,
      {{pl + "0.locations.0.physicalLocation",
        "{\"artifactLocation\": {\"uri\": \"src/a%20b%231.c\", \"uriBaseId\": \"PWD\"}, "
        "\"region\": {\"startLine\": 2, \"startColumn\": 13, \"endColumn\": 18}, "
        "\"contextRegion\": {\"startLine\": 2, \"snippet\": {\"text\": \"\\tint x = "
        "y;\\n\"}}}"},
       {pl + "1.locations.0.physicalLocation.region",
        "{\"startLine\": 2, \"startColumn\": 9, \"endLine\": 3, \"endColumn\": 11}"},
       {pl + "1.locations.0.physicalLocation.contextRegion",
        "{\"startLine\": 2, \"endLine\": 3, \"snippet\": {\"text\": \"\\tint x = y;\\n  "
        "return x;\\n\"}}"},
       {pl + "2.level", "\"note\""},
       {pl + "2.locations.0.physicalLocation.region", "{\"startLine\": 4}"},
       {pl + "3.locations.0.physicalLocation.artifactLocation",
        "{\"uri\": " + abs_uri + "}"},
       {pl + "4.locations.0.physicalLocation",
        "{\"artifactLocation\": {\"uri\": \"missing.c\", \"uriBaseId\": \"PWD\"}, "
        "\"region\": {\"startLine\": 2, \"startColumn\": 3, \"endColumn\": 4}, "
        "\"contextRegion\": {\"startLine\": 2}}"},
       {"runs.0.originalUriBaseIds", "{\"PWD\": {\"uri\": \"file://" + cwd_uri + "/\"}}"},
       {"keys:runs.0", "[\"tool\", \"invocations\", \"originalUriBaseIds\", "
                       "\"artifacts\", \"results\"]"},
       {"runs.0.artifacts",
        "[{\"location\": {\"uri\": \"src/a%20b%231.c\", \"uriBaseId\": \"PWD\"}, "
        "\"contents\": {\"text\": \"int main(void) {\\n\\tint x = y;\\n  return "
        "x;\\n}\\n\"}}, "
        "{\"location\": {\"uri\": " +
            abs_uri +
            "}, \"contents\": {\"text\": \"char c;\\n\"}}, "
            "{\"location\": {\"uri\": \"missing.c\", \"uriBaseId\": \"PWD\"}}]"}});
}

// When every file is absolute, the run has no originalUriBaseIds at all.
TEST_F(SarifSourceTest, AbsoluteFilesNeedNoBase) {
  std::string abs = m_abs;
  RunResult r = run([&](files_table &t) {
    error_at(t.pos(t.enter(abs.c_str(), 1), 1, 6), "only absolute");
  });
  expect_fields(r.err, {{"runs.0.originalUriBaseIds", "<absent>"},
                        {"runs.0.artifacts.0.location", "{\"uri\": \"" + abs + "\"}"}});
}

// The range starts in one file and ends in another, so the physical location keeps only the
// caret's file, with neither a region nor a context region.
TEST_F(SarifSourceTest, RangeOverTwoFilesHasNoRegion) {
  std::string abs = m_abs;
  RunResult r = run([&](files_table &t) {
    location_t in_src = t.pos(t.enter("src/a b#1.c", 4), 1, 5);
    location_t in_abs = t.pos(t.enter(abs.c_str(), 1), 1, 2);
    error_at(t.set.make_location(in_src, in_src, in_abs), "across");
  });
  expect_fields(r.err, {{"runs.0.results.0.locations.0.physicalLocation",
                         "{\"artifactLocation\": {\"uri\": \"src/a%20b%231.c\", "
                         "\"uriBaseId\": \"PWD\"}}"}});
}

// The replacement of y (byte 10, display 17) deletes 17..18. An insertion deletes an empty region
// whose start equals its end, here 3..3. A removal inserts empty text. All three edits go into one
// artifactChanges entry for the file, in the order they were added.
TEST_F(SarifSourceTest, FixItsReplaceRegions) {
  RunResult r = run([&](files_table &t) {
    const line_map_ordinary *src = t.enter("src/a b#1.c", 4);
    rich_location richloc(&t.set, t.pos(src, 2, 10));
    richloc.add_fixit_replace(source_range{t.pos(src, 2, 10), t.pos(src, 2, 10)},
                              "z + 1");
    richloc.add_fixit_insert_before(t.pos(src, 3, 3), "(void)");
    richloc.add_fixit_remove(source_range{t.pos(src, 3, 10), t.pos(src, 3, 10)});
    error_at(&richloc, "fix me");
  });
  expect_fields(
      r.err,
      {{"runs.0.results.0.fixes",
        "[{\"artifactChanges\": [{\"artifactLocation\": {\"uri\": \"src/a%20b%231.c\", "
        "\"uriBaseId\": \"PWD\"}, \"replacements\": ["
        "{\"deletedRegion\": {\"startLine\": 2, \"startColumn\": 17, \"endColumn\": 18}, "
        "\"insertedContent\": {\"text\": \"z + 1\"}}, "
        "{\"deletedRegion\": {\"startLine\": 3, \"startColumn\": 3, \"endColumn\": 3}, "
        "\"insertedContent\": {\"text\": \"(void)\"}}, "
        "{\"deletedRegion\": {\"startLine\": 3, \"startColumn\": 10, \"endColumn\": "
        "11}, \"insertedContent\": {\"text\": \"\"}}]}]}]"}});
}

// An event that knows what it means and adds a property.
class call_event : public diagnostic_event {
public:
  // An event with a stack depth of 2, which becomes its nestingLevel. Its meaning becomes the
  // kinds list ["call", "function", "true"], and its description "call" becomes the location's
  // message.
  explicit call_event(location_t loc) : m_loc(loc) {}
  location_t get_location() const override { return m_loc; }
  void *get_fndecl() const override { return nullptr; }
  int get_stack_depth() const override { return 2; }
  label_string get_desc(bool) const override { return {xstrdup("call"), true}; }
  const logical_location *get_logical_location() const override { return nullptr; }
  meaning get_meaning() const override {
    return meaning(VERB_call, NOUN_function, PROPERTY_true);
  }
  unsigned get_thread_id() const override { return 0; }
  // The property added here is the first member of the thread-flow location in the expected
  // output.
  void maybe_add_sarif_properties(sarif_object &obj) const override {
    obj.get_or_create_properties().set_integer("tolvar/depth", 2);
  }

private:
  location_t m_loc;
};

// A path of exactly one event on one thread named "solo"; the index arguments are ignored because
// there is only one of each.
class one_event_path : public diagnostic_path {
public:
  explicit one_event_path(location_t loc) : m_event(loc), m_thread("solo") {}
  unsigned num_events() const override { return 1; }
  const diagnostic_event &get_event(int) const override { return m_event; }
  unsigned num_threads() const override { return 1; }
  const diagnostic_thread &get_thread(unsigned) const override { return m_thread; }

private:
  call_event m_event;
  simple_diagnostic_thread m_thread;
};

// The path's first thread is reported as "main" even though only "worker" is added. executionOrder
// counts events across all threads in the order added (1, 2, 3), while each thread flow lists only
// its own events. The event with NO_LOCATION keeps only its message. %qs puts the argument in
// single quotes.
TEST_F(SarifSourceTest, PathsBecomeCodeFlowsWithThreads) {
  RunResult r = run([&](files_table &t) {
    const line_map_ordinary *src = t.enter("src/a b#1.c", 4);
    pretty_printer event_pp;
    simple_diagnostic_path path(&event_pp);
    path.add_thread("worker");
    path.add_event(t.pos(src, 1, 5), nullptr, 0, "entry to %qs", "main");
    path.add_thread_event(1, t.pos(src, 2, 10), nullptr, 1, "use of %qs", "y");
    path.add_event(NO_LOCATION, nullptr, 0, "return");
    rich_location richloc(&t.set, t.pos(src, 2, 10));
    richloc.set_path(&path);
    error_at(&richloc, "path");

    one_event_path other(t.pos(src, 3, 3));
    rich_location richloc2(&t.set, t.pos(src, 3, 3));
    richloc2.set_path(&other);
    error_at(&richloc2, "meaning");

    // A path with no events: a code flow needs at least one thread flow, which needs at least one
    // event, so no codeFlows member is written.
    simple_diagnostic_path empty(&event_pp);
    rich_location richloc3(&t.set, t.pos(src, 3, 3));
    richloc3.set_path(&empty);
    error_at(&richloc3, "no events");
  });
  std::string flows = "runs.0.results.0.codeFlows.0.threadFlows.";
  expect_fields(
      r.err,
      {{"keys:runs.0.results.0", "[\"ruleId\", \"level\", \"message\", \"locations\", "
                                 "\"codeFlows\"]"},
       {flows + "0.id", "\"main\""},
       {flows + "0.locations.0",
        "{\"location\": {\"physicalLocation\": {\"artifactLocation\": {\"uri\": "
        "\"src/a%20b%231.c\", \"uriBaseId\": \"PWD\"}, \"region\": {\"startLine\": 1, "
        "\"startColumn\": 5, \"endColumn\": 6}, \"contextRegion\": {\"startLine\": 1, "
        "\"snippet\": {\"text\": \"int main(void) {\\n\"}}}, \"message\": {\"text\": "
        "\"entry to 'main'\"}}, \"nestingLevel\": 0, \"executionOrder\": 1}"},
       {flows + "0.locations.1",
        "{\"location\": {\"message\": {\"text\": \"return\"}}, \"nestingLevel\": 0, "
        "\"executionOrder\": 3}"},
       {flows + "1.id", "\"worker\""},
       {flows + "1.locations.0.location.message.text", "\"use of 'y'\""},
       {flows + "1.locations.0.nestingLevel", "1"},
       {flows + "1.locations.0.executionOrder", "2"},
       {flows + "2", "<absent>"},
       {"runs.0.results.1.codeFlows.0.threadFlows.0",
        "{\"id\": \"solo\", \"locations\": [{\"properties\": {\"tolvar/depth\": 2}, "
        "\"location\": {\"physicalLocation\": {\"artifactLocation\": {\"uri\": "
        "\"src/a%20b%231.c\", \"uriBaseId\": \"PWD\"}, \"region\": {\"startLine\": 3, "
        "\"startColumn\": 3, \"endColumn\": 4}, \"contextRegion\": {\"startLine\": 3, "
        "\"snippet\": {\"text\": \"  return x;\\n\"}}}, \"message\": {\"text\": "
        "\"call\"}}, \"kinds\": [\"call\", \"function\", \"true\"], \"nestingLevel\": 2, "
        "\"executionOrder\": 1}]}"},
       // A code flow needs a thread flow, which needs an event.
       {"runs.0.results.2.codeFlows", "<absent>"}});
}

// ---- What the program says about itself ----

class named_location : public logical_location {
public:
  // A function's logical location. Since its internal name is nullptr, the expected entry has no
  // member for it.
  const char *get_short_name() const override { return "f"; }
  const char *get_name_with_scope() const override { return "ns::f"; }
  const char *get_internal_name() const override { return nullptr; }
  logical_location_kind get_kind() const override {
    return LOGICAL_LOCATION_KIND_FUNCTION;
  }
};

// A plugin with no full name, so its extension entry has only a name and a version.
class test_plugin : public client_version_info::plugin {
public:
  const char *get_short_name() const override { return "lint"; }
  char *maybe_make_full_name() const override { return nullptr; }
  const char *get_version() const override { return "0.1"; }
};

// Supplies the driver's name, full name, version and information URI, which replace the program's
// own.
class test_version_info : public client_version_info {
public:
  const char *get_tool_name() const override { return "probe"; }
  char *maybe_make_full_name() const override { return xstrdup("Probe 2"); }
  const char *get_version_string() const override { return "2"; }
  char *maybe_make_version_url() const override {
    return xstrdup("https://probe.example/2");
  }
  // The plugin exists only for the duration of the visit, so the visitor must use it inside
  // on_plugin.
  void for_each_plugin(plugin_visitor &v) const override {
    test_plugin p;
    v.on_plugin(p);
  }
};

// Client hooks that give the version info, the same logical location for every diagnostic, "c" as
// the language of every file, and one extra invocation property.
class test_hooks : public diagnostic_client_data_hooks {
public:
  const client_version_info *get_any_version_info() const override { return &m_info; }
  const logical_location *get_current_logical_location() const override {
    return &m_location;
  }
  const char *maybe_get_sarif_source_language(const char *) const override { return "c"; }
  void add_sarif_invocation_properties(sarif_object &invocation) const override {
    invocation.get_or_create_properties().set_bool("probed", true);
  }

private:
  test_version_info m_info;
  named_location m_location;
};

TEST_F(SarifSourceTest, ClientHooksDescribeToolLocationsAndLanguages) {
  RunResult r = run([&](files_table &t) {
    global_dc->set_client_data_hooks(new test_hooks);
    error_at(t.pos(t.enter("src/a b#1.c", 4), 1, 1), "hooked");
  });
  expect_fields(
      r.err,
      {{"runs.0.tool",
        "{\"driver\": {\"name\": \"probe\", \"fullName\": \"Probe 2\", \"version\": "
        "\"2\", \"informationUri\": \"https://probe.example/2\", \"rules\": []}, "
        "\"extensions\": [{\"name\": \"lint\", \"version\": \"0.1\"}]}"},
       {"runs.0.results.0.locations.0.logicalLocations",
        "[{\"name\": \"f\", \"fullyQualifiedName\": \"ns::f\", \"kind\": \"function\"}]"},
       {"runs.0.artifacts.0.sourceLanguage", "\"c\""},
       {"runs.0.invocations.0.properties", "{\"probed\": true}"}});
}

// A 3 by 2 canvas with 'a' at the top left and 'b' at the bottom right. The group attaches the
// diagram to the "drawn" result as a related location: its text is the alternative text, and its
// markdown is the canvas as a code block indented by four spaces, with nothing after the last
// painted cell of each row.
TEST_F(SarifTest, DiagramsBecomeRelatedMarkdown) {
  RunResult run = sarif_stderr_run(
      [] {
        text_art::style_manager sm;
        text_art::canvas canvas({3, 2}, sm);
        canvas.paint({0, 0}, text_art::styled_unichar('a'));
        canvas.paint({2, 1}, text_art::styled_unichar('b'));
        diagnostic_diagram diagram(canvas, "a and b");
        auto_diagnostic_group group;
        error("drawn");
        global_dc->emit_diagram(diagram);
      },
      true);
  expect_fields(run.err, {{"runs.0.results.0.relatedLocations",
                           "[{\"message\": {\"text\": \"a and b\", \"markdown\": "
                           "\"    a\\n      b\\n\"}}]"}});
}

// A non-null callback, so the test can see that installing the format clears it.
void unused_path_printer(diagnostic_context *, const diagnostic_path *) {}

// Installing the format runs in the test process itself, not in a child. The stderr variant
// switches off the text-only features (path printing, CWE and rule display, option names, colour),
// takes over internal errors, and silences notices sent to standard error.
TEST_F(SarifTest, InstallingTakesOverStandardErrorAndInternalErrors) {
  global_dc->path_printer_callback = unused_path_printer;
  global_dc->show_cwe = global_dc->show_rules = global_dc->show_option_requested = true;
  global_dc->printer->show_color = true;
  diagnostic_output_format_init(global_dc, nullptr, OUTPUT_FORMAT_SARIF_STDERR, true);
  EXPECT_EQ(global_dc->path_printer_callback, nullptr);
  EXPECT_FALSE(global_dc->show_cwe || global_dc->show_rules ||
               global_dc->show_option_requested || global_dc->printer->show_color);
  EXPECT_EQ(global_dc->ice_handler_callback, sarif_ice_handler);
  EXPECT_TRUE(global_dc->output_format->machine_readable_stderr_p());
  capture();
  fnotice(stderr, "silenced\n");
  EXPECT_EQ(captured(), "");
  // The file variant leaves standard error to notices.
  ScratchDir dir;
  capture();
  // Replacing the stderr format writes its log to standard error at once; that log has no results.
  diagnostic_output_format_init(global_dc, dir.at("x").c_str(), OUTPUT_FORMAT_SARIF_FILE,
                                false);
  std::string replaced_log = captured();
  EXPECT_FALSE(global_dc->output_format->machine_readable_stderr_p());
  expect_fields(replaced_log, {{"runs.0.results", "[]"}});
  // Written while its directory is still there.
  global_dc->finish();
  global_dc->initialize(0);
}

// ---- The file variant ----

TEST_F(SarifTest, FileVariantNamesItsLogAfterTheBase) {
  ScratchDir dir;
  std::string base = dir.at("out");
  diagnostic_output_format_init(global_dc, base.c_str(), OUTPUT_FORMAT_SARIF_FILE, false);
  capture();
  error("to file");
  // The log goes elsewhere, so notices still reach standard error.
  fnotice(stderr, "notice\n");
  global_dc->finish();
  EXPECT_EQ(captured(), "notice\n");
  // Resets the context before the checks below, so that a failed expectation leaves no SARIF
  // format installed.
  global_dc->initialize(0);
  expect_fields(read_file(base + ".sarif"),
                {{"runs.0.results.0.message.text", "\"to file\""}});

  // Without a base name the program's name stands in.
  std::string log = child_result([&] {
    // The chdir happens in the child, so the test process keeps its own working directory; with no
    // base, the log is "tolvar.sarif" in the working directory.
    if (chdir(dir.path.c_str()) != 0)
      return std::string("chdir failed");
    diagnostic_output_format_init_sarif_file(global_dc, false, nullptr);
    global_dc->finish();
    return read_file("tolvar.sarif");
  });
  expect_fields(log, {{"runs.0.results", "[]"}});

  // An unwritable log is reported, and the run goes on.
  std::string blocked = dir.at("blocked");
  // A directory with the log's own name makes opening it fail. finish then reports the failure
  // with the system's reason on standard error, and returns normally.
  ASSERT_EQ(mkdir((blocked + ".sarif").c_str(), 0700), 0);
  diagnostic_output_format_init_sarif_file(global_dc, true, blocked.c_str());
  capture();
  global_dc->finish();
  EXPECT_EQ(captured(), "error: unable to open '" + blocked +
                            ".sarif' for writing: Is a directory\n");
  global_dc->initialize(0);
}

// The file is written first; standard error keeps the text that follows.
TEST_F(SarifTest, InternalErrorWritesTheFileFirst) {
  // Unlike the stderr variant, the file gets only the internal error's own message as a
  // notification. The banner, the backtrace frames and the bug-report lines stay plain text on
  // standard error, and the exit code is 4.
  ScratchDir dir;
  std::string base = dir.at("ice");
  ChildOutput out = run_in_child(
      [&] {
        static fixed_frames frames;
        set_backtrace_frame_source(&frames);
        diagnostic_output_format_init_sarif_file(global_dc, false, base.c_str());
        internal_error("gone");
        return std::string();
      },
      true);
  EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 4);
  EXPECT_EQ(out.text, std::string("Internal compiler error:\n") + fixed_frames_text +
                          "Please submit a full bug report, with preprocessed source "
                          "(by using -freport-bug).\n"
                          "Please include the complete backtrace with any bug report.\n"
                          "See <" TOLVAR_BUG_REPORT_URL "> for instructions.\n");
  expect_fields(
      read_file(base + ".sarif"),
      {{"runs.0.invocations.0.executionSuccessful", "false"},
       {"runs.0.invocations.0.toolExecutionNotifications.0.message.text", "\"gone\""},
       {"runs.0.invocations.0.toolExecutionNotifications.1", "<absent>"}});
}

// Slashes and the unreserved characters (letters, digits, '~', '_', '-', '.') pass through. Every
// other byte, including '%' itself, becomes '%' and two uppercase hex digits, and each byte of a
// multi-byte character is encoded on its own.
TEST(SarifUriTest, PercentEncodesAllButUnreservedAndSlashes) {
  struct {
    const char *name;
    const char *uri;
  } cases[] = {
      // clang-format off
      {"src/a.c", "src/a.c"},
      {"/tmp/a b#c.c", "/tmp/a%20b%23c.c"},
      {"x%y?z:w", "x%25y%3Fz%3Aw"},
      {"~_-.", "~_-."},
      {"caf\xc3\xa9.c", "caf%C3%A9.c"},
      // clang-format on
  };
  for (auto &c : cases) {
    // The URI is returned in malloc'd memory, which the caller frees.
    char *uri = sarif_uri_from_file_name(c.name);
    EXPECT_STREQ(uri, c.uri) << c.name;
    free(uri);
  }
}

} // namespace
