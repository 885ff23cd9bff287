// The Fortran personality's rewrite, from decoded array to decoded array.
#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "tests/driver/personality_harness.h"
#include "tests/driver/start_up.h"
#include "tests/support/capture_output.h"

namespace {

// Tests of the Fortran personality, run through the harness's rewrite, with each rewritten option
// list compared against expected words. In those words an option and its argument are written
// apart, as in "-l ostrel". Further tests call lang_specific_driver on a decoded array directly,
// check the "Driving:" echo under -v, check the infiles and switches after the macOS start-up, and
// check the early exits for -o and --version.
struct fortran_case {
  std::vector<std::string> in;
  std::vector<std::string> out;
};

// clang-format off
const fortran_case cases[] = {
  {{"a.f90"}, {"a.f90", "-l ostrel"}},
  {{"-c", "a.f90"}, {"-c", "a.f90"}},
  {{"-nostdlib", "a.f90"}, {"-nostdlib", "a.f90"}},
  {{"-x", "f95", "a.f"}, {"-x f95", "a.f", "-x none", "-l ostrel"}},
  {{"a.f90", "-lostrel", "b.o"}, {"a.f90", "-l ostrel", "b.o", "-l ostrel"}},
  {{"a.f90", "b.o", "-lostrel"}, {"a.f90", "b.o", "-l ostrel"}},
  {{"a.f90", "-lz"}, {"a.f90", "-l z", "-l ostrel"}},
  {{"-lostrel"}, {"-l ostrel"}},
  {{}, {}},
};
// clang-format on

TEST(FortranPersonality, RewritesTheCommandLine) {
  // The table shows that linking appends "-l ostrel" unless -c or -nostdlib is given. An explicit
  // -x language is closed with "-x none" before the runtime is appended. A user -lostrel gets a
  // second copy only when more input follows it, and an empty line stays empty.
  for (const fortran_case &c : cases) {
    rewrite_result r = rewrite(c.in);
    // Failures are labelled with the last input word, or with nothing for the empty case.
    std::string where = c.in.empty() ? "" : c.in.back();
    EXPECT_EQ(r.options, c.out) << where;
    // added_libraries stays 0 even in cases where the runtime word is appended.
    EXPECT_EQ(r.added_libraries, 0) << where;
  }
}

TEST(FortranPersonality, UnchangedLineIsTheSameArrayAndDrivesSilently) {
  std::vector<std::string> words = {"driver", "-v", "-c", "a.f90"};
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  rewrite({});
  cl_decoded_option *decoded = nullptr;
  unsigned count = 0;
  // The count of 4 leaves out the terminating null pointer.
  decode_cmdline_options_to_array(4, argv.data(), OPTF_DRIVER, &decoded, &count);
  cl_decoded_option *before = decoded;
  int added = 0;
  capture_stderr();
  // A compile-only line needs no rewrite, so the array pointer and count must come back unchanged,
  // with nothing printed despite -v.
  lang_specific_driver(&decoded, &count, &added);
  EXPECT_EQ(captured_stderr(), "");
  EXPECT_EQ(decoded, before);
  EXPECT_EQ(count, 4u);
  // The caller owns the decoded array and releases it with free.
  free(decoded);
}

TEST(FortranPersonality, VerboseLinkPrintsDriving) {
  capture_stderr();
  rewrite({"-v", "a.f90"});
  // With -v on a linking line, the rewritten command is printed after "Driving:", including the
  // appended runtime.
  EXPECT_EQ(captured_stderr(), "Driving: driver -v a.f90 -l ostrel\n");
}

// The options the macOS start-up appends are the platform's: they come
// after the runtime word, and a user's last -lostrel stays the only one.
TEST(FortranPersonality, StartUpAdditionsDoNotDoubleTheRuntime) {
  struct Case {
    std::vector<std::string> args;
    std::string infiles;
  } lines[] = {
      {{"p.f90", "-lostrel"}, "p.f90((null));-lostrel(*);"},
      {{"p.f90"}, "p.f90((null));-lostrel(*);"},
      {{"p.f90", "-lostrel", "b.o"},
       "p.f90((null));-lostrel(*);b.o((null));-lostrel(*);"},
      {{"-c", "p.f90", "-lostrel"}, "p.f90((null));-lostrel(*);"},
  };
  for (const Case &c : lines) {
    Outcome o = process(c.args, [] { return infiles_text() + "|" + switches_text(); });
    EXPECT_EQ(o.err, "") << c.infiles;
    // -c adds its own "c;" switch ahead of the platform and self-spec switches.
    std::string c_switch = c.args[0] == "-c" ? "c;" : "";
    EXPECT_EQ(o.report,
              c.infiles + "|" + c_switch + platform_switches + self_spec_switches);
  }
}

TEST(FortranPersonalityDeathTest, OutputWithoutInputIsFatal) {
  // -o with no input file must exit with status 1 and print the stated message.
  EXPECT_EXIT(
      {
        progname = "ostrel";
        global_dc->initialize(int(cl_options_count));
        rewrite({"-o", "x"});
      },
      testing::ExitedWithCode(1), "no input files; unwilling to write output files");
}

TEST(FortranPersonalityDeathTest, VersionAnswersEarly) {
  // --version must exit with status 0 even though an unknown option and -o without input follow
  // it.
  EXPECT_EXIT(rewrite({"--version", "-fno-such-option", "-o", "x"}),
              testing::ExitedWithCode(0), "");
}

} // namespace
