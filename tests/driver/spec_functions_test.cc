/*
 * Drives the spec functions by calling each one directly with a C array of words. call() turns the
 * result into "=text", or "null" for a null pointer, so an empty result ("=") stays distinct from
 * no result. Most tests first run the driver's start-up through process or call_after, so the
 * function sees real option and input state. Fatal messages and internal errors are checked with
 * death tests that call start_up themselves. Some tests write global state directly
 * (global_options, dopts, inputs); the sanitize test runs in the test's own process and resets
 * those fields itself. FileTests supplies a real file and directory.
 */
#include "driver/spec_functions.h"

#include <cstring>
#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "driver/child_execution.h"
#include "driver/driver_options.h"
#include "driver/inputs_link.h"
#include "driver/search_prefixes.h"
#include "options/option_state.h"
#include "tests/driver/start_up.h"
#include "tests/support/capture_output.h"
#include "tests/support/scratch_dir.h"

// The interpreter's: makes FILENAME the current input.
void set_input(const char *filename);

namespace {

using Words = std::vector<std::string>;

std::string call(const char *(*func)(int, const char **), const Words &words) {
  // The pointers point into WORDS, so WORDS must outlive the call.
  std::vector<const char *> argv;
  for (auto &w : words)
    argv.push_back(w.c_str());
  const char *result = func(int(argv.size()), argv.data());
  // Results live as long as the run, as the interpreter keeps them.
  static auto *kept = new std::vector<const char *>;
  kept->push_back(result);
  return result ? "=" + std::string(result) : "null";
}

// What FUNC makes of WORDS after the driver's start-up on ARGS, in a child.
std::string call_after(const Words &args, const char *(*func)(int, const char **),
                       const Words &words, const Vars &vars = {}) {
  // VARS is handed to process; the getenv test uses it to give the child an environment variable.
  return process(
             args, [&] { return call(func, words); }, vars)
      .report;
}

// FUNC on WORDS after start-up on ARGS ends the driver with status 1 and
// MESSAGE.
#define EXPECT_FATAL(ARGS, FUNC, WORDS, MESSAGE)                                         \
  EXPECT_EXIT(                                                                           \
      {                                                                                  \
        start_up(ARGS, {});                                                              \
        call(FUNC, WORDS);                                                               \
      },                                                                                 \
      testing::ExitedWithCode(1), MESSAGE)

// Accepts any end but a normal exit with status 0, death by a signal included.
bool failed_exit(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

// Consistency checks end the driver through an internal error.
#define EXPECT_INTERNAL_ERROR(FUNC, WORDS)                                               \
  EXPECT_EXIT(                                                                           \
      {                                                                                  \
        start_up({}, {});                                                                \
        call(FUNC, WORDS);                                                               \
      },                                                                                 \
      failed_exit, "internal compiler error")

// The table ends at the first entry with a null name. Every entry before it must have a function,
// and the names must appear in exactly this order, so adding or moving an entry means updating
// this list.
TEST(SpecFunctions, TableHasEveryNameInOrder) {
  std::vector<std::string> names;
  for (const spec_function *f = static_spec_functions; f->name; f++) {
    names.push_back(f->name);
    EXPECT_NE(f->func, nullptr) << f->name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "getenv",
                       "if-exists",
                       "if-exists-else",
                       "if-exists-then-else",
                       "sanitize",
                       "replace-outfile",
                       "remove-outfile",
                       "version-compare",
                       "include",
                       "find-file",
                       "find-plugindir",
                       "print-asm-header",
                       "compare-debug-dump-opt",
                       "compare-debug-self-opt",
                       "pass-through-libs",
                       "dumps",
                       "gt",
                       "debug-level-gt",
                       "dwarf-version-gt",
                       "fortran-preinclude-file",
                       "join",
                       "local_cpu_detect",
                       "rewrite_mcpu",
                   }));
}

