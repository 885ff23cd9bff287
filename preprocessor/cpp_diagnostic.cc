// The reader's diagnostic entry points: each builds a rich location and
// hands the message, unformatted, to the host's callback.
#include "preprocessor/cpp_diagnostic.h"

#include <cerrno>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// The lexer's token runs decide the current location once they exist;
// until then nothing has been lexed and messages carry 0. Traditional mode
// reports at the directive's line, or outside one at the line table's
// highest line: by the time a directive runs, its scanned line has already
// moved the table on.
location_t cpp_diagnostic_get_current_location(cpp_reader *pfile) {
  if (pfile->opts.traditional_mode && pfile->line_table)
    return pfile->state.in_directive ? pfile->directive_line
                                     : pfile->line_table->highest_line;
  // No run exists yet, or no token has been taken from the current run.
  if (!pfile->cur_run || pfile->cur_token == pfile->cur_run->base)
    return NO_LOCATION;
  // cur_token is the next slot to fill, so the token before it is the one lexed last.
  return pfile->cur_token[-1].src_loc;
}

// Final stage of every entry point; what it returns is the callback's result.
static bool cpp_diagnostic_at(cpp_reader *pfile, cpp_diagnostic_level level,
                              cpp_warning_reason reason, rich_location *richloc,
                              const char *msgid, va_list *ap) {
  // A reader without a host callback is a fault of the host.
  tolvar_assert(pfile->cb.diagnostic != nullptr);
  return pfile->cb.diagnostic(pfile, level, reason, richloc, msgid, ap);
}

// A zero COLUMN keeps the column that LOC itself encodes.
static bool cpp_diagnostic_with_line(cpp_reader *pfile, cpp_diagnostic_level level,
                                     cpp_warning_reason reason, location_t loc,
                                     unsigned int column, const char *msgid,
                                     va_list *ap) {
  rich_location richloc(pfile->line_table, loc);
  if (column)
    richloc.override_column(static_cast<int>(column));
  return cpp_diagnostic_at(pfile, level, reason, &richloc, msgid, ap);
}

// The location is whatever cpp_diagnostic_get_current_location gives at the moment of the call.
static bool cpp_diagnostic(cpp_reader *pfile, cpp_diagnostic_level level,
                           cpp_warning_reason reason, const char *msgid, va_list *ap) {
  return cpp_diagnostic_with_line(
      pfile, level, reason, cpp_diagnostic_get_current_location(pfile), 0, msgid, ap);
}

// Each entry point forwards its variable arguments to one worker.
#define CPP_FORWARD(LAST, CALL)                                                          \
  va_list ap;                                                                            \
  va_start(ap, LAST);                                                                    \
  bool ret = CALL;                                                                       \
  va_end(ap);                                                                            \
  return ret

// Each entry point starts its variable list after MSGID, fixes the level and reason, and ends the
// list before returning the worker's result.
bool cpp_error(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid, ...) {
  CPP_FORWARD(msgid, cpp_diagnostic(pfile, level, REASON_NONE, msgid, &ap));
}
bool cpp_warning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid, ...) {
  CPP_FORWARD(msgid, cpp_diagnostic(pfile, LEVEL_WARNING, reason, msgid, &ap));
}
bool cpp_pedwarning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid,
                    ...) {
  CPP_FORWARD(msgid, cpp_diagnostic(pfile, LEVEL_PEDANTIC, reason, msgid, &ap));
}
bool cpp_warning_syshdr(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid,
                        ...) {
  CPP_FORWARD(msgid, cpp_diagnostic(pfile, LEVEL_SYSTEM_WARNING, reason, msgid, &ap));
}

// The _with_line forms report at LOC rather than the current location.
bool cpp_error_with_line(cpp_reader *pfile, cpp_diagnostic_level level, location_t loc,
                         unsigned int column, const char *msgid, ...) {
  CPP_FORWARD(msgid, cpp_diagnostic_with_line(pfile, level, REASON_NONE, loc, column,
                                              msgid, &ap));
}
bool cpp_warning_with_line(cpp_reader *pfile, cpp_warning_reason reason, location_t loc,
                           unsigned int column, const char *msgid, ...) {
  CPP_FORWARD(msgid, cpp_diagnostic_with_line(pfile, LEVEL_WARNING, reason, loc, column,
                                              msgid, &ap));
}
bool cpp_pedwarning_with_line(cpp_reader *pfile, cpp_warning_reason reason,
                              location_t loc, unsigned int column, const char *msgid,
                              ...) {
  CPP_FORWARD(msgid, cpp_diagnostic_with_line(pfile, LEVEL_PEDANTIC, reason, loc, column,
                                              msgid, &ap));
}
bool cpp_warning_with_line_syshdr(cpp_reader *pfile, cpp_warning_reason reason,
                                  location_t loc, unsigned int column, const char *msgid,
                                  ...) {
  CPP_FORWARD(msgid, cpp_diagnostic_with_line(pfile, LEVEL_SYSTEM_WARNING, reason, loc,
                                              column, msgid, &ap));
}

// Column 0, so LOC's own column is kept.
bool cpp_error_at(cpp_reader *pfile, cpp_diagnostic_level level, location_t src_loc,
                  const char *msgid, ...) {
  CPP_FORWARD(
      msgid, cpp_diagnostic_with_line(pfile, level, REASON_NONE, src_loc, 0, msgid, &ap));
}
// The caller's rich location goes to the callback unchanged.
bool cpp_error_at(cpp_reader *pfile, cpp_diagnostic_level level, rich_location *richloc,
                  const char *msgid, ...) {
  CPP_FORWARD(msgid, cpp_diagnostic_at(pfile, level, REASON_NONE, richloc, msgid, &ap));
}
bool cpp_warning_at(cpp_reader *pfile, cpp_warning_reason reason, rich_location *richloc,
                    const char *msgid, ...) {
  CPP_FORWARD(msgid,
              cpp_diagnostic_at(pfile, LEVEL_WARNING, reason, richloc, msgid, &ap));
}
bool cpp_pedwarning_at(cpp_reader *pfile, cpp_warning_reason reason,
                       rich_location *richloc, const char *msgid, ...) {
  CPP_FORWARD(msgid,
              cpp_diagnostic_at(pfile, LEVEL_PEDANTIC, reason, richloc, msgid, &ap));
}

// MSGID is an argument of "%s: %s", not the format, so a '%' in it prints literally. errno is read
// here, so it must still hold the failing call's value.
bool cpp_errno(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid) {
  return cpp_error(pfile, level, "%s: %s", msgid, xstrerror(errno));
}

bool cpp_errno_filename(cpp_reader *pfile, cpp_diagnostic_level level,
                        const char *filename, location_t loc) {
  // An empty FILENAME is reported as "stdout".
  if (filename[0] == '\0')
    filename = "stdout";
  return cpp_error_at(pfile, level, loc, "%s: %s", filename, xstrerror(errno));
}
