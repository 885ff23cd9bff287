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

static bool cpp_diagnostic(cpp_reader *pfile, cpp_diagnostic_level level,
                           const char *msgid, va_list *ap) {
  tolvar_assert(pfile->cb.diagnostic != nullptr);
  rich_location richloc(pfile->line_table, cpp_diagnostic_get_current_location(pfile));
  return pfile->cb.diagnostic(pfile, level, REASON_NONE, &richloc, msgid, ap);
}

bool cpp_error(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid, ...) {
  va_list ap;
  va_start(ap, msgid);
  bool ret = cpp_diagnostic(pfile, level, msgid, &ap);
  va_end(ap);
  return ret;
}

bool cpp_errno(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid) {
  return cpp_error(pfile, level, "%s: %s", msgid, xstrerror(errno));
}
