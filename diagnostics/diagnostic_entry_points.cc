// The report functions: each packs its arguments into a diagnostic and
// hands it to the pipeline of the global context.
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/rich_location.h"
#include "support/fancy_abort.h"

// Zero-initialised as a global, so until something assigns it, warning, error, sorry and
// internal_error report at location 0.
location_t input_location;

// The message keeps the va_list pointer and the errno captured at this moment; the format is not
// expanded here. option_index and metadata are reset to 0 and null so that callers set them only
// when they apply. richloc must be non-null, and since the diagnostic points at it, it must
// outlive the report.
void diagnostic_set_info_translated(diagnostic_info *diagnostic, const char *msg,
                                    va_list *ap, rich_location *richloc,
                                    diagnostic_t kind) {
  tolvar_assert(richloc);
  diagnostic->message = text_info(msg, ap, errno, nullptr, richloc);
  diagnostic->rich_loc = richloc;
  diagnostic->metadata = nullptr;
  diagnostic->kind = kind;
  diagnostic->option_index = 0;
}

void diagnostic_set_info(diagnostic_info *diagnostic, const char *gmsgid, va_list *ap,
                         rich_location *richloc, diagnostic_t kind) {
  // gmsgid reaches the message unchanged, exactly as in the translated variant.
  diagnostic_set_info_translated(diagnostic, gmsgid, ap, richloc, kind);
}

// Shared body of the single-message reporters; it returns whatever report_diagnostic returns.
static bool diagnostic_impl(rich_location *richloc, const diagnostic_metadata *metadata,
                            int opt, const char *gmsgid, va_list *ap, diagnostic_t kind) {
  diagnostic_info diagnostic;
  // A permerror becomes a warning when the context is permissive and an error otherwise. Its
  // option is opt, or the context's permissive_option when opt is -1, as permerror passes.
  if (kind == DIAG_PERMERROR) {
    diagnostic_set_info(&diagnostic, gmsgid, ap, richloc,
                        global_dc->permissive ? DIAG_WARNING : DIAG_ERROR);
    diagnostic.option_index = opt != -1 ? opt : global_dc->permissive_option;
  } else {
    diagnostic_set_info(&diagnostic, gmsgid, ap, richloc, kind);
    // Only warnings and pedwarns keep opt. Every other kind stays at option 0 from set_info, so
    // the -1 passed by error or inform never reaches the context.
    if (kind == DIAG_WARNING || kind == DIAG_PEDWARN)
      diagnostic.option_index = opt;
  }
  // Set after set_info, because set_info clears it.
  diagnostic.metadata = metadata;
  return global_dc->report_diagnostic(&diagnostic);
}

static bool diagnostic_n_impl(rich_location *richloc, const diagnostic_metadata *metadata,
                              int opt, unsigned long long n, const char *singular,
                              const char *plural, va_list *ap, diagnostic_t kind) {
  // The form is chosen by the count. n == 1 picks singular; any other n, including 0, picks
  // plural, so n = 3 gives plural.
  const char *gmsgid = n == 1 ? singular : plural;
  diagnostic_info diagnostic;
  diagnostic_set_info_translated(&diagnostic, gmsgid, ap, richloc, kind);
  // Only DIAG_WARNING keeps opt here, and no permerror resolution takes place, unlike in
  // diagnostic_impl.
  if (kind == DIAG_WARNING)
    diagnostic.option_index = opt;
  diagnostic.metadata = metadata;
  return global_dc->report_diagnostic(&diagnostic);
}

// Each reporter below makes one of these, so the context sees a begin and end around every report.
// The JSON format uses the end to make the next diagnostic a new top-level object.
auto_diagnostic_group::auto_diagnostic_group() { global_dc->begin_group(); }

auto_diagnostic_group::~auto_diagnostic_group() { global_dc->end_group(); }

// The common shape of the functions below: an optional location becomes a
// rich location, the report runs inside a group of its own.
#define REPORT_AT(LOC, META, OPT, KIND)                                                  \
  auto_diagnostic_group d;                                                               \
  va_list ap;                                                                            \
  va_start(ap, gmsgid);                                                                  \
  rich_location richloc(line_table, LOC);                                                \
  bool ret = diagnostic_impl(&richloc, META, OPT, gmsgid, &ap, KIND);                    \
  va_end(ap);                                                                            \
  (void)ret

// Same as REPORT_AT, but for a rich location the caller built and still owns; it must be non-null.
#define REPORT_RICH(RICHLOC, META, OPT, KIND)                                            \
  tolvar_assert(RICHLOC);                                                                \
  auto_diagnostic_group d;                                                               \
  va_list ap;                                                                            \
  va_start(ap, gmsgid);                                                                  \
  bool ret = diagnostic_impl(RICHLOC, META, OPT, gmsgid, &ap, KIND);                     \
  va_end(ap);                                                                            \
  (void)ret

