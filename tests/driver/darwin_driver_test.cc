// The macOS start-up edits, from decoded array to decoded array, and the
// host processor named for "native".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "driver/darwin_driver.h"
#include "driver/host_darwin_queries.h"
#include "driver/host_detect_local_cpu.h"
#include "tests/driver/personality_harness.h"

namespace {

TEST(ValidateMacosxVersionMin, AcceptsRewritesOrRejects) {
  struct row {
    const char *in;
    const char *out; // null: invalid
  };
  // clang-format off
  const row rows[] = {
    {"10.9", "10.9"},
    {"11", "11.0.0"},
    {"10", nullptr},
    {"10.05", "10.5.0"},
    {"010.5", "10.5.0"},
    {"10.100", nullptr},
    {"9.1", nullptr},
    {"10..9", nullptr},
    {"10.9.05", "10.9.5"},
    {"10.9.5", "10.9.5"},
    {"14.00.00", "14.0.0"},
    {"10.9.", nullptr},
    {"100.1", nullptr},
    {"1", nullptr},
    {"10.9.5.1", nullptr},
    {"1x.9", nullptr},
  };
  // clang-format on
  for (const row &r : rows) {
    const char *v = validate_macosx_version_min(r.in);
    if (!r.out)
      EXPECT_EQ(v, nullptr) << r.in;
    else
      EXPECT_STREQ(v, r.out) << r.in;
    if (v != r.in)
      free(const_cast<char *>(v));
  }
  const char *same = "10.9";
  EXPECT_EQ(validate_macosx_version_min(same), same);
}

TEST(HostDetectLocalCpu, NamesTheFamily) {
  struct row {
    bool has;
    uint32_t family;
    const char *kind;
    const char *out;
  };
  // clang-format off
  const row rows[] = {
    {false, 0, "cpu", "-mcpu=apple-m1"},
    {true, 0xda33d83d, "cpu", "-mcpu=apple-m2"},
    {true, 0x07d34b9f, "arch", "-march=apple-a12"},
    {true, 0x5f4dea93, "tune", "-mtune=apple-m3"},
    {true, 0x12345678, "cpu", "-mcpu=apple-m1"},
    {true, 0xda33d83d, "other", nullptr},
  };
  // clang-format on
  for (const row &r : rows) {
    set_host_darwin_answers("20.0.0", r.has, r.family);
    const char *argv[] = {r.kind, nullptr};
    const char *v = host_detect_local_cpu(1, argv);
    if (r.out)
      EXPECT_STREQ(v, r.out) << r.kind;
    else
      EXPECT_EQ(v, nullptr) << r.kind;
    free(const_cast<char *>(v));
  }
  set_host_darwin_answers("20.0.0", false, 0);
}

} // namespace
