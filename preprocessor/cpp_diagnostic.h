// The reader's diagnostic entry points that the library uses so far; every
// message goes to the host's diagnostic callback.
#ifndef PREPROCESSOR_CPP_DIAGNOSTIC_H
#define PREPROCESSOR_CPP_DIAGNOSTIC_H

struct cpp_reader;

enum cpp_diagnostic_level {
  LEVEL_WARNING = 0,
  LEVEL_SYSTEM_WARNING = 1,
  LEVEL_PEDANTIC = 2,
  LEVEL_ERROR = 3,
  LEVEL_INTERNAL = 4,
  LEVEL_NOTE = 5,
  LEVEL_FATAL = 6
};

enum cpp_warning_reason { REASON_NONE = 0 };

// At the current location, reason 0.
bool cpp_error(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid, ...)
    __attribute__((format(printf, 3, 4)));
// MSGID, a colon and the text of errno.
bool cpp_errno(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid);

#endif