// Dot-separated fields compare as numbers, left to right. 10.10 beats 10.9 on its second field; 11
// beats 10.15.7 on its first; a missing field counts as lower, so 0 < 0.1. Only -1, 0 or 1 is
// accepted.
TEST(CompareVersionStrings, ComparesNumberByNumber) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  // clang-format off
  const Case cases[] = {
    {"10.10", "10.9", 1},
    {"10.9", "10.10", -1},
    {"10.9", "10.9", 0},
    {"2", "10", -1},
    {"0", "0.1", -1},
    {"11", "10.15.7", 1},
  };
  // clang-format on
  for (const Case &c : cases)
    EXPECT_EQ(compare_version_strings(c.a, c.b), c.sign) << c.a << " vs " << c.b;
}

TEST(CompareVersionStrings, InvalidVersionIsFatal) {
  // Leading zeros, empty fields, an empty string, letters and signs are all rejected. In the
  // message patterns '.' matches the opening quote.
  for (const char *bad : {"10.05", "10..9", "010", ".1", "1.", "", "1a", "1.-2"})
    EXPECT_EXIT(
        {
          start_up({}, {});
          compare_version_strings(bad, "1");
        },
        testing::ExitedWithCode(1), std::string("invalid version number .") + bad + "'")
        << bad;
  // The first version is tested first.
  EXPECT_EXIT(
      {
        start_up({}, {});
        compare_version_strings("1.02", "1.03");
      },
      testing::ExitedWithCode(1), "invalid version number .1.02");
}

// The result of every operator for one -mmacosx-version-min= (or none).
std::string version_matrix(const Words &args) {
  // Each single-version operator is asked against 10.9, 10.10 and 10.11. The range operators are
  // asked against five ranges, from one above 10.10 down to one below it. The result word "T"
  // comes back only when the comparison holds.
  const Words ops1 = {">=", "!<", "<", "!>"};
  const std::vector<Words> one = {{"10.9"}, {"10.10"}, {"10.11"}};
  const std::vector<Words> two = {{"10.11", "10.12"},
                                  {"10.10", "10.11"},
                                  {"10.9", "10.11"},
                                  {"10.9", "10.10"},
                                  {"10.5", "10.9"}};
  return process(args,
                 [&] {
                   std::string text;
                   for (const auto &op : ops1) {
                     text += op + ":";
                     for (const Words &v : one)
                       text += call(version_compare_spec_function,
                                    {op, v[0], "mmacosx-version-min=", "T"}) == "=T"
                                   ? "T"
                                   : "F";
                     text += " ";
                   }
                   for (const char *op : {"><", "<>"}) {
                     text += std::string(op) + ":";
                     for (const Words &v : two)
                       text += call(version_compare_spec_function,
                                    {op, v[0], v[1], "mmacosx-version-min=", "T"}) == "=T"
                                   ? "T"
                                   : "F";
                     text += " ";
                   }
                   return text;
                 })
      .report;
}

TEST(VersionCompare, EachOperatorAgainstBelowEqualAboveAndAbsent) {
  // Versions below, equal to and above the value 10.10; for the range
  // operators ranges above, starting at, around, ending at and below it.
  EXPECT_EQ(version_matrix({"-mmacosx-version-min=10.10", "a.c"}),
            ">=:TTF !<:TTF <:FFT !>:FFT ><:FTTFF <>:TFFTT ");
  // No value: both comparisons count as "below".
  EXPECT_EQ(version_matrix({}), ">=:FFF !<:TTT <:TTT !>:TTT ><:FFFFF <>:TTTTT ");
}

TEST(VersionCompare, LastSwitchGivesTheValue) {
  // The start-up edits keep the last value the user gave.
  EXPECT_EQ(call_after({"-mmacosx-version-min=10.4", "-mmacosx-version-min=10.10", "a.c"},
                       version_compare_spec_function,
                       {">=", "10.5", "mmacosx-version-min=", "-rpath"}),
            "=-rpath");
  EXPECT_EQ(call_after({"-mmacosx-version-min=10.4", "a.c"},
                       version_compare_spec_function,
                       {">=", "10.5", "mmacosx-version-min=", "-rpath"}),
            "null");
}

