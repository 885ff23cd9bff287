// The reporting pipeline: final kind, counting, output, the exits after
// fatal and internal errors, backtraces and failed assertions.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diagnostics/backtrace_frames.h"
#include "diagnostics/bug_report_url.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/edit_context.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/filenames.h"

// Frames of these functions end a backtrace: what lies beyond is start-up.
static const char *const bt_stop[] = {"main", "toplev::main", "execute_one_pass",
                                      "compile_file"};

// The reporting functions themselves, skipped at the top of a backtrace.
static const char *const bt_skip_files[] = {"diagnostic_report.cc",
                                            "diagnostic_entry_points.cc"};

// A null source makes print_backtrace print nothing and return 0.
static backtrace_frame_source *frame_source = live_backtrace_frames();

// Returning the old source lets a caller install a different one and put the previous one back
// afterwards.
backtrace_frame_source *set_backtrace_frame_source(backtrace_frame_source *source) {
  backtrace_frame_source *previous = frame_source;
  frame_source = source;
  return previous;
}

// A nonzero return stops the walk. DATA counts the printed frames. Frames with neither file nor
// function are dropped without being counted. The reporting files are skipped only while nothing
// has been printed, so they vanish from the top of the trace but not from deeper down.
int bt_callback(void *data, uintptr_t pc, const char *filename, int lineno,
                const char *function) {
  int *count = static_cast<int *>(data);

  if (!filename && !function)
    return 0;
  if (*count == 0 && filename) {
    const char *base = lbasename(filename);
    for (const char *skip : bt_skip_files)
      if (!strcmp(base, skip))
        return 0;
  }
  // At most 20 frames are printed: the frame after the twentieth ends the walk.
  if (*count >= 20)
    return 1;
  ++*count;

  if (!function) {
    fnotice(stderr, "0x%lx %s\n\t%s:%d\n", (unsigned long)pc, "???", filename, lineno);
    return 0;
  }

  // The demangled copy belongs to this function and is freed on both the stop path and the print
  // path.
  char *demangled = frame_source ? frame_source->demangle(function) : nullptr;
  const char *name = demangled ? demangled : function;
  for (const char *stop : bt_stop) {
    size_t len = strlen(stop);
    // A stop name must be followed by '(' or the end of the name. So "main(int, char**)" ends the
    // walk, while "main_loop" is printed.
    if (!strncmp(name, stop, len) && (name[len] == '(' || name[len] == '\0')) {
      free(demangled);
      return 1;
    }
  }
  fnotice(stderr, "0x%lx %s\n\t%s:%d\n", (unsigned long)pc, name,
          filename ? filename : "???", lineno);
  free(demangled);
  return 0;
}

// A negative errnum prints nothing. Zero prints MSG alone, and a positive value appends ": " and
// its error text.
void bt_err_callback(void *, const char *msg, int errnum) {
  if (errnum < 0)
    return;
  fnotice(stderr, "%s%s%s\n", msg, errnum == 0 ? "" : ": ",
          errnum == 0 ? "" : xstrerror(errnum));
}

// The returned count of printed frames decides whether the bug-report text asks for the backtrace.
int print_backtrace() {
  int count = 0;
  if (frame_source)
    frame_source->walk(2, bt_callback, bt_err_callback, &count);
  return count;
}

// The pipeline.

void diagnostic_context::get_any_inlining_info(diagnostic_info *diagnostic) {
  // A set callback replaces the default entirely. The default records only the message's own
  // location and marks all_system_locations by whether that location is in a system header.
  if (inlining_locations_callback) {
    inlining_locations_callback(this, diagnostic);
    return;
  }
  location_t loc = diagnostic->message.rich_loc->get_loc();
  diagnostic->inlining_locations.safe_push(loc);
  diagnostic->all_system_locations = linemap_location_in_system_header_p(line_table, loc);
}

void diagnostic_context::show_any_path(const diagnostic_info &diagnostic) {
  const diagnostic_path *path = diagnostic.rich_loc->get_path();
  if (path && path_printer_callback)
    path_printer_callback(this, path);
}

// A max_errors of 0 disables the limit. Errors, sorries and warnings turned into errors all count:
// with max_errors 3, two errors plus one promoted warning exit with status 1.
void diagnostic_context::check_max_errors(bool flush) {
  if (!max_errors)
    return;
  int count =
      kind_counts[DIAG_ERROR] + kind_counts[DIAG_SORRY] + kind_counts[DIAG_WERROR];
  if (count < max_errors)
    return;
  fnotice(stderr, "compilation terminated due to -fmax-errors=%u.\n",
          (unsigned)max_errors);
  if (flush)
    finish();
  exit(1);
}

