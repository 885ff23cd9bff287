// The reader's diagnostic entry points that the library uses so far; every
// message goes to the host's diagnostic callback.
#ifndef PREPROCESSOR_CPP_DIAGNOSTIC_H
#define PREPROCESSOR_CPP_DIAGNOSTIC_H

#include "preprocessor/line_map.h"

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

// The warning class, which the host maps to the option controlling it.
enum cpp_warning_reason {
  REASON_NONE = 0,
  REASON_DEPRECATED = 1,
  REASON_COMMENT = 2,
  REASON_TRIGRAPHS = 4,
  REASON_MULTICHAR = 5,
  REASON_TRADITIONAL = 6,
  REASON_LONG_LONG = 7,
  REASON_ENDIF_LABELS = 8,
  REASON_VARIADIC_MACROS = 10,
  REASON_BUILTIN_MACRO_REDEFINED = 11,
  REASON_UNDEF = 13,
  REASON_UNUSED_MACROS = 14,
  REASON_OPERATOR_NAMES = 15,
  REASON_NORMALIZED = 16,
  REASON_HASH_WARNING = 18,
  REASON_LITERAL_SUFFIX = 19,
  REASON_SIZE_SUFFIX = 20,
  REASON_DATE_TIME = 21,
  REASON_PEDANTIC = 22,
  REASON_C90_C99_COMPAT = 23,
  REASON_C11_C23_COMPAT = 24,
  REASON_CXX11_COMPAT = 25,
  REASON_EXPANSION_TO_DEFINED = 27,
  REASON_BIDI_CHARS = 28,
  REASON_INVALID_UTF8 = 29,
  REASON_UNICODE = 30
};

#define CPP_PRINTF(FMT, ARGS) __attribute__((format(printf, FMT, ARGS)))

// At the current location, reason 0.
bool cpp_error(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid, ...)
    CPP_PRINTF(3, 4);
// At the current location: level 0, 2 and 1.
bool cpp_warning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid, ...)
    CPP_PRINTF(3, 4);
bool cpp_pedwarning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid, ...)
    CPP_PRINTF(3, 4);
bool cpp_warning_syshdr(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid,
                        ...) CPP_PRINTF(3, 4);
// At SRC_LOC; a nonzero COLUMN overrides its column.
bool cpp_error_with_line(cpp_reader *pfile, cpp_diagnostic_level level,
                         location_t src_loc, unsigned int column, const char *msgid, ...)
    CPP_PRINTF(5, 6);
bool cpp_warning_with_line(cpp_reader *pfile, cpp_warning_reason reason,
                           location_t src_loc, unsigned int column, const char *msgid,
                           ...) CPP_PRINTF(5, 6);
bool cpp_pedwarning_with_line(cpp_reader *pfile, cpp_warning_reason reason,
                              location_t src_loc, unsigned int column, const char *msgid,
                              ...) CPP_PRINTF(5, 6);
// MSGID, a colon and the text of errno.
bool cpp_errno(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid);

#endif
