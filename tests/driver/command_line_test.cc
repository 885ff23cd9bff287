// Command-line processing on real command lines, each run in a child
// process of its own: the switches and inputs recorded, the driver
// options' effects, the output checks and the dump names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/search_prefixes.h"
#include "tests/driver/start_up.h"
#include "tests/support/run_program.h"

namespace {

// Each word is wrapped in brackets, so an empty word still shows up. For example, {"-a", "", "-b"}
// gives "[-a][][-b]".
std::string words_text(const vec<char *> &words) {
  std::string text;
  for (unsigned i = 0; i < words.length(); i++)
    text += std::string("[") + words[i] + "]";
  return text;
}

TEST(ProcessCommand, SwitchesAndInputsInOrder) {
  // The report joins the recorded switches and the recorded inputs with "|". The platform's and
  // the self spec's switches follow the user's. Link-step words become inputs marked "(*)", in
  // command-line order among the sources. "-Wl,-rpath,/x" splits at its commas into two of them.
  // Sources given without -x show "(null)".
  Outcome o = process({"-O2", "a.c", "-Wl,-rpath,/x", "-lm", "b.c", "-Xlinker", "-s",
                       "-o", "out", "-L", "dir", "-Dname=v"},
                      [] { return switches_text() + "|" + infiles_text(); });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.report, "O2;o out;Ldir;D name=v;" + platform_switches + self_spec_switches +
                          "|a.c((null));-rpath(*);/x(*);-lm(*);b.c((null));-s(*);");
}

TEST(ProcessCommand, UnknownOptionsAreRecordedForTheSpecs) {
  Outcome o = process({"-fnoo-builtin", "-Wno-such-warning", "a.c"}, switches_text);
  // Unknown options are kept (a specs file may know them); a -Wno- form
  // is left to the compilers proper.
  EXPECT_EQ(o.report,
            "fnoo-builtin?;Wno-such-warning;" + platform_switches + self_spec_switches);
}

// Not a driver option: it goes on to the compilers proper, and the
// driver's own diagnostics stay text.
TEST(ProcessCommand, DiagnosticsFormatIsPassedOn) {
  Outcome o = process({"-fdiagnostics-format=json", "-c", "a.c"}, switches_text);
  // The option is recorded under its own name, before the "-c" that follows it.
  EXPECT_EQ(o.report,
            "fdiagnostics-format=json;c;" + platform_switches + self_spec_switches);
}

TEST(ProcessCommand, AssemblerAndPreprocessorWords) {
  // "-Wa," splits at each comma, so ",," yields an empty word. "-Xassembler" passes "x y" as one
  // word, blank included. "-Wp," sends its two parts to the preprocessor list.
  Outcome o =
      process({"-Wa,-a,,-b", "-Xassembler", "x y", "-Wp,-DA,-DB", "-c", "a.c"}, [] {
        return words_text(cmdline.assembler_options) + "|" +
               words_text(cmdline.preprocessor_options);
      });
  EXPECT_EQ(o.report, "[-a][][-b][x y]|[-DA][-DB]");
}

TEST(ProcessCommand, LanguageOfEachInputAndTheLateX) {
  // "-x none" drops the language set by the earlier "-x c", so b.c is recorded with "(null)". The
  // final "-x c++" follows every input and is only warned about.
  Outcome o = process({"-x", "c", "a.c", "-x", "none", "b.c", "-x", "c++"}, infiles_text);
  EXPECT_EQ(o.report, "a.c(c);b.c((null));");
  EXPECT_EQ(o.err, "tolvar: warning: '-x c++' after last input file has no effect\n");
}

TEST(ProcessCommand, BPrefixesComeFirstWithTheirSlash) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.at("one"));
  std::filesystem::create_directories(dir.at("two"));
  // One directory is given as a separate word without a slash, the other joined to -B with a
  // slash. Both come out ending in a single "/".
  Outcome o = process({"-B", dir.at("one"), "-B" + dir.at("two") + "/", "-c", "a.c"}, [] {
    std::string text;
    for (const path_prefix *list : {&prefixes.exec_prefixes, &prefixes.startfile_prefixes,
                                    &prefixes.include_prefixes})
      text += std::string(list->plist->prefix) + " " + list->plist->next->prefix + "\n";
    return text;
  });
  std::string line = dir.at("one/") + " " + dir.at("two/") + "\n";
  EXPECT_EQ(o.report, line + line + line);
}

