// The common option handler: diagnostic settings, help requests, debug
// formats, sanitizers, alignment, profiles and the implied options.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_output_format.h"
#include "options/cl_optimization.h"
#include "options/common_handler.h"
#include "options/debug_options.h"
#include "options/option_decode.h"
#include "options/sanitizer_options.h"
#include "tests/options/option_test_support.h"
#include "tests/support/capture_output.h"

namespace {

// Each call to the help hook is recorded as its three masks in hex, "include/exclude/any". The
// tests compare these strings with what each help request should produce.
std::vector<std::string> help_calls;

// A program keeps its option records for the whole run; so do the tests,
// with what the handler hung on them.
// (Never destroyed: the leak check runs after static destructors.)
auto *kept_records = new std::vector<tolvar_options>;
// Vectors built by add_comma_separated_to_vector are kept here for the same reason the option
// records are kept.
auto *kept_lists = new std::vector<void *>;
// Stands in for the real help printer. Only the three masks are recorded; the option record and
// the last argument are ignored.
void record_help(unsigned include, unsigned exclude, unsigned any, tolvar_options *,
                 unsigned) {
  char buf[64];
  snprintf(buf, sizeof buf, "%x/%x/%x", include, exclude, any);
  help_calls.push_back(buf);
}

// Each test reads command lines into the fixture's opts and opts_set through the common handler,
// with help printing replaced by record_help.
class CommonHandler : public CompilerOptions {
protected:
  void SetUp() override {
    CompilerOptions::SetUp();
    help_calls.clear();
    // Sends help output to the recorder, so help tests can check which option classes were asked
    // for without printing them.
    print_specific_help_hook = record_help;
  }
  void TearDown() override {
    // Keeps this test's record alive, so whatever the handler attached to it stays reachable after
    // the test ends.
    kept_records->push_back(opts);
    print_specific_help_hook = nullptr;
    // Releases the help arguments stored by --help=, so none carry over into the next test.
    help_option_arguments.release();
    OptionsWithDiagnostics::TearDown();
  }

  std::string run(std::initializer_list<const char *> words,
                  unsigned mask = OPTF_COMMON) {
    // The returned text is what the tests compare with the expected diagnostics. An empty string
    // means nothing was printed.
    return read_command_line(words, mask);
  }

