// The frames of the running program, from the backtrace reader, with
// names demangled as an internal-error report shows them.
#include "diagnostics/backtrace_frames.h"
#include "support/demangle/demangle.h"

namespace {
class live_frames : public backtrace_frame_source {
public:
  bool walk(int skip, backtrace_frame_fn on_frame, backtrace_fail_fn on_error,
            void *data) override {
    backtrace_state *state = backtrace_create_state(nullptr, 0, on_error, data);
    if (!state)
      return false;
    backtrace_full(state, skip, on_frame, on_error, data);
    return true;
  }
  // Parameters, ANSI qualifiers, verbose output, the v3 scheme.
  char *demangle(const char *name) const override {
    return cplus_demangle_v3(name, 0x400b);
  }
};

live_frames live;
} // namespace

backtrace_frame_source *live_backtrace_frames() { return &live; }
