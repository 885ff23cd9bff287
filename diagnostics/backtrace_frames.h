// Where an internal-error report gets the frames of the running program:
// the backtrace reader in a real run, synthetic frames in tests.
#ifndef DIAGNOSTICS_BACKTRACE_FRAMES_H
#define DIAGNOSTICS_BACKTRACE_FRAMES_H

#include <cstdint>

// Called per frame (file and function may be null); nonzero stops the walk.
typedef int (*backtrace_frame_fn)(void *data, uintptr_t pc, const char *filename,
                                  int lineno, const char *function);
// Called with a problem of the reader; a negative errnum means no debug
// information.
typedef void (*backtrace_error_fn)(void *data, const char *msg, int errnum);

class backtrace_frame_source {
public:
  virtual ~backtrace_frame_source() {}
  // Walks the stack of the caller, skipping `skip` innermost frames; false
  // when the running executable cannot be read (no frames then).
  virtual bool walk(int skip, backtrace_frame_fn on_frame, backtrace_error_fn on_error,
                    void *data) = 0;
  // The demangled form of a function name, newly allocated, or null.
  virtual char *demangle(const char *name) const = 0;
};

// Installs a frame source (null: none, so no backtrace) and returns the
// previous one. Until the backtrace reader exists there is none by default.
backtrace_frame_source *set_backtrace_frame_source(backtrace_frame_source *source);

// The per-frame and error callbacks of the internal-error backtrace, which
// print to standard error; data points to the count of printed frames.
int bt_callback(void *data, uintptr_t pc, const char *filename, int lineno,
                const char *function);
void bt_err_callback(void *data, const char *msg, int errnum);

// Prints the backtrace of the caller; returns the number of frames printed.
int print_backtrace();

#endif
