// Internal consistency checks: the target of every failed assertion.
#ifndef SUPPORT_FANCY_ABORT_H
#define SUPPORT_FANCY_ABORT_H

// Reports an internal error naming the source position and ends the run:
// through the handler when one is set, else with a bare report on stderr
// and abort().
[[noreturn]] void fancy_abort(const char *file, int line, const char *function);

// The diagnostics set a handler that reports through their pipeline; this
// library sits below them and knows them only through this pointer. A
// handler that returns gets the bare report after it.
typedef void (*fancy_abort_handler)(const char *file, int line, const char *function);
void set_fancy_abort_handler(fancy_abort_handler handler);

// name without any leading "../" and without the directories it shares with
// reference (itself stripped of leading "../"); points into name.
const char *trim_source_name(const char *name, const char *reference);

#define tolvar_assert(EXPR)                                                              \
  ((void)(!(EXPR) ? fancy_abort(__FILE__, __LINE__, __func__), 0 : 0))
#define tolvar_unreachable() fancy_abort(__FILE__, __LINE__, __func__)

#endif
