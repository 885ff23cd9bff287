// The spec interpreter on a started driver, each case in a child process:
// word splitting, commands at newlines, the escapes, temporary names and
// spec-function calls, with a recorder in place of child execution.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/inputs_link.h"
#include "driver/personality.h"
#include "driver/spec_functions.h"
#include "driver/spec_tables.h"
#include "support/temp_file.h"
#include "tests/driver/spec_harness.h"
#include "tests/driver/start_up.h"
#include "tests/support/capture_output.h"
#include "tests/support/scratch_dir.h"

namespace {

// FN's text after start-up on ARGS, with what it reported on stderr
// appended after "|"; temporary files are removed before the child ends.
std::string in_driver(const std::vector<std::string> &args,
                      const std::function<std::string()> &fn) {
  Outcome o = process(args, [&] {
    // Capture starts only after start-up, so what start-up itself prints is not placed after the
    // bar.
    capture_stderr();
    std::string text = fn();
    std::string err = captured_stderr();
    delete_temp_files();
    // An empty capture returns FN's text alone, so a case that reports nothing expects no trailing
    // "|".
    return err.empty() ? text : text + "|" + err;
  });
  // The expected strings compare against both parts of the outcome joined together.
  return o.err + o.report;
}

// Each case is a spec and the words expand_words collects. A bar is its own word only when spaced,
// so "a|b" gives [a][|b]. Each %" makes an empty word. A backslash keeps a space or %, and a
// trailing backslash is dropped. %% gives one %. An unknown named spec expands to nothing, joining
// x and y. %O adds ".o".
TEST(DoSpec, WordSplitting) {
  struct Case {
    const char *spec;
    const char *words;
  } cases[] = {
      // clang-format off
      {"a b", "[a][b]"},
      {"a\tb", "[a][b]"},
      {"  a   b  ", "[a][b]"},
      {"a|b", "[a][|b]"},
      {"a | b", "[a][|][b]"},
      {"a %\" b", "[a][][b]"},
      {"a %\"%\" b", "[a][][][b]"},
      {"a%\"b", "[a][][b]"},
      {"a\\ b", "[a b]"},
      {"a\\%b\\\\", "[a%b\\]"},
      {"a\\", "[a]"},
      {"100%%", "[100%]"},
      {"x%(nosuchspec)y", "[xy]"},
      {"%(greeting) z", "[hello][world][z]"},
      {"f%O %O", "[f.o][.o]"},
      // clang-format on
  };
  for (const Case &c : cases)
    EXPECT_EQ(in_driver({"a.c"},
                        [&] {
                          // Defined inside the child for each case. It goes at the head of the
                          // spec list, so it is found before any other spec of that name.
                          define_spec("greeting", "hello world");
                          return expand_words(c.spec);
                        }),
              c.words)
        << c.spec;
}

// A newline runs the words so far through the recorder, and empty lines run nothing. Without -pipe
// a bar ending a line is dropped and two commands run. With -pipe it joins both lines into one
// command, and a final bar is dropped. %e makes the result -1 and stops before b. %x{-lfoo} leaves
// its words out.
TEST(DoSpec, NewlinesRunCommands) {
  struct Case {
    bool pipe;
    const char *spec;
    const char *run;
  } cases[] = {
      // clang-format off
      {false, "a b\nc", "[a][b]\n[c]\n"},
      {false, "a\n\n\nb\n", "[a]\n[b]\n"},
      {false, "\n\n", ""},
      {false, "a |\nb", "[a]\n[b]\n"},
      {true, "a |\nb", "[a][|][b]\n"},
      {true, "a |\nb |", "[a][|][b]\n"},
      {false, "a %eit broke\nb", "=-1"},
      {false, "a %x{-lfoo} b\nc %x{-lfoo} d\ne", "[a][b]\n[c]\n"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"a.c"};
    if (c.pipe)
      args.push_back("-pipe");
    // Only "a %eit broke\nb" has "%e" at index 2; for "\n\n" index 2 is the terminator, so the &&
    // stops before index 3 is read.
    std::string err =
        c.spec[2] == '%' && c.spec[3] == 'e' ? "|tolvar: error: it broke\n" : "";
    EXPECT_EQ(in_driver(args, [&] { return run_spec(c.spec); }), c.run + err) << c.spec;
  }
}

// The hook records the command and then fails. do_spec_1 stops at that first command, so b never
// runs and -1 comes back.
TEST(DoSpec, FailedCommandStopsTheSpec) {
  std::string text = in_driver({"a.c"}, [] {
    execute_hook = [] {
      executed() += words_of(spec_state.argbuf) + "\n";
      return -1;
    };
    executed().clear();
    int value = do_spec_1("a\nb\n", 0, nullptr);
    return executed() + std::to_string(value);
  });
  EXPECT_EQ(text, "[a]\n-1");
}

// %n prints a note and expansion goes on. An unrecognized escape and %* outside a pattern match
// are errors but not fatal, so b is still collected in each case.
TEST(DoSpec, NoteGoesOnErrorStops) {
  EXPECT_EQ(in_driver({"a.c"}, [] { return expand_words("a %njust so\nb"); }),
            "[a][b]|tolvar: note: just so\n");
  EXPECT_EQ(in_driver({"a.c"}, [] { return expand_words("a %q b"); }),
            "[a][b]|tolvar: error: spec failure: unrecognized spec option 'q'\n");
  EXPECT_EQ(
      in_driver({"a.c"}, [] { return expand_words("a %* b"); }),
      "[a][b]|tolvar: error: spec failure: '%*' has not been initialized by pattern "
      "match\n");
}

// From the expected words: %x adds -lm to what %X gives. %Y gives the -Wa words split at commas
// and %Z gives the -Wp word. A bar glued before %Y joins only its first word: [|-q][-r].
TEST(DoSpec, LinkerOptionsAndOptionVectors) {
  EXPECT_EQ(in_driver({"-Wa,-q,-r", "-Wp,-DZ", "a.c"},
                      [] { return expand_words("%x{-lm}%X %Y %Z|%Y"); }),
            "[-lm][-q][-r][-DZ][|-q][-r]");
}

// %b is the base name without its suffix, %B keeps it and %i is the whole name. A name with no
// dot, or only a leading one, keeps everything. Without -c, %w%b gives "a-foo"; with -dumpdir dd/
// it gives "dd/foo". compare_debug -1 puts ".gk" before the suffix.
TEST(DoSpec, InputNames) {
  struct Case {
    std::vector<std::string> args;
    int compare_debug;
    const char *input;
    const char *spec;
    const char *words;
  } cases[] = {
      // clang-format off
      {{"-c", "x.c"}, 0, "dir/foo.c", "%b %B %i", "[foo][foo.c][dir/foo.c]"},
      {{"-c", "x.c"}, 0, "dir/foo", "%b %B", "[foo][foo]"},
      {{"-c", "x.c"}, 0, ".profile", "%b %B", "[.profile][.profile]"},
      {{"x.c"}, 0, "foo.c", "%b %w%b", "[a-foo][foo]"},
      {{"-dumpdir", "dd/", "-c", "x.c"}, 0, "foo.c", "%b %w%b", "[dd/foo][foo]"},
      {{"-c", "x.c"}, -1, "foo.c", "%B", "[foo.gk.c]"},
      {{"-c", "-save-temps", "x.c"}, -1, "foo.c", "%g.s", "[foo.gk.s]"},
      // clang-format on
  };
  for (const Case &c : cases)
    EXPECT_EQ(in_driver(c.args,
                        [&] {
                          set_input(c.input);
                          // Set after set_input; -1 is the value the fuzz target uses for the
                          // second -fcompare-debug run.
                          dopts.compare_debug = c.compare_debug;
                          return expand_words(c.spec);
                        }),
              c.words)
        << c.input << " " << c.spec;
}

// Runs without a started driver. basename_length counts up to the last dot of the base name:
// "b.tar.gz" gives 5 ("b.tar") and suffix "gz". A leading dot is no suffix, so ".bashrc" gives 7.
// The dot in "a.b/" is in the directory, so "c" has no suffix. "dir/" leaves an empty base name.
TEST(SetInput, SuffixAndBaseName) {
  struct Case {
    const char *name;
    const char *basename;
    int basename_length;
    const char *suffix;
  } cases[] = {
      // clang-format off
      {"a/b.c", "b.c", 1, "c"},
      {"b.tar.gz", "b.tar.gz", 5, "gz"},
      {".bashrc", ".bashrc", 7, ""},
      {"a.b/c", "c", 1, ""},
      {"dir/", "", 0, ""},
      // clang-format on
  };
  for (const Case &c : cases) {
    set_input(c.name);
    EXPECT_STREQ(spec_state.input_basename, c.basename) << c.name;
    EXPECT_EQ(spec_state.basename_length, c.basename_length) << c.name;
    EXPECT_STREQ(spec_state.input_suffix, c.suffix) << c.name;
    // Each set_input leaves the stat of the input unset.
    EXPECT_EQ(spec_state.input_stat_set, 0);
  }
}

// The words of SPEC with every temporary file name replaced by a letter,
// the same letter for the same file.
std::string temp_classes(const char *spec) {
  do_spec_2(spec, nullptr);
  std::map<std::string, char> letters;
  std::string text;
  for (const char *w : spec_state.argbuf) {
    std::string word = w;
    // A word is taken as a temporary name when it starts with the temporary directory's path.
    // Others, such as /dev/null or -save-temps names, stay as written.
    std::string tmp = choose_tmpdir();
    if (word.compare(0, tmp.size(), tmp) == 0) {
      auto it = letters.find(word);
      if (it == letters.end())
        it = letters.emplace(word, char('A' + letters.size())).first;
      word = std::string(1, it->second);
    }
    text += "[" + word + "]";
  }
  return text;
}

// In the first case, %g.s twice shares A and %u.s makes B. %U.s reuses the last %u.s (B), the next
// %u.s makes C, and both %U.s give C. %| and %m share %g's file, and %j is /dev/null. With -pipe,
// %| gives "-" and %m gives nothing. With -save-temps names come from the input's base "a", but %j
// and a ".c" name that would be the input's own stay temporary.
TEST(TempNames, WhichEscapesShareAFile) {
  struct Case {
    std::vector<std::string> args;
    const char *spec;
    const char *classes;
  } cases[] = {
      // clang-format off
      {{}, "%g.s %g.s %u.s %U.s %u.s %U.s %U.s", "[A][A][B][B][C][C][C]"},
      {{}, "%g.o %g%O %u.o %U%O", "[A][A][B][B]"},
      {{}, "%g.s %|.s %m.s %j", "[A][A][A][/dev/null]"},
      {{}, "%j %j.x", "[/dev/null][/dev/null.x]"},
      {{"-pipe"}, "%g.s %|.s %m.s x%m.s%Oy", "[A][-][xy]"},
      {{"-save-temps"}, "%g.s %u.s %U.s %|.i %m.i %g%O", "[a.s][a.s][a.s][a.i][a.i][a.o]"},
      // Never the input's base name, which may be a user's file.
      {{"-save-temps"}, "%j %j %g.s", "[A][B][a.s]"},
      {{"-save-temps"}, "%g.c %U.c %g.s", "[A][B][a.s]"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("a.c");
    EXPECT_EQ(in_driver(args,
                        [&] {
                          set_input("a.c");
                          return temp_classes(c.spec);
                        }),
              c.classes)
        << testing::PrintToString(args) << " " << c.spec;
  }
}

// The "110" reads as follows. %g.s names the same file for both inputs. %U.s on the second input
// reuses the first input's %u.s. A new %u.s there is a different file.
TEST(TempNames, OneFilePerSuffixForTheWholeRun) {
  // Compared by name across two inputs and two commands.
  EXPECT_EQ(in_driver({"a.c", "b.c"},
                      [] {
                        set_input("a.c");
                        do_spec_2("%g.s %u.s", nullptr);
                        std::string g = spec_state.argbuf[0], u = spec_state.argbuf[1];
                        set_input("b.c");
                        do_spec_2("%g.s %U.s %u.s", nullptr);
                        return std::to_string(g == spec_state.argbuf[0]) +
                               std::to_string(u == spec_state.argbuf[1]) +
                               std::to_string(u == spec_state.argbuf[2]);
                      }),
            "110");
}

// The file exists as soon as %g names it ("1") and is gone after delete_temp_files ("0").
TEST(TempNames, FilesExistAndGoAtExit) {
  EXPECT_EQ(in_driver({"a.c"},
                      [] {
                        set_input("a.c");
                        do_spec_2("%g.s", nullptr);
                        std::string name = spec_state.argbuf[0];
                        bool made = access(name.c_str(), F_OK) == 0;
                        delete_temp_files();
                        return std::to_string(made) +
                               std::to_string(access(name.c_str(), F_OK) == 0);
                      }),
            "10");
}

// Queued under its own name when made, whatever the word around it holds
// and whether or not the word is ever finished.
TEST(TempNames, FilesGoAtExitWhateverTheWordAroundThem) {
  // do_spec_1 ends without finishing the word. In each spec the temporary name is the only one
  // queued ("1"), and nothing is left on disk after deletion, so no names follow.
  for (const char *spec : {"%g.x,y", "-o=x%u.s=y", "a%U.s|b"}) {
    EXPECT_EQ(in_driver({"a.c"},
                        [&] {
                          set_input("a.c");
                          // The word is left unfinished.
                          do_spec_1(spec, 0, nullptr);
                          std::vector<std::string> made;
                          for (temp_name_binding *t = spec_state.temp_names; t;
                               t = t->next)
                            made.push_back(t->filename);
                          delete_temp_files();
                          std::string left;
                          for (const std::string &name : made)
                            if (access(name.c_str(), F_OK) == 0)
                              left += name + " ";
                          return std::to_string(made.size()) + left;
                        }),
              "1")
        << spec;
  }
}

// "dir/" has an empty base name, so the saved name is the suffix alone, "s" rather than ".s".
TEST(TempNames, SaveTempsWithoutABaseNameDropsTheDot) {
  EXPECT_EQ(in_driver({"-save-temps", "-c", "a.c"},
                      [] {
                        set_input("dir/");
                        return expand_words("%g.s");
                      }),
            "[s]");
}

// A "." after %O is not a valid object-suffix escape. The death test's child ends with exit code 1
// and the quoted message.
TEST(TempNames, MalformedObjectSuffixIsFatal) {
  EXPECT_EXIT(
      {
        start_up({"a.c"}, {});
        set_input("a.c");
        do_spec_2("%g%O.x", nullptr);
      },
      testing::ExitedWithCode(1), "tolvar: fatal error: spec '%g%O.x' has invalid '%0.'");
}

// The test's own spec functions.
const char *join_words(int argc, const char **argv) {
  // Kept in a static buffer, so each call overwrites the text the previous call returned.
  static std::string text;
  text = "";
  for (int i = 0; i < argc; i++)
    text += argv[i];
  return text.c_str();
}

const char *count_words(int argc, const char **) {
  static std::string text;
  // The "n" prefix tells a count's result apart from words passed through unchanged.
  text = "n" + std::to_string(argc);
  return text.c_str();
}

// A null result adds nothing, so "a%:nothing()b" joins into [ab].
const char *nothing(int, const char **) { return nullptr; }
// The result is split into words and glued to the text around the call: x%:two()y gives
// [xp][q][y].
const char *two_words(int, const char **) { return "p q"; }
// The result is expanded as spec text, so its %e reports the error and the expansion returns -1.
const char *failing(int, const char **) { return "%eit failed"; }

const spec_function test_functions[] = {
    {"join", join_words}, {"count", count_words}, {"nothing", nothing},
    {"two", two_words},   {"fail", failing},      {nullptr, nullptr},
};

// The extra ARGS come before the input. The table is installed in the child, after start-up.
std::string with_functions(const char *spec, const std::vector<std::string> &args = {}) {
  std::vector<std::string> all = args;
  all.push_back("a.c");
  return in_driver(all, [&] {
    spec_state.spec_functions = test_functions;
    return expand_words(spec);
  });
}

// A specs file read by %:include may redefine the spec being expanded: the
// rest of the old text is still read after the call.
TEST(DoSpec, IncludeMayRedefineTheSpecBeingExpanded) {
  // greeting's own text calls %:include on a file that redefines greeting. The expansion still
  // reads "after" from the old text, and the spec then holds "replaced".
  ScratchDir dir;
  std::string file = dir.path + "/redefine.specs";
  std::ofstream(file) << "*greeting:\nreplaced\n";
  std::string spec = "%:include(" + file + ") after";
  EXPECT_EQ(in_driver({"a.c"},
                      [&] {
                        set_spec("greeting", spec.c_str(), false);
                        std::string words = expand_words("%(greeting) z");
                        // The 8 is the length of "greeting".
                        return words + "=" + *find_spec("greeting", 8)->value;
                      }),
            "[after][z]=replaced");
}

// getenv's escaped value expands back into one word, exactly the value.
TEST(SpecFunctions, GetenvValueIsOneUnchangedWord) {
  // The value holds a %, backslashes, a double space, a tab and a trailing backslash. Spec text
  // would split or escape each of these, so the expected single word shows the value came through
  // untouched.
  const std::string value = "50% a\\b  c\t\\";
  // Set in the test process before the child is made, so the child inherits it.
  setenv("TV_SPEC_WORD", value.c_str(), 1);
  EXPECT_EQ(
      in_driver({"a.c"}, [] { return expand_words("x %:getenv(TV_SPEC_WORD /sub) y"); }),
      "[x][" + value + "/sub][y]");
  // Removed so that later tests in this process do not see it.
  unsetenv("TV_SPEC_WORD");
}

// Empty expansions add no arguments, so %:count(%{O*} %{v:v}) with neither switch gives n0.
// Parenthesized words count once each. Calls nest, the inner results becoming the outer call's
// arguments: n3 and n0 joined.
TEST(SpecFunctions, Calls) {
  struct Case {
    std::vector<std::string> args;
    const char *spec;
    const char *words;
  } cases[] = {
      // clang-format off
      {{}, "x%:join(a b)y", "[xab][y]"},
      {{}, "a %:count(b c) d", "[a][n2][d]"},
      {{}, "%:count()", "[n0]"},
      {{}, "%:count(%{O*} %{v:v})", "[n0]"},
      {{"-O2", "-O1"}, "%:count(%{O*})", "[n4]"},
      {{"-O2", "-O1"}, "%:join(%{O*})", "[-O2-O1]"},
      {{}, "%:count((a) (b))", "[n2]"},
      {{}, "a%:nothing()b", "[ab]"},
      {{}, "x%:two()y", "[xp][q][y]"},
      {{}, "%:join(%:count(a b c) %:count())", "[n3n0]"},
      {{}, "a %:fail() b", "[a]=-1|tolvar: error: it failed\n"},
      // clang-format on
  };
  for (const Case &c : cases)
    EXPECT_EQ(with_functions(c.spec, c.args), c.words) << c.spec;
}

// Each spec ends in a fatal error with exit code 1. The messages show the spec's quoting, with
// "\(" for a parenthesis and "\x0a" for a newline inside function arguments.
TEST(DoSpec, FatalMessages) {
  struct Case {
    const char *spec;
    const char *message;
  } cases[] = {
      // clang-format off
      {"a%", "spec 'a%' invalid"},
      {"%W(", "spec '%W\\(' has invalid '%W\\('"},
      {"%@x", "spec '%@x' has invalid '%@x'"},
      {"%x(", "spec '%x\\(' has invalid '%x\\('"},
      {"%u.s%O1", "spec '%u.s%O1' has invalid '%01'"},
      {"%:bad!name()", "malformed spec function name"},
      {"%:count", "no arguments for spec function"},
      {"%:count(a (b)", "malformed spec function arguments"},
      {"%:nosuch()", "unknown spec function 'nosuch'"},
      {"%:count(%e no)", "error in arguments to spec function 'count'"},
      {"%:count(a\nb)", "spec 'a\\\\x0ab' ends a command in the arguments of a spec function"},
      // clang-format on
  };
  for (const Case &c : cases)
    EXPECT_EXIT(
        {
          start_up({"a.c"}, {});
          set_input("a.c");
          spec_state.spec_functions = test_functions;
          do_spec_2(c.spec, nullptr);
        },
        testing::ExitedWithCode(1), std::string("tolvar: fatal error: ") + c.message)
        << c.spec;
}

// A second open without a close is fatal, and so is a close with nothing open. Each runs in its
// own death-test child.
TEST(ResponseFiles, NestingIsFatal) {
  EXPECT_EXIT(
      {
        start_up({"a.c"}, {});
        open_at_file();
        open_at_file();
      },
      testing::ExitedWithCode(1),
      "tolvar: fatal error: cannot open nested response file");
  EXPECT_EXIT(
      {
        start_up({"a.c"}, {});
        close_at_file();
      },
      testing::ExitedWithCode(1),
      "tolvar: fatal error: cannot close nonexistent response file");
}

TEST(ResponseFiles, IncludeSwitchesGoIntoOne) {
  EXPECT_EQ(
      in_driver({"-Ia", "-I", "b c", "a.c"}, [] { return expand_words("x %@{I*} y"); }),
      "[x][-I][a][-I][b c][y]");
  EXPECT_EQ(in_driver({"-Ia", "-I", "b c", "a.c"},
                      [] {
                        at_file_supplied = 1;
                        std::string words = expand_words("x %@{I*} y");
                        const char *at = spec_state.argbuf[1];
                        return words.substr(0, 4) + read_file(at + 1) +
                               spec_state.argbuf[2];
                      }),
            "[x][-I\na\n-I\nb\\ c\ny");
  EXPECT_EQ(in_driver({"a.c"},
                      [] {
                        at_file_supplied = 1;
                        return expand_words("x %@{I*} y");
                      }),
            "[x][y]");
}

// %e fails inside %@{...}. The second expansion succeeding shows the response file was closed,
// since another open would otherwise be fatal as nested.
TEST(ResponseFiles, AFailedBraceClosesIt) {
  EXPECT_EQ(in_driver({"-a", "a.c"},
                      [] {
                        at_file_supplied = 1;
                        std::string first = expand_words("x %@{a:%eno}");
                        return first + expand_words("y z");
                      }),
            "[x]=-1[y][z]|tolvar: error: no\n");
}

// %<O* takes the -O switches out, so %{O*} gives nothing. %>v takes -v out of commands but, by its
// live_state, keeps it for the driver. So no words appear. The "Using built-in specs." line
// precedes FN's text without a bar, since it was printed before the capture began.
TEST(DoSpec, SwitchesRemovedFromCommands) {
  EXPECT_EQ(in_driver({"-O2", "-Ox", "-v", "a.c"},
                      [] {
                        std::string words = expand_words("%<O* %>v %{O*} %{v}");
                        return words + std::to_string(cmdline.switches[2].live_state);
                      }),
            "Using built-in specs.\n" +
                std::to_string(SWITCH_IGNORE | SWITCH_KEEP_FOR_TOLVAR));
}

TEST(DoSpec, OutputWordsAreRecorded) {
  ScratchDir dir;
  std::string list = dir.at("outfiles");
  EXPECT_EQ(in_driver({"-c", "a.c"},
                      [&] {
                        // The input's slot in the outfiles table; the expected "null" shows the %w
                        // words did not leave the input's name there.
                        const char *outs[2] = {"a.c", nullptr};
                        inputs.outfiles = outs;
                        spec_state.input_file_number = 0;
                        // The expected file lists both %w words, one per line, in the order they
                        // were expanded.
                        setenv("_TOLVAR_WRITE_OUTFILES", list.c_str(), 1);
                        set_input("a.c");
                        std::string words = expand_words("-o %w%b.o %w%b.d %V");
                        return words + "," + (outs[0] ? outs[0] : "null");
                      }),
            "[-o][a.o][a.d],null");
  EXPECT_EQ(read_file(list), "a.o\na.d\n");
}

// A personality's extra outputs follow the inputs' slots, and its pre-link
// spec names the first with %w; the link step's own %w writes a slot after
// them, so it neither takes the place of one nor becomes a link input.
TEST(DoSpec, TheLinkOutputIsNoPersonalityOutput) {
  EXPECT_EQ(in_driver({"d.o"},
                      [] {
                        // One extra slot after the inputs' slots. %wextra.o below fills it before
                        // the link step runs.
                        lang_specific_extra_outfiles = 1;
                        driver *d = started_driver();
                        d->prepare_infiles();
                        d->do_spec_on_infiles();
                        expand_words("%wextra.o");
                        link_command_spec = "gathrin -o %wprog %o";
                        executed().clear();
                        // The count tells maybe_run_linker that a command ran, as run_command does
                        // in the fuzz target.
                        execute_hook = [] {
                          execution_count++;
                          return record_command();
                        };
                        d->maybe_run_linker("tolvar");
                        // The expected command names prog only after -o and takes extra.o as a
                        // link input after d.o.
                        return executed();
                      }),
            "[gathrin][-o][prog][d.o][extra.o]\n");
}

// %W{...} has the last word its braces made deleted when the command
// fails; a newline in them ran the command before, and what is left is
// theirs.
TEST(DoSpec, DeleteOnFailureNamesTheBracesOwnWord) {
  // -c is given, so %W{c:...} matches. K stands outside the braces and is never deleted. A newline
  // after @G@ ran the command holding it, leaving the braces no word to delete. A non-matching
  // switch makes no word.
  struct Case {
    const char *spec; // @K@ and @G@ stand for the two files
    const char *gone;
  } cases[] = {
      // clang-format off
      {"@K@ %W{c:@G@}", "G"},
      {"@K@ %W{c:\n@G@}", "G"},
      {"@K@ %W{c:\n}", ""},
      {"@K@ %W{c:@G@\n}", ""},
      {"@K@ %W{nosuch:@G@}", ""},
      // clang-format on
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    std::string spec = c.spec;
    for (const char *name : {"K", "G"}) {
      std::string file = dir.write(name, "");
      // The placeholder is always three characters, "@K@" or "@G@", replaced with the file's full
      // path.
      size_t at = spec.find(std::string("@") + name + "@");
      if (at != std::string::npos)
        spec.replace(at, 3, file);
    }
    std::string gone = in_driver({"-c", "a.c"}, [&] {
      expand_words(spec.c_str());
      // Deletes what a failed command would, then reports which of the two files are gone.
      delete_failure_queue();
      std::string text;
      for (const char *name : {"K", "G"})
        if (access(dir.at(name).c_str(), F_OK) != 0)
          text += name;
      return text;
    });
    EXPECT_EQ(gone, c.gone) << c.spec;
  }
}

// A named spec that would expand itself forever is fatal: at once when
// nothing has changed since it started, at the nesting bound when every
// round changes something. Text nested too deeply stops at the bound too.
TEST(DoSpec, SelfExpansionIsFatal) {
  // 1100 nested %{!v: groups, each matching since -v is not given, reach the nesting bound before
  // the innermost x.
  std::string braces;
  for (int i = 0; i < 1100; i++)
    braces += "%{!v:";
  braces += "x" + std::string(1100, '}');
  struct Case {
    std::vector<std::pair<const char *, const char *>> specs;
    std::string spec;
    const char *message;
  } cases[] = {
      // clang-format off
      {{{"a", "x %(a)"}}, "%(a)", "spec 'a' expands itself"},
      {{{"a", "%(b)"}, {"b", "%{!v:%(a)}"}}, "y %(a)", "spec 'a' expands itself"},
      {{{"asm", "-x %a"}}, "%a", "spec 'asm' expands itself"},
      {{{"cpp", "%C"}}, "%C", "spec 'cpp' expands itself"},
      // Each round calls a function, or runs a command.
      {{{"a", "%:nothing() %(a)"}}, "%(a)", "spec 'a' expands itself"},
      {{{"a", "x\n%(a)"}}, "%(a)", "spec 'a' expands itself"},
      {{}, braces, "spec nesting too deep"},
      // clang-format on
  };
  // In order, the cases are direct self-reference, recursion through b, %a in the asm spec and %C
  // in the cpp spec. The last two self-expanding cases change something each round, so they stop
  // only at the bound.
  for (const Case &c : cases)
    EXPECT_EXIT(
        {
          start_up({"a.c"}, {});
          set_input("a.c");
          spec_state.spec_functions = test_functions;
          execute_hook = record_command;
          for (auto &[name, value] : c.specs)
            define_spec(name, value);
          do_spec_2(c.spec.c_str(), nullptr);
        },
        testing::ExitedWithCode(1), std::string("tolvar: fatal error: ") + c.message)
        << c.spec;
}

// A spec may come back to itself when the state has changed in between, and
// distinct specs may nest deeply.
TEST(DoSpec, FiniteRecursionAndDeepNestingExpand) {
  // A chain of 300 specs, s0 through s298 each naming the next and s299 giving "end". It is
  // defined from s299 down in every case but expanded only by "%(s0)".
  std::vector<std::string> chain_values;
  for (int i = 0; i < 300; i++)
    chain_values.push_back(i + 1 < 300 ? "%(s" + std::to_string(i + 1) + ")" : "end");
  std::vector<std::string> chain_names;
  for (int i = 0; i < 300; i++)
    chain_names.push_back("s" + std::to_string(i));
  // In the first case the second round's %x{-la} adds nothing new, and the expected words show it
  // ending. In the second, %<O* removes -O2, so the second %{O*} does not match.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<const char *, const char *>> specs;
    const char *spec;
    const char *words;
  } cases[] = {
      // clang-format off
      // The second round finds its linker option already given and ends.
      {{}, {{"a", "%x{-la} x %(a)"}}, "%(a) z", "[x][z]-la;"},
      // The second round finds the switch removed.
      {{"-O2"}, {{"a", "%{O*:o%<O* %(a)}"}}, "%(a)", "[o]"},
      {{}, {}, "%(s0)", "[end]"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("a.c");
    EXPECT_EQ(in_driver(args,
                        [&] {
                          for (int i = 299; i >= 0; i--)
                            define_spec(chain_names[size_t(i)].c_str(),
                                        chain_values[size_t(i)].c_str());
                          for (auto &[name, value] : c.specs)
                            define_spec(name, value);
                          std::string words = expand_words(c.spec);
                          // Each linker option follows the words with a ';', so "-la;" shows one
                          // copy was kept.
                          for (const char *option : cmdline.linker_options)
                            words += std::string(option) + ";";
                          return words;
                        }),
              c.words)
        << c.spec;
  }
}

} // namespace
