// The reader's diagnostic entry points: every message goes, unformatted,
// to the host's diagnostic callback with a level and a warning class.
#ifndef PREPROCESSOR_CPP_DIAGNOSTIC_H
#define PREPROCESSOR_CPP_DIAGNOSTIC_H

#include <cstdint>

struct cpp_reader;
class rich_location;
typedef uint32_t location_t;

enum cpp_diagnostic_level {
  LEVEL_WARNING = 0,
  LEVEL_SYSTEM_WARNING = 1,
  LEVEL_PEDANTIC = 2,
  LEVEL_ERROR = 3,
  LEVEL_INTERNAL = 4,
  LEVEL_NOTE = 5,
  LEVEL_FATAL = 6
};

// The option that controls a warning, for the host; codes 3, 9, 12, 17 and
// 26 are never issued by the library.
enum cpp_warning_reason {
  REASON_NONE = 0,
  REASON_DEPRECATED = 1,
  REASON_COMMENT = 2,
  REASON_MISSING_INCLUDE_DIRS = 3,
  REASON_TRIGRAPHS = 4,
  REASON_MULTICHAR = 5,
  REASON_TRADITIONAL = 6,
  REASON_LONG_LONG = 7,
  REASON_ENDIF_LABELS = 8,
  REASON_NUM_SIGN_CHANGE = 9,
  REASON_VARIADIC_MACROS = 10,
  REASON_BUILTIN_MACRO_REDEFINED = 11,
  REASON_DOLLARS = 12,
  REASON_UNDEF = 13,
  REASON_UNUSED_MACROS = 14,
  REASON_OPERATOR_NAMES = 15,
  REASON_NORMALIZED = 16,
  REASON_INVALID_PCH = 17,
  REASON_HASH_WARNING = 18,
  REASON_LITERAL_SUFFIX = 19,
  REASON_SIZE_SUFFIX = 20,
  REASON_DATE_TIME = 21,
  REASON_PEDANTIC = 22,
  REASON_C90_C99_COMPAT = 23,
  REASON_C11_C23_COMPAT = 24,
  REASON_CXX11_COMPAT = 25,
  REASON_CXX20_COMPAT = 26,
  REASON_EXPANSION_TO_DEFINED = 27,
  REASON_BIDI_CHARS = 28,
  REASON_INVALID_UTF8 = 29,
  REASON_UNICODE = 30
};

#define CPP_PRINTF(F, A) __attribute__((format(printf, F, A)))

// At the current location.
bool cpp_error(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid, ...)
    CPP_PRINTF(3, 4);
bool cpp_warning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid, ...)
    CPP_PRINTF(3, 4);
bool cpp_pedwarning(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid, ...)
    CPP_PRINTF(3, 4);
bool cpp_warning_syshdr(cpp_reader *pfile, cpp_warning_reason reason, const char *msgid,
                        ...) CPP_PRINTF(3, 4);

// At LOC; a non-zero COLUMN overrides its column.
bool cpp_error_with_line(cpp_reader *pfile, cpp_diagnostic_level level, location_t loc,
                         unsigned int column, const char *msgid, ...) CPP_PRINTF(5, 6);
bool cpp_warning_with_line(cpp_reader *pfile, cpp_warning_reason reason, location_t loc,
                           unsigned int column, const char *msgid, ...) CPP_PRINTF(5, 6);
bool cpp_pedwarning_with_line(cpp_reader *pfile, cpp_warning_reason reason,
                              location_t loc, unsigned int column, const char *msgid, ...)
    CPP_PRINTF(5, 6);
bool cpp_warning_with_line_syshdr(cpp_reader *pfile, cpp_warning_reason reason,
                                  location_t loc, unsigned int column, const char *msgid,
                                  ...) CPP_PRINTF(5, 6);

bool cpp_error_at(cpp_reader *pfile, cpp_diagnostic_level level, location_t src_loc,
                  const char *msgid, ...) CPP_PRINTF(4, 5);
bool cpp_error_at(cpp_reader *pfile, cpp_diagnostic_level level, rich_location *richloc,
                  const char *msgid, ...) CPP_PRINTF(4, 5);
bool cpp_warning_at(cpp_reader *pfile, cpp_warning_reason reason, rich_location *richloc,
                    const char *msgid, ...) CPP_PRINTF(4, 5);
bool cpp_pedwarning_at(cpp_reader *pfile, cpp_warning_reason reason,
                       rich_location *richloc, const char *msgid, ...) CPP_PRINTF(4, 5);

// MSGID, a colon and the text of errno.
bool cpp_errno(cpp_reader *pfile, cpp_diagnostic_level level, const char *msgid);
// FILENAME ("stdout" when empty), a colon and the text of errno, at LOC.
bool cpp_errno_filename(cpp_reader *pfile, cpp_diagnostic_level level,
                        const char *filename, location_t loc);

location_t cpp_diagnostic_get_current_location(cpp_reader *pfile);

#endif