TEST(VersionCompare, Errors) {
  const Words value = {"-mmacosx-version-min=10.10", "a.c"};
  EXPECT_FATAL(value, version_compare_spec_function, Words({">=", "10.5"}),
               "too few arguments to %:version-compare");
  EXPECT_FATAL(value, version_compare_spec_function,
               Words({">=", "10.5", "10.6", "m=", "x"}),
               "too many arguments to %:version-compare");
  EXPECT_FATAL(value, version_compare_spec_function, Words({"><", "10.5", "m=", "x"}),
               "too many arguments to %:version-compare");
  EXPECT_FATAL(value, version_compare_spec_function, Words({"==", "10.5", "m=", "x"}),
               "unknown operator .==. in %:version-compare");
  // The switch's value is checked before the spec's version. The start-up
  // edits drop an invalid -mmacosx-version-min=, so another switch carries it.
  EXPECT_FATAL(Words({"-mversion=10..9"}), version_compare_spec_function,
               Words({">=", "10.05", "mversion=", "x"}),
               "invalid version number .10\\.\\.9");
  EXPECT_FATAL(value, version_compare_spec_function,
               Words({">=", "10.05", "mmacosx-version-min=", "x"}),
               "invalid version number .10\\.05");
  // An empty operator is an internal error, not the unknown-operator message.
  EXPECT_INTERNAL_ERROR(version_compare_spec_function, Words({"", "10.5", "m=", "x"}));
}

// Escaped spec text back to the value it stands for.
std::string unescape(const std::string &text) {
  std::string value;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size())
      i++;
    value += text[i];
  }
  return value;
}

TEST(Getenv, ValueComesBackEscapedAsOneWord) {
  // The value holds '%', spaces, backslashes, a tab and a trailing backslash. The expected text
  // puts a backslash before every character, ordinary ones too, and appends the second word,
  // "/sub", unescaped. The last four characters are stripped before unescaping for that reason.
  const std::string value = "50% a\\b  c\t\\";
  std::string result = call_after({"-c", "x.c"}, getenv_spec_function,
                                  {"TV_SPEC_VALUE", "/sub"}, {{"TV_SPEC_VALUE", value}});
  ASSERT_EQ(result.substr(0, 1), "=");
  std::string text = result.substr(1);
  std::string expected;
  for (char c : value)
    expected += std::string("\\") + c;
  EXPECT_EQ(text, expected + "/sub");
  EXPECT_EQ(unescape(text.substr(0, text.size() - 4)), value);
}

TEST(Getenv, UndefinedVariable) {
  // An unset variable is fatal on a normal command line. Under -v, --help or --version the call
  // instead returns a word built from the variable's name, as "=/TV_SPEC_UNSET" shows.
  EXPECT_FATAL(Words({"-c", "x.c"}), getenv_spec_function, Words({"TV_SPEC_UNSET", ""}),
               "environment variable .TV_SPEC_UNSET. not defined");
  for (const Words &args :
       {Words{"-v"}, Words{"--help"}, Words{"--version"}, Words{"--help", "--version"}})
    EXPECT_EQ(call_after(args, getenv_spec_function, {"TV_SPEC_UNSET", "/x"}),
              "=/TV_SPEC_UNSET")
        << args[0];
  // A single word gives null, whatever the variable holds.
  EXPECT_EQ(call(getenv_spec_function, {"HOME"}), "null");
}

// A readable file and a directory made for the test, removed after it.
class FileTests : public testing::Test {
protected:
  void SetUp() override {
    std::string templ = scratch_parent() + "/spec-functions-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable and dir is taken only
    // after the call. "present" is created empty; "missing" is never made.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    file = dir + "/present";
    int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    missing = dir + "/missing";
  }
  void TearDown() override {
    // The file goes first because rmdir fails on a directory that is not empty.
    unlink(file.c_str());
    rmdir(dir.c_str());
  }
  std::string dir, file, missing;
};

TEST_F(FileTests, IfExistsFamily) {
  // if-exists needs exactly one absolute path that exists. if-exists-else returns the second word
  // when the file is absent. if-exists-then-else returns its second or third word. The wrong
  // number of words gives null, not an error.
  EXPECT_EQ(call(if_exists_spec_function, {file}), "=" + file);
  EXPECT_EQ(call(if_exists_spec_function, {missing}), "null");
  EXPECT_EQ(call(if_exists_spec_function, {"present"}), "null"); // relative
  EXPECT_EQ(call(if_exists_spec_function, {file, file}), "null");

  EXPECT_EQ(call(if_exists_else_spec_function, {file, "other"}), "=" + file);
  EXPECT_EQ(call(if_exists_else_spec_function, {missing, "other"}), "=other");
  EXPECT_EQ(call(if_exists_else_spec_function, {file}), "null");

  EXPECT_EQ(call(if_exists_then_else_spec_function, {file, "then", "else"}), "=then");
  EXPECT_EQ(call(if_exists_then_else_spec_function, {missing, "then", "else"}), "=else");
  EXPECT_EQ(call(if_exists_then_else_spec_function, {missing, "then"}), "null");
  EXPECT_EQ(call(if_exists_then_else_spec_function, {file}), "null");
}

