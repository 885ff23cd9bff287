// The internal-error backtrace through the backtrace reader: a stack of
// pcs in a real arm64 Mach-O fixture, read through the loaded-image layer,
// printed with demangled names, stopped at the stop names and at the frame
// limit; checked against llvm-symbolizer (which demangles the same names).
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/backtrace_frames.h"
#include "support/platform/dyld_images_other.h"
#include "tests/support/backtrace/backtrace_test_support.h"
#include "tests/support/capture_output.h"

namespace {

const uintptr_t slide = 0x4000;

// Walks a fixed list of pcs in the fixture image as if they were the
// stack, innermost first, through a real reader state.
class fixture_stack : public backtrace_frame_source {
public:
  explicit fixture_stack(std::vector<uintptr_t> pcs) : m_pcs(std::move(pcs)) {}
  bool walk(int, backtrace_frame_fn on_frame, backtrace_fail_fn on_error,
            void *data) override {
    backtrace_state *state = backtrace_create_state(nullptr, 0, on_error, data);
    if (!state)
      return false;
    for (uintptr_t pc : m_pcs)
      if (backtrace_pcinfo(state, pc, on_frame, on_error, data))
        break;
    return true;
  }
  char *demangle(const char *name) const override {
    return live_backtrace_frames()->demangle(name);
  }

private:
  std::vector<uintptr_t> m_pcs;
};

class BacktraceReport : public testing::Test {
protected:
  void SetUp() override {
    images[0] = {prog.c_str(), slide};
    dyld_images_install(images, 1);
    for (auto &s : nm_symbols(prog))
      address[s.name] = s.address;
  }
  void TearDown() override { dyld_images_install(nullptr, 0); }

  // A pc inside each named function, unslid.
  std::vector<uint64_t> pcs_in(const std::vector<std::string> &functions) {
    std::vector<uint64_t> pcs;
    for (auto &f : functions) {
      EXPECT_TRUE(address.count(f)) << f;
      pcs.push_back(address[f] + 8);
    }
    return pcs;
  }

  // What the report prints: the symbolizer's frames up to a stop name or
  // the limit of 20.
  std::string expected_report(const std::vector<uint64_t> &pcs, int *count) {
    std::vector<std::vector<bt_frame>> frames = symbolize(prog, pcs, true);
    std::string text;
    *count = 0;
    for (size_t i = 0; i < pcs.size(); ++i)
      for (const bt_frame &f : frames[i]) {
        if (*count == 20 || f.function == "main")
          return text;
        text += hex(pcs[i] + slide) + " " + f.function + "\n\t" + f.file + ":" +
                std::to_string(f.line) + "\n";
        ++*count;
      }
    return text;
  }

  std::string printed(const std::vector<uint64_t> &pcs, int *count) {
    std::vector<uintptr_t> slid;
    for (uint64_t pc : pcs)
      slid.push_back(pc + slide);
    fixture_stack stack(slid);
    backtrace_frame_source *previous = set_backtrace_frame_source(&stack);
    capture_stderr();
    *count = print_backtrace();
    std::string text = captured_stderr();
    set_backtrace_frame_source(previous);
    return text;
  }

  std::string prog = fixture("prog");
  dyld_image images[1];
  std::map<std::string, uint64_t> address;
};

TEST_F(BacktraceReport, PrintsAtMostTwentyDemangledFrames) {
  std::vector<std::string> stack = {"__ZN4demo6bottomEi"};
  for (int n = 24; n >= 0; --n)
    stack.push_back("__ZN4demo" + std::to_string(n < 10 ? 2 : 3) + "f" +
                    std::to_string(n) + "Ei");
  stack.push_back("_main");
  std::vector<uint64_t> pcs = pcs_in(stack);
  int expected_count, count;
  std::string expected = expected_report(pcs, &expected_count);
  EXPECT_EQ(expected_count, 20);
  EXPECT_EQ(printed(pcs, &count), expected);
  EXPECT_EQ(count, 20);
  EXPECT_NE(expected.find("demo::f24(int)"), std::string::npos);
}

TEST_F(BacktraceReport, StopsAtMain) {
  std::vector<uint64_t> pcs = pcs_in({"__ZN4demo6bottomEi", "__ZN4demo2f1Ei",
                                      "__ZN4demo2f0Ei", "_main", "_local_chain"});
  int expected_count, count;
  std::string expected = expected_report(pcs, &expected_count);
  EXPECT_EQ(printed(pcs, &count), expected);
  // The frame of main is counted, though not printed.
  EXPECT_EQ(count, expected_count + 1);
  EXPECT_GE(expected_count, 3); // bottom with its inlined calls, f1, f0
  EXPECT_EQ(expected.find("main"), std::string::npos);
  EXPECT_EQ(expected.find("local_chain"), std::string::npos);
}

// The running test program is no Mach-O image: the live reader finds no
// debug information, which the report keeps quiet.
TEST(BacktraceReportLive, NoImagesPrintNothing) {
  dyld_images_install(nullptr, 0);
  backtrace_frame_source *previous = set_backtrace_frame_source(live_backtrace_frames());
  capture_stderr();
  int count = print_backtrace();
  std::string text = captured_stderr();
  set_backtrace_frame_source(previous);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(text, "");
}

} // namespace
