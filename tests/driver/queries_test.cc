// Which query the driver answers and what it prints, after the start-up on
// a command line: the order of the -print- family, the --help, --version
// and -v combinations, and the queries that read the specs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/bug_report_url.h"
#include "driver/config.h"
#include "driver/driver.h"
#include "driver/queries.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "tests/driver/start_up.h"
#include "tests/support/capture_output.h"

namespace {

struct Answer {
  std::string result; // what maybe_print_and_exit returned
  std::string out;
  std::string err;
};

// maybe_print_and_exit after the start-up on ARGS, with SETUP run first.
Answer ask(const std::vector<std::string> &args, void (*setup)() = nullptr) {
  Outcome o = process(args, [&] {
    if (setup)
      setup();
    capture_stdout();
    capture_stderr();
    driver d(false, false);
    int result = d.maybe_print_and_exit();
    fflush(stdout);
    std::string err = captured_stderr();
    std::string out = captured_stdout();
    return std::to_string(result) + '\1' + out + '\1' + err;
  });
  size_t a = o.report.find('\1');
  size_t b = o.report.find('\1', a + 1);
  return {o.report.substr(0, a), o.report.substr(a + 1, b - a - 1),
          o.report.substr(b + 1)};
}

std::string configuration() {
  capture_stderr();
  print_configuration(stderr);
  return captured_stderr();
}

std::string help_text() {
  Answer a = ask({"--help"});
  return a.out.substr(0, a.out.find("\nFor bug reporting"));
}

const std::string hint =
    "  (Use '-v --help' to display command line options of sub-processes).\n";

// The multilib state of a configuration that has some.
void set_multilib_state() {
  prefixes.target_system_root = "/root";
  prefixes.target_sysroot_suffix = "/suffix";
  prefixes.target_sysroot_hdrs_suffix = "/hdrs";
  init_spec();
  set_spec("sysroot_hdrs_suffix_spec", "%{m*:/hdrs}", false);
}

// Each query alone, and each with every query after it in the order: the
// first one present is the one answered.
TEST(MaybePrintAndExit, FirstQueryInOrderIsAnswered) {
  struct Query {
    std::vector<std::string> args;
    const char *out;
  };
  // clang-format off
  const Query order[] = {
    {{"-print-file-name=f"}, "f\n"},
    {{"-print-prog-name=p"}, "p\n"},
    {{"-print-sysroot"}, "/root/suffix\n"},
    {{"-print-sysroot-headers-suffix"}, "/hdrs\n"},
    {{"--help"}, nullptr},
    {{"--version"}, nullptr},
  };
  // clang-format on
  const size_t n = sizeof order / sizeof order[0];
  for (size_t i = 0; i < n; i++) {
    std::vector<std::string> args;
    // Later queries first on the command line: order there does not count.
    for (size_t j = n; j-- > i;)
      args.insert(args.end(), order[j].args.begin(), order[j].args.end());
    Answer a = ask(args, set_multilib_state);
    EXPECT_EQ(a.result, "0") << testing::PrintToString(args);
    if (order[i].out)
      EXPECT_EQ(a.out, order[i].out) << testing::PrintToString(args);
    EXPECT_EQ(a.err, "") << testing::PrintToString(args);
  }
  // -print-search-dirs comes before them all.
  Answer a = ask({"-print-file-name=f", "-print-search-dirs"});
  EXPECT_EQ(a.out.substr(0, 9), "install: ");
}

TEST(MaybePrintAndExit, SysrootAnswers) {
  Answer a = ask({"-print-sysroot"}, [] { prefixes.target_system_root = "/root"; });
  EXPECT_EQ(a.out, "/root\n");
  a = ask({"-print-sysroot"}, [] { prefixes.target_system_root = nullptr; });
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.result, "0");
  // A headers suffix spec that expanded to nothing prints an empty line.
  a = ask({"-print-sysroot-headers-suffix"}, [] {
    init_spec();
    set_spec("sysroot_hdrs_suffix_spec", "%{m*:/hdrs}", false);
    prefixes.target_sysroot_hdrs_suffix = nullptr;
  });
  EXPECT_EQ(a.out, "\n");
}

// --help and --version alone end the run; with -v they print, go on to the
// configuration report, and the run continues with the placeholder input.
TEST(MaybePrintAndExit, HelpVersionAndVerbose) {
  const std::string help = help_text();
  ASSERT_NE(help.find(hint), std::string::npos);
  std::string version =
      std::string("tolvar (TOLVAR) ") + configured_version + "\n" + version_notice;

  Answer a = ask({"--help", "--version"});
  EXPECT_EQ(a.result, "0");
  EXPECT_EQ(a.out, help + "\nFor bug reporting instructions, please see:\n<" +
                       bug_report_url + ">.\n");

  a = ask({"--version"});
  EXPECT_EQ(a.result, "0");
  EXPECT_EQ(a.out, version);
  EXPECT_EQ(a.err, "");

  std::string verbose_help = help;
  verbose_help.erase(verbose_help.find(hint), hint.size());
  a = ask({"-v", "--help", "--version"});
  EXPECT_EQ(a.result, "1");
  EXPECT_EQ(a.out, verbose_help + "\n" + version + "\n");
  EXPECT_EQ(a.err, configuration());

  a = ask({"--version", "-v"});
  EXPECT_EQ(a.result, "1");
  EXPECT_EQ(a.out, version + "\n");

  // -v alone stops after the report; with an input it goes on.
  a = ask({"-v"});
  EXPECT_EQ(a.result, "0");
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err, configuration());
  a = ask({"-v", "a.c"});
  EXPECT_EQ(a.result, "1");
  EXPECT_EQ(a.err, configuration());

  a = ask({"a.c"});
  EXPECT_EQ(a.result, "1");
  EXPECT_EQ(a.out + a.err, "");
}

TEST(PrintConfiguration, Lines) {
  EXPECT_EQ(configuration(), std::string("Target: ") + configured_target +
                                 "\nConfigured with: " + configure_arguments +
                                 "\nThread model: posix\n"
                                 "Supported LTO compression algorithms: zlib\n"
                                 "tolvar version " +
                                 configured_version + " (TOLVAR) \n");
}

} // namespace
