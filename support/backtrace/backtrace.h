// The backtrace reader: the running program's call stack with source
// files, lines and function names from its debug information.
#ifndef SUPPORT_BACKTRACE_H
#define SUPPORT_BACKTRACE_H

#include <cstdint>

struct backtrace_state;

// Called per reported location (file and function may be null, line 0);
// nonzero stops the walk and becomes the entry point's result.
typedef int (*backtrace_frame_fn)(void *data, uintptr_t pc, const char *filename,
                                  int lineno, const char *function);
// Called with a problem: errnum -1 no debug information, 0 a complete
// message, above 0 an errno value for the operation or file named.
typedef void (*backtrace_fail_fn)(void *data, const char *msg, int errnum);
// Called with the symbol covering a pc, or a null name and value 0.
typedef void (*backtrace_syminfo_fn)(void *data, uintptr_t pc, const char *symname,
                                     uintptr_t symval, uintptr_t symsize);

// A new state for the named executable (null: the running one), or null.
backtrace_state *backtrace_create_state(const char *filename, int threaded,
                                        backtrace_fail_fn error_callback, void *data);

// Reports the caller's frames, innermost first, skipping `skip` of them.
int backtrace_full(backtrace_state *state, int skip, backtrace_frame_fn callback,
                   backtrace_fail_fn error_callback, void *data);

// Reports the file, line and function (with inlined calls) of one pc.
int backtrace_pcinfo(backtrace_state *state, uintptr_t pc, backtrace_frame_fn callback,
                     backtrace_fail_fn error_callback, void *data);

// Reports the symbol covering one pc; 0 when the executable is unreadable.
int backtrace_syminfo(backtrace_state *state, uintptr_t pc, backtrace_syminfo_fn callback,
                      backtrace_fail_fn error_callback, void *data);

// Adapters that let a frame callback serve as a symbol callback.
struct backtrace_call_full {
  backtrace_frame_fn full_callback;
  backtrace_fail_fn full_error_callback;
  void *full_data;
  int ret;
};
void backtrace_syminfo_to_full_callback(void *data, uintptr_t pc, const char *symname,
                                        uintptr_t symval, uintptr_t symsize);
void backtrace_syminfo_to_full_error_callback(void *data, const char *msg, int errnum);

#endif
