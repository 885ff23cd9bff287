// The reader's diagnostic entry points: each hands the message, unformatted,
// to the host's callback.
#include "preprocessor/cpp_diagnostic.h"

#include <cerrno>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// No token has been lexed yet: messages without a location carry 0.
static location_t cpp_diagnostic_get_current_location(cpp_reader *) {
  return NO_LOCATION;
}

static bool cpp_diagnostic_at(cpp_reader *pfile, cpp_diagnostic_level level,
                              cpp_warning_reason reason, rich_location *richloc,
                              const char *msgid, va_list *ap) {
  tolvar_assert(pfile->cb.diagnostic != nullptr);
  return pfile->cb.diagnostic(pfile, level, reason, richloc, msgid, ap);
}

static bool cpp_diagnostic(cpp_reader *pfile, cpp_diagnostic_level level,
                           cpp_warning_reason reason, const char *msgid, va_list *ap) {
  rich_location richloc(pfile->line_table, cpp_diagnostic_get_current_location(pfile));
  return cpp_diagnostic_at(pfile, level, reason, &richloc, msgid, ap);
}

static bool cpp_diagnostic_with_line(cpp_reader *pfile, cpp_diagnostic_level level,
                                     cpp_warning_reason reason, location_t src_loc,
                                     unsigned int column, const char *msgid,
                                     va_list *ap) {
  rich_location richloc(pfile->line_table, src_loc);
  if (column)
    richloc.override_column(column);
  return cpp_diagnostic_at(pfile, level, reason, &richloc, msgid, ap);
}

#define CPP_VA_CALL(CALL)                                                                \
  va_list ap;                                                                            \
  va_start(ap, msgid);                                                                   \
  bool ret = CALL;                                                                       \
  va_end(ap);                                                                            \
  return ret

bool cpp_error(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid, ...) {
  CPP_VA_CALL(cpp_diagnostic(pfile, level, REASON_NONE, msgid, &ap));
}

bool cpp_warning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid, ...) {
  CPP_VA_CALL(cpp_diagnostic(pfile, LEVEL_WARNING, reason, msgid, &ap));
}

bool cpp_pedwarning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid,
                    ...) {
  CPP_VA_CALL(cpp_diagnostic(pfile, LEVEL_PEDANTIC, reason, msgid, &ap));
}

bool cpp_warning_syshdr(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid,
                        ...) {
  CPP_VA_CALL(cpp_diagnostic(pfile, LEVEL_SYSTEM_WARNING, reason, msgid, &ap));
}

bool cpp_error_with_line(cpp_reader *pfile, cpp_diagnostic_level level,
                         location_t src_loc, unsigned int column, const char *msgid,
                         ...) {
  CPP_VA_CALL(
      cpp_diagnostic_with_line(pfile, level, REASON_NONE, src_loc, column, msgid, &ap));
}

bool cpp_warning_with_line(cpp_reader *pfile, cpp_warning_reason reason,
                           location_t src_loc, unsigned int column, const char *msgid,
                           ...) {
  CPP_VA_CALL(cpp_diagnostic_with_line(pfile, LEVEL_WARNING, reason, src_loc, column,
                                       msgid, &ap));
}

bool cpp_pedwarning_with_line(cpp_reader *pfile, cpp_warning_reason reason,
                              location_t src_loc, unsigned int column, const char *msgid,
                              ...) {
  CPP_VA_CALL(cpp_diagnostic_with_line(pfile, LEVEL_PEDANTIC, reason, src_loc, column,
                                       msgid, &ap));
}

bool cpp_errno(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid) {
  return cpp_error(pfile, level, "%s: %s", msgid, xstrerror(errno));
}
