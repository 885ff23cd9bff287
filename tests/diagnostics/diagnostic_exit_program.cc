// A stand-in for a driver: runs one reporting scenario named by its first
// argument, so that a test can check what reaches standard error and the
// exit status of the run.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/backtrace_frames.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_text_format.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

#include "fixed_frames.h"

namespace {

// A machine-readable format on standard error that says on standard output
// when it is destroyed (where a log would be written).
class log_format : public diagnostic_output_format {
public:
  explicit log_format(diagnostic_context &context) : diagnostic_output_format(context) {}
  // The destructor is the only visible sign that the context destroyed the format, so the
  // log_format scenarios expect this line on standard output whatever the exit path.
  ~log_format() override { printf("log written\n"); }
  void on_begin_group() override {}
  void on_end_group() override {}
  void on_begin_diagnostic(const diagnostic_info &) override {}
  void on_end_diagnostic(const diagnostic_info &, diagnostic_t) override {}
  void on_diagram(const diagnostic_diagram &) override {}
  // Returning true makes the context treat standard error as taken by machine output, which is why
  // the log_format scenarios expect standard error to stay empty.
  bool machine_readable_stderr_p() const override { return true; }
};

// Installed as the starter callback, this reports an error while the outer report is still being
// started; the test expects the re-entry internal error and status 4.
void reenter(diagnostic_context *, const diagnostic_info *) { error("inner"); }

// Reports an internal error from inside the first report it sees.
void ice_inside(diagnostic_context *context, const diagnostic_info *diagnostic) {
  // Only the first report triggers the nested internal error; the internal error's own report goes
  // through this same starter, and without the flag it would fire again.
  static bool fired;
  if (!fired) {
    fired = true;
    internal_error("nested %s", "ice");
  }
  default_diagnostic_starter(context, diagnostic);
}

// The test expects this line before the internal error's own report.
void on_internal_error(diagnostic_context *, const char *format, va_list *args) {
  fprintf(stderr, "callback: %s / ", format);
  // The report still needs the arguments.
  va_list copy;
  // The report formats from the same list after this callback returns, so printing from *args
  // directly would leave it consumed.
  va_copy(copy, *args);
  vfprintf(stderr, format, copy);
  va_end(copy);
  fprintf(stderr, "\n");
}

// The test expects one call, and a null ice_handler_callback while the handler runs.
int handler_calls;
void on_ice(diagnostic_context *context) {
  fprintf(stderr, "handler %d, still set: %d\n", ++handler_calls,
          context->ice_handler_callback != nullptr);
}

} // namespace

void failing_check(int n);

int main(int argc, char **argv) {
  // Codes 99, 98 and 97 mark a bad argument count, a failing check that returned, and an unknown
  // scenario, so none can be mistaken for a scenario's own status of 1, 4 or 128 plus a signal.
  if (argc != 2)
    return 99;
  const char *what = argv[1];
  progname = "tolvar";
  // Unbuffered, so the line written by log_format's destructor reaches the output file even when
  // the run then aborts or exits at once.
  setvbuf(stdout, nullptr, _IONBF, 0);

  // Runs before initialize and before any frame source is set, so the test expects the bare
  // message with no frames.
  if (!strcmp(what, "assert-without-context")) {
    failing_check(1);
    return 98;
  }

  global_dc->initialize(0);
  fixed_frames frames;
  // Scenarios that expect no backtrace lines set the source back to nullptr.
  set_backtrace_frame_source(&frames);

  if (!strcmp(what, "fatal")) {
    fatal_error(NO_LOCATION, "no input files");
  } else if (!strcmp(what, "max-errors")) {
    // After one error the note is still printed but the warning is not, and the run ends with
    // status 1.
    global_dc->max_errors = 1;
    error("first %qs", "a");
    inform(NO_LOCATION, "a note");
    warning(0, "not shown");
  } else if (!strcmp(what, "werror-fatal-errors")) {
    // The warning is reported as an error and, with fatal_errors, ends the run at once.
    global_dc->werror_requested = true;
    global_dc->fatal_errors = true;
    warning(0, "unused %s", "x");
  } else if (!strcmp(what, "fatal-errors")) {
    global_dc->fatal_errors = true;
    error("one");
    error("two");
  } else if (!strcmp(what, "ice")) {
    internal_error("broken %d", 3);
  } else if (!strcmp(what, "ice-report-bug")) {
    global_dc->report_bug = true;
    // With report_bug set and no frame source, the expected text has neither frames nor the
    // request for a backtrace.
    set_backtrace_frame_source(nullptr);
    internal_error("broken");
  } else if (!strcmp(what, "ice-no-backtrace")) {
    internal_error_no_backtrace("killed");
  } else if (!strcmp(what, "confused")) {
    // An earlier error turns the internal error into the short "confused by earlier errors"
    // message.
    error("first");
    internal_error_no_backtrace("killed");
  } else if (!strcmp(what, "sorry-then-ice")) {
    sorry("not yet");
    internal_error("boom");
  } else if (!strcmp(what, "warning-then-ice")) {
    warning(0, "w");
    internal_error_no_backtrace("killed");
  } else if (!strcmp(what, "abort-on-error-ice")) {
    error("first");
    // Set after the first error so that it prints normally; only the internal error then aborts.
    global_dc->abort_on_error = true;
    internal_error_no_backtrace("killed");
  } else if (!strcmp(what, "abort-on-error-error")) {
    global_dc->abort_on_error = true;
    error("first");
  } else if (!strcmp(what, "abort-on-error-fatal")) {
    global_dc->abort_on_error = true;
    fatal_error(NO_LOCATION, "no input files");
  } else if (!strcmp(what, "ice-inside-report")) {
    global_dc->starter_callback = ice_inside;
    warning(0, "outer");
  } else if (!strcmp(what, "ice-inside-error")) {
    global_dc->starter_callback = ice_inside;
    error("outer");
  } else if (!strcmp(what, "ice-hooks")) {
    global_dc->internal_error_callback = on_internal_error;
    global_dc->ice_handler_callback = on_ice;
    set_backtrace_frame_source(nullptr);
    internal_error("broken %d", 5);
  } else if (!strcmp(what, "assert")) {
    failing_check(1);
  } else if (!strcmp(what, "assert-without-format")) {
    // With no format, the context cannot report, and the check falls back to the bare message and
    // abort.
    global_dc->set_output_format(nullptr);
    failing_check(1);
  } else if (!strcmp(what, "assert-after-finish")) {
    global_dc->finish();
    failing_check(1);
  } else if (!strcmp(what, "reenter")) {
    global_dc->starter_callback = reenter;
    error("outer");
  } else if (!strcmp(what, "limit-writes-log")) {
    global_dc->set_output_format(new log_format(*global_dc));
    global_dc->max_errors = 1;
    error("one");
    error("two");
  } else if (!strcmp(what, "confused-writes-log")) {
    global_dc->set_output_format(new log_format(*global_dc));
    error("one");
    internal_error_no_backtrace("two");
  } else if (!strcmp(what, "fatal-writes-log")) {
    global_dc->set_output_format(new log_format(*global_dc));
    fatal_error(NO_LOCATION, "no input files");
  } else if (!strcmp(what, "kind-out-of-range")) {
    // DIAG_KIND_COUNT is one past the last kind; the test expects an internal error raised in
    // report_diagnostic.
    emit_diagnostic((diagnostic_t)DIAG_KIND_COUNT, NO_LOCATION, 0, "bad");
  } else {
    return 97;
  }
  // Every scenario the tests run ends the process before this with its own status.
  return 0;
}