TEST(ProcessCommand, PathVariablesBecomePrefixes) {
  // Joins at most the first three prefixes of LIST, each followed by a comma, and stops early if
  // the list is shorter.
  auto first_three = [](const path_prefix &list) {
    std::string text;
    const prefix_node *node = list.plist;
    for (int i = 0; i < 3 && node; i++, node = node->next)
      text += std::string(node->prefix) + ",";
    return text;
  };
  // The empty element in "/p1::/p2/" becomes "./". "/p1" and "/l1" gain a trailing slash.
  // LIBRARY_PATH and LPATH both feed the startfile list, in that order. The exec list starts from
  // the "libexec" form of TOLVAR_EXEC_PREFIX, while the startfile list starts from the variable as
  // given.
  Outcome o = process({"-c", "a.c"},
                      [&] {
                        return first_three(prefixes.exec_prefixes) + "|" +
                               first_three(prefixes.include_prefixes) + "|" +
                               first_three(prefixes.startfile_prefixes);
                      },
                      {{"COMPILER_PATH", "/p1::/p2/"},
                       {"LIBRARY_PATH", "/l1"},
                       {"LPATH", "/l2/"},
                       {"TOLVAR_EXEC_PREFIX", "/nonexistent/lib/tolvar/"}});
  // The exec prefix from the environment comes first, then the variables.
  EXPECT_EQ(o.report, "/nonexistent/libexec/tolvar/,/p1/,./,|/p1/,./,/p2/,|"
                      "/nonexistent/lib/tolvar/,/l1/,/l2/,");
}

TEST(ProcessCommand, OutputNamedLikeAnInputIsFatal) {
  // EXPECT_EXIT runs start_up in a child and matches the message against its standard error.
  EXPECT_EXIT(start_up({"-c", "-o", "same.c", "same.c"}, {}), testing::ExitedWithCode(1),
              "tolvar: fatal error: input file 'same.c' is the same as output file");
  EXPECT_EXIT(start_up({"-c", "-o", "", "a.c"}, {}), testing::ExitedWithCode(1),
              "tolvar: fatal error: output filename may not be empty");
  // "-" and /dev/null are never compared; link-step words neither.
  for (const char *output : {"-", "/dev/null"})
    EXPECT_EQ(process({"-E", "-o", output, output}, infiles_text).err, "");
  EXPECT_EQ(process({"-Xlinker", "out", "-o", "out", "a.c"}, infiles_text).err, "");
}

TEST(ProcessCommand, UnknownSaveTempsIsFatal) {
  // "-save-temps=" takes only the values the driver knows. Anything else ends start-up with status
  // 1.
  EXPECT_EXIT(
      start_up({"-save-temps=bad", "a.c"}, {}), testing::ExitedWithCode(1),
      "tolvar: fatal error: '-save-temps=bad' is an unknown '-save-temps' option");
}

TEST(ProcessCommand, PipeIgnoredWithSaveTemps) {
  // The report is dopts.use_pipes printed as a number, so "0" shows that -save-temps turned -pipe
  // off.
  Outcome o = process({"-pipe", "-save-temps", "-c", "a.c"},
                      [] { return std::to_string(dopts.use_pipes); });
  EXPECT_EQ(o.err, "tolvar: warning: '-pipe' ignored because '-save-temps' specified\n");
  EXPECT_EQ(o.report, "0");
}

TEST(ProcessCommand, CompareDebugFromTheEnvironment) {
  // "switches" is what the user's words record, and "added" is what the variable adds after the
  // platform's switches.
  struct Case {
    const char *value;
    std::vector<std::string> args;
    const char *switches; // the user's
    const char *added;    // after the platform's
  } cases[] = {
      {"0", {"-c", "a.c"}, "c;", ""},
      {"", {"-c", "a.c"}, "c;", ""},
      {"1", {"-c", "a.c"}, "c;", "fcompare-debug=-gtoggle;"},
      {"-gfoo", {"-c", "a.c"}, "c;", "fcompare-debug=-gfoo;"},
      // A compare-debug option wins over the variable.
      {"1", {"-fcompare-debug=-O1", "-c", "a.c"}, "fcompare-debug=-O1;c;", ""},
      {"1", {"-fno-compare-debug", "-c", "a.c"}, "fcompare-debug=;c;", ""},
  };
  // Each expected list is built in the order user's, platform's, added, self spec. A variable of
  // "0" or "" adds nothing, "1" adds "-gtoggle", and any other value is used as given.
  // "-fno-compare-debug" is recorded as an empty "fcompare-debug=" and suppresses the variable.
  for (const Case &c : cases)
    EXPECT_EQ(process(c.args, switches_text, {{"TOLVAR_COMPARE_DEBUG", c.value}}).report,
              c.switches + platform_switches + c.added + self_spec_switches)
        << c.value;
}