// va_start is anchored on plural, the last named parameter of every _n function.
#define REPORT_N(LOC, OPT, KIND)                                                         \
  auto_diagnostic_group d;                                                               \
  va_list ap;                                                                            \
  va_start(ap, plural);                                                                  \
  rich_location richloc(line_table, LOC);                                                \
  bool ret = diagnostic_n_impl(&richloc, nullptr, OPT, n, singular, plural, &ap, KIND);  \
  va_end(ap);                                                                            \
  (void)ret

void inform(location_t loc, const char *gmsgid, ...) {
  // Notes pass -1, which ends up as option 0.
  REPORT_AT(loc, nullptr, -1, DIAG_NOTE);
}

void inform(rich_location *richloc, const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, -1, DIAG_NOTE);
}

void inform_n(location_t loc, unsigned long long n, const char *singular,
              const char *plural, ...) {
  REPORT_N(loc, -1, DIAG_NOTE);
}

// Uses input_location for the place; the bool is passed through from report_diagnostic.
bool warning(int opt, const char *gmsgid, ...) {
  REPORT_AT(input_location, nullptr, opt, DIAG_WARNING);
  return ret;
}

bool warning_at(location_t loc, int opt, const char *gmsgid, ...) {
  REPORT_AT(loc, nullptr, opt, DIAG_WARNING);
  return ret;
}

bool warning_at(rich_location *richloc, int opt, const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, opt, DIAG_WARNING);
  return ret;
}

bool warning_meta(rich_location *richloc, const diagnostic_metadata &metadata, int opt,
                  const char *gmsgid, ...) {
  REPORT_RICH(richloc, &metadata, opt, DIAG_WARNING);
  return ret;
}

bool warning_n(location_t loc, int opt, unsigned long long n, const char *singular,
               const char *plural, ...) {
  REPORT_N(loc, opt, DIAG_WARNING);
  return ret;
}

// Written out by hand because REPORT_N builds its own rich location from a location_t.
bool warning_n(rich_location *richloc, int opt, unsigned long long n,
               const char *singular, const char *plural, ...) {
  tolvar_assert(richloc);
  auto_diagnostic_group d;
  va_list ap;
  va_start(ap, plural);
  bool ret =
      diagnostic_n_impl(richloc, nullptr, opt, n, singular, plural, &ap, DIAG_WARNING);
  va_end(ap);
  return ret;
}

bool pedwarn(location_t loc, int opt, const char *gmsgid, ...) {
  REPORT_AT(loc, nullptr, opt, DIAG_PEDWARN);
  return ret;
}

bool pedwarn(rich_location *richloc, int opt, const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, opt, DIAG_PEDWARN);
  return ret;
}

bool permerror(location_t loc, const char *gmsgid, ...) {
  // -1 makes diagnostic_impl fall back to the context's permissive_option.
  REPORT_AT(loc, nullptr, -1, DIAG_PERMERROR);
  return ret;
}

bool permerror(rich_location *richloc, const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, -1, DIAG_PERMERROR);
  return ret;
}

// Like permerror, but an explicit opt overrides permissive_option; -1 still selects it.
bool permerror_opt(location_t loc, int opt, const char *gmsgid, ...) {
  REPORT_AT(loc, nullptr, opt, DIAG_PERMERROR);
  return ret;
}

bool permerror_opt(rich_location *richloc, int opt, const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, opt, DIAG_PERMERROR);
  return ret;
}

// Reported at input_location with no option.
void error(const char *gmsgid, ...) {
  REPORT_AT(input_location, nullptr, -1, DIAG_ERROR);
}

void error_at(location_t loc, const char *gmsgid, ...) {
  REPORT_AT(loc, nullptr, -1, DIAG_ERROR);
}

void error_at(rich_location *richloc, const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, -1, DIAG_ERROR);
}

void error_meta(rich_location *richloc, const diagnostic_metadata &metadata,
                const char *gmsgid, ...) {
  REPORT_RICH(richloc, &metadata, -1, DIAG_ERROR);
}

void error_n(location_t loc, unsigned long long n, const char *singular,
             const char *plural, ...) {
  REPORT_N(loc, -1, DIAG_ERROR);
}

// A sorry is counted together with errors by seen_error.
void sorry(const char *gmsgid, ...) {
  REPORT_AT(input_location, nullptr, -1, DIAG_SORRY);
}

void sorry_at(location_t loc, const char *gmsgid, ...) {
  REPORT_AT(loc, nullptr, -1, DIAG_SORRY);
}

// The report sits in its own block so the group and rich location are destroyed first. The
// function is declared noreturn, so a DIAG_FATAL report must not come back; tolvar_unreachable
// marks that.
void fatal_error(location_t loc, const char *gmsgid, ...) {
  { REPORT_AT(loc, nullptr, -1, DIAG_FATAL); }
  tolvar_unreachable();
}

// Same shape as fatal_error, at input_location. The _no_backtrace variant differs only in passing
// DIAG_ICE_NOBT.
void internal_error(const char *gmsgid, ...) {
  { REPORT_AT(input_location, nullptr, -1, DIAG_ICE); }
  tolvar_unreachable();
}

void internal_error_no_backtrace(const char *gmsgid, ...) {
  { REPORT_AT(input_location, nullptr, -1, DIAG_ICE_NOBT); }
  tolvar_unreachable();
}