// A context whose internal-error hook asked to be finished as the
// internal-error path ends.
static diagnostic_context *finish_at_ice_exit;

// Only the last context to call this is remembered.
void diagnostic_context::finish_at_internal_error_exit() { finish_at_ice_exit = this; }

// Never returns: it ends in abort() when abort_on_error is set, else exit(4). The pointer is
// cleared before finish(), so a path that reaches this tail again during finish() does not finish
// the context twice.
[[noreturn]] static void print_bug_report_tail(diagnostic_context *context, int frames) {
  if (!context->abort_on_error) {
    if (context->report_bug)
      fnotice(stderr, "Please submit a full bug report, with preprocessed source.\n");
    else
      fnotice(stderr, "Please submit a full bug report, with preprocessed source "
                      "(by using -freport-bug).\n");
    if (frames > 0)
      fnotice(stderr, "Please include the complete backtrace with any bug report.\n");
    fnotice(stderr, "See <%s> for instructions.\n", bug_report_url);
  }
  if (diagnostic_context *finishing = finish_at_ice_exit) {
    finish_at_ice_exit = nullptr;
    finishing->finish();
  }
  if (context->abort_on_error)
    abort();
  exit(4);
}

// Warnings, anachronisms, notes and debug output return normally. Errors and sorries stop only
// under abort_on_error or fatal_errors, and a fatal error always stops.
void diagnostic_context::action_after_output(diagnostic_t kind) {
  switch (kind) {
  case DIAG_WARNING:
  case DIAG_ANACHRONISM:
  case DIAG_NOTE:
  case DIAG_DEBUG:
    break;
  case DIAG_ERROR:
  case DIAG_SORRY:
    if (abort_on_error)
      abort();
    if (fatal_errors) {
      fnotice(stderr, "compilation terminated due to -Wfatal-errors.\n");
      finish();
      exit(1);
    }
    break;
  case DIAG_FATAL:
    if (abort_on_error)
      abort();
    fnotice(stderr, "compilation terminated.\n");
    finish();
    exit(1);
  case DIAG_ICE:
  case DIAG_ICE_NOBT: {
    // The hook is cleared before it runs, so an internal error raised inside the hook does not run
    // it a second time.
    if (ice_handler_callback) {
      ice_handler_fn handler = ice_handler_callback;
      ice_handler_callback = nullptr;
      handler(this);
    }
    // DIAG_ICE_NOBT prints no backtrace, and its zero frame count drops the request to include
    // one.
    int frames = kind == DIAG_ICE ? print_backtrace() : 0;
    print_bug_report_tail(this, frames);
  }
  // The internal-error case never gets here, because print_bug_report_tail does not return.
  default:
    tolvar_unreachable();
  }
}

// Below depth 3 the half-written line is flushed first. Reporting DIAG_ICE never returns, since it
// ends in print_bug_report_tail.
void diagnostic_context::error_recursion() {
  if (lock_depth < 3)
    pp_newline_and_flush(printer);
  fnotice(stderr, "internal compiler error: error reporting routines re-entered.\n");
  action_after_output(DIAG_ICE);
  abort();
}