TEST(ProcessCommand, CompareDebugKeepsAnEarlierTimeStamp) {
  auto epoch = [] { return or_null(getenv("SOURCE_DATE_EPOCH")); };
  // A SOURCE_DATE_EPOCH already present is left as it was, here "42".
  EXPECT_EQ(
      process({"-fcompare-debug", "-c", "a.c"}, epoch, {{"SOURCE_DATE_EPOCH", "42"}})
          .report,
      "42");
  // With no SOURCE_DATE_EPOCH given, processing -fcompare-debug leaves one set.
  std::string set = process({"-fcompare-debug", "-c", "a.c"}, [&] {
                      return std::string(getenv("SOURCE_DATE_EPOCH") ? "set" : "unset");
                    }).report;
  EXPECT_EQ(set, "set");
}

TEST(ProcessCommand, HelpWithoutInputsAddsThePlaceholder) {
  // Without an input, --help or --version adds a single placeholder input "help-dummy" in language
  // c. A real input, as in the third line, means no placeholder.
  EXPECT_EQ(process({"--help"}, infiles_text).report, "help-dummy(c);");
  EXPECT_EQ(process({"--version"}, infiles_text).report, "help-dummy(c);");
  EXPECT_EQ(process({"--help", "a.c"}, infiles_text).report, "a.c((null));");
}

// Specs may name unset variables only for "-v" alone or for --help and
// --version alone; the options the start-up edits add do not count.
TEST(ProcessCommand, UndefinedSpecVariablesAllowedForQueriesAlone) {
  struct Case {
    std::vector<std::string> args;
    const char *allowed;
  } cases[] = {
      {{"-v"}, "1"},        {{"--help"}, "1"},          {{"--help", "--version"}, "1"},
      {{"-v", "a.c"}, "0"}, {{"--version", "-c"}, "0"}, {{"-v", "-arch", "arm64"}, "0"},
  };
  // cmdline.spec_undefvar_allowed is printed as 0 or 1. Adding an input, "-c" or "-arch arm64"
  // makes it 0.
  for (const Case &c : cases)
    EXPECT_EQ(
        process(c.args, [] { return std::to_string(cmdline.spec_undefvar_allowed); })
            .report,
        c.allowed)
        << testing::PrintToString(c.args);
}

TEST(ProcessCommand, OffloadTargets) {
  EXPECT_EQ(
      process({"-foffload=disable", "-c", "a.c"}, [] { return or_null(offload_targets); })
          .report,
      "");
  // An unsupported target gives an error and a note listing the valid arguments, and
  // offload_targets stays empty.
  Outcome o = process({"-foffload=nvptx-none", "-c", "a.c"},
                      [] { return or_null(offload_targets); });
  EXPECT_EQ(o.err, "tolvar: error: TOLVAR is not configured to support 'nvptx-none' as "
                   "'-foffload=' argument\n"
                   "tolvar: note: valid '-foffload=' arguments are: default disable\n");
  EXPECT_EQ(o.report, "");
  // A near miss such as "defaul" gets a spelling suggestion.
  o = process({"-foffload=defaul", "-c", "a.c"}, [] { return or_null(offload_targets); });
  EXPECT_NE(o.err.find("did you mean 'default'?"), std::string::npos) << o.err;
}

TEST(ProcessCommand, HardeningWarning) {
  // Only standard error matters here. "-static" counts as another link option, "-Wno-hardened"
  // silences the warning, and without "-static" no warning appears.
  Outcome o = process({"-fhardened", "-static", "a.c"}, [] { return std::string(); });
  EXPECT_EQ(o.err, "tolvar: warning: linker hardening options not enabled by "
                   "'-fhardened' because other link options were specified on the "
                   "command line\n");
  EXPECT_EQ(process({"-fhardened", "-static", "-Wno-hardened", "a.c"},
                    [] { return std::string(); })
                .err,
            "");
  EXPECT_EQ(process({"-fhardened", "a.c"}, [] { return std::string(); }).err, "");
}

std::string dump_names_text() {
  // Every field is written even when unset, always in the same order and separated by single
  // blanks.
  return "dumpdir=" + or_null(dumps.dumpdir) + " dumpbase=" + or_null(dumps.dumpbase) +
         " ext=" + or_null(dumps.dumpbase_ext) + " outbase=" + or_null(dumps.outbase);
}