// The kind is the caller's. DIAG_PERMERROR is resolved as in permerror_opt, and only warning and
// pedwarn kinds keep opt.
bool emit_diagnostic(diagnostic_t kind, location_t loc, int opt, const char *gmsgid,
                     ...) {
  REPORT_AT(loc, nullptr, opt, kind);
  return ret;
}

bool emit_diagnostic(diagnostic_t kind, rich_location *richloc, int opt,
                     const char *gmsgid, ...) {
  REPORT_RICH(richloc, nullptr, opt, kind);
  return ret;
}

// No group and no va_start here: the caller starts and ends ap and decides the grouping.
bool emit_diagnostic_valist(diagnostic_t kind, location_t loc, int opt,
                            const char *gmsgid, va_list *ap) {
  rich_location richloc(line_table, loc);
  return diagnostic_impl(&richloc, nullptr, opt, gmsgid, ap, kind);
}

bool emit_diagnostic_valist_meta(diagnostic_t kind, rich_location *richloc,
                                 const diagnostic_metadata *metadata, int opt,
                                 const char *gmsgid, va_list *ap) {
  tolvar_assert(richloc);
  return diagnostic_impl(richloc, metadata, opt, gmsgid, ap, kind);
}

// Prints a note straight to the context's printer without going through report_diagnostic, so the
// output format's begin and end hooks are not called.
void diagnostic_append_note(diagnostic_context *context, location_t loc,
                            const char *gmsgid, ...) {
  va_list ap;
  va_start(ap, gmsgid);
  rich_location richloc(line_table, loc);
  diagnostic_info diagnostic;
  diagnostic_set_info(&diagnostic, gmsgid, &ap, &richloc, DIAG_NOTE);
  // With notes inhibited nothing is printed, but ap must still be ended.
  if (context->inhibit_notes) {
    va_end(ap);
    return;
  }
  pretty_printer *pp = context->printer;
  // The printer's own prefix is taken out and restored afterwards, so the note's location prefix
  // applies to this line alone. The built prefix is destroyed before the restore.
  char *saved_prefix = pp_take_prefix(pp);
  pp_set_prefix(pp, diagnostic_build_prefix(context, &diagnostic));
  pp_format(pp, &diagnostic.message);
  pp_output_formatted_text(pp);
  pp_destroy_prefix(pp);
  pp_set_prefix(pp, saved_prefix);
  pp_newline(pp);
  // The source excerpt follows the note's text, as for any note.
  context->maybe_show_locus(richloc, DIAG_NOTE, pp);
  va_end(ap);
}

void debug(diagnostic_path *path) {
  // NO_LOCATION keeps any source line out; only the attached path gives the note content.
  rich_location richloc(line_table, NO_LOCATION);
  richloc.set_path(path);
  inform(&richloc, "debug path");
}

void fnotice(FILE *file, const char *cmsgid, ...) {
  // Only stderr is diverted. A notice to any other FILE is written directly even while a
  // machine-readable format is active.
  if (file == stderr && global_dc->output_format &&
      global_dc->output_format->machine_readable_stderr_p()) {
    va_list ap;
    va_start(ap, cmsgid);
    char *text = xvasprintf(cmsgid, ap);
    va_end(ap);
    global_dc->output_format->on_notice(text);
    free(text);
    return;
  }
  // Formatted here and written whole: the C library formats for an
  // unbuffered stream (stderr) in an 8 KiB stack buffer, which costs a
  // short run two fresh stack pages.
  char small[512];
  va_list ap;
  va_start(ap, cmsgid);
  int n = vsnprintf(small, sizeof small, cmsgid, ap);
  va_end(ap);
  // A formatting failure writes nothing.
  if (n < 0)
    return;
  // n excludes the terminating NUL, so n == 511 still fits in 512. A 600-byte message falls
  // through to a second formatting pass with a fresh va_start, because the first vsnprintf
  // consumed ap.
  if (size_t(n) < sizeof small) {
    fwrite(small, 1, size_t(n), file);
    return;
  }
  va_start(ap, cmsgid);
  char *text = xvasprintf(cmsgid, ap);
  va_end(ap);
  // n from the first pass is the full length, so it is reused as the byte count.
  fwrite(text, 1, size_t(n), file);
  free(text);
}

bool seen_error() {
  return global_dc->kind_counts[DIAG_ERROR] || global_dc->kind_counts[DIAG_SORRY];
}

// Adds the count of warnings shown as errors to what seen_error checks.
bool error_printed_p() { return seen_error() || global_dc->kind_counts[DIAG_WERROR]; }

// Bypasses report_diagnostic entirely: no prefix, location, group or output format is involved,
// and the printer is flushed at once.
void verbatim(const char *gmsgid, ...) {
  va_list ap;
  va_start(ap, gmsgid);
  text_info text(gmsgid, &ap, errno);
  pp_format_verbatim(global_dc->printer, &text);
  pp_newline_and_flush(global_dc->printer);
  va_end(ap);
}
