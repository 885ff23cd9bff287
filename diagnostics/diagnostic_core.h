// The report functions through which the system reports problems.
#ifndef DIAGNOSTICS_DIAGNOSTIC_CORE_H
#define DIAGNOSTICS_DIAGNOSTIC_CORE_H

#include <cstdarg>
#include <cstdio>

#include "diagnostics/diagnostic.h"

class rich_location;

// The current location of the functions that take none; 0 in the drivers.
extern location_t input_location;

#define ATTRIBUTE_DIAG(F, A) __attribute__((format(printf, F, A)))

void inform(location_t loc, const char *gmsgid, ...);
void inform(rich_location *richloc, const char *gmsgid, ...);
void inform_n(location_t loc, unsigned long long n, const char *singular,
              const char *plural, ...);
bool warning(int opt, const char *gmsgid, ...);
bool warning_at(location_t loc, int opt, const char *gmsgid, ...);
bool warning_at(rich_location *richloc, int opt, const char *gmsgid, ...);
bool warning_meta(rich_location *richloc, const diagnostic_metadata &metadata, int opt,
                  const char *gmsgid, ...);
bool warning_n(location_t loc, int opt, unsigned long long n, const char *singular,
               const char *plural, ...);
bool warning_n(rich_location *richloc, int opt, unsigned long long n,
               const char *singular, const char *plural, ...);
bool pedwarn(location_t loc, int opt, const char *gmsgid, ...);
bool pedwarn(rich_location *richloc, int opt, const char *gmsgid, ...);
bool permerror(location_t loc, const char *gmsgid, ...);
bool permerror(rich_location *richloc, const char *gmsgid, ...);
// opt -1 stands for the context's permissive option.
bool permerror_opt(location_t loc, int opt, const char *gmsgid, ...);
bool permerror_opt(rich_location *richloc, int opt, const char *gmsgid, ...);
void error(const char *gmsgid, ...);
void error_at(location_t loc, const char *gmsgid, ...);
void error_at(rich_location *richloc, const char *gmsgid, ...);
void error_meta(rich_location *richloc, const diagnostic_metadata &metadata,
                const char *gmsgid, ...);
void error_n(location_t loc, unsigned long long n, const char *singular,
             const char *plural, ...);
void sorry(const char *gmsgid, ...);
void sorry_at(location_t loc, const char *gmsgid, ...);
[[noreturn]] void fatal_error(location_t loc, const char *gmsgid, ...);
[[noreturn]] void internal_error(const char *gmsgid, ...);
[[noreturn]] void internal_error_no_backtrace(const char *gmsgid, ...);
bool emit_diagnostic(diagnostic_t kind, location_t loc, int opt, const char *gmsgid, ...);
bool emit_diagnostic(diagnostic_t kind, rich_location *richloc, int opt,
                     const char *gmsgid, ...);
bool emit_diagnostic_valist(diagnostic_t kind, location_t loc, int opt,
                            const char *gmsgid, va_list *ap);
bool emit_diagnostic_valist_meta(diagnostic_t kind, rich_location *richloc,
                                 const diagnostic_metadata *metadata, int opt,
                                 const char *gmsgid, va_list *ap);

void diagnostic_set_info(diagnostic_info *diagnostic, const char *gmsgid, va_list *ap,
                         rich_location *richloc, diagnostic_t kind);
void diagnostic_set_info_translated(diagnostic_info *diagnostic, const char *msg,
                                    va_list *ap, rich_location *richloc,
                                    diagnostic_t kind);
void diagnostic_append_note(diagnostic_context *context, location_t loc,
                            const char *gmsgid, ...);

// Reports the path attached to an otherwise empty note.
void debug(diagnostic_path *path);

// A plain notice: no prefix, not counted; while a machine-readable format
// writes to standard error, it goes to that format instead (which mostly
// drops it).
void fnotice(FILE *file, const char *cmsgid, ...) ATTRIBUTE_DIAG(2, 3);
// Errors or sorries were reported.
bool seen_error();
// Some diagnostic was printed as an error, including warnings that -Werror
// promoted: the driver's exit status must then say failure.
bool error_printed_p();
// The message alone, unwrapped, then a newline.
void verbatim(const char *gmsgid, ...);

// Binds a diagnostic and the notes that follow it into one group.
class auto_diagnostic_group {
public:
  auto_diagnostic_group();
  ~auto_diagnostic_group();
  auto_diagnostic_group(const auto_diagnostic_group &) = delete;
  auto_diagnostic_group &operator=(const auto_diagnostic_group &) = delete;
};

// What the paths of a file name have in common with the diagnostics'
// sources removed; points into name.
const char *trim_filename(const char *name);

// fancy_abort's handler from initialize() on: an internal error through the
// pipeline while the context can report, else the bare report with a
// backtrace; never returns.
[[noreturn]] void report_failed_check(const char *file, int line, const char *function);

#endif
