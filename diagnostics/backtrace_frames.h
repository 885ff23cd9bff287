// Where an internal-error report gets the frames of the running program:
// the backtrace reader in a real run, synthetic frames in tests.
#ifndef DIAGNOSTICS_BACKTRACE_FRAMES_H
#define DIAGNOSTICS_BACKTRACE_FRAMES_H

#include "support/backtrace/backtrace.h"

class backtrace_frame_source {
public:
  virtual ~backtrace_frame_source() {}
  // Walks the stack of the caller, skipping `skip` innermost frames; false
  // when the running executable cannot be read (no frames then).
  virtual bool walk(int skip, backtrace_frame_fn on_frame, backtrace_fail_fn on_error,
                    void *data) = 0;
  // The demangled form of a function name, newly allocated, or null.
  virtual char *demangle(const char *name) const = 0;
};

// Installs a frame source (null: none, so no backtrace) and returns the
// previous one. By default it is the live one.
backtrace_frame_source *set_backtrace_frame_source(backtrace_frame_source *source);

// The backtrace reader over the running program's own stack.
backtrace_frame_source *live_backtrace_frames();

// The per-frame and error callbacks of the internal-error backtrace, which
// print to standard error as notices (fnotice); data points to the count of
// printed frames.
int bt_callback(void *data, uintptr_t pc, const char *filename, int lineno,
                const char *function);
void bt_err_callback(void *data, const char *msg, int errnum);

// Prints the backtrace of the caller; returns the number of frames printed.
int print_backtrace();

#endif