  // Hands one generated option straight to the handler.
  bool direct(size_t opt, const char *arg, int64_t value, unsigned mask) {
    cl_decoded_option d;
    // Builds a decoded option for the given option index, argument and value, as if it had come
    // from a command line in the given mode.
    generate_option(opt, arg, value, mask, &d);
    // Skips command-line decoding and calls the common handler directly. The result is the
    // handler's own return value.
    return common_handle_option(&opts, &opts_set, &d, mask, 0, NO_LOCATION, &handlers,
                                global_dc, nullptr);
  }
};

TEST_F(CommonHandler, DiagnosticSettings) {
  // Each of these flags only sets a field of the global diagnostic context, and none of them
  // prints anything.
  EXPECT_EQ(run({"-fmax-errors=3", "-Wfatal-errors", "-Werror", "-w", "-Wsystem-headers",
                 "-fno-diagnostics-show-caret", "-fdiagnostics-show-location=every-line",
                 "-fdiagnostics-parseable-fixits", "-fno-show-column",
                 "-fdiagnostics-path-format=none"}),
            "");
  EXPECT_EQ(global_dc->max_errors, 3);
  EXPECT_TRUE(global_dc->fatal_errors);
  EXPECT_TRUE(global_dc->werror_requested);
  EXPECT_TRUE(global_dc->inhibit_warnings);
  EXPECT_TRUE(global_dc->warn_system_headers);
  EXPECT_FALSE(global_dc->source_printing.enabled);
  EXPECT_EQ(global_dc->printer->wrap_rule, PREFIXING_RULE_EVERY_LINE);
  // -fdiagnostics-parseable-fixits shows up as extra output kind 1.
  EXPECT_EQ(global_dc->extra_output_kind, 1);
  EXPECT_FALSE(global_dc->show_column);
  EXPECT_EQ(global_dc->path_format, PATH_FORMAT_NONE);
}

TEST_F(CommonHandler, TextArtAndOutputFormat) {
  run({"-fdiagnostics-text-art-charset=none"});
  EXPECT_EQ(global_dc->text_art_theme, nullptr);
  run({"-fdiagnostics-text-art-charset=ascii"});
  EXPECT_NE(global_dc->text_art_theme, nullptr);

  EXPECT_FALSE(global_dc->output_format->machine_readable_stderr_p());
  run({"-fdiagnostics-format=json-stderr"});
  EXPECT_TRUE(global_dc->output_format->machine_readable_stderr_p());
}

TEST_F(CommonHandler, TabstopOutsideItsRangeIsIgnored) {
  int before = global_dc->tabstop;
  // Both values fall outside the accepted range, so the tab stop keeps the value it had before.
  run({"-ftabstop=0", "-ftabstop=101"});
  EXPECT_EQ(global_dc->tabstop, before);
  run({"-ftabstop=4"});
  EXPECT_EQ(global_dc->tabstop, 4);
  // Too big for the variable, and not 1 once cut to 32 bits either.
  EXPECT_EQ(run({"-ftabstop=4294967297"}),
            "tolvar: error: argument to '-ftabstop=' is bigger than 2147483647\n");
  EXPECT_EQ(global_dc->tabstop, 4);
}

// A number too big for 64 bits, or for the variable it goes to, gets the
// error of any value past the option's limit, and nothing acts on it.
TEST_F(CommonHandler, IntegerArgumentsTooBigAreRefused) {
  // 4294967295 would be -1 once cut to 32 bits, and 18446744073709551615 would be -1 once cut to
  // 64 bits. Each is refused whole rather than stored wrapped.
  const char *const too_big_for_int =
      "tolvar: error: argument to '-fmax-errors=' is bigger than 2147483647\n";
  const char *const size_expected =
      "should be a non-negative integer optionally followed "
      "by a size unit\n";
  struct Case {
    const char *word;
    std::string printed;
  };
  // clang-format off
  const Case cases[] = {
      {"-fmax-errors=99999999999999999999", too_big_for_int},
      {"-fmax-errors=18446744073709551615", too_big_for_int},
      {"-fmax-errors=18446744073709551614", too_big_for_int},
      {"-fmax-errors=9223372036854775808", too_big_for_int},
      {"-fmax-errors=0x8000000000000000", too_big_for_int},
      {"-fmax-errors=4294967295", too_big_for_int},
      {"-fmessage-length=99999999999999999999", "tolvar: error: argument to '-fmessage-length=' is bigger than 2147483647\n"},
      {"-fmax-errors=99999999999999999999x", "tolvar: error: argument to '-fmax-errors=' should be a non-negative integer\n"},
      {"--param=align-threshold=99999999999999999999", "tolvar: error: argument to '--param=align-threshold=' is not between 1 and 65536\n"},
      {"-Wlarger-than=99999999999999999999", std::string("tolvar: error: argument to '-Wlarger-than=' ") + size_expected},
      {"-Werror=frame-larger-than=99999999999999999999", std::string("tolvar: error: argument to '-Wframe-larger-than=' ") + size_expected},
      {"-g99999999999999999999", "tolvar: error: debug output level '99999999999999999999' is too high\n"},
      {"-g18446744073709551614", "tolvar: error: debug output level '18446744073709551614' is too high\n"},
      {"-flto=4294967297", "tolvar: error: unrecognized argument to '-flto=' option: '4294967297'\n"},
      {"-flto=99999999999999999999", "tolvar: error: unrecognized argument to '-flto=' option: '99999999999999999999'\n"},
  };
  // clang-format on
  for (const Case &c : cases)
    EXPECT_EQ(run({c.word}), c.printed) << c.word;
  // No refused value reached its variable. The error limit and debug level are still 0, and both
  // size limits are still INT64_MAX.
  EXPECT_EQ(global_dc->max_errors, 0);
  EXPECT_EQ(opts.debug_info_level, 0);
  EXPECT_EQ(*static_cast<int64_t *>(option_flag_var(OPT_Wframe_larger_than_eq, &opts)),
            INT64_MAX);
  EXPECT_EQ(*static_cast<int64_t *>(option_flag_var(OPT_Wlarger_than_eq, &opts)),
            INT64_MAX);
}

// Large values that can be read keep their meaning rather than wrapping.
TEST_F(CommonHandler, LargeIntegerArgumentsDoNotWrap) {
  // A level too big to read is still taken as the highest level, 255, rather than refused.
  EXPECT_EQ(read_command_line({"-O99999999999999999999"}, OPTF_COMMON, true), "");
  EXPECT_EQ(opts.optimize, 255);
  EXPECT_EQ(read_command_line({"-O18446744073709551614"}, OPTF_COMMON, true), "");
  EXPECT_EQ(opts.optimize, 255);
  // A size past 64 bits is no limit.
  EXPECT_EQ(run({"-Wlarger-than=10EB"}), "");
  // The stored -1 is the "no limit" value for this size option.
  EXPECT_EQ(*static_cast<int64_t *>(option_flag_var(OPT_Wlarger_than_eq, &opts)), -1);
  // Halved into int parameters: as large as they go, not cut to 0.
  EXPECT_EQ(run({"-finline-limit=4294967296"}), "");
  EXPECT_EQ(*int_var(OPT__param_eq_max_inline_insns_single_eq, &opts), INT_MAX);
  EXPECT_EQ(*int_var(OPT__param_eq_max_inline_insns_auto_eq, &opts), INT_MAX);
  EXPECT_EQ(run({"-flto=7"}), "");
}

TEST_F(CommonHandler, HelpInDriverModeIsLeftToTheDriver) {
  // In driver mode these options are accepted but left for the driver to act on: nothing is
  // printed, no help is requested and the record is not set to exit.
  EXPECT_TRUE(direct(OPT__help, nullptr, 1, OPTF_DRIVER));
  EXPECT_TRUE(direct(OPT__target_help, nullptr, 1, OPTF_DRIVER));
  EXPECT_TRUE(direct(OPT__version, nullptr, 1, OPTF_DRIVER));
  capture();
  // Even a misspelled warning name draws no diagnostic in driver mode.
  EXPECT_TRUE(direct(OPT_Werror_eq, "unused-varible", 1, OPTF_DRIVER));
  EXPECT_EQ(captured(), "");
  EXPECT_TRUE(help_calls.empty());
  EXPECT_FALSE(opts.exit_after_options);

  // --help= is different: its argument is stored for later and the run is marked to exit after
  // options.
  EXPECT_TRUE(direct(OPT__help_eq, "optimizers", 1, OPTF_DRIVER));
  ASSERT_EQ(help_option_arguments.length(), 1u);
  EXPECT_STREQ(help_option_arguments[0], "optimizers");
  EXPECT_TRUE(opts.exit_after_options);
}

TEST_F(CommonHandler, HelpOutsideDriverMode) {
  direct(OPT__help, nullptr, 1, OPTF_COMMON);
  // Plain --help makes one help request per option class in turn, 20 requests in all.
  ASSERT_EQ(help_calls.size(), 20u);
  EXPECT_EQ(help_calls[0], "1/1003ffe/0");       // the first language, alone
  EXPECT_EQ(help_calls[3], "8/1003ff7/0");       // C
  EXPECT_EQ(help_calls[14], "0/1000000/3fff");   // several languages
  EXPECT_EQ(help_calls[19], "200000/1000000/0"); // common options
  EXPECT_TRUE(opts.exit_after_options);

  // -v shows the undocumented ones too.
  help_calls.clear();
  opts.opt_v = 1;
  direct(OPT__help, nullptr, 1, OPTF_COMMON);
  EXPECT_EQ(help_calls[15], "10000/0/0");

  help_calls.clear();
  // --target-help asks for exactly one class, with nothing excluded.
  direct(OPT__target_help, nullptr, 1, OPTF_COMMON);
  std::vector<std::string> want = {"100000/0/0"};
  EXPECT_EQ(help_calls, want);
}

TEST_F(CommonHandler, WerrorNamesAWarning) {
  // The name after -Werror= or -Wno-error= is checked as a warning option, and a close spelling is
  // offered when there is one.
  EXPECT_EQ(run({"-Werror=unused-varible"}),
            "tolvar: error: '-Werror=unused-varible': no option '-Wunused-varible'; did "
            "you mean '-Wunused-variable'?\n");
  EXPECT_EQ(run({"-Wno-error=unused-varible"}),
            "tolvar: error: '-Wno-error=unused-varible': no option '-Wunused-varible'; "
            "did you mean '-Wunused-variable'?\n");
  EXPECT_EQ(run({"-Werror=qqqqqqqqqqqqqq"}),
            "tolvar: error: '-Werror=qqqqqqqqqqqqqq': no option '-Wqqqqqqqqqqqqqq'\n");
  // An option that exists but does not control warnings is refused with a different message.
  EXPECT_EQ(
      run({"-Werror=fatal-errors"}),
      "tolvar: error: '-Werror=fatal-errors': '-Wfatal-errors' is not an option that "
      "controls warnings\n");
}

TEST_F(CommonHandler, WerrorOfAWarningIsSilent) {
  // A valid warning made into an error and then back again prints nothing.
  EXPECT_EQ(run({"-Werror=shadow", "-Wno-error=shadow"}), "");
}

TEST_F(CommonHandler, PedanticErrors) {
  run({"-pedantic-errors"});
  EXPECT_TRUE(global_dc->pedantic_errors);
  // -pedantic-errors both enables -Wpedantic and raises its diagnostics to errors.
  EXPECT_EQ(global_dc->option_classifier.get_current_override(OPT_Wpedantic), DIAG_ERROR);
  EXPECT_EQ(opts.opt_Wpedantic, 1);
  // -Wpedantic in turn implies -Wexpansion-to-defined.
  EXPECT_EQ(opts.opt_Wexpansion_to_defined, 1);
}

TEST(ParseSanitizerOptions, Table) {
  // code says which option is being parsed, flags is the mask before parsing, value is 1 to add
  // and 0 to remove, and want is the mask expected back.
  struct Case {
    const char *arg;
    int code;
    unsigned flags;
    int value;
    unsigned want;
    const char *printed;
  } cases[] = {
      {"address,undefined", OPT_fsanitize_eq, 0, 1, 0x37e7fe3, ""},
      // Clearing kernel-address keeps user-space address and its bit 0x1.
      {"kernel-address", OPT_fsanitize_eq, 0x37e7fe3, 0, 0x37e7fe3, ""},
      {"kernel-address", OPT_fsanitize_eq, 0x5, 0, 0, ""},
      {"address,,leak", OPT_fsanitize_eq, 0, 1, 0x13, ""},
      {"thread", OPT_fsanitize_recover_eq, 0, 1, 0x8, ""},
      {"all", OPT_fsanitize_recover_eq, 0, 1, 0x7ffff6e7, ""},
      {"undefined", OPT_fsanitize_recover_eq, 0, 1, 0x37e76e0, ""},
      {"all", OPT_fsanitize_trap_eq, 0, 1, 0x3ffffe0, ""},
      {"all", OPT_fsanitize_eq, 0x8, 0, 0, ""},
      {"all", OPT_fsanitize_eq, 0x8, 1, 0x8,
       "tolvar: error: '-fsanitize=all' option is not valid\n"},
      {"vptr", OPT_fsanitize_trap_eq, 0, 1, 0,
       "tolvar: error: '-fsanitize-trap=vptr' is not supported\n"},
      {"adress", OPT_fsanitize_eq, 0, 1, 0,
       "tolvar: error: unrecognized argument to '-fsanitize=' option: 'adress'; did you "
       "mean 'address'?\n"},
      {"thred,leak", OPT_fsanitize_eq, 0, 0, 0,
       "tolvar: error: unrecognized argument to '-fno-sanitize=' option: 'thred'; did "
       "you "
       "mean 'thread'?\n"},
      // Only sanitizers that can trap are offered for -fsanitize-trap=.
      {"threa", OPT_fsanitize_trap_eq, 0, 1, 0,
       "tolvar: error: unrecognized argument to '-fsanitize-trap=' option: 'threa'\n"},
      {"zzzzzzzz", OPT_fsanitize_recover_eq, 0, 1, 0,
       "tolvar: error: unrecognized argument to '-fsanitize-recover=' option: "
       "'zzzzzzzz'\n"},
  };
  progname = "tolvar";
  for (const Case &c : cases) {
    // Each case gets a fresh diagnostic context, so errors from one case do not carry over into
    // the next.
    global_dc->initialize(0);
    capture_stderr();
    // "all" can only be removed with -fsanitize=. Adding it is an error and returns the incoming
    // mask unchanged. With value 0, misspellings are reported under -fno-sanitize=.
    unsigned got =
        parse_sanitizer_options(c.arg, NO_LOCATION, c.code, c.flags, c.value, true);
    global_dc->finish();
    EXPECT_EQ(captured_stderr(), c.printed) << c.arg;
    EXPECT_EQ(got, c.want) << c.arg;
  }
}

TEST_F(CommonHandler, Sanitizers) {
  EXPECT_EQ(run({"-fsanitize=address,undefined", "-fno-sanitize=kernel-address"}), "");
  EXPECT_EQ(opts.flag_sanitize, 0x37e7fe3u);
  // opts_set records only that the option was given, not which sanitizers it named.
  EXPECT_EQ(opts_set.flag_sanitize, 1u);

  // Kernel address sanitizing turns off instrumentation not given explicitly.
  run({"--param=asan-stack=1", "-fsanitize=kernel-address"}, OPTF_COMMON | OPTF_PARAMS);
  EXPECT_EQ(opts.param_asan_stack, 1);
  EXPECT_EQ(opts.param_asan_globals, 0);

  run({"-fsanitize-recover", "-fno-sanitize-trap"});
  EXPECT_EQ(opts.flag_sanitize_recover, 0x43fff6e4u | 0x3fff6e0u);
  // Every bit is set first, so the result shows which bits -fno-sanitize-trap leaves in place.
  opts.flag_sanitize_trap = -1;
  run({"-fno-sanitize-trap"});
  EXPECT_EQ(unsigned(opts.flag_sanitize_trap), 0xfc00001fu);

  EXPECT_EQ(run({"-fzero-call-used-regs=used"}), "");
  EXPECT_EQ(opts.flag_zero_call_used_regs, 0x12);
  EXPECT_EQ(run({"-fzero-call-used-regs=some"}),
            "tolvar: error: unrecognized argument to '-fzero-call-used-regs=': 'some'\n");
  // An unknown argument also resets the field to 0.
  EXPECT_EQ(opts.flag_zero_call_used_regs, 0);
}

TEST_F(CommonHandler, NoSanitizeAttribute) {
  char list[] = "undefined,bogus,thread";
  capture();
  // Unknown names draw a warning and are skipped. The result is the union of the names that were
  // recognised.
  EXPECT_EQ(parse_no_sanitize_attribute(list), 0x37e7fe0u | 0x818000u | 0x8u);
  EXPECT_EQ(captured(), "tolvar: warning: 'bogus' attribute directive ignored\n");
}

TEST_F(CommonHandler, Alignment) {
  // The text after = is kept as given, colons included.
  EXPECT_EQ(run({"-falign-loops=16:8"}), "");
  EXPECT_STREQ(opts.opt_falign_loops_eq, "16:8");
  // A value of 0 sets the plain flag to 1 and drops the stored text.
  EXPECT_EQ(run({"-falign-loops=0"}), "");
  EXPECT_EQ(opts.opt_falign_loops, 1);
  EXPECT_EQ(opts.opt_falign_loops_eq, nullptr);

  struct Case {
    const char *word, *printed;
  } cases[] = {
      {"-falign-jumps=1:2:3:4:5",
       "tolvar: error: invalid number of arguments for '-falign-jumps' option: "
       "'1:2:3:4:5'\n"},
      {"-falign-labels=65537",
       "tolvar: error: '-falign-labels' is not between 0 and 65536\n"},
      {"-falign-functions=8:", "tolvar: error: invalid arguments for '-falign-functions' "
                               "option: '8:'\n"},
      {"-falign-functions=-1", "tolvar: error: invalid arguments for '-falign-functions' "
                               "option: '-1'\n"},
      {"-falign-functions=65536:1:2:3", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run({c.word}), c.printed) << c.word;
}

TEST_F(CommonHandler, PatchableFunctionEntry) {
  struct Case {
    const char *arg;
    long long size, start;
    bool bad;
  } cases[] = {
      {"3", 3, 0, false},  {"3,1", 3, 1, false},
      {"3,4", 3, 4, true}, {"65536", 65536, 0, true},
      {"x", -1, 0, true},  {"65535,65535", 65535, 65535, false},
  };
  for (const Case &c : cases) {
    int64_t size, start;
    capture();
    // Size and start are written out even when an error is printed. For example, "3,4" still gives
    // 3 and 4, and "x" gives a size of -1.
    parse_and_check_patch_area(c.arg, true, &size, &start);
    std::string printed = captured();
    EXPECT_EQ(size, c.size) << c.arg;
    EXPECT_EQ(start, c.start) << c.arg;
    EXPECT_EQ(printed, c.bad ? "tolvar: error: invalid arguments for "
                               "'-fpatchable-function-entry'\n"
                             : "")
        << c.arg;
  }
}

TEST_F(CommonHandler, DebugFormatsAndLevels) {
  // A bare -g picks DWARF at level 2, but does not count as choosing a format explicitly:
  // opts_set.write_symbols stays 0.
  EXPECT_EQ(run({"-g"}), "");
  EXPECT_EQ(opts.write_symbols, DWARF2_DEBUG);
  EXPECT_EQ(opts_set.write_symbols, 0u);
  EXPECT_EQ(opts.debug_info_level, 2);
  run({"-g3"});
  EXPECT_EQ(opts.debug_info_level, 3);
  // BTF goes with DWARF.
  run({"-gbtf"});
  EXPECT_EQ(opts.write_symbols, DWARF2_DEBUG | BTF_DEBUG);

  struct Case {
    const char *word, *printed;
  } cases[] = {
      {"-g4", "tolvar: error: debug output level '4' is too high\n"},
      {"-gx", "tolvar: error: unrecognized debug output level 'x'\n"},
      {"-gbtf2", "tolvar: error: unrecognized btf debug output level '2'\n"},
      {"-gdwarf-6", "tolvar: error: dwarf version 6 is not supported\n"},
      {"-gdwarf4", "tolvar: error: '-gdwarf4' is ambiguous; use '-gdwarf-4' for DWARF "
                   "version or '-gdwarf' '-g4' for debug level\n"},
      {"-gvms", "tolvar: error: debug format 'vms' conflicts with prior selection\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run({c.word}), c.printed) << c.word;
  // After the conflict error, the format is VMS_DEBUG.
  EXPECT_EQ(opts.write_symbols, VMS_DEBUG);

  tolvar_options fresh{}, fresh_set{};
  // Fresh records, so the -gdwarf checks below start with no format chosen.
  opts = fresh;
  opts_set = fresh_set;
  run({"-gdwarf-4"});
  EXPECT_EQ(opts.opt_gdwarf, 4);
  EXPECT_EQ(opts.write_symbols, DWARF2_DEBUG);
  // A format named explicitly is marked in opts_set, unlike the bare -g above.
  EXPECT_EQ(opts_set.write_symbols, DWARF2_DEBUG);
  // "-gdwarf" alone keeps the version it has.
  EXPECT_EQ(run({"-gdwarf"}), "");
  EXPECT_EQ(opts.opt_gdwarf, 4);
  // Refused once, and no handler acts on the refused value.
  EXPECT_EQ(run({"-gdwarf-4294967299"}),
            "tolvar: error: argument to '-gdwarf-' is bigger than 2147483647\n");
  EXPECT_EQ(opts.opt_gdwarf, 4);
}

TEST(DebugSetNames, Names) {
  char *names = debug_set_names(DWARF2_DEBUG | CTF_DEBUG);
  // Format names are joined by single spaces, and an empty set is named "none". The caller frees
  // each string.
  EXPECT_STREQ(names, "dwarf-2 ctf");
  free(names);
  names = debug_set_names(0);
  EXPECT_STREQ(names, "none");
  free(names);
  EXPECT_EQ(debug_set_to_format(BTF_DEBUG), 4u);
  // Counts the formats in the set, one per flag.
  EXPECT_EQ(debug_set_count(DWARF2_DEBUG | BTF_DEBUG | VMS_DEBUG), 3u);
}

TEST_F(CommonHandler, StackAndCallgraph) {
  EXPECT_EQ(run({"-fcallgraph-info=su,da"}), "");
  // Each listed callgraph item adds to the mask, and asking for the callgraph also turns on
  // stack-usage info.
  EXPECT_EQ(opts.opt_fcallgraph_info, 6);
  EXPECT_TRUE(opts.flag_stack_usage_info);
  EXPECT_EQ(run({"-fcallgraph-info=xx"}),
            "tolvar: error: unrecognized command-line option '-fcallgraph-info=xx'\n");
  EXPECT_EQ(run({"-fstack-check=specific"}), "");
  EXPECT_EQ(opts.flag_stack_check, 2);
  EXPECT_EQ(run({"-fstack-check=maybe"}),
            "tolvar: warning: unknown stack check parameter 'maybe'\n");
  // Cleared first, so the check below shows that -Wstack-usage turns the flag on by itself.
  opts.flag_stack_usage_info = false;
  run({"-Wstack-usage=100"});
  EXPECT_TRUE(opts.flag_stack_usage_info);
}

TEST_F(CommonHandler, DebuggingLetters) {
  // Each letter after -d is one setting: H makes errors abort and x sets the dump-and-exit flag.
  EXPECT_EQ(run({"-dHx"}), "");
  EXPECT_TRUE(global_dc->abort_on_error);
  EXPECT_EQ(opts.rtl_dump_and_exit, 1);
  // An unknown letter draws a warning, and the letters after it are still applied.
  EXPECT_EQ(run({"-dZAP"}), "tolvar: warning: unrecognized tolvar debugging option: Z\n");
  EXPECT_EQ(opts.flag_debug_asm, 1);
  EXPECT_EQ(opts.flag_print_asm_name, 1);
}

TEST_F(CommonHandler, ProfilesAndMath) {
  // -fprofile-use=dir sets the profile directory and turns on the profile-driven options that were
  // not given explicitly.
  run({"-fno-unroll-loops", "-fprofile-use=dir"});
  EXPECT_STREQ(opts.opt_fprofile_dir, "dir");
  EXPECT_EQ(opts.opt_fprofile_use, 1);
  EXPECT_EQ(opts.opt_fbranch_probabilities, 1);
  EXPECT_EQ(opts.opt_funroll_loops, 0); // given explicitly
  EXPECT_EQ(opts.opt_fipa_cp_clone, 1);
  EXPECT_EQ(opts.opt_fvect_cost_model_eq, -1);
  EXPECT_EQ(opts.opt_fprofile_reorder_functions, 1);
  // -fvpt came on, so speculative devirtualisation goes off.
  EXPECT_EQ(opts.opt_fdevirtualize_speculatively, 0);

  run({"-ffast-math"});
  EXPECT_EQ(opts.opt_funsafe_math_optimizations, 1);
  EXPECT_EQ(opts.opt_ftrapping_math, 0);
  EXPECT_EQ(opts.opt_fmath_errno, 0);
  EXPECT_EQ(opts.opt_fcx_limited_range, 1);
  EXPECT_TRUE(fast_math_flags_set_p(&opts));
  // A front end's own choice stays.
  opts.frontend_fixed_math_errno = true;
  run({"-fno-fast-math"});
  EXPECT_EQ(opts.opt_fmath_errno, 0);
  EXPECT_EQ(opts.opt_ftrapping_math, 1);
  EXPECT_FALSE(fast_math_flags_set_p(&opts));

  run({"-ftrapv", "-fwrapv"});
  // The later -fwrapv turns -ftrapv back off.
  EXPECT_EQ(opts.opt_ftrapv, 0);
  run({"-fno-strict-overflow"});
  EXPECT_EQ(opts.opt_fwrapv, 1);
  EXPECT_EQ(opts.opt_fwrapv_pointer, 1);

  run({"--param=max-inline-insns-auto=7", "-finline-limit=100"},
      OPTF_COMMON | OPTF_PARAMS);
  // -finline-limit=100 sets its parameters to 100/2 = 50, except max-inline-insns-auto, which was
  // given explicitly and keeps 7.
  EXPECT_EQ(opts.param_max_inline_insns_single, 50);
  EXPECT_EQ(opts.param_max_inline_insns_auto, 7);
}

// The fast-math test on the option record and on a saved optimisation
// record agree: settings from command lines, then each field the test reads
// changed on its own from a -ffast-math setting.
TEST_F(CommonHandler, FastMathOnTheRecordAndOnASavedRecordAgree) {
  // Copies just the fields the fast-math test reads into a saved optimisation record, so both
  // tests see the same values.
  auto saved = [](const tolvar_options &o) {
    cl_optimization s{};
    s.opt_ftrapping_math = o.opt_ftrapping_math;
    s.opt_funsafe_math_optimizations = o.opt_funsafe_math_optimizations;
    s.opt_ffinite_math_only = o.opt_ffinite_math_only;
    s.opt_fsigned_zeros = o.opt_fsigned_zeros;
    s.opt_fmath_errno = o.opt_fmath_errno;
    s.opt_fexcess_precision = o.opt_fexcess_precision;
    return s;
  };
  struct {
    std::vector<const char *> words;
    bool fast;
  } lines[] = {
      {{}, false},
      {{"-ffast-math"}, true},
      {{"-ffast-math", "-fno-fast-math"}, false},
      {{"-ffast-math", "-fmath-errno"}, false},
      {{"-ffast-math", "-fexcess-precision=standard"}, false},
      {{"-ffast-math", "-fno-finite-math-only"}, false},
      {{"-funsafe-math-optimizations", "-ffinite-math-only", "-fno-math-errno",
        "-fexcess-precision=fast"},
       true},
  };
  for (const auto &line : lines) {
    std::string shown;
    for (const char *w : line.words)
      shown += std::string(w) + " ";
    SCOPED_TRACE(shown);
    // Each command line starts from freshly initialised records.
    init_options_struct(&opts, &opts_set);
    // The words are handed over one at a time, in order, so a later word can undo an earlier one.
    for (const char *w : line.words)
      EXPECT_EQ(run({w}), "");
    EXPECT_EQ(fast_math_flags_set_p(&opts), line.fast);
    cl_optimization s = saved(opts);
    EXPECT_EQ(fast_math_flags_struct_set_p(&s), line.fast);
  }

  struct {
    int tolvar_options::*field;
    int cl_optimization::*saved_field;
    int value;
    bool fast;
  } changes[] = {
      {&tolvar_options::opt_ftrapping_math, &cl_optimization::opt_ftrapping_math, 1,
       false},
      {&tolvar_options::opt_funsafe_math_optimizations,
       &cl_optimization::opt_funsafe_math_optimizations, 0, false},
      {&tolvar_options::opt_ffinite_math_only, &cl_optimization::opt_ffinite_math_only, 0,
       false},
      {&tolvar_options::opt_fsigned_zeros, &cl_optimization::opt_fsigned_zeros, 1, false},
      {&tolvar_options::opt_fmath_errno, &cl_optimization::opt_fmath_errno, 1, false},
      {&tolvar_options::opt_fexcess_precision, &cl_optimization::opt_fexcess_precision, 0,
       false},
      {&tolvar_options::opt_fexcess_precision, &cl_optimization::opt_fexcess_precision, 2,
       false},
      {&tolvar_options::opt_fexcess_precision, &cl_optimization::opt_fexcess_precision, 1,
       true},
  };
  init_options_struct(&opts, &opts_set);
  run({"-ffast-math"});
  const tolvar_options fast = opts;
  // Each change is made to both a copy of the -ffast-math record and its saved form. The same
  // member pointer pair keeps the two in step. Only excess precision 1 keeps fast math; 0 and 2 do
  // not.
  for (const auto &c : changes) {
    SCOPED_TRACE(&c - changes);
    tolvar_options o = fast;
    o.*c.field = c.value;
    cl_optimization s = saved(fast);
    s.*c.saved_field = c.value;
    EXPECT_EQ(fast_math_flags_set_p(&o), c.fast);
    EXPECT_EQ(fast_math_flags_struct_set_p(&s), c.fast);
  }
}

TEST_F(CommonHandler, OtherChecks) {
  struct Case {
    const char *word, *printed;
  } cases[] = {
      {"-fpack-struct=3",
       "tolvar: error: structure alignment must be a small power of two, not 3\n"},
      {"-fpack-struct=32",
       "tolvar: error: structure alignment must be a small power of two, not 32\n"},
      {"-fpack-struct=8", ""},
      {"-fpack-struct=4294967300", "tolvar: error: structure alignment must be a small "
                                   "power of two, not 4294967300\n"},
      {"-flto=jobserver", ""},
      {"-flto=4", ""},
      {"-flto=many", "tolvar: error: unrecognized argument to '-flto=' option: 'many'\n"},
      {"-foffload-abi=lp64",
       "tolvar: error: '-foffload-abi' option can be specified only "
       "for offload compiler\n"},
      {"-frandom-seed",
       "tolvar: error: unrecognized command-line option '-frandom-seed'\n"},
      {"-fno-random-seed", ""},
      {"-Wattributes=a", "tolvar: error: arguments ignored for '-Wattributes='; use "
                         "'-Wno-attributes=' instead\n"},
      {"-Wno-attributes=a,", "tolvar: error: trailing ',' in arguments for "
                             "'-Wno-attributes='\n"},
      {"-Wno-attributes=a::b,c", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run({c.word}), c.printed) << c.word;
  // The accepted -fpack-struct=8 is the one that set this value.
  EXPECT_EQ(opts.initial_max_fld_align, 8);
  // The two refused -Wattributes lists added nothing. Only "a::b" and "c" from the last list were
  // stored.
  auto *ignored = static_cast<vec<char *> *>(opts.flag_ignored_attributes);
  ASSERT_NE(ignored, nullptr);
  ASSERT_EQ(ignored->length(), 2u);
  EXPECT_STREQ((*ignored)[0], "a::b");
  EXPECT_STREQ((*ignored)[1], "c");
}

TEST(AddCommaSeparatedToVector, Items) {
  void *v = nullptr;
  // Both calls add to the same vector, which the first call creates from null. The escaped comma
  // stays inside its item, and the two calls together give a single empty item.
  add_comma_separated_to_vector(&v, "a,b\\,c,");
  add_comma_separated_to_vector(&v, ",d");
  auto *items = static_cast<vec<char *> *>(v);
  std::vector<std::string> got;
  for (unsigned i = 0; i < items->length(); i++)
    got.push_back((*items)[i]);
  std::vector<std::string> want = {"a", "b,c", "", "d"};
  EXPECT_EQ(got, want);
  // The vector is kept alive past the test, like the option records.
  kept_lists->push_back(v);
}

TEST_F(CommonHandler, ImpliedOptions) {
  // -Wsign-compare belongs to no language of the table as it stands, so it
  // is given as the language handlers would give it.
  auto no_sign_compare = [this] {
    // Sets -Wno-sign-compare as a handler would, so it counts as given explicitly.
    handle_generated_option(&opts, &opts_set, OPT_Wsign_compare, nullptr, 0, OPTF_COMMON,
                            0, NO_LOCATION, &handlers, false, global_dc);
  };
  run({"-Wextra"});
  no_sign_compare();
  // The explicit setting beats what -Wextra implies. -Wclobbered is turned on but not marked as
  // set.
  EXPECT_EQ(opts.opt_Wsign_compare, 0);
  EXPECT_EQ(opts.opt_Wclobbered, 1);
  EXPECT_EQ(opts.opt_Wmaybe_uninitialized, 1); // through -Wuninitialized
  EXPECT_EQ(opts_set.opt_Wsign_compare, 1);
  EXPECT_EQ(opts_set.opt_Wclobbered, 0);

  tolvar_options fresh{}, fresh_set{};
  opts = fresh;
  opts_set = fresh_set;
  // Same again, with the explicit setting made before -Wextra: it still wins.
  no_sign_compare();
  run({"-Wextra"});
  EXPECT_EQ(opts.opt_Wsign_compare, 0);

  opts = fresh;
  opts_set = fresh_set;
  run({"-Wunused"});
  EXPECT_EQ(opts.opt_Wunused_variable, 1);
  // -Wunused alone leaves unused-parameter off. A later -Wextra turns it on.
  EXPECT_EQ(opts.opt_Wunused_parameter, 0);
  run({"-Wextra"});
  EXPECT_EQ(opts.opt_Wunused_parameter, 1);
}

} // namespace
