// A backtrace of three fixed frames for internal-error reports: one of the
// reporting code (skipped), one of the program, and main (where it stops).
#ifndef TESTS_DIAGNOSTICS_FIXED_FRAMES_H
#define TESTS_DIAGNOSTICS_FIXED_FRAMES_H

#include "diagnostics/backtrace_frames.h"

class fixed_frames : public backtrace_frame_source {
public:
  bool walk(int, backtrace_frame_fn on_frame, backtrace_fail_fn, void *data) override {
    if (on_frame(data, 0x10, "diagnostics/diagnostic_report.cc", 5, "report_diagnostic"))
      return true;
    if (on_frame(data, 0x20, "driver/driver.cc", 42, "driver::main"))
      return true;
    on_frame(data, 0x30, "driver/main.cc", 7, "main");
    return true;
  }
  char *demangle(const char *) const override { return nullptr; }
};

// The one frame printed.
constexpr char fixed_frames_text[] = "0x20 driver::main\n\tdriver/driver.cc:42\n";

#endif