// The dump names, and the '-dumpdir' item that ends COLLECT_TOLVAR_OPTIONS.
TEST(DumpNames, Table) {
  // Sample rows: two inputs linked without -o give dumpdir "a-". "-o prog.exe" gives "prog-". "-o
  // dir/x" gives "dir/x-". "-o dir/a" for a.c gives dumpdir "dir/" and outbase "a". "-c" without
  // -o leaves all four unset. A -dumpbase-ext that does not end the dumpbase is dropped, as with
  // ".x" against "foo.c".
  struct Case {
    std::vector<std::string> args;
    const char *names;
  } cases[] = {
      {{"a.c", "b.c"}, "dumpdir=a- dumpbase=(null) ext=(null) outbase=(null)"},
      {{"a.c", "-o", "a"}, "dumpdir=(null) dumpbase=(null) ext=(null) outbase=a"},
      {{"a.c", "-o", "a.out"}, "dumpdir=(null) dumpbase=(null) ext=(null) outbase=a"},
      {{"a.c", "-o", "prog.exe"},
       "dumpdir=prog- dumpbase=(null) ext=(null) outbase=(null)"},
      {{"a.c", "-o", "dir/x"},
       "dumpdir=dir/x- dumpbase=(null) ext=(null) outbase=(null)"},
      {{"a.c", "-o", "dir/a"}, "dumpdir=dir/ dumpbase=(null) ext=(null) outbase=a"},
      {{"a.c", "b.c", "-o", "/dev/null"},
       "dumpdir=a- dumpbase=(null) ext=(null) outbase=(null)"},
      {{"-c", "a.c"}, "dumpdir=(null) dumpbase=(null) ext=(null) outbase=(null)"},
      {{"-S", "a.c", "-o", "dir/x.s"},
       "dumpdir=dir/ dumpbase=(null) ext=(null) outbase=x"},
      {{"-E", "a.c", "-o", "-"},
       "dumpdir=(null) dumpbase=(null) ext=(null) outbase=(null)"},
      // The later of -dumpdir and -save-temps= decides.
      {{"-dumpdir", "d/", "-save-temps=obj", "-o", "dir/x", "-c", "a.c"},
       "dumpdir=dir/ dumpbase=(null) ext=(null) outbase=x"},
      {{"-save-temps=obj", "-dumpdir", "d/", "-o", "dir/x", "-c", "a.c"},
       "dumpdir=d/ dumpbase=(null) ext=(null) outbase=x"},
      {{"-save-temps=cwd", "-o", "dir/x", "-c", "a.c"},
       "dumpdir=(null) dumpbase=(null) ext=(null) outbase=x"},
      {{"-dumpdir", "dd/", "a.c", "b.c"},
       "dumpdir=dd/ dumpbase=(null) ext=(null) outbase=(null)"},
      {{"-dumpbase", "foo.c", "-dumpbase-ext", ".c", "-c", "a.c"},
       "dumpdir=(null) dumpbase=foo.c ext=.c outbase=foo"},
      {{"-dumpbase", "foo.c", "-dumpbase-ext", ".x", "-c", "a.c"},
       "dumpdir=(null) dumpbase=foo.c ext=(null) outbase=foo.c"},
      {{"-dumpbase", "foo.c", "-dumpbase-ext", ".c", "-c", "a.c", "b.c"},
       "dumpdir=foo- dumpbase=(null) ext=(null) outbase=(null)"},
      {{"-dumpbase", "foo.c", "-dumpbase-ext", ".c", "a.c"},
       "dumpdir=foo- dumpbase=(null) ext=(null) outbase=a"},
      {{"-dumpbase", "x.c", "-dumpdir", "dd/", "a.c"},
       "dumpdir=dd/ dumpbase=x.c ext=(null) outbase=x.c"},
      {{"-dumpbase", "sub/x.c", "-dumpdir", "dd/", "-c", "a.c"},
       "dumpdir=(null) dumpbase=sub/x.c ext=(null) outbase=sub/x.c"},
      // Link-step words are no inputs of their own.
      {{"a.c", "-lm", "-o", "a"}, "dumpdir=(null) dumpbase=(null) ext=(null) outbase=a"},
  };
  for (const Case &c : cases) {
    Outcome o = process(c.args, [] {
      // COLLECT_TOLVAR_OPTIONS is read only after set_collect_tolvar_options has stored it in the
      // environment.
      set_collect_tolvar_options();
      return dump_names_text() + "|" + getenv("COLLECT_TOLVAR_OPTIONS");
    });
    // The split is at the first "|". The names text contains none, so everything after it is the
    // variable's value.
    std::string names = o.report.substr(0, o.report.find('|'));
    std::string collect = o.report.substr(o.report.find('|') + 1);
    EXPECT_EQ(names, c.names) << testing::PrintToString(c.args);
    // "dumpdir=" is 8 characters long, so this extracts the value up to the first blank. For
    // example, "dumpdir=dir/ dumpbase=..." yields "dir/".
    std::string dumpdir = names.substr(8, names.find(' ') - 8);
    std::string tail = "'-dumpdir' '" + dumpdir + "'";
    // The check applies only when a dumpdir is set. std::min keeps substr in range when the value
    // is shorter than the expected tail.
    if (dumpdir != "(null)")
      EXPECT_EQ(collect.substr(collect.size() - std::min(collect.size(), tail.size())),
                tail);
  }
}

