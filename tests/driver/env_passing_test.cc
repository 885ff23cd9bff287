// The environment manager and the start-up exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "diagnostics/diagnostic.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/env_passing.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "tests/support/capture_output.h"
#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

namespace {

// Tests for the environment manager and the driver's start-up exports. Each scenario runs inside
// child_result and builds a string from the environment or from captured stderr, and each
// assertion compares that string with one exact expected text. or_null renders a missing value as
// "(null)", so an unset variable shows up plainly in those strings.
std::string or_null(const char *s) { return s ? s : "(null)"; }

// ENV_TEST_B is written twice after starting unset, so restore has to step back through "two" and
// "one" to reach unset. The expected text is "new,two" while the writes are live and "old,(null)"
// afterwards.
TEST(EnvManager, RestoreUndoesEveryWriteInReverse) {
  std::string result = child_result([] {
    setenv("ENV_TEST_A", "old", 1);
    unsetenv("ENV_TEST_B");
    env.init(true, false);
    xputenv(xstrdup("ENV_TEST_A=new"));
    xputenv(xstrdup("ENV_TEST_B=one"));
    xputenv(xstrdup("ENV_TEST_B=two"));
    std::string during =
        or_null(env.get("ENV_TEST_A")) + "," + or_null(env.get("ENV_TEST_B"));
    env.restore();
    return during + "|" + or_null(getenv("ENV_TEST_A")) + "," +
           or_null(getenv("ENV_TEST_B"));
  });
  EXPECT_EQ(result, "new,two|old,(null)");
}

TEST(EnvManager, TraceAndVerboseEcho) {
  std::string result = child_result([] {
    global_dc->initialize(0);
    env.init(false, true);
    // With opt_v set, xputenv also echoes the bare assignment, which is the third expected line;
    // the two lines before it are the manager's trace of the get and the put.
    global_options.opt_v = 1;
    capture_stderr();
    env.get("ENV_TEST_UNSET");
    xputenv(xstrdup("ENV_TEST_C=1"));
    return captured_stderr();
  });
  EXPECT_EQ(result, "env_manager::getenv (ENV_TEST_UNSET) -> (null)\n"
                    "env_manager::xput (ENV_TEST_C=1)\n"
                    "ENV_TEST_C=1\n");
}

// The tool sits in a directory whose name has a space, and the found path is expected with that
// space backslash-escaped, both in COLLECT_TESSALY and in tessaly_spec. With have_c set nothing is
// exported and the spec stays empty, giving "(null)|".
TEST(StartUpExports, TessalyOnlyWhenLinkingAndFound) {
  ScratchDir dir;
  std::string tool = dir.write("bin dir/tessaly", "#!/bin/sh\n");
  // The tool is made executable before any child searches the exec prefixes for it.
  chmod(tool.c_str(), 0755);
  for (bool have_c : {false, true}) {
    std::string result = child_result([&] {
      prefixes.machine_suffix = "T/V/";
      prefixes.just_machine_suffix = "T/";
      add_prefix(&prefixes.exec_prefixes, dir.at("bin dir/").c_str(), nullptr, 0, 0, 0);
      cmdline.have_c = have_c;
      unsetenv("COLLECT_TESSALY");
      driver d(false, false);
      d.maybe_putenv_COLLECT_TESSALY();
      return or_null(getenv("COLLECT_TESSALY")) + "|" + tessaly_spec;
    });
    std::string escaped = dir.at("bin\\ dir/tessaly");
    EXPECT_EQ(result, have_c ? "(null)|" : escaped + "|" + escaped);
  }
}

TEST(StartUpExports, OffloadTargetsAreClearedAfterExport) {
  std::string result = child_result([] {
    unsetenv("OFFLOAD_TARGET_NAMES");
    // An empty target list exports nothing: the variable stays unset and offload_targets ends up
    // null.
    offload_targets = strdup("");
    driver d(false, false);
    d.maybe_putenv_OFFLOAD_TARGETS();
    return or_null(getenv("OFFLOAD_TARGET_NAMES")) + "|" + or_null(offload_targets);
  });
  EXPECT_EQ(result, "(null)|(null)");
}

TEST(StartUpExports, CollectTolvarIsArgv0AsGiven) {
  std::string result = child_result([] {
    driver d(false, false);
    // A relative argv[0] is exported exactly as given, not resolved to an absolute path.
    d.putenv_COLLECT_TOLVAR("../bin/tolvar");
    return or_null(getenv("COLLECT_TOLVAR"));
  });
  EXPECT_EQ(result, "../bin/tolvar");
}

// Only existing directories, each tried below the machine suffix first.
TEST(StartUpExports, SearchPathsBeforeTheLink) {
  ScratchDir dir;
  // Only p has the T/V subdirectory, so p/T/V/ appears ahead of p/, while q/ appears alone and
  // missing/ not at all. Entries keep prefix order and are joined with ':'.
  std::filesystem::create_directories(dir.at("p/T/V"));
  std::filesystem::create_directories(dir.at("q"));
  std::string result = child_result([&] {
    prefixes.machine_suffix = "T/V/";
    prefixes.just_machine_suffix = "T/";
    path_prefix list{nullptr, 0, "test"};
    add_prefix(&list, dir.at("p/").c_str(), nullptr, 1, 0, 0);
    add_prefix(&list, dir.at("q/").c_str(), nullptr, 1, 0, 0);
    add_prefix(&list, dir.at("missing/").c_str(), nullptr, 1, 0, 0);
    putenv_from_prefixes(&list, "LIBRARY_PATH", true);
    return or_null(getenv("LIBRARY_PATH"));
  });
  EXPECT_EQ(result, dir.at("p/T/V/") + ":" + dir.at("p/") + ":" + dir.at("q/"));
}

// A jobserver whose descriptors are closed is dropped from MAKEFLAGS.
TEST(StartUpExports, MakeflagsWithoutAnUnusableJobserver) {
  std::string result = child_result([] {
    // Descriptors 900 and 901 are not expected to be open in the child, so the jobserver word must
    // go while -j4 stays.
    setenv("MAKEFLAGS", " -j4 --jobserver-auth=900,901", 1);
    driver d(false, false);
    d.detect_jobserver();
    return or_null(getenv("MAKEFLAGS"));
  });
  EXPECT_EQ(result.find("jobserver"), std::string::npos) << result;
  EXPECT_NE(result.find("-j4"), std::string::npos) << result;
}

} // namespace