TEST_F(FileTests, FortranPreincludeSearchesTheGivenDirectory) {
  // The words are the option prefix, the file name and the directory to search. A found file comes
  // back as prefix plus full path; without the directory word the result is null.
  EXPECT_EQ(call_after({}, find_fortran_preinclude_file,
                       {"-fpre-include=", "present", dir + "/"}),
            "=-fpre-include=" + file);
  EXPECT_EQ(call_after({}, find_fortran_preinclude_file,
                       {"-fpre-include=", "absent-file", dir + "/"}),
            "null");
  EXPECT_EQ(call(find_fortran_preinclude_file, {"-fpre-include=", "present"}), "null");
}

TEST(PassThroughLibs, ArchivesAndLibraries) {
  // Only -l libraries, joined or split as "-l" "z", and names ending in ".a" are passed, each
  // after -plugin-opt=-pass-through= and followed by a space. Object files, ".so" names, a bare
  // "a" and a trailing "-l" with no name are dropped. ".a" alone counts. No words gives a single
  // space.
  EXPECT_EQ(call(pass_through_libs_spec_func, {"-lm", "libfoo.a", "-l", "z", "main.o"}),
            "= -plugin-opt=-pass-through=-lm -plugin-opt=-pass-through=libfoo.a "
            "-plugin-opt=-pass-through=-lz ");
  EXPECT_EQ(call(pass_through_libs_spec_func, {}), "= ");
  EXPECT_EQ(call(pass_through_libs_spec_func, {".a", "a", "x.so", "-l"}),
            "= -plugin-opt=-pass-through=.a ");
}

TEST(Join, ConcatenatesItsWords) {
  EXPECT_EQ(call(join_spec_func, {"a", "b", "c"}), "=abc");
  EXPECT_EQ(call(join_spec_func, {"one"}), "=one");
  // No words gives an empty result, not null.
  EXPECT_EQ(call(join_spec_func, {}), "=");
}

TEST(Gt, ComparesTheLastTwoWords) {
  // The empty result "=" means true, null means false. Only the last two words count, so 9 1 4
  // asks whether 1 > 4. No words or a non-number is an internal error.
  EXPECT_EQ(call(greater_than_spec_func, {"2", "1"}), "=");
  EXPECT_EQ(call(greater_than_spec_func, {"1", "1"}), "null");
  EXPECT_EQ(call(greater_than_spec_func, {"9", "1", "4"}), "null");
  // Without the option only the limit is passed.
  EXPECT_EQ(call(greater_than_spec_func, {"1"}), "null");
  EXPECT_INTERNAL_ERROR(greater_than_spec_func, Words{});
  EXPECT_INTERNAL_ERROR(greater_than_spec_func, Words({"x", "1"}));
}

TEST(DebugLevels, CompareWithTheOptionsInForce) {
  // The one word is compared with the level from the options in force: -g3 > 1 holds, -g1 > 1 does
  // not, and with no -g the level is not above 0. dwarf-version-gt compares with the -gdwarf-N
  // version the same way.
  EXPECT_EQ(call_after({"-g3"}, debug_level_greater_than_spec_func, {"1"}), "=");
  EXPECT_EQ(call_after({"-g1"}, debug_level_greater_than_spec_func, {"1"}), "null");
  EXPECT_EQ(call_after({}, debug_level_greater_than_spec_func, {"0"}), "null");
  EXPECT_EQ(call_after({"-gdwarf-5"}, dwarf_version_greater_than_spec_func, {"4"}), "=");
  EXPECT_EQ(call_after({"-gdwarf-4"}, dwarf_version_greater_than_spec_func, {"4"}),
            "null");
  EXPECT_FATAL(Words{}, debug_level_greater_than_spec_func, Words({"1", "2"}),
               "wrong number of arguments to %:debug-level-gt");
  EXPECT_FATAL(Words{}, dwarf_version_greater_than_spec_func, Words{},
               "wrong number of arguments to %:dwarf-version-gt");
  EXPECT_INTERNAL_ERROR(debug_level_greater_than_spec_func, Words({"x"}));
}

