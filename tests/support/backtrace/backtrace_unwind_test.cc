// The frame walk over the test's own stack. The running program is no
// Mach-O image, so its frames come with no files or names: the loader list
// either is empty (no debug information) or names a Mach-O fixture whose
// addresses lie elsewhere (frames without information).
#include <gtest/gtest.h>

#include "support/backtrace/backtrace_internal.h"
#include "support/platform/dyld_images_other.h"
#include "tests/support/backtrace/backtrace_test_support.h"

namespace {

// Reports the frames above itself into rec; noinline keeps it a real frame whose return address
// the tests can find.
extern "C" __attribute__((noinline)) int walk_here(backtrace_state *state, int skip,
                                                   bt_record *rec) {
  int ret = backtrace_full(state, skip, bt_record_frame, bt_record_error, rec);
  asm volatile(""); // keeps the call from becoming a tail call
  return ret;
}

// A second real frame above walk_here, so the tests can check the order of two known functions and
// that skip drops exactly one of them.
extern "C" __attribute__((noinline)) int walk_caller(backtrace_state *state, int skip,
                                                     bt_record *rec) {
  int ret = walk_here(state, skip, rec);
  asm volatile("");
  return ret;
}

// True when pc falls in the first 256 bytes after the function's start; a return address follows
// the call instruction, so the start itself is excluded.
bool inside(uintptr_t pc, void *function) {
  uintptr_t start = reinterpret_cast<uintptr_t>(function);
  return pc > start && pc < start + 256;
}

class BacktraceWalk : public testing::Test {
protected:
  void SetUp() override {
    // One image, named by the prog fixture and loaded at 0x10000; TearDown empties the list so the
    // tests outside this fixture see no images.
    images[0] = {prog.c_str(), 0x10000};
    dyld_images_install(images, 1);
  }
  void TearDown() override { dyld_images_install(nullptr, 0); }
  std::string prog = fixture("prog");
  dyld_image images[1];
};

TEST_F(BacktraceWalk, ReportsTheCallerFirstAndHonoursSkip) {
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  EXPECT_EQ(walk_caller(state, 0, &rec), 0);
  ASSERT_GE(rec.pcs.size(), 3u);
  // With skip 0 the first pc lies in walk_here, the caller of backtrace_full, and the second in
  // walk_caller.
  EXPECT_TRUE(inside(rec.pcs[0], reinterpret_cast<void *>(walk_here)));
  EXPECT_TRUE(inside(rec.pcs[1], reinterpret_cast<void *>(walk_caller)));
  // The pc lies outside the installed image, so the frame arrives with placeholder names and line
  // zero.
  EXPECT_EQ(rec.frames[0], (bt_frame{"??", "??", 0}));

  bt_record skipped;
  walk_caller(state, 1, &skipped);
  ASSERT_FALSE(skipped.pcs.empty());
  EXPECT_TRUE(inside(skipped.pcs[0], reinterpret_cast<void *>(walk_caller)));
  // Skip 1 drops walk_here alone: walk_caller comes first and the walk is one frame shorter.
  EXPECT_EQ(skipped.pcs.size(), rec.pcs.size() - 1);
}

TEST_F(BacktraceWalk, ANonzeroCallbackResultEndsTheWalk) {
  bt_record rec;
  rec.stop_at = 2;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  // The walk returns the callback's nonzero result, 7, and the third recorded frame is the one
  // whose callback ended it.
  EXPECT_EQ(walk_caller(state, 0, &rec), 7);
  EXPECT_EQ(rec.frames.size(), 3u);
}

TEST(BacktraceWalkNoImages, FramesWithoutDebugInformationAreQuiet) {
  dyld_images_install(nullptr, 0);
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  EXPECT_EQ(walk_caller(state, 0, &rec), 0);
  // With no images, every frame goes to the error callback instead of the frame callback, each
  // with the same message and -1.
  EXPECT_TRUE(rec.frames.empty());
  ASSERT_FALSE(rec.errors.empty());
  for (auto &error : rec.errors)
    EXPECT_EQ(error,
              (std::pair<std::string, int>{"no debug info in Mach-O executable", -1}));
}

TEST(BacktraceWalkNoImages, AMissingNamedExecutableGivesWayToTheRunningOne) {
  bt_record rec;
  backtrace_state *state =
      backtrace_create_state("/nonexistent/prog", 0, bt_record_error, &rec);
  // The named file is missing, but the running program is found instead.
  EXPECT_EQ(backtrace_pcinfo(state, 0x1000, bt_record_frame, bt_record_error, &rec), 0);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].first, "no debug info in Mach-O executable");
}

TEST(BacktraceWalkNoImages, AFailedInitialisationIsFinal) {
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  // Marks the file and line setup as failed; later lookups report that failure for every frame
  // rather than trying the setup again.
  state->fileline_initialization_failed = 1;
  EXPECT_EQ(walk_caller(state, 0, &rec), 0);
  EXPECT_TRUE(rec.frames.empty());
  ASSERT_GE(rec.errors.size(), 2u); // one per frame
  for (auto &error : rec.errors)
    EXPECT_EQ(error,
              (std::pair<std::string, int>{"failed to read executable information", -1}));
  EXPECT_EQ(backtrace_syminfo(state, 0x1000, nullptr, bt_record_error, &rec), 0);
}

TEST(BacktraceSyminfo, AdaptersPassSymbolsToAFrameCallback) {
  bt_record rec;
  backtrace_call_full full = {bt_record_frame, bt_record_error, &rec, 0};
  backtrace_syminfo_to_full_callback(&full, 0x42, "sym", 0x40, 0);
  backtrace_syminfo_to_full_error_callback(&full, "oops", 3);
  EXPECT_EQ(rec.frames, (std::vector<bt_frame>{{"sym", "??", 0}}));
  EXPECT_EQ(rec.errors, (std::vector<std::pair<std::string, int>>{{"oops", 3}}));
}

} // namespace
