// Frame printing of internal-error backtraces, over synthetic frames, and
// the trimming of source file names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/backtrace_frames.h"
#include "diagnostics/diagnostic_core.h"
#include "support/alloc.h"
#include "tests/support/capture_output.h"

namespace {

struct frame {
  uintptr_t pc;
  const char *file;
  int line;
  const char *function;
};

// Hands out a fixed list of frames; "mangled" names demangle to "demangled".
class synthetic_frames : public backtrace_frame_source {
public:
  explicit synthetic_frames(std::vector<frame> frames) : m_frames(std::move(frames)) {}
  // Records the skip count the printer asks for, then feeds frames in order until on_frame returns
  // true. It never calls the failure callback and always reports success.
  bool walk(int skip, backtrace_frame_fn on_frame, backtrace_fail_fn,
            void *data) override {
    skipped = skip;
    for (const frame &f : m_frames)
      if (on_frame(data, f.pc, f.file, f.line, f.function))
        break;
    return true;
  }
  // Only "mangled" demangles. For any other name it returns null, and the printer then shows that
  // name unchanged, as "handle_option" is in the first test.
  char *demangle(const char *name) const override {
    return std::string(name) == "mangled" ? xstrdup("demangled(int)") : nullptr;
  }
  // Stays -1 until walk runs, so a test can tell whether the printer walked at all.
  int skipped = -1;

private:
  std::vector<frame> m_frames;
};

// Installs the synthetic source and captures stderr around one print_backtrace call. It restores
// the previous source before returning, so later tests see the source they had.
std::string printed(std::vector<frame> frames, int *count, int *skipped = nullptr) {
  synthetic_frames source(std::move(frames));
  backtrace_frame_source *previous = set_backtrace_frame_source(&source);
  capture_stderr();
  *count = print_backtrace();
  std::string text = captured_stderr();
  set_backtrace_frame_source(previous);
  if (skipped)
    *skipped = source.skipped;
  return text;
}

// The printer asks to skip 2 frames. It also passes over leading reporting-code frames and the
// frame with neither file nor function, so those are neither printed nor counted. Once a frame has
// been printed, later ones are all printed, whatever they are: count is 5, for 0xab through 0xaf.
TEST(Backtrace, PrintsFramesAndSkipsTheReportingCode) {
  int count, skipped;
  std::string text = printed({{0x1, "x/diagnostic_report.cc", 10, "report_diagnostic"},
                              {0x2, "x/diagnostic_entry_points.cc", 11, "error"},
                              {0x3, nullptr, 0, nullptr},
                              {0xab, "opts.cc", 12, "handle_option"},
                              // Only frames before the first printed one are skipped.
                              {0xac, "x/diagnostic_report.cc", 13, "fancy_abort"},
                              {0xad, nullptr, 14, "no_file"},
                              {0xae, "lib.cc", 15, nullptr},
                              {0xaf, "m.cc", 16, "mangled"}},
                             &count, &skipped);
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(text, "0xab handle_option\n\topts.cc:12\n"
                  "0xac fancy_abort\n\tx/diagnostic_report.cc:13\n"
                  "0xad no_file\n\t???:14\n"
                  "0xae ???\n\tlib.cc:15\n"
                  "0xaf demangled(int)\n\tm.cc:16\n");
}

// Thirty identical frames give exactly twenty printed frames and a count of 20.
TEST(Backtrace, NeverMoreThanTwentyFrames) {
  std::vector<frame> frames(30, frame{0x10, "f.cc", 1, "f"});
  int count;
  std::string text = printed(frames, &count);
  EXPECT_EQ(count, 20);
  std::string one = "0x10 f\n\tf.cc:1\n", twenty;
  for (int i = 0; i < 20; i++)
    twenty += one;
  EXPECT_EQ(text, twenty);
}

// Each stop name matches either bare or with its signature, as in "main(int, char**)". The stop
// frame is counted but not printed, and frame b after it is never reached.
TEST(Backtrace, StopsBeforeTheStopFunctions) {
  for (const char *stop : {"main", "toplev::main", "execute_one_pass", "compile_file",
                           "main(int, char**)", "compile_file()"}) {
    int count;
    std::string text = printed(
        {{0x1, "a.cc", 1, "a"}, {0x2, "m.cc", 2, stop}, {0x3, "b.cc", 3, "b"}}, &count);
    EXPECT_EQ(count, 2) << stop; // the stop frame counts but is not printed
    EXPECT_EQ(text, "0x1 a\n\ta.cc:1\n") << stop;
  }
  // Only the whole name stops the walk.
  int count;
  std::string text =
      printed({{0x1, "a.cc", 1, "mainly"}, {0x2, "b.cc", 2, "main_loop"}}, &count);
  EXPECT_EQ(text, "0x1 mainly\n\ta.cc:1\n0x2 main_loop\n\tb.cc:2\n");
}

// With no frame source, print_backtrace prints nothing and returns 0.
TEST(Backtrace, NoFramesWithoutASource) {
  backtrace_frame_source *previous = set_backtrace_frame_source(nullptr);
  capture_stderr();
  EXPECT_EQ(print_backtrace(), 0);
  EXPECT_EQ(captured_stderr(), "");
  set_backtrace_frame_source(previous);
}

// errnum -1 prints nothing. errnum 0 prints just the message, and a positive errnum adds ": " and
// its xstrerror text.
TEST(Backtrace, ErrorCallbackIsQuietWithoutDebugInformation) {
  capture_stderr();
  bt_err_callback(nullptr, "no debug info", -1);
  bt_err_callback(nullptr, "bad section", 0);
  bt_err_callback(nullptr, "cannot open", ENOENT);
  EXPECT_EQ(captured_stderr(),
            std::string("bad section\ncannot open: ") + xstrerror(ENOENT) + "\n");
}

// Under TOLVAR_SOURCE_DIR, a file in diagnostics/ keeps only its base name and any other file
// keeps its path relative to that directory. Leading "../" parts are dropped, and a bare name is
// left as it is.
TEST(TrimFilename, DropsTheDirectoriesSharedWithTheDiagnostics) {
  struct {
    std::string in;
    const char *out;
  } cases[] = {
      {TOLVAR_SOURCE_DIR "/diagnostics/pretty_print.cc", "pretty_print.cc"},
      {TOLVAR_SOURCE_DIR "/support/alloc.cc", "support/alloc.cc"},
      {TOLVAR_SOURCE_DIR "/tests/diagnostics/x_test.cc", "tests/diagnostics/x_test.cc"},
      {"../../support/alloc.cc", "support/alloc.cc"},
      {"plain.cc", "plain.cc"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(trim_filename(c.in.c_str()), c.out) << c.in;
}

} // namespace
