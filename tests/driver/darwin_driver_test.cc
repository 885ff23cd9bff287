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
#include "tests/support/capture_output.h"

namespace {

struct darwin_outcome {
  std::vector<std::string> options;
  std::string err;
};

// Each test starts with no `SDKROOT` or `MACOSX_DEPLOYMENT_TARGET` and a kernel release of
// "20.0.0", so only what a test sets itself decides the deployment target; `progname` is what
// every expected message begins with.
class DarwinDriver : public testing::Test {
protected:
  void SetUp() override {
    progname = "tolvar";
    global_dc->initialize(int(cl_options_count));
    unsetenv("SDKROOT");
    unsetenv("MACOSX_DEPLOYMENT_TARGET");
    set_host_darwin_answers("20.0.0", false, 0);
  }
  // Puts back the same answers and environment as `SetUp`, so a table row that changed them cannot
  // reach the next test.
  void TearDown() override {
    global_dc->finish();
    set_host_darwin_answers("20.0.0", false, 0);
    unsetenv("SDKROOT");
    unsetenv("MACOSX_DEPLOYMENT_TARGET");
  }

  // Prepends the program name, decodes the words, and runs `darwin_driver_init` with standard
  // error captured; init may change both the count and the array, so both are passed by address
  // and only read afterwards.
  static darwin_outcome run(std::vector<std::string> words) {
    words.insert(words.begin(), "tolvar");
    cl_decoded_option *decoded = nullptr;
    unsigned count = 0;
    decode_words(words, &decoded, &count);
    capture_stderr();
    darwin_driver_init(&count, &decoded);
    // Standard error is read straight after init, so `err` holds only what init wrote; the loop
    // skips entry 0, the program name added above.
    darwin_outcome out{{}, captured_stderr()};
    for (unsigned i = 1; i < count; i++)
      out.options.push_back(render_option(decoded[i]));
    // The array may have moved; the added texts live on opts_obstack.
    free(decoded);
    return out;
  }
};

// A row with a null `out` must be rejected; the others show the rewrite, e.g. "10.05" becomes
// "10.5.0" and "11" becomes "11.0.0", while "10.9" passes unchanged.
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
    // A version that needs no rewrite comes back as the caller's own pointer; only a different
    // pointer is a fresh allocation, so freeing the input literal is avoided.
    if (v != r.in)
      free(const_cast<char *>(v));
  }
  const char *same = "10.9";
  EXPECT_EQ(validate_macosx_version_min(same), same);
}

using Words = std::vector<std::string>;

// What every edited line of "a.c" ends with when the kernel gives VERSION.
Words with_version(const char *version, const char *asm_version) {
  // The expected line when a version is found: the input, then the full version, the short version
  // for the assembler, and the flag added last in every row.
  return {"a.c", std::string("-mmacosx-version-min=") + version,
          std::string("-asm_macosx_version_min=") + asm_version, "-nodefaultexport"};
}

// Each release maps to a target as the rows show, e.g. "19.6.0" gives "10.15.0" with "10.15" for
// the assembler and "8.11.1" gives "10.4" with no third part; an unreadable or out-of-range
// release adds only `-nodefaultexport` and a warning.
TEST_F(DarwinDriver, KernelReleaseGivesTheDeploymentTarget) {
  struct row {
    const char *release; // null: the query fails
    Words out;
    const char *err;
  };
  const Words plain = {"a.c", "-nodefaultexport"};
  // clang-format off
  const row rows[] = {
    {"20.0.0", with_version("11.0.0", "11.0"), ""},
    {"23.1.0", with_version("14.0.0", "14.0"), ""},
    {"19.6.0", with_version("10.15.0", "10.15"), ""},
    {"9.8.0", with_version("10.5.0", "10.5"), ""},
    {"8.11.1", with_version("10.4", "10.4"), ""},
    {"abc", plain, "tolvar: warning: could not understand 'kern.osversion' 'abc'\n"},
    {"20", plain, "tolvar: warning: could not understand 'kern.osversion' '20'\n"},
    {"123.0", plain, "tolvar: warning: could not understand 'kern.osversion' '123.0'\n"},
    {"3.0", plain, "tolvar: warning: could not understand version '10.-1'\n"},
    {nullptr, plain, "tolvar: warning: 'sysctl' for 'kern.osversion' failed: No such file or directory\n"},
  };
  // clang-format on
  for (const row &r : rows) {
    // A null release makes the kernel query fail, which gives the `sysctl` warning in the last
    // row.
    set_host_darwin_answers(r.release, false, 0);
    darwin_outcome o = run({"a.c"});
    const char *where = r.release ? r.release : "(failed)";
    EXPECT_EQ(o.options, r.out) << where;
    EXPECT_EQ(o.err, r.err) << where;
  }
}

