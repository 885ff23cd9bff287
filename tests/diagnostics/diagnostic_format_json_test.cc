// Tests of the JSON output format: the documents it writes, grouping,
// replacement of the format, and the file variant.
#include "diagnostics/diagnostic_format_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "diagnostic_test_fixture.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/json.h"
#include "diagnostics/urlifier.h"
#include "fixed_frames.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "tests/support/scratch_dir.h"

namespace {

// Runs BODY in a child process and returns its standard error; *STATUS gets
// the child's exit code.
template <typename F> std::string stderr_of_child(F body, int *status) {
  // mkstemp rewrites the XXXXXX in place, so it needs the string's own writable buffer.
  std::string name = scratch_parent() + "/json_format_stderr_XXXXXX";
  int fd = mkstemp(name.data());
  const char *path = name.c_str();
  EXPECT_GE(fd, 0);
  // Flushed before fork so that text buffered in the parent is not written a second time by the
  // child into the captured file.
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    // Only the child's standard error goes to the file; the parent's stays as it was.
    dup2(fd, 2);
    body();
    // _exit skips the copied test process's exit handlers and destructors, so a body that returns
    // yields status 0.
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  std::stringstream text;
  // Opened again by path, so the reading starts at the beginning of the file whatever the child
  // left the shared offset at.
  text << std::ifstream(path).rdbuf();
  close(fd);
  unlink(path);
  return text.str();
}

class JsonFormatTest : public DiagnosticTest {
protected:
  // Installing a format destroys the current one, which writes its log.
  std::string replace_format() {
    // Capture starts before the new format is installed, because destroying the old one is what
    // writes its document.
    capture();
    diagnostic_output_format_init_json_stderr(global_dc, false);
    return captured();
  }
};

TEST_F(JsonFormatTest, FatalErrorDocumentOfADriver) {
  struct {
    bool formatted;
    const char *document;
  } cases[] = {
      {false, "[{\"kind\": \"fatal error\", \"message\": \"no input files\", "
              "\"children\": [], \"column-origin\": 1, \"locations\": [], "
              "\"escape-source\": false}]\n"},
      {true, "[{\"kind\": \"fatal error\",\n"
             "  \"message\": \"no input files\",\n"
             "  \"children\": [],\n"
             "  \"column-origin\": 1,\n"
             "  \"locations\": [],\n"
             "  \"escape-source\": false}]\n"},
  };
  for (auto &c : cases) {
    int status;
    std::string out = stderr_of_child(
        [&] {
          // Runs in the child because fatal_error ends the process, which would otherwise end the
          // test runner.
          diagnostic_output_format_init_json_stderr(global_dc, c.formatted);
          fatal_error(NO_LOCATION, "no input files");
        },
        &status);
    // Status 1, and standard error holds only the document: "compilation terminated" is a notice
    // and stays silent.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, c.document);
  }
}

TEST_F(JsonFormatTest, ReplacedFormatWritesItsLogFirst) {
  diagnostic_output_format_init_json_stderr(global_dc, false);
  // A format that reported nothing still writes an empty array.
  EXPECT_EQ(replace_format(), "[]\n");
  capture();
  error("one");
  // Plain notices are silenced while JSON goes to standard error.
  fnotice(stderr, "notice\n");
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(replace_format(),
            "[{\"kind\": \"error\", \"message\": \"one\", \"children\": [], "
            "\"column-origin\": 1, \"locations\": [], \"escape-source\": false}]\n");
}

// An internal error writes the document as its path ends: on standard error
// the document is all there is (the backtrace and the bug-report lines are
// notices, silent there); a file gets it while the text goes to standard error.
TEST_F(JsonFormatTest, InternalErrorWritesTheDocument) {
  const std::string earlier =
      "{\"kind\": \"warning\", \"message\": \"earlier\", \"children\": [], "
      "\"column-origin\": 1, \"locations\": [], \"escape-source\": false}";
  const std::string ice =
      "{\"kind\": \"internal compiler error\", \"message\": \"broken 3\", \"children\": "
      "[], "
      "\"column-origin\": 1, \"locations\": [], \"escape-source\": false}";
  const std::string document = "[" + earlier + ", " + ice + "]\n";
  struct {
    const char *name;
    void (*body)();
    int status; // -1: killed by a signal
  } cases[] = {
      {"with a backtrace", [] { internal_error("broken %d", 3); }, 4},
      {"without a backtrace", [] { internal_error_no_backtrace("broken %d", 3); }, 4},
      {"aborting",
       [] {
         // Even when aborting, the document with both diagnostics is written before the signal.
         global_dc->abort_on_error = true;
         internal_error("broken %d", 3);
       },
       -1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    int status;
    std::string out = stderr_of_child(
        [&] {
          // Static, so the registered source stays valid for as long as the child runs.
          static fixed_frames frames;
          set_backtrace_frame_source(&frames);
          diagnostic_output_format_init_json_stderr(global_dc, false);
          warning(0, "earlier");
          c.body();
        },
        &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, document);
  }

  // The file variant writes to base plus ".tolvar.json", and text notices still go to standard
  // error.
  std::string name = scratch_parent() + "/json_format_ice_XXXXXX";
  int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  close(fd);
  const char *base = name.c_str();
  std::string log = name + ".tolvar.json";
  int status;
  std::string out = stderr_of_child(
      [&] {
        static fixed_frames frames;
        set_backtrace_frame_source(&frames);
        diagnostic_output_format_init_json_file(global_dc, false, base);
        warning(0, "earlier");
        internal_error("broken %d", 3);
      },
      &status);
  EXPECT_EQ(status, 4);
  // Standard error gets the frames and the bug-report lines as text, while the internal error's
  // message appears only in the document.
  EXPECT_EQ(out, std::string(fixed_frames_text) +
                     "Please submit a full bug report, with preprocessed source (by "
                     "using -freport-bug).\n"
                     "Please include the complete backtrace with any bug report.\n"
                     "See <" TOLVAR_BUG_REPORT_URL "> for instructions.\n");
  EXPECT_EQ(read_file(log), document);
  unlink(log.c_str());
  unlink(base);
}

TEST_F(JsonFormatTest, GroupsNestTheirFollowingDiagnostics) {
  diagnostic_output_format_init_json_stderr(global_dc, false);
  {
    // The note reported inside the group becomes a child of the error; the warning after the group
    // stays a top-level entry.
    auto_diagnostic_group group;
    error("first");
    inform(NO_LOCATION, "about %qs", "first");
  }
  warning(0, "second");
  EXPECT_EQ(replace_format(),
            "[{\"kind\": \"error\", \"message\": \"first\", \"children\": "
            "[{\"kind\": \"note\", \"message\": \"about 'first'\", \"locations\": [], "
            "\"escape-source\": false}], \"column-origin\": 1, \"locations\": [], "
            "\"escape-source\": false}, "
            "{\"kind\": \"warning\", \"message\": \"second\", \"children\": [], "
            "\"column-origin\": 1, \"locations\": [], \"escape-source\": false}]\n");
}

// Only option 7 has a name and a page, so only the warning reported with option 7 gains "option"
// and "option_url" keys.
char *option_name(diagnostic_context *, int option_index, diagnostic_t, diagnostic_t) {
  return option_index == 7 ? xstrdup("-Wseven") : nullptr;
}
char *option_url(diagnostic_context *, int option_index, unsigned) {
  return option_index == 7 ? xstrdup("https://docs/seven") : nullptr;
}
int option_enabled(int, unsigned, void *) { return 1; }

class quoted_urlifier : public urlifier {
public:
  // Every quoted text gets the same link.
  char *get_url_for_quoted_text(const char *, size_t) const override {
    return xstrdup("http://u");
  }
};

TEST_F(JsonFormatTest, OptionsColoursAndLinks) {
  // Room for option 7.
  global_dc->finish();
  global_dc->initialize(10);
  global_dc->set_option_hooks(option_enabled, nullptr, option_name, option_url, 0);
  global_dc->show_option_requested = true;
  global_dc->show_cwe = true;
  global_dc->printer->show_color = true;
  // The link format stays on after colour is switched off: the expected message wraps the quoted
  // -Wall in ESC ]8;; ... BEL sequences.
  global_dc->printer->url_format = URL_FORMAT_BEL;
  global_dc->set_urlifier(new quoted_urlifier);
  diagnostic_output_format_init_json_stderr(global_dc, false);
  // Colour and the option suffix of text output are switched off.
  EXPECT_FALSE(global_dc->printer->show_color);
  EXPECT_FALSE(global_dc->show_option_requested);
  EXPECT_FALSE(global_dc->show_cwe);

  warning(7, "use %qs", "-Wall");
  rich_location richloc(nullptr, PREDEFINED_LOCATION);
  richloc.set_escape_on_output(true);
  diagnostic_metadata metadata;
  // The CWE number appears under "metadata", even though show_cwe has been switched off.
  metadata.add_cwe(476);
  error_meta(&richloc, metadata, "meta");
  std::string log = replace_format();
  EXPECT_EQ(
      log, "[{\"kind\": \"warning\", \"message\": \"use '\\u001b]8;;http://u\\u0007-Wall"
           "\\u001b]8;;\\u0007'\", \"option\": \"-Wseven\", \"option_url\": "
           "\"https://docs/seven\", \"children\": [], \"column-origin\": 1, "
           "\"locations\": [], \"escape-source\": false}, "
           "{\"kind\": \"error\", \"message\": \"meta\", \"children\": [], "
           "\"column-origin\": 1, \"locations\": [{\"caret\": {\"file\": \"<built-in>\", "
           "\"line\": 0, \"display-column\": -1, \"byte-column\": -1, \"column\": -1}}], "
           "\"metadata\": {\"cwe\": 476}, \"escape-source\": true}]\n");
}

TEST_F(JsonFormatTest, LocationObjectFollowsColumnSettings) {
  global_dc->column_unit_setting = COLUMN_UNIT_BYTE;
  global_dc->column_origin = 0;
  json::object *loc = json_from_expanded_location(global_dc, NO_LOCATION);
  pretty_printer pp;
  loc->print(&pp, false);
  EXPECT_STREQ(pp_formatted_text(&pp),
               "{\"line\": 0, \"display-column\": -1, \"byte-column\": -1, "
               "\"column\": -1}");
  // The returned object belongs to the caller.
  delete loc;
}

class JsonFileTest : public DiagnosticTest {
protected:
  ScratchDir m_scratch;
  // Initialised after m_scratch because members are initialised in declaration order and m_scratch
  // comes first.
  const std::string m_dir = m_scratch.path;
};

TEST_F(JsonFileTest, WritesBaseNameDotJson) {
  std::string base = std::string(m_dir) + "/out";
  diagnostic_output_format_init_json_file(global_dc, false, base.c_str());
  capture();
  error("to file");
  // Notices still reach standard error: the log goes elsewhere.
  fnotice(stderr, "notice\n");
  // Replacing the file format destroys it, and that is when the document is written to the file.
  diagnostic_output_format_init_json_stderr(global_dc, false);
  EXPECT_EQ(captured(), "notice\n");
  EXPECT_EQ(read_file(base + ".tolvar.json"),
            "[{\"kind\": \"error\", \"message\": \"to file\", \"children\": [], "
            "\"column-origin\": 1, \"locations\": [], \"escape-source\": false}]\n");
}

TEST_F(JsonFileTest, UnwritablePathIsReported) {
  std::string base = std::string(m_dir) + "/out";
  // A directory in place of the log file makes opening it for writing fail.
  ASSERT_EQ(mkdir((base + ".tolvar.json").c_str(), 0700), 0);
  diagnostic_output_format_init_json_file(global_dc, true, base.c_str());
  error("lost");
  capture();
  // The failure is reported as an error when the file format is replaced, with the system's reason
  // appended.
  diagnostic_output_format_init_json_stderr(global_dc, false);
  EXPECT_EQ(captured(), "error: unable to open '" + base +
                            ".tolvar.json' for writing: Is a directory\n");
}

TEST_F(JsonFileTest, DriverRunWithoutBaseNameUsesProgramName) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The log path is relative, so the run happens inside the scratch directory and the original
  // directory is restored afterwards.
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  // With no base name, the program name gives "tolvar.tolvar.json".
  diagnostic_output_format_init_json_file(global_dc, false, nullptr);
  diagnostic_output_format_init_json_stderr(global_dc, false);
  EXPECT_EQ(read_file("tolvar.tolvar.json"), "[]\n");
  ASSERT_EQ(chdir(cwd), 0);
}

} // namespace
