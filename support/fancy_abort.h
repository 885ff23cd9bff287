// Internal consistency checks: the target of every failed assertion.
#ifndef SUPPORT_FANCY_ABORT_H
#define SUPPORT_FANCY_ABORT_H

// Reports an internal error naming the source position and ends the run
// (defined with the diagnostics, which report it).
[[noreturn]] void fancy_abort(const char *file, int line, const char *function);

#define tolvar_assert(EXPR)                                                              \
  ((void)(!(EXPR) ? fancy_abort(__FILE__, __LINE__, __func__), 0 : 0))
#define tolvar_unreachable() fancy_abort(__FILE__, __LINE__, __func__)

#endif