TEST(Sanitize, KindsFollowTheSanitizerSets) {
  struct Case {
    unsigned set;
    int trap;
    const char *present; // the kinds that match, each followed by ';'
  };
  // Each case sets the two masks and asks for every kind; present lists the kinds that came back
  // "=". One kind can cancel another, and the trap mask can cancel one too: 0x1|0x10 matches
  // nothing while 0x10 alone matches leak, and 0x20 with the same trap bit matches nothing.
  const char *kinds[] = {"address", "hwaddress", "kernel-address", "kernel-hwaddress",
                         "thread",  "undefined", "leak",           "memory"};
  // clang-format off
  const Case cases[] = {
    {0, 0, ""},
    {0x1 | 0x2, 0, "address;"},
    {0x20000000, 0, "hwaddress;"},
    {0x4, 0, "kernel-address;"},
    {0x40000000, 0, "kernel-hwaddress;"},
    {0x8, 0, "thread;"},
    {0x10, 0, "leak;"},
    {0x1 | 0x10, 0, ""},
    {0x8 | 0x10, 0, "thread;"},
    {0x20, 0, "undefined;"},
    {0x2000000, 0, "undefined;"},
    {0x20 | 0x40, 0x20, "undefined;"},
    {0x20, 0x20, ""},
    {0x4000000, 0, ""},
  };
  // clang-format on
  for (const Case &c : cases) {
    global_options.flag_sanitize = c.set;
    global_options.flag_sanitize_trap = c.trap;
    std::string present;
    for (const char *kind : kinds)
      if (call(sanitize_spec_function, {kind}) == "=")
        present += std::string(kind) + ";";
    EXPECT_EQ(present, c.present) << std::hex << c.set;
  }
  // No words gives null.
  EXPECT_EQ(call(sanitize_spec_function, {}), "null");
  // These fields are global to the test process, so they are cleared for later tests.
  global_options.flag_sanitize = 0;
  global_options.flag_sanitize_trap = 0;
}

// The link inputs of two inputs, then what the function left.
std::string outfiles_after(const char *(*func)(int, const char **), const Words &words) {
  return process({"a.o", "-ldl"},
                 [&] {
                   // The local array stands in for the link inputs of a.o and -ldl and is valid
                   // only inside this lambda. The report prints n_infiles entries, a cleared one
                   // as "(null)".
                   const char *entries[] = {"a.o", "-ldl", nullptr};
                   inputs.outfiles = entries;
                   call(func, words);
                   std::string text;
                   for (int i = 0; i < cmdline.n_infiles; i++)
                     text += or_null(inputs.outfiles[i]) + ";";
                   return text;
                 })
      .report;
}

TEST(Outfiles, RemoveAndReplace) {
  // remove-outfile clears the matching entry in place, keeping the positions; no match leaves
  // both. replace-outfile puts its second word in the matching slot. The wrong number of words is
  // an internal error.
  EXPECT_EQ(outfiles_after(remove_outfile_spec_function, {"-ldl"}), "a.o;(null);");
  EXPECT_EQ(outfiles_after(remove_outfile_spec_function, {"-lm"}), "a.o;-ldl;");
  EXPECT_EQ(outfiles_after(replace_outfile_spec_function, {"-ldl", "/lib/libdl.a"}),
            "a.o;/lib/libdl.a;");
  EXPECT_INTERNAL_ERROR(remove_outfile_spec_function, Words({"a", "b"}));
  EXPECT_INTERNAL_ERROR(replace_outfile_spec_function, Words({"a"}));
}

TEST(PrintAsmHeader, WritesTheHeading) {
  capture_stdout();
  // The heading goes to stdout, the result is null and the word is ignored.
  EXPECT_EQ(call(print_asm_header_spec_function, {"ignored"}), "null");
  EXPECT_EQ(captured_stdout(),
            "Assembler options\n=================\n\n"
            "Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n");
}

