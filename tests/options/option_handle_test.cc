// Handling decoded options: errors in command-line order, the storing rules
// of each variable kind, handlers, warning control and the children's
// option text.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "support/obstack.h"
#include "tests/options/option_test_support.h"

namespace {

// Collects the original_text of each option passed to the wrong-language hook. The hooks are plain
// function pointers with no context argument, which is why this state is global and SetUp clears
// it.
std::vector<std::string> wrong_language_seen;
// The stub handler returns this value; a test sets it to false to make every option be refused.
bool accept_all = true;

// Returns true for every unknown option, and with that answer the expected output lists options
// like -fbogus as unrecognized errors.
bool report_unknown(const cl_decoded_option *) { return true; }
void note_wrong_language(const cl_decoded_option *decoded, unsigned) {
  wrong_language_seen.push_back(decoded->original_text);
}
// The only handler. It accepts or refuses every option according to accept_all, whatever the
// option is.
bool handler_stub(tolvar_options *, tolvar_options *, const cl_decoded_option *, unsigned,
                  int, location_t, const cl_option_handlers *, diagnostic_context *,
                  void (*)()) {
  return accept_all;
}

// Each test gets fresh handlers from SetUp, on top of the option records and error capture set up
// by OptionsWithDiagnostics.
class OptionHandle : public OptionsWithDiagnostics {
protected:
  cl_option_handlers handlers{};

  void SetUp() override {
    OptionsWithDiagnostics::SetUp();
    wrong_language_seen.clear();
    accept_all = true;
    handlers.unknown_option_hook = report_unknown;
    handlers.wrong_language_hook = note_wrong_language;
    handlers.handler_count = 1;
    // One entry whose mask covers common, driver and target options, so all of them reach
    // handler_stub.
    handlers.handler_entries[0] = {handler_stub, OPTF_COMMON | OPTF_DRIVER | OPTF_TARGET};
  }

  // Arguments live as long as the options that point into them.
  std::list<Words> command_lines;