// The option wins over the environment, which wins over the kernel; an
// invalid option leaves no version at all.
TEST_F(DarwinDriver, OptionAndEnvironmentVersions) {
  struct row {
    Words args;
    const char *env; // MACOSX_DEPLOYMENT_TARGET, or null
    Words out;
    const char *err;
  };
  const Words plain = {"a.c", "-nodefaultexport"};
  // clang-format off
  const row rows[] = {
    {{"-mmacosx-version-min=10.9", "a.c"}, "12", with_version("10.9", "10.9"), ""},
    {{"-mmacosx-version-min=10.05", "a.c"}, nullptr, with_version("10.5.0", "10.5"), ""},
    {{"-mmacosx-version-min=10.4", "a.c", "-mmacosx-version-min=12.1"}, nullptr, with_version("12.1", "12.1"), ""},
    {{"-mmacosx-version-min=9", "a.c"}, "12", plain, "tolvar: warning: '-mmacosx-version-min=9' is not valid for '-mmacosx-version-min'\n"},
    {{"a.c"}, "11", with_version("11.0.0", "11.0"), ""},
    {{"a.c"}, "10.9.3", with_version("10.9.3", "10.9"), ""},
    {{"a.c"}, "x", plain, "tolvar: warning: could not understand version 'x'\n"},
    {{"a.c"}, "", with_version("11.0.0", "11.0"), ""},
  };
  // clang-format on
  for (const row &r : rows) {
    // An empty `MACOSX_DEPLOYMENT_TARGET` counts as unset: the last row falls back to the kernel's
    // "11.0.0".
    if (r.env)
      setenv("MACOSX_DEPLOYMENT_TARGET", r.env, 1);
    else
      unsetenv("MACOSX_DEPLOYMENT_TARGET");
    darwin_outcome o = run(r.args);
    EXPECT_EQ(o.options, r.out) << testing::PrintToString(r.args);
    EXPECT_EQ(o.err, r.err) << testing::PrintToString(r.args);
  }
}

// With the kernel query failing, every run here ends with the `sysctl` warning and gets no
// version, so only the `-arch` handling differs between runs.
TEST_F(DarwinDriver, ArchIsCheckedAndRemoved) {
  set_host_darwin_answers(nullptr, false, 0);
  const char *sysctl_failed = "tolvar: warning: 'sysctl' for 'kern.osversion' failed: No "
                              "such file or directory\n";
  const std::string x86 =
      "tolvar: warning: this compiler does not support x86 ('-arch' option ignored)\n";
  const std::string ppc = "tolvar: warning: this compiler does not support PowerPC "
                          "('-arch' option ignored)\n";

  // Repeats give one warning each, PowerPC before x86; arm64 goes silently.
  darwin_outcome o = run({"-arch", "x86_64", "-arch", "arm64", "-arch", "i386", "-arch",
                          "ppc", "-arch", "ppc64", "-arch", "x86_64", "a.c"});
  EXPECT_EQ(o.options, (Words{"a.c", "-nodefaultexport"}));
  EXPECT_EQ(o.err, ppc + x86 + sysctl_failed);
  // The x86 and PowerPC values only warn and are not counted as errors.
  EXPECT_FALSE(seen_error());

  o = run({"-arch", "arm64", "a.c"});
  EXPECT_EQ(o.options, (Words{"a.c", "-nodefaultexport"}));
  EXPECT_EQ(o.err, sysctl_failed);

  // An unsupported value is a counted error, reported where it stands.
  o = run({"-arch", "mips", "-arch", "ppc", "a.c"});
  EXPECT_EQ(o.options, (Words{"a.c", "-nodefaultexport"}));
  EXPECT_EQ(o.err, "tolvar: error: this compiler does not support 'mips'\n" + ppc +
                       sysctl_failed);
  EXPECT_TRUE(seen_error());
}