TEST(FindFile, UnfoundNamesComeBackAsWritten) {
  // A name not found on the search paths comes back unchanged. find-plugindir takes no words.
  EXPECT_EQ(call_after({}, find_file_spec_function, {"no-such-startfile.o"}),
            "=no-such-startfile.o");
  EXPECT_EQ(call_after({}, find_plugindir_spec_function, {}), "=-iplugindir=plugin");
  EXPECT_INTERNAL_ERROR(find_file_spec_function, Words{});
  EXPECT_INTERNAL_ERROR(find_plugindir_spec_function, Words({"x"}));
  EXPECT_INTERNAL_ERROR(include_spec_function, Words({"a", "b"}));
}

// dumps for the input foo.c after start-up on ARGS, with COMPARE_DEBUG.
std::string dumps_after(const Words &args, const Words &words, int compare_debug = 0) {
  return process(args,
                 [&] {
                   set_input("src/foo.c");
                   // compare_debug is set after start-up so it applies to this call; -1 gives the
                   // ".gk" form of the base name.
                   dopts.compare_debug = compare_debug;
                   return call(dumps_spec_func, words);
                 })
      .report;
}

TEST(Dumps, DirectoryBaseAndExtension) {
  struct Case {
    Words args, words;
    int compare_debug;
    const char *expected;
  };
  // clang-format off
  const Case cases[] = {
    {{"-c", "src/foo.c"}, {}, 0, "= -dumpbase foo.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c"}, {".x"}, 0, "= -dumpbase foo.x -dumpbase-ext .x"},
    {{"-c", "src/foo.c"}, {}, -1, "= -dumpbase foo.gk.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c", "-dumpdir", "d/"}, {}, 0, "= -dumpdir d/ -dumpbase foo.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c", "-dumpdir", "my dir/"}, {}, 0, "= -dumpdir my\\ dir/ -dumpbase foo.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c", "-dumpbase", "bar"}, {}, 0, "= -dumpbase bar"},
    {{"-c", "src/foo.c", "-dumpbase", "bar"}, {".x"}, 0, "= -dumpbase bar"},
    {{"-c", "src/foo.c", "-dumpbase", "bar.c", "-dumpbase-ext", ".c"}, {}, 0, "= -dumpbase bar.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c", "-dumpbase", "bar.c", "-dumpbase-ext", ".c"}, {}, -1, "= -dumpbase bar.gk.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c", "-dumpdir", "d/", "-dumpbase", "bar.c", "-dumpbase-ext", ".c"}, {}, 0, "= -dumpdir d/ -dumpbase bar.c -dumpbase-ext .c"},
    {{"-c", "src/foo.c", "-o", "obj/out.o"}, {}, 0, "= -dumpdir obj/ -dumpbase out.c -dumpbase-ext .c"},
  };
  // clang-format on
  for (const Case &c : cases) {
    std::string line;
    for (auto &a : c.args)
      line += a + " ";
    EXPECT_EQ(dumps_after(c.args, c.words, c.compare_debug), c.expected) << line;
  }
  EXPECT_FATAL(Words({"-c", "x.c"}), dumps_spec_func, Words({"a", "b"}),
               "too many arguments for %:dumps");
}

TEST(Quoting, EmptyAndSpecialCharacters) {
  // An empty string becomes %". Space, '%', '|', '\\' and tab each get a backslash; other
  // characters are unchanged.
  EXPECT_EQ(quote_spec(""), "%\"");
  EXPECT_EQ(quote_spec("a b%c|d\\e\tf"), "a\\ b\\%c\\|d\\\\e\\\tf");
}

// The two compilations of each of two inputs under -fcompare-debug.
std::string compare_debug_runs(const Words &args) {
  return process(args,
                 [&] {
                   std::string text;
                   // For each input the first-run form (1) and the second-run form (-1) are asked
                   // in turn, then the two names recorded in debug_check_temp_file are printed.
                   for (const char *input : {"foo.c", "bar.c"}) {
                     set_input(input);
                     dopts.compare_debug = 1;
                     text += call(compare_debug_dump_opt_spec_function, {}) + "|";
                     dopts.compare_debug = -1;
                     text += call(compare_debug_dump_opt_spec_function, {}) + "|";
                     text += or_null(inputs.debug_check_temp_file[0]) + "," +
                             or_null(inputs.debug_check_temp_file[1]) + "\n";
                   }
                   // %g made real temporary files.
                   delete_temp_files();
                   return text;
                 })
      .report;
}

