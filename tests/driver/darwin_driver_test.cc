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

struct darwin_outcome {
  std::vector<std::string> options;
  std::string err;
};

class DarwinDriver : public testing::Test {
protected:
  void SetUp() override {
    static bool ready = (init_opts_obstack(), true);
    (void)ready;
    progname = "tolvar";
    global_dc->initialize(int(cl_options_count));
    unsetenv("SDKROOT");
    unsetenv("MACOSX_DEPLOYMENT_TARGET");
    set_host_darwin_answers("20.0.0", false, 0);
  }
  void TearDown() override {
    set_host_darwin_answers("20.0.0", false, 0);
    unsetenv("SDKROOT");
    unsetenv("MACOSX_DEPLOYMENT_TARGET");
  }

  static darwin_outcome run(std::vector<std::string> words) {
    words.insert(words.begin(), "tolvar");
    std::vector<char *> argv;
    for (std::string &w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    cl_decoded_option *decoded = nullptr;
    unsigned count = 0;
    decode_cmdline_options_to_array(unsigned(words.size()), argv.data(), OPTF_DRIVER,
                                    &decoded, &count);
    testing::internal::CaptureStderr();
    darwin_driver_edit_options(&count, &decoded);
    darwin_outcome out{{}, testing::internal::GetCapturedStderr()};
    for (unsigned i = 1; i < count; i++)
      out.options.push_back(render_option(decoded[i]));
    return out;
  }
};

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
  }
  const char *same = "10.9";
  EXPECT_EQ(validate_macosx_version_min(same), same);
}

TEST_F(DarwinDriver, KernelReleaseGivesTheDeploymentTarget) {
  struct row {
    const char *release;
    std::vector<std::string> out;
    const char *warning;
  };
  // clang-format off
  const row rows[] = {
    {"20.0.0", {"a.c", "-mmacosx-version-min=11.0.0", "-asm_macosx_version_min=11.0", "-nodefaultexport"}, ""},
    {"23.1.0", {"a.c", "-mmacosx-version-min=14.0.0", "-asm_macosx_version_min=14.0", "-nodefaultexport"}, ""},
    {"19.6.0", {"a.c", "-mmacosx-version-min=10.15.0", "-asm_macosx_version_min=10.15", "-nodefaultexport"}, ""},
    {"8.11.1", {"a.c", "-mmacosx-version-min=10.4", "-asm_macosx_version_min=10.4", "-nodefaultexport"}, ""},
    {"abc", {"a.c", "-nodefaultexport"}, "could not understand 'kern.osversion' 'abc'"},
    {"20", {"a.c", "-nodefaultexport"}, "could not understand 'kern.osversion' '20'"},
    {"3.0", {"a.c", "-nodefaultexport"}, "could not understand version '10.-1'"},
    {nullptr, {"a.c", "-nodefaultexport"}, "'sysctl' for 'kern.osversion' failed"},
  };
  // clang-format on
  for (const row &r : rows) {
    set_host_darwin_answers(r.release, false, 0);
    darwin_outcome o = run({"a.c"});
    const char *where = r.release ? r.release : "(failed)";
    EXPECT_EQ(o.options, r.out) << where;
    EXPECT_NE(o.err.find(r.warning), std::string::npos) << where << ": " << o.err;
    if (!r.warning[0])
      EXPECT_EQ(o.err, "") << where;
  }
}

TEST_F(DarwinDriver, OptionAndEnvironmentVersions) {
  darwin_outcome o = run({"-mmacosx-version-min=10.9", "a.c"});
  EXPECT_EQ(o.options, (std::vector<std::string>{"a.c", "-mmacosx-version-min=10.9",
                                                 "-asm_macosx_version_min=10.9",
                                                 "-nodefaultexport"}));
  o = run({"-mmacosx-version-min=9", "a.c"});
  EXPECT_EQ(o.options, (std::vector<std::string>{"a.c", "-nodefaultexport"}));
  EXPECT_NE(
      o.err.find("'-mmacosx-version-min=9' is not valid for '-mmacosx-version-min'"),
      std::string::npos)
      << o.err;
  setenv("MACOSX_DEPLOYMENT_TARGET", "11", 1);
  o = run({"a.c"});
  EXPECT_EQ(o.options, (std::vector<std::string>{"a.c", "-mmacosx-version-min=11.0.0",
                                                 "-asm_macosx_version_min=11.0",
                                                 "-nodefaultexport"}));
  setenv("MACOSX_DEPLOYMENT_TARGET", "x", 1);
  o = run({"a.c"});
  EXPECT_EQ(o.options, (std::vector<std::string>{"a.c", "-nodefaultexport"}));
  EXPECT_NE(o.err.find("could not understand version 'x'"), std::string::npos) << o.err;
}

TEST_F(DarwinDriver, ArchIsCheckedAndRemoved) {
  set_host_darwin_answers(nullptr, false, 0);
  darwin_outcome o = run({"-arch", "x86_64", "-arch", "arm64", "-arch", "x86_64", "a.c"});
  EXPECT_EQ(o.options, (std::vector<std::string>{"a.c", "-nodefaultexport"}));
  size_t first = o.err.find("does not support x86");
  EXPECT_NE(first, std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("does not support x86", first + 1), std::string::npos) << o.err;

  o = run({"-arch", "ppc", "-arch", "mips", "a.c"});
  EXPECT_NE(o.err.find("this compiler does not support 'mips'"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("does not support PowerPC"), std::string::npos) << o.err;
  EXPECT_TRUE(seen_error());
}

TEST_F(DarwinDriver, SysrootAndExportedSymbols) {
  set_host_darwin_answers(nullptr, false, 0);
  setenv("SDKROOT", "/", 1);
  EXPECT_EQ(run({"a.c"}).options, (std::vector<std::string>{"a.c", "-nodefaultexport"}));
  setenv("SDKROOT", "/usr", 1);
  EXPECT_EQ(run({"a.c"}).options,
            (std::vector<std::string>{"a.c", "--sysroot=/usr", "-nodefaultexport"}));
  EXPECT_EQ(run({"-isysroot", "/x", "a.c"}).options,
            (std::vector<std::string>{"-isysroot /x", "a.c", "-nodefaultexport"}));
  unsetenv("SDKROOT");
  EXPECT_EQ(run({"-Wl,-exported_symbols_list,f", "a.c"}).options,
            (std::vector<std::string>{"-Wl,-exported_symbols_list,f", "a.c"}));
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
  }
  set_host_darwin_answers("20.0.0", false, 0);
}

} // namespace