bool diagnostic_context::report_diagnostic(diagnostic_info *diagnostic) {
  tolvar_assert(output_format);
  // Checked before anything is counted: the counters have one slot per kind.
  tolvar_assert(diagnostic->kind >= 0 && diagnostic->kind < DIAG_KIND_COUNT);

  // For a pedwarn, the original kind becomes the resolved one. A pedwarn made an error by
  // pedantic_errors therefore counts as DIAG_ERROR, not DIAG_WERROR. A warning promoted by werror
  // keeps DIAG_WARNING here, which is how the counting below tells the two apart.
  diagnostic_t orig_diag_kind = diagnostic->kind;
  if (diagnostic->kind == DIAG_WARNING || diagnostic->kind == DIAG_PEDWARN) {
    if (inhibit_warnings)
      return false;
    if (diagnostic->kind == DIAG_PEDWARN) {
      diagnostic->kind = pedantic_errors ? DIAG_ERROR : DIAG_WARNING;
      orig_diag_kind = diagnostic->kind;
    }
    if (lock_depth > 0)
      error_recursion();
    if (werror_requested && diagnostic->kind == DIAG_WARNING)
      diagnostic->kind = DIAG_ERROR;
  } else if (diagnostic->kind == DIAG_NOTE) {
    if (inhibit_notes)
      return false;
    if (lock_depth > 0)
      error_recursion();
  } else if (lock_depth > 0) {
    // An internal error while one report is half printed: finish its line
    // and report the internal error after it.
    if ((diagnostic->kind == DIAG_ICE || diagnostic->kind == DIAG_ICE_NOBT) &&
        lock_depth == 1)
      pp_newline_and_flush(printer);
    else
      error_recursion();
  }

  diagnostic->message.data = &diagnostic->client_data;

  if (!diagnostic_enabled(diagnostic))
    return false;

  // The system-header and inhibit checks still apply to a warning that werror turned into an
  // error.
  if (orig_diag_kind == DIAG_WARNING || orig_diag_kind == DIAG_PEDWARN ||
      diagnostic->kind == DIAG_WARNING) {
    if (diagnostic->all_system_locations && !warn_system_headers)
      return false;
    if (inhibit_warnings)
      return false;
  }

  // Finishing here writes any JSON or SARIF log that was asked for.
  if (diagnostic->kind != DIAG_NOTE && diagnostic->kind != DIAG_ICE)
    check_max_errors(true);

  // While the depth is raised, a nested report other than an internal error at depth 1 goes to
  // error_recursion.
  lock_depth++;

  if (diagnostic->kind == DIAG_ICE || diagnostic->kind == DIAG_ICE_NOBT) {
    // An internal error after real errors is treated as fallout. It prints one "bailing out" line
    // and exits with 4, with no hook, no backtrace and no bug-report text.
    if ((kind_counts[DIAG_ERROR] > 0 || kind_counts[DIAG_SORRY] > 0) && !abort_on_error) {
      expanded_location s = expand_location(diagnostic->message.rich_loc->get_loc());
      // Without a file (every driver diagnostic) there is no line either:
      // the program name stands alone, as in the driver's other messages.
      if (s.file)
        fnotice(stderr, "%s:%d: confused by earlier errors, bailing out\n", s.file,
                s.line);
      else
        fnotice(stderr, "%s: confused by earlier errors, bailing out\n", progname);
      finish();
      exit(4);
    }
    if (internal_error_callback)
      internal_error_callback(this, diagnostic->message.format_string,
                              diagnostic->message.argument_list);
  }

  // This is where a werror-promoted warning is counted under DIAG_WERROR, the counter
  // check_max_errors adds in.
  if (diagnostic->kind == DIAG_ERROR && orig_diag_kind == DIAG_WARNING)
    kind_counts[DIAG_WERROR]++;
  else
    kind_counts[diagnostic->kind]++;

  // on_begin_group runs only for the first diagnostic of a group, while the counter is still 0.
  if (group_emission_count == 0)
    output_format->on_begin_group();
  group_emission_count++;

  // The message is formatted before on_begin_diagnostic and written after it, so the format's
  // prefix comes first.
  pp_format(printer, &diagnostic->message, current_urlifier);
  output_format->on_begin_diagnostic(*diagnostic);
  pp_output_formatted_text(printer, current_urlifier);
  if (show_cwe)
    print_any_cwe(*diagnostic);
  if (show_rules)
    print_any_rules(*diagnostic);
  if (show_option_requested)
    print_option_information(*diagnostic, orig_diag_kind);
  output_format->on_end_diagnostic(*diagnostic, orig_diag_kind);

  // A value of 1 prints the fix-it hints with byte columns, 2 with display columns, and any other
  // value prints none.
  if (extra_output_kind == 1 || extra_output_kind == 2) {
    tolvar_assert(source_file_cache);
    print_parseable_fixits(
        *source_file_cache, printer, diagnostic->rich_loc,
        extra_output_kind == 1 ? COLUMN_UNIT_BYTE : COLUMN_UNIT_DISPLAY, tabstop);
    pp_flush(printer);
  }

  // This may not return, for example for fatal errors and internal errors. Clearing client_data,
  // recording fix-its and showing the path then never happen.
  action_after_output(diagnostic->kind);
  diagnostic->client_data = nullptr;

  if (active_edit_context && diagnostic->rich_loc->fixits_can_be_auto_applied_p())
    active_edit_context->add_fixits(diagnostic->rich_loc);

  // The path is printed after the depth is lowered back.
  lock_depth--;
  show_any_path(*diagnostic);
  return true;
}

// Failed assertions.

const char *trim_filename(const char *name) { return trim_source_name(name, __FILE__); }

// With a usable context, the failure goes through internal_error and the normal pipeline, which
// does not come back here.
void report_failed_check(const char *file, int line, const char *function) {
  // A context half torn down (its format gone) would fail the same check
  // again in the pipeline, without end.
  if (global_dc->printer && global_dc->output_format)
    internal_error("in %s, at %s:%d", function, trim_filename(file), line);

  // No context (already finished, or no format): a bare report.
  fnotice(stderr, "internal compiler error: ");
  fnotice(stderr, "in %s, at %s:%d", function, trim_filename(file), line);
  fnotice(stderr, "\n");
  // The bare report still carries a backtrace and ends in abort().
  print_backtrace();
  abort();
}