  // Decodes and handles a whole command line; returns standard error.
  std::string run(std::initializer_list<const char *> words, unsigned mask) {
    // A std::list never moves its elements when it grows, so argv strings from earlier calls stay
    // valid while options decoded from them are still in use.
    Words &w = command_lines.emplace_back(words);
    cl_decoded_option *decoded;
    unsigned count;
    decode_cmdline_options_to_array(w.argc(), w.argv.data(), mask, &decoded, &count);
    // Capture starts after decoding, so the returned text holds only what read_cmdline_option
    // reports.
    capture();
    // Index 0 is skipped, matching the leading "tolvar" word of every command line, and input
    // files are not handled.
    for (unsigned i = 1; i < count; i++)
      if (decoded[i].option_index != OPTIDX_INPUT_FILE)
        read_cmdline_option(&opts, &opts_set, &decoded[i], NO_LOCATION, mask, &handlers,
                            global_dc);
    // The decoded array is released with free once every option has been handled.
    free(decoded);
    return captured();
  }
};

TEST_F(OptionHandle, ErrorsInCommandLineOrder) {
  std::string err =
      run({"tolvar", "-fkeep-inline-dllexport", "-fmax-errors=ten", "-Wstack-usage=2kb",
           "--param=aarch64-double-recp-precision=9", "-fdiagnostics-color=alway",
           "-fcf-protection=full,none", "-fcf-protection=branch,branch",
           "-fsanitize-coverage=trace-pc,,trace-cmp", "-fcf-protection=bogus",
           "-mno-cpu=x", "-fbogus", "-o"},
          OPTF_DRIVER);
  // Every error appears in argument order, with any note directly after its error. Enumerations
  // without their own message get "unrecognized argument", the list of valid values and, when a
  // spelling is close, a hint. -fcf-protection= uses its own "unknown Control-Flow Protection
  // Level" text instead. The empty item between commas is unrecognized and gets no hint.
  EXPECT_EQ(err,
            "tolvar: error: command-line option '-fkeep-inline-dllexport' is not "
            "supported by this configuration\n"
            "tolvar: error: argument to '-fmax-errors=' should be a non-negative "
            "integer\n"
            "tolvar: error: argument to '-Wstack-usage=' should be a non-negative "
            "integer optionally followed by a size unit\n"
            "tolvar: error: argument to '--param=aarch64-double-recp-precision=' is not "
            "between 1 and 5\n"
            "tolvar: error: unrecognized argument in option "
            "'-fdiagnostics-color=alway'\n"
            "tolvar: note: valid arguments to '-fdiagnostics-color=' are: always auto "
            "never; did you mean 'always'?\n"
            "tolvar: error: invalid argument in option '-fcf-protection=full,none'\n"
            "tolvar: note: 'full' is mutually exclusive with 'none' and cannot be "
            "specified together\n"
            "tolvar: error: invalid argument in option '-fcf-protection=branch,branch'\n"
            "tolvar: note: 'branch' specified multiple times in the same option\n"
            "tolvar: error: unrecognized argument in option "
            "'-fsanitize-coverage=trace-pc,,trace-cmp'\n"
            "tolvar: note: valid arguments to '-fsanitize-coverage=' are: trace-cmp "
            "trace-pc\n"
            "tolvar: error: unknown Control-Flow Protection Level 'bogus'\n"
            "tolvar: note: valid arguments to '-fcf-protection=' are: branch check full "
            "none return\n"
            "tolvar: error: unrecognized command-line option '-mno-cpu=x'\n"
            "tolvar: error: unrecognized command-line option '-fbogus'\n"
            "tolvar: error: missing filename after '-o'\n");
  // Wrong-language options with no other error reach the hook instead.
  EXPECT_TRUE(wrong_language_seen.empty());
}

TEST_F(OptionHandle, WrongLanguageGoesToTheHook) {
  // Both options are valid but not for the driver mask. They produce no output and reach the hook
  // with their original text.
  EXPECT_EQ(run({"tolvar", "-fcf-protection=full", "-Wline-truncation"}, OPTF_DRIVER),
            "");
  std::vector<std::string> want = {"-fcf-protection=full", "-Wline-truncation"};
  EXPECT_EQ(wrong_language_seen, want);
}

TEST_F(OptionHandle, WarningsOfTheOptionItself) {
  EXPECT_EQ(run({"tolvar", "-Wno-chkp", "-Whsa"}, OPTF_DRIVER), "");
  // In these runs -Wno-chkp and -Whsa print nothing, while the positive -Wchkp prints a warning.
  EXPECT_EQ(run({"tolvar", "-Wchkp"}, OPTF_DRIVER),
            "tolvar: warning: switch '-Wchkp' is no longer supported\n");
  EXPECT_EQ(run({"tolvar", "-fhandle-exceptions"}, OPTF_COMMON),
            "tolvar: warning: '-fhandle-exceptions' has been renamed '-fexceptions' (and "
            "is now on by default)\n");
}

TEST_F(OptionHandle, RefusedOptionIsUnrecognized) {
  accept_all = false;
  // A handler that returns false makes an otherwise valid option be reported as unrecognized.
  EXPECT_EQ(run({"tolvar", "-fdiagnostics-color=never"}, OPTF_DRIVER),
            "tolvar: error: unrecognized command-line option "
            "'-fdiagnostics-color=never'\n");
  // The value was stored before the handler refused it.
  EXPECT_EQ(*int_var(OPT_fdiagnostics_color_eq, &opts), 0);
}

TEST_F(OptionHandle, StoringRules) {
  // 32-bit integers refuse what does not fit.
  EXPECT_EQ(run({"tolvar", "-fmax-errors=7"}, OPTF_COMMON), "");
  EXPECT_EQ(*int_var(OPT_fmax_errors_eq, &opts), 7);
  EXPECT_EQ(*int_var(OPT_fmax_errors_eq, &opts_set), 1);
  // 3000000000 is above 2147483647, so it is rejected and the earlier 7 is kept.
  EXPECT_EQ(run({"tolvar", "-fmax-errors=3000000000"}, OPTF_COMMON),
            "tolvar: error: argument to '-fmax-errors=' is bigger than 2147483647\n");
  EXPECT_EQ(*int_var(OPT_fmax_errors_eq, &opts), 7);

  // Equals: the row's value, or whether it is 0 for the negative form.
  EXPECT_EQ(*int_var(OPT_fPIC, &opts), -1);
  run({"tolvar", "-fPIC"}, OPTF_DRIVER | OPTF_COMMON);
  EXPECT_EQ(*int_var(OPT_fPIC, &opts), 2);
  set_option(&opts, &opts_set, OPT_fPIC, 1, nullptr, 0, NO_LOCATION, global_dc);
  EXPECT_EQ(*int_var(OPT_fPIC, &opts), 2);
  set_option(&opts, &opts_set, OPT_fPIC, 0, nullptr, 0, NO_LOCATION, global_dc);
  EXPECT_EQ(*int_var(OPT_fPIC, &opts), 0);
  EXPECT_EQ(*int_var(OPT_fpic, &opts_set), 1); // they share one variable

  // Bit kinds: the set record collects the bits.
  run({"tolvar", "-mstrict-align"}, OPTF_TARGET);
  EXPECT_EQ(opts.target_flags & 0x8, 0x8);
  run({"tolvar", "-mno-strict-align"}, OPTF_TARGET);
  EXPECT_EQ(opts.target_flags & 0x8, 0);
  // Both -mstrict-align and -mno-strict-align OR bit 0x8 into the set record, so it stays 0x8
  // after the bit is cleared in opts.
  EXPECT_EQ(opts_set.target_flags, 0x8);

  // Sizes mark the set record with the value itself.
  run({"tolvar", "-Wstack-usage=0"}, OPTF_COMMON);
  // The set record receives the size itself, so a size of 0 leaves it at 0, while 1KiB gives 1024
  // in both records.
  EXPECT_EQ(opts.opt_Wstack_usage, 0);
  EXPECT_EQ(opts_set.opt_Wstack_usage, 0);
  run({"tolvar", "-Wstack-usage=1KiB"}, OPTF_COMMON);
  EXPECT_EQ(opts.opt_Wstack_usage, 1024);
  EXPECT_EQ(opts_set.opt_Wstack_usage, 1024);

  // Strings: the set record gets a non-null marker.
  run({"tolvar", "-falign-loops=8"}, OPTF_COMMON);
  EXPECT_STREQ(opts.opt_falign_loops_eq, "8");
  // The set record holds an empty, non-null string while opts holds the argument text.
  EXPECT_STREQ(opts_set.opt_falign_loops_eq, "");
}

TEST_F(OptionHandle, EnumerationSetsKeepOtherGroups) {
  // branch stores 1 and return stores 2. Because they are in different set groups they combine to
  // 3, and none then brings the whole variable back to 0.
  set_option(&opts, &opts_set, OPT_fcf_protection_eq, 1, "branch", 0, NO_LOCATION,
             global_dc, 1);
  set_option(&opts, &opts_set, OPT_fcf_protection_eq, 2, "return", 0, NO_LOCATION,
             global_dc, 2);
  EXPECT_EQ(opts.opt_fcf_protection_eq, 3);
  set_option(&opts, &opts_set, OPT_fcf_protection_eq, 0, "none", 0, NO_LOCATION,
             global_dc, 3);
  EXPECT_EQ(opts.opt_fcf_protection_eq, 0);
  EXPECT_EQ(opts_set.opt_fcf_protection_eq, 1);
}

TEST_F(OptionHandle, GeneratedOptionsLeaveTheSetRecord) {
  // A generated option stores its value in opts but leaves the set record at 0, so it does not
  // count as set by the user.
  handle_generated_option(&opts, &opts_set, OPT_fmax_errors_eq, "5", 5, OPTF_COMMON, 0,
                          NO_LOCATION, &handlers, true, global_dc);
  EXPECT_EQ(*int_var(OPT_fmax_errors_eq, &opts), 5);
  EXPECT_EQ(*int_var(OPT_fmax_errors_eq, &opts_set), 0);
}

TEST_F(OptionHandle, ControlWarningOption) {
  // With imply true, the option gets a diagnostic override of DIAG_ERROR and its variable is also
  // set to 1 in opts and in opts_set.
  control_warning_option(OPT_Wunused, DIAG_ERROR, nullptr, true, NO_LOCATION, OPTF_COMMON,
                         &handlers, &opts, &opts_set, global_dc);
  EXPECT_EQ(global_dc->option_classifier.get_current_override(OPT_Wunused), DIAG_ERROR);
  EXPECT_EQ(opts.opt_Wunused, 1);
  EXPECT_EQ(opts_set.opt_Wunused, 1);

  // Without imply only the kind changes.
  control_warning_option(OPT_Wshadow, DIAG_WARNING, nullptr, false, NO_LOCATION,
                         OPTF_COMMON, &handlers, &opts, &opts_set, global_dc);
  EXPECT_EQ(global_dc->option_classifier.get_current_override(OPT_Wshadow), DIAG_WARNING);
  EXPECT_EQ(opts.opt_Wshadow, 0);

  struct Case {
    const char *arg;
    const char *printed;
    int value;
  } cases[] = {
      {"2", "", 2},
      {"", "tolvar: error: missing argument to '-Warray-bounds='\n", 2},
      {"x",
       "tolvar: error: argument to '-Warray-bounds=' should be a non-negative "
       "integer\n",
       2},
  };
  // The cases run in order. The first stores 2, and the missing and non-numeric arguments each
  // print an error and leave that 2 unchanged.
  for (const Case &c : cases) {
    capture();
    control_warning_option(OPT_Warray_bounds_eq, DIAG_ERROR, c.arg, true, NO_LOCATION,
                           OPTF_COMMON, &handlers, &opts, &opts_set, global_dc);
    EXPECT_EQ(captured(), c.printed) << c.arg;
    EXPECT_EQ(opts.opt_Warray_bounds_eq, c.value) << c.arg;
  }
}

TEST(CandidatesListAndHint, ListAndClosest) {
  auto_vec<const char *> candidates;
  for (const char *c : {"always", "auto", "never"})
    candidates.safe_push(c);
  char *list;
  // The closest candidate is returned as the hint, and list receives all candidates joined by
  // spaces.
  EXPECT_STREQ(candidates_list_and_hint("alway", &list, &candidates), "always");
  EXPECT_STREQ(list, "always auto never");
  free(list);
  // With no close candidate the hint is null, but list is still allocated and must be freed.
  EXPECT_EQ(candidates_list_and_hint("zzzzzzzz", &list, &candidates), nullptr);
  free(list);
}

TEST_F(OptionHandle, OptionEnabledAndState) {
  // option_enabled returns 1 or 0 from the option's variable and -1 for an option with no
  // variable. An Equals option like -fPIC counts as enabled only when its variable holds the row's
  // value.
  EXPECT_EQ(option_enabled(OPT_mstrict_align, OPTF_TARGET, &opts), 0);
  opts.target_flags |= 0x8;
  EXPECT_EQ(option_enabled(OPT_mstrict_align, OPTF_TARGET, &opts), 1);
  EXPECT_EQ(option_enabled(OPT_fPIC, OPTF_COMMON, &opts), 0); // -1 is not 2
  EXPECT_EQ(option_enabled(OPT_Wstack_usage_eq, OPTF_COMMON, &opts), 1);
  opts.opt_Wstack_usage = -1;
  // A size of -1 reads as disabled.
  EXPECT_EQ(option_enabled(OPT_Wstack_usage_eq, OPTF_COMMON, &opts), 0);
  EXPECT_EQ(option_enabled(OPT_c, OPTF_DRIVER, &opts), -1); // no variable
  // A Fortran warning is off for C, whatever its variable says.
  opts.opt_Wline_truncation = 1;
  EXPECT_EQ(option_enabled(OPT_Wline_truncation, 0x8, &opts), 0);
  // The same variable reads as enabled under the 0x40 mask.
  EXPECT_EQ(option_enabled(OPT_Wline_truncation, 0x40, &opts), 1);

  // The state reports where the option's value lives and how many bytes it has. A bit option gives
  // one byte holding 1 (set just above), a string gives its characters plus the ending zero, a
  // size gives 8 bytes and an enumeration gives 4. An option with no variable returns false.
  cl_option_state state;
  ASSERT_TRUE(get_option_state(&opts, OPT_mstrict_align, &state));
  EXPECT_EQ(state.size, 1u);
  EXPECT_EQ(*static_cast<const char *>(state.data), 1);
  ASSERT_TRUE(get_option_state(&opts, OPT_falign_loops_eq, &state));
  EXPECT_STREQ(static_cast<const char *>(state.data), "");
  EXPECT_EQ(state.size, 1u);
  ASSERT_TRUE(get_option_state(&opts, OPT_Wstack_usage_eq, &state));
  EXPECT_EQ(state.size, 8u);
  ASSERT_TRUE(get_option_state(&opts, OPT_fcf_protection_eq, &state));
  EXPECT_EQ(state.size, 4u);
  EXPECT_FALSE(get_option_state(&opts, OPT_c, &state));
}

TEST(CollectOptions, WordsAndQuotes) {
  obstack ob;
  obstack_init(&ob);
  int argc = -1;
  // Words are single-quoted and separated by spaces. '\'' inside a word yields a literal quote,
  // and '' gives an empty word. The pointer array is left null-terminated on the obstack, and argc
  // counts 4 words.
  parse_options_from_collect_tolvar_options("'-o' 'a'\\''b'  '' 'x y'", &ob, &argc);
  char **argv = static_cast<char **>(obstack_finish(&ob));
  ASSERT_EQ(argc, 4);
  EXPECT_STREQ(argv[0], "-o");
  EXPECT_STREQ(argv[1], "a'b");
  EXPECT_STREQ(argv[2], "");
  EXPECT_STREQ(argv[3], "x y");
  EXPECT_EQ(argv[4], nullptr);

  // Each quoted word is put after its own ' -Xassembler' with a leading space. The output is not
  // terminated, so the next line adds the zero byte before reading it as a C string.
  prepend_xassembler_to_collect_as_options("'-a' 'b'\\''c'", &ob);
  obstack_1grow(&ob, '\0');
  EXPECT_STREQ(static_cast<char *>(obstack_finish(&ob)),
               " '-Xassembler' '-a' '-Xassembler' 'b'c'");
  // Freeing with nullptr releases everything allocated on the obstack.
  obstack_free(&ob, nullptr);
}

TEST(CollectOptionsDeathTest, UnterminatedWordIsFatal) {
  // The statement runs in a child process, so it sets progname and the diagnostic context itself
  // before the unterminated quote causes an exit with code 1 and the quoted message.
  EXPECT_EXIT(
      {
        progname = "tolvar";
        global_dc->initialize(0);
        obstack ob;
        obstack_init(&ob);
        int argc;
        parse_options_from_collect_tolvar_options("'-o' 'a", &ob, &argc);
      },
      testing::ExitedWithCode(1), "malformed 'COLLECT_TOLVAR_OPTIONS'");
}

} // namespace
