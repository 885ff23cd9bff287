// The main thread's stack as the stack queries report it with the
// process's memory map and without it: a /proc hidden in a mount namespace,
// as a chroot or a minimal container has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/resource.h>

#include "support/platform/pthread_stack_np.h"
#include "tests/support/child_result.h"
#include "tests/support/small_tmpfs.h"

namespace {

// "TOP SIZE" of the calling thread's stack.
std::string stack_seen() {
  pthread_t self = pthread_self();
  uintptr_t top = reinterpret_cast<uintptr_t>(pthread_get_stackaddr_np(self));
  return std::to_string(top) + " " + std::to_string(pthread_get_stacksize_np(self));
}

// Without the map the stack is found from where it began, down to the
// limit: its lowest address is the one the map gives. An unlimited stack
// has no such bound, and is reported unknown.
TEST(MainThreadStack, FoundWithoutProcDownToTheSameFloor) {
  struct Case {
    rlim_t limit;
    bool found;
  } cases[] = {
      {rlim_t(8) << 20, true},
      {rlim_t(512) << 10, true},
      {RLIM_INFINITY, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    std::string text = child_result([&] {
      struct rlimit limit;
      if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return std::string("-getrlimit failed");
      if (limit.rlim_max != RLIM_INFINITY &&
          (c.limit == RLIM_INFINITY || c.limit > limit.rlim_max))
        return std::string("-the hard stack limit is lower");
      limit.rlim_cur = c.limit;
      if (setrlimit(RLIMIT_STACK, &limit) != 0)
        return std::string("-setrlimit failed");
      std::string with_proc = stack_seen();
      // The child of run_on_small_tmpfs runs on a copy of this stack.
      SmallFsRun run = run_on_small_tmpfs("/proc", 2, stack_seen);
      if (!run.unavailable.empty())
        return "-no mount namespace to hide /proc in: " + run.unavailable;
      return "+" + with_proc + " " + run.text;
    });
    ASSERT_FALSE(text.empty());
    if (text[0] == '-')
      GTEST_SKIP() << text.substr(1);
    unsigned long long top_with, size_with, top_without, size_without;
    ASSERT_EQ(sscanf(text.c_str() + 1, "%llu %llu %llu %llu", &top_with, &size_with,
                     &top_without, &size_without),
              4)
        << text;
    ASSERT_NE(top_with, 0u);
    if (!c.found) {
      EXPECT_EQ(top_without, 0u);
      EXPECT_EQ(size_without, 0u);
      continue;
    }
    EXPECT_EQ(size_without, c.limit);
    EXPECT_GE(top_without, top_with);
    EXPECT_EQ(top_without - size_without, top_with - size_with);
    // This frame lies on the stack found.
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    EXPECT_LT(here, top_without);
    EXPECT_GT(here, top_without - size_without);
  }
}

} // namespace