// The -frandom-seed= values of TEXT in order.
std::vector<std::string> seeds(const std::string &text) {
  std::vector<std::string> found;
  const std::string key = "-frandom-seed=";
  // Each value runs to the next '}' after the key, and the search resumes one past the key just
  // found.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    found.push_back(text.substr(at + key.size(), text.find('}', at) - at - key.size()));
  return found;
}

TEST(CompareDebug, SeedIsSharedByBothRunsOfOneInput) {
  std::string text = compare_debug_runs({"-fcompare-debug", "-c", "foo.c", "bar.c"});
  // Four seeds: the two runs of foo.c share one, bar.c's differs, and each is hexadecimal.
  std::vector<std::string> s = seeds(text);
  ASSERT_EQ(s.size(), 4u) << text;
  EXPECT_EQ(s[0], s[1]);
  EXPECT_EQ(s[2], s[3]);
  EXPECT_NE(s[0], s[2]);
  EXPECT_EQ(s[0].substr(0, 2), "0x");
  // Without -save-temps each run dumps to a temporary file; the second
  // run's name has ".gk" before its suffix.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m,
                                std::regex("\\} -fdump-final-insns=(\\S+)\\.gkd\\|[^|]*"
                                           "\\} -fdump-final-insns=(\\S+)\\.gk\\.gkd\\|"
                                           "\\1\\.gkd,\\2\\.gk\\.gkd\n")))
      << text;
}

TEST(CompareDebug, UsersDumpSwitch) {
  // The user's own file name: no dump option, but the name is recorded.
  std::string text = compare_debug_runs(
      {"-fcompare-debug", "-fdump-final-insns=my dump", "-c", "foo.c"});
  EXPECT_EQ(text.find("-fdump-final-insns"), std::string::npos) << text;
  EXPECT_NE(text.find("|my dump,my dump\n"), std::string::npos) << text;
  // "." names the dump after the input.
  text = compare_debug_runs({"-fcompare-debug", "-fdump-final-insns=.", "-c", "foo.c"});
  EXPECT_NE(text.find("} -fdump-final-insns=foo.c.gkd|"), std::string::npos) << text;
  EXPECT_NE(text.find("|foo.c.gkd,foo.gk.c.gkd\n"), std::string::npos) << text;
}

TEST(CompareDebug, NothingWithoutCompareDebug) {
  // Without -fcompare-debug both functions return null. Any word is fatal.
  std::string result = process({"-c", "foo.c"}, [] {
                         set_input("foo.c");
                         return call(compare_debug_dump_opt_spec_function, {}) +
                                call(compare_debug_self_opt_spec_function, {});
                       }).report;
  EXPECT_EQ(result, "nullnull");
  EXPECT_FATAL(Words{}, compare_debug_dump_opt_spec_function, Words({"x"}),
               "too many arguments to %:compare-debug-dump-opt");
  EXPECT_FATAL(Words{}, compare_debug_self_opt_spec_function, Words({"x"}),
               "too many arguments to %:compare-debug-self-opt");
}

TEST(CompareDebug, SelfOptionsForTheSecondRun) {
  std::string result = process({"-fcompare-debug=-g0", "-c", "foo.c"}, [] {
                         dopts.compare_debug = -1;
                         return call(compare_debug_self_opt_spec_function, {});
                       }).report;
  // The second run drops output, dependency and dump switches, adds -w -S -o %j and
  // -fcompare-debug-second unless it is already there, and ends with the text after
  // -fcompare-debug= (here -g0).
  EXPECT_EQ(result,
            "=%<o %<MD %<MMD %<MF* %<MG %<MP %<MQ* %<MT* %<fdump-final-insns=* -w -S -o "
            "%j %{!fcompare-debug-second:-fcompare-debug-second} -g0");
}

} // namespace