// COLLECT_TOLVAR_OPTIONS read back by a shell gives the switches' words.
TEST(CollectTolvarOptions, RoundTripsThroughTheShell) {
  // Each word needs quoting for the shell: a quote, a blank, a dollar sign, a backslash, a
  // newline, an empty word, a lone quote, and a backslash before a quote.
  std::vector<std::string> odd = {"it's",      "two words", "$HOME", "back\\slash",
                                  "new\nline", "",          "'",     "\\'"};
  std::string value = process({"-c", "a.c"}, [&] {
                        std::vector<const char *> args;
                        for (auto &w : odd)
                          args.push_back(w.c_str());
                        save_switch("-Xodd", args.size(), args.data(), true, true);
                        save_switch("-gone", 0, nullptr, true, true);
                        // Marking the switch just saved as SWITCH_IGNORE removes it from the
                        // variable.
                        cmdline.switches[cmdline.n_switches - 1].live_state =
                            SWITCH_IGNORE;
                        save_switch("-kept", 0, nullptr, true, true);
                        // With SWITCH_KEEP_FOR_TOLVAR as well, the ignored switch is written all
                        // the same.
                        cmdline.switches[cmdline.n_switches - 1].live_state =
                            SWITCH_IGNORE | SWITCH_KEEP_FOR_TOLVAR;
                        set_collect_tolvar_options();
                        return std::string(getenv("COLLECT_TOLVAR_OPTIONS"));
                      }).report;
  // The removed switch leaves an empty item: two blanks in a row.
  EXPECT_NE(value.find("'  '-kept'"), std::string::npos) << value;

  ScratchDir dir;
  // The shell evaluates the value as positional arguments and prints each one ending in a NUL
  // byte. Words holding a newline therefore come back intact through split_nul.
  Result r = run("/bin/sh",
                 {"-c", "eval \"set -- $COLLECT_TOLVAR_OPTIONS\"; printf '%s\\0' \"$@\""},
                 {{"COLLECT_TOLVAR_OPTIONS", value}}, dir.path);
  // "-c" is the user's switch, and the following words are the switches recorded after it for this
  // platform. "-gone" does not appear anywhere.
  std::vector<std::string> expected = {"-c",
                                       "-mmacosx-version-min=11.0.0",
                                       "-asm_macosx_version_min=11.0",
                                       "-nodefaultexport",
                                       "-mcpu=apple-m1",
                                       "-mlittle-endian",
                                       "-mabi=lp64",
                                       "-Xodd"};
  expected.insert(expected.end(), odd.begin(), odd.end());
  expected.push_back("-kept");
  EXPECT_EQ(split_nul(r.out), expected) << value;
}

// Assembler words keep their quotes escaped, so each stays one word.
TEST(CollectAsOptions, OneWordPerAssemblerOption) {
  std::string value =
      process({"-Wa,-a,,-b", "-Xassembler", "it's here", "-c", "a.c"}, [] {
        // Each assembler word is single-quoted after "COLLECT_AS_OPTIONS=", and a quote inside a
        // word becomes '\''.
        return std::string(collect_as_options_string(cmdline.assembler_options));
      }).report;
  EXPECT_EQ(value, "COLLECT_AS_OPTIONS='-a' '' '-b' 'it'\\''s here'");
  ScratchDir dir;
  Result r =
      run("/bin/sh", {"-c", "eval \"set -- $COLLECT_AS_OPTIONS\"; printf '%s\\0' \"$@\""},
          {{"COLLECT_AS_OPTIONS", value.substr(value.find('=') + 1)}}, dir.path);
  EXPECT_EQ(split_nul(r.out), (std::vector<std::string>{"-a", "", "-b", "it's here"}));
}

} // namespace