// Options that leave nothing but the program name get nothing added; an
// -arch without its argument is left for the option handling to report.
TEST_F(DarwinDriver, NothingAddedToAnEmptyLine) {
  // An empty line and one whose every word init removes both come back with nothing added and no
  // output.
  EXPECT_EQ(run({}).options, Words{});
  darwin_outcome o = run({"-arch", "arm64", "-mmacosx-version-min=11"});
  EXPECT_EQ(o.options, Words{});
  EXPECT_EQ(o.err, "");
  // A trailing `-arch` with no value is kept as it stands, and the kernel version is still added.
  o = run({"a.c", "-arch"});
  EXPECT_EQ(o.options, (Words{"a.c", "-arch", "-mmacosx-version-min=11.0.0",
                              "-asm_macosx_version_min=11.0", "-nodefaultexport"}));
}

// Only an absolute `SDKROOT` naming an existing directory other than "/" adds `--sysroot`, and
// only when the line has neither `-isysroot` nor `--sysroot`; an exported-symbols linker option
// drops `-nodefaultexport`, but `-export_dynamic` does not.
TEST_F(DarwinDriver, SysrootAndExportedSymbols) {
  set_host_darwin_answers(nullptr, false, 0);
  struct row {
    const char *sdkroot; // null: unset
    Words args;
    Words out;
  };
  // clang-format off
  const row rows[] = {
    {"/", {"a.c"}, {"a.c", "-nodefaultexport"}},
    {"usr", {"a.c"}, {"a.c", "-nodefaultexport"}},
    {"/nonexistent-sdk", {"a.c"}, {"a.c", "-nodefaultexport"}},
    {"/usr", {"a.c"}, {"a.c", "--sysroot=/usr", "-nodefaultexport"}},
    {"/usr", {"-isysroot", "/x", "a.c"}, {"-isysroot /x", "a.c", "-nodefaultexport"}},
    {"/usr", {"--sysroot=/x", "a.c"}, {"--sysroot=/x", "a.c", "-nodefaultexport"}},
    {nullptr, {"-Wl,-exported_symbols_list,f", "a.c"}, {"-Wl,-exported_symbols_list,f", "a.c"}},
    {nullptr, {"-Xlinker", "-exported_symbol", "a.c"}, {"-Xlinker -exported_symbol", "a.c"}},
    {nullptr, {"-Wl,-export_dynamic", "a.c"}, {"-Wl,-export_dynamic", "a.c", "-nodefaultexport"}},
  };
  // clang-format on
  for (const row &r : rows) {
    if (r.sdkroot)
      setenv("SDKROOT", r.sdkroot, 1);
    else
      unsetenv("SDKROOT");
    EXPECT_EQ(run(r.args).options, r.out) << (r.sdkroot ? r.sdkroot : "(unset)");
  }
}

// `kind` picks the option prefix (cpu, arch, tune); no family and an unrecognised family both give
// the same default name, and an unknown kind gives null.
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
    // The result is freed in every row, including the null one, which `free` accepts.
    free(const_cast<char *>(v));
  }
  // Restores the answers `SetUp` uses, since this test is not part of the fixture and has no
  // `TearDown`.
  set_host_darwin_answers("20.0.0", false, 0);
}

} // namespace
