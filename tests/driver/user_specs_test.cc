// A user's specs file puts any directive and any spec function wherever it
// likes: in the self spec, before any input exists; in a compile spec, run
// for each input; at the link step, after the inputs; and in specs files
// read at start-up or in the middle of an expansion. Whatever it does, the
// installed driver ends with an exit status and a message of its own: no
// sanitizer report, no signal, no internal error but the few the spec
// language keeps for its own functions' misuse, and no temporary file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/driver/standin_log.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string install = TOLVAR_TEST_INSTALL;
// A specs file that adds 300 compiler rows: read in the middle of an
// expansion, it moves the compiler table.
std::string many_rows() {
  std::string text;
  for (int i = 0; i < 300; i++)
    text += ".q" + std::to_string(i) + ":\n@c\n\n";
  return text;
}

// Under -fcompare-debug, a dump in the first compilation only.
const char first_dump_only[] = "*invoke_as:\n%{!gtoggle:%:compare-debug-dump-opt()} "
                               "%{!S:-o %|.s |\n as %|.s %A }\n\n";

struct UserSpecs : testing::Test {
  ScratchDir dir;
  Env env;
  int runs_made = 0;

  void SetUp() override {
    ASSERT_TRUE(fs::exists(install + "/bin/tolvar")) << "no installation at " << install;
    for (const char *name : standin_siblings)
      make_executable(dir.at("loud/") + name, loud_script);
    fs::create_directories(dir.at("tmp"));
    fs::create_directories(dir.at("log"));
    env = driver_env(dir.at("loud"));
    env["TMPDIR"] = dir.at("tmp");
    env["SPECVAR"] = "v";
    env["NO_SUCH_VAR"] = "";
  }

  // A fresh working directory (its name in the scratch directory) with the
  // inputs and the files the specs name.
  std::string fresh_work() {
    std::string work = "run" + std::to_string(runs_made++);
    for (const char *name : {"a", "b", "c"})
      dir.write(work + "/" + name + ".c", std::string("int ") + name + ";\n");
    dir.write(work + "/d.o", "object\n");
    // No row knows its suffix until one of these is read.
    dir.write(work + "/p.zz", "int p;\n");
    dir.write(work + "/zz.specs", ".zz:\n@c-header\n\n");
    dir.write(work + "/zzc.specs", ".zz:\n@c\n\n");
    dir.write(work + "/zzl.specs", ".zz:\n@lto\n\n");
    dir.write(work + "/first_dump.specs", first_dump_only);
    dir.write(work + "/cmd.rsp", "-S d.o a.c b.c p.zz\n");
    dir.write(work + "/rows.specs", many_rows());
    return work;
  }

  // The driver run in WORK with the specs file F and ARGS.
  Result tolvar(const std::string &work, const std::vector<std::string> &args) {
    std::vector<std::string> all = {"-specs=F"};
    all.insert(all.end(), args.begin(), args.end());
    return run(install + "/bin/tolvar", all, env, dir.path, dir.at(work));
  }

  // The run ended by an exit of its own, reported no sanitizer finding and
  // left no temporary file; TMPDIR is emptied for the next run.
  void expect_clean(const Result &r, const std::string &what) {
    EXPECT_TRUE(WIFEXITED(r.status)) << what << ": status " << r.status << "\n" << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(dir.at("tmp"))) {
      left.push_back(e.path().filename().string());
      fs::remove_all(e.path());
    }
    EXPECT_TRUE(left.empty()) << what << ": left in TMPDIR "
                              << testing::PrintToString(left);
  }

  // The stand-ins' runs in the order they began; the log is emptied.
  std::vector<StandinRun> tool_runs() { return take_standin_runs(dir.at("log")); }
};

// Where a spec stands: the specs file given with -specs= ($SPEC stands for
// the spec under test), another file that holds the spec when there is one,
// and the command line.
struct Context {
  const char *name;
  const char *specs;
  const char *other_file;
  const char *other_text;
  std::vector<std::string> args;
};

// Each command line has the object d.o, a linker input (unused where
// nothing is linked, and there first, so that its output slot is filled
// before a compile spec runs), and after the sources p.zz, an input that no
// row knows when the inputs are prepared.
const Context contexts[] = {
    // Before any input: no input file, no outputs, no compiler row.
    {"self_spec",
     "*self_spec:\n$SPEC\n\n",
     nullptr,
     nullptr,
     {"-S", "d.o", "a.c", "p.zz"}},
    // Once for each input, in a pipeline, with no output for the link.
    {"compile",
     "*cpp:\n+ $SPEC\n\n",
     nullptr,
     nullptr,
     {"-pipe", "-c", "d.o", "a.c", "b.c", "p.zz"}},
    // After the inputs, one compiled and two linker inputs: the link step
    // writes a slot of its own after theirs.
    {"link",
     "*link:\n+ $SPEC\n\n",
     nullptr,
     nullptr,
     {"a.c", "d.o", "p.zz", "-o", "prog"}},
    // A file %include read at start-up, keeping the temporary files.
    {"%include",
     "%include <inc.specs>\n",
     "inc.specs",
     "*brask:\n+ $SPEC\n\n",
     {"-save-temps", "-S", "d.o", "a.c", "p.zz"}},
    // A file %:include reads in the middle of a compile spec, with the
    // inputs from a response file.
    {"%:include",
     "*cpp:\n+ %:include(late.specs) %(late)\n\n",
     "late.specs",
     "*late:\n$SPEC\n\n",
     {"@cmd.rsp"}},
};
constexpr int n_contexts = sizeof contexts / sizeof *contexts;

std::string with_spec(std::string text, const std::string &spec) {
  size_t at = text.find("$SPEC");
  if (at != std::string::npos)
    text.replace(at, 5, spec);
  return text;
}

// An exit status and a fragment of standard error; an empty fragment asks
// for no error at all.
struct Outcome {
  int code;
  const char *fragment;
};

const Outcome ok = {0, ""};
// A spec function's misuse that the spec language keeps as internal errors:
// a wrong argument count, a number that is none, an empty operator, %b or
// %B without an input.
const Outcome ice = {4, "internal compiler error"};

struct Row {
  const char *spec;
  Outcome in[n_contexts];             // self spec, compile, link, %include, %:include
  std::vector<std::string> args = {}; // added to each context's command line
};

// A spec that ends the same way wherever it stands.
Row every(const char *spec, Outcome outcome) {
  return {spec, {outcome, outcome, outcome, outcome, outcome}};
}

const Outcome expands_cpp = {1, "spec 'cpp' expands itself"};
const Outcome no_input_dump = {1, "uses '%:compare-debug-dump-opt' with no input file"};
const Outcome no_second_dump = {
    1, "a.c: the '-fcompare-debug' recompilation named no final insns dump"};
const Outcome arch_unknown = {1, "unrecognized command-line option '-arch'"};
const Outcome split_command = {1, "cannot execute '"};

// clang-format off
const Row rows[] = {
    // The escapes, one by one or in groups that mean no harm to each other.
    every("-DQ%%", ok),
    {"%\"", {{1, "switch '' does not start with '-'"}, ok, ok, ok, ok}},
    {"%(cpp)", {ok, expands_cpp, ok, ok, expands_cpp}},
    every("%*", {1, "'%*' has not been initialized"}),
    every("-DQ%.x", ok),
    {"%1", {ok, ok, ok, {1, "spec 'brask' expands itself"}, ok}},
    every("%2", ok),
    {"%a", {arch_unknown, ok, ok, ok, ok}},
    every("%A", ok),
    every("%E", ok),
    every("%G", ok),
    {"%l", {arch_unknown, ok, {1, "spec 'link' expands itself"}, ok, ok}},
    every("%L", ok),
    every("%S", ok),
    {"%C", {ok, expands_cpp, ok, ok, expands_cpp}},
    every("%<x %>y", ok),
    every("%@{I*}", ok),
    {"-DQ%b", {ice, ok, ok, ok, ok}},
    {"-DQ%B", {ice, ok, ok, ok, ok}},
    every("-DQ%d", ok),
    every("%D %P", ok),
    every("%eoops", {1, "error: oops"}),
    every("%nhello", {0, "note: hello"}),
    every("-DQ%g.s -DQ%u.s -DQ%U.s -DQ%j.s -DQ%|.s -DQ%m.s -DQ%gx%O", ok),
    {"-DQ%i", {{1, "spec '-DQ%i' uses '%i' with no input file"}, ok, ok, ok, ok}},
    every("%I", ok),
    every("-DQ%M%R", ok),
    every("%o", ok),
    every("-DQ%O", ok),
    every("%s-DQx", ok),
    every("%Tnosuch.ld", {1, "unable to locate default linker script 'nosuch.ld'"}),
    every("%V", ok),
    every("-o %w%u.o", ok),
    every("%W{o*}", ok),
    // The newline runs the command built so far; the rest starts a new one.
    {"%W{!nosuch:\n}", {ok, split_command, split_command, split_command, split_command}},
    every("%x{-y}", ok),
    every("%X %Y %Z", ok),
    every("%{c:-DQ} %{,c:-DQ} %{.c:-DQ}", ok),
    every("%{a b}", {1, "braced spec 'a b}' is invalid at 'b'"}),
    every("%q", {1, "unrecognized spec option 'q'"}),
    every("%", {1, "' invalid"}),
    // The spec functions, rightly called and wrongly.
    every("-DQ%:getenv(SPECVAR x)", ok),
    every("%:getenv(NO_SUCH_VAR x)", {1, "'NO_SUCH_VAR' not defined"}),
    every("-DQ%:if-exists(/) -DQ%:if-exists-else(/nonexistent b) -DQ%:if-exists-then-else(/ a b)", ok),
    every("-DQ%:sanitize(address)", ok),
    every("%:replace-outfile(a.c b.o)", ok),
    every("%:remove-outfile(a.c)", ok),
    // The linker input, renamed or taken out of the link, also where it
    // goes unused.
    every("%:replace-outfile(d.o b.c)", ok),
    every("%:remove-outfile(d.o)", ok),
    // A row for p.zz read before its turn: a precompiled header, which
    // leaves nothing for the link.
    every("%:include(zz.specs)", ok),
    every("%:replace-outfile(a)", ice),
    every("%:remove-outfile()", ice),
    every("-DQ%:version-compare(>= 10.5 mmacosx-version-min= -rpath)", ok),
    every("%:version-compare()", {1, "too few arguments to %:version-compare"}),
    every("%:version-compare(%\" 1 x y)", ice),
    every("%:include(rows.specs) %{,c:-DX}", ok),
    every("%:include(nonexistent)", {1, "cannot read spec file 'nonexistent'"}),
    every("%:include()", ice),
    every("-DQ%:find-file(x) -DQ%:find-plugindir()", ok),
    every("%:find-file()", ice),
    every("%:find-plugindir(x)", ice),
    every("%:print-asm-header()", ok),
    every("%:compare-debug-dump-opt() %:compare-debug-self-opt()", ok),
    // A dump named after the input, before there is one.
    {"%:compare-debug-dump-opt()", {no_input_dump, ok, ok, ok, ok}, {"-fcompare-debug", "-save-temps"}},
    // The second compilation names no dump: every place that reads the
    // specs file before a compilation.
    {"%:include(first_dump.specs)", {no_second_dump, no_second_dump, ok, no_second_dump, no_second_dump}, {"-fcompare-debug"}},
    {"%:pass-through-libs(-lm x.a)", {{1, "unrecognized command-line option '-plugin-opt=-pass-through=-lm'"}, ok, ok, ok, ok}},
    every("-DQ%:dumps()", ok),
    every("%:dumps(a b)", {1, "too many arguments for %:dumps"}),
    every("-DQ%:gt(2 1) -DQ%:debug-level-gt(0) -DQ%:dwarf-version-gt(1)", ok),
    every("%:gt()", ice),
    every("%:gt(x 1)", ice),
    every("%:debug-level-gt()", {1, "wrong number of arguments to %:debug-level-gt"}),
    every("%:debug-level-gt(x)", ice),
    every("%:dwarf-version-gt(x)", ice),
    every("-DQ%:fortran-preinclude-file(-fpre x.h dir)", ok),
    every("-DQ%:join(a b)", ok),
    every("%:join(a\nb)", {1, "ends a command in the arguments of a spec function"}),
    every("-DQ%:local_cpu_detect(cpu) -DQ%:rewrite_mcpu(apple-m1)", ok),
    every("%:local_cpu_detect()", ice),
    every("%:rewrite_mcpu()", ice),
};
// clang-format on

struct EveryDirective : UserSpecs, testing::WithParamInterface<int> {};

TEST_P(EveryDirective, EndsWithItsOwnStatusAndMessage) {
  const Context &c = contexts[GetParam()];
  // The sanitizer build's leak check at the end of the driver and of every
  // stand-in would more than double the time of these runs; the runs of
  // the next test check for leaks.
  env["ASAN_OPTIONS"] = "allocator_may_return_null=1:detect_leaks=0";
  for (const Row &row : rows) {
    std::string work = fresh_work();
    dir.write(work + "/F", with_spec(c.specs, row.spec));
    if (c.other_file)
      dir.write(work + "/" + c.other_file, with_spec(c.other_text, row.spec));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), row.args.begin(), row.args.end());
    Result r = tolvar(work, args);
    const Outcome &want = row.in[GetParam()];
    std::string what = std::string(c.name) + ": " + testing::PrintToString(row.spec) +
                       " " + testing::PrintToString(row.args);
    EXPECT_EQ(r.exit_code(), want.code) << what << "\n" << r.err;
    if (*want.fragment)
      EXPECT_NE(r.err.find(want.fragment), std::string::npos) << what << "\n" << r.err;
    else
      EXPECT_EQ(r.err.find("error"), std::string::npos) << what << "\n" << r.err;
    expect_clean(r, what);
    fs::remove_all(dir.at(work));
  }
}

std::string context_name(const testing::TestParamInfo<int> &info) {
  static const char *const names[] = {"SelfSpec", "Compile", "Link", "Included",
                                      "IncludedMidExpansion"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Contexts, EveryDirective, testing::Range(0, n_contexts),
                         context_name);

// How the README names what a row calls: `%:NAME` for a spec function,
// else `%b` or `%B`.
std::string readme_name(const std::string &spec) {
  size_t at = spec.find("%:");
  if (at != std::string::npos)
    return "`" + spec.substr(at, spec.find('(', at) - at) + "`";
  at = spec.find_first_of("bB", spec.find('%'));
  return "`%" + spec.substr(at, 1) + "`";
}

// Every internal error a row reaches is one the README says a user's spec
// can still reach.
TEST(UserSpecsReadme, ListsEveryInternalErrorLeft) {
  std::string readme = read_file(TOLVAR_README);
  std::replace(readme.begin(), readme.end(), '\n', ' ');
  size_t start = readme.find("The internal errors that remain for a user's spec");
  ASSERT_NE(start, std::string::npos);
  // A blank line ends the paragraph.
  std::string list = readme.substr(start, readme.find("  ", start) - start);
  for (const Row &row : rows)
    if (std::any_of(std::begin(row.in), std::end(row.in),
                    [](const Outcome &o) { return o.code == ice.code; }))
      EXPECT_NE(list.find(readme_name(row.spec)), std::string::npos)
          << readme_name(row.spec) << " is not in: " << list;
}

// The places where a directive met data that did not exist yet or had moved,
// with the command lines that showed them, and what the run does instead.
TEST_F(UserSpecs, DirectivesWhereTheirDataIsMissingOrMoved) {
  env["STANDIN_RECORDS"] = dir.at("log");
  env["ASAN_OPTIONS"] = "allocator_may_return_null=1:detect_leaks=1";
  const std::vector<std::string> link3 = {"a.c", "b.c", "c.c", "-o", "out"};

  struct Case {
    std::string specs;
    std::vector<std::string> args;
    Outcome outcome;
    // Checks the tools' runs.
    void (*check)(const std::vector<StandinRun> &runs);
  } cases[] = {
      // The link command's own output, named with %w, is no input of it.
      {"*link:\n+ -o %w%u.o\n\n", link3, ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_FALSE(runs.empty());
         const StandinRun &link = runs.back();
         std::string output = link.after("-o");
         EXPECT_EQ(std::count(link.argv.begin(), link.argv.end(), output), 1)
             << testing::PrintToString(link.argv);
       }},
      // %V at the link step drops no input's object.
      {"*link:\n+ %V\n\n", link3, ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 7u);
         for (int i = 0; i < 3; i++)
           EXPECT_TRUE(runs.back().has(runs[2 * i + 1].after("-o")))
               << testing::PrintToString(runs.back().argv);
       }},
      {"*self_spec:\n%i\n\n",
       {"-c", "a.c"},
       {1, "spec '%i' uses '%i' with no input file"},
       nullptr},
      // The link step has no input's base name: the dump base is empty.
      {"*link:\n+ %:dumps()\n\n",
       {"a.c", "-o", "a.out"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_FALSE(runs.empty());
         EXPECT_EQ(runs.back().after("-dumpdir"), "a.");
         EXPECT_EQ(runs.back().after("-dumpbase"), "");
       }},
      {"*self_spec:\n%:dumps()\n\n", {"a.c", "-o", "a.out"}, ok, nullptr},
      // Before the outputs exist there is nothing to remove or replace.
      {"*self_spec:\n%:remove-outfile(a.c)\n\n", {"-c", "a.c"}, ok, nullptr},
      {"*self_spec:\n%:replace-outfile(a.c b.o)\n\n", {"-c", "a.c"}, ok, nullptr},
      // Dump options a self spec gives after the names were derived.
      {"*self_spec:\n+ -dumpdir dd/\n\n",
       {"a.c", "-o", "x"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_FALSE(runs.empty());
         EXPECT_EQ(runs[0].after("-dumpdir"), "dd/");
       }},
      {"*self_spec:\n+ -dumpbase x\n\n",
       {"-c", "a.c", "-o", "longname.o"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_FALSE(runs.empty());
         EXPECT_EQ(runs[0].after("-dumpbase"), "x");
       }},
      // The braces ran the command before them and left none of their own.
      {"*cpp:\n+ -DA %W{c:\n}\n\n", {"-c", "a.c"}, split_command, nullptr},
      // Rows added while a compile spec runs move the compiler table; the
      // rest of the spec still knows the input's row, for every input and
      // for the second compilation of -fcompare-debug.
      {"*cpp:\n+ %:include(rows.specs) %{,c:-DX}\n\n",
       {"-c", "a.c", "b.c"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 4u);
         EXPECT_TRUE(runs[0].has("-DX")) << testing::PrintToString(runs[0].argv);
         EXPECT_TRUE(runs[2].has("-DX")) << testing::PrintToString(runs[2].argv);
       }},
      {"*cpp:\n+ %:include(rows.specs) %{,c:-DX}\n\n",
       {"-fcompare-debug", "-c", "a.c"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         std::vector<const StandinRun *> compilers;
         for (const StandinRun &run : runs)
           if (run.tool == "brask")
             compilers.push_back(&run);
         ASSERT_EQ(compilers.size(), 2u);
         for (const StandinRun *run : compilers)
           EXPECT_TRUE(run->has("-DX")) << testing::PrintToString(run->argv);
       }},
      // An unused linker input a compile spec or the link command took out
      // of the link: no warning names it.
      {"*cpp:\n+ %:remove-outfile(d.o)\n\n",
       {"-c", "d.o", "a.c"},
       ok,
       [](const std::vector<StandinRun> &runs) { EXPECT_EQ(runs.size(), 2u); }},
      {"*link_command:\n%{nodefaultexport:} %:remove-outfile(d.o)\n\n",
       {"d.o"},
       ok,
       [](const std::vector<StandinRun> &runs) { EXPECT_TRUE(runs.empty()); }},
      // A row read while a.c compiles gives p.zz, a linker input when the
      // inputs were prepared, a compilation at its turn: then it is no
      // linker input, and it is one more file for a single -o.
      {"*cpp:\n+ %:include(zz.specs)\n\n",
       {"-c", "a.c", "p.zz"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 3u);
         EXPECT_TRUE(runs[2].has("p.zz")) << testing::PrintToString(runs[2].argv);
       }},
      {"*cpp:\n+ %:include(zzc.specs)\n\n",
       {"-c", "a.c", "p.zz"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 4u);
         EXPECT_EQ(runs[3].after("-o"), "p.o");
       }},
      {"*cpp:\n+ %:include(zzc.specs)\n\n",
       {"-c", "a.c", "p.zz", "-o", "out.o"},
       {1, "cannot specify '-o' with '-c', '-S' or '-E' with multiple files"},
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 2u);
         EXPECT_TRUE(runs[0].has("a.c")) << testing::PrintToString(runs[0].argv);
       }},
      // Inputs of a row that combines them go to one run, which cannot take
      // p.zz any more at its turn: it is compiled on its own.
      {"*invoke_as:\n+ %:include(zzl.specs)\n\n",
       {"-x", "lto", "d.o", "-x", "none", "p.zz", "-c", "-o", "out.o"},
       {1, "cannot specify '-o' with '-c', '-S' or '-E' with multiple files"},
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 2u);
         EXPECT_FALSE(runs[0].has("p.zz")) << testing::PrintToString(runs[0].argv);
       }},
      {"*invoke_as:\n+ %:include(zzl.specs)\n\n",
       {"-x", "lto", "d.o", "-x", "none", "p.zz", "-o", "prog"},
       ok,
       [](const std::vector<StandinRun> &runs) {
         ASSERT_EQ(runs.size(), 5u);
         EXPECT_TRUE(runs[0].has("d.o") && !runs[0].has("p.zz"))
             << testing::PrintToString(runs[0].argv);
         EXPECT_TRUE(runs[2].has("p.zz") && !runs[2].has("d.o"))
             << testing::PrintToString(runs[2].argv);
         EXPECT_TRUE(runs[4].has(runs[1].after("-o")) && runs[4].has(runs[3].after("-o")))
             << testing::PrintToString(runs[4].argv);
       }},
      // -fcompare-debug: a dump in the first compilation only; a dump
      // named after the input before there is one; both compilations told
      // to write the same dump. A dump beside no input still works.
      {first_dump_only,
       {"-fcompare-debug", "-c", "a.c"},
       {1, "a.c: the '-fcompare-debug' recompilation named no final insns dump"},
       nullptr},
      {"*self_spec:\n%:compare-debug-dump-opt()\n\n",
       {"-fdump-final-insns=.", "-c", "a.c"},
       {1, "spec '%:compare-debug-dump-opt()' uses '%:compare-debug-dump-opt' with no "
           "input file"},
       nullptr},
      {"*self_spec:\n%:compare-debug-dump-opt()\n\n",
       {"-fcompare-debug", "-save-temps", "-c", "a.c"},
       {1, "uses '%:compare-debug-dump-opt' with no input file"},
       nullptr},
      {"*self_spec:\n%:compare-debug-dump-opt()\n\n",
       {"-fcompare-debug", "-c", "a.c"},
       ok,
       nullptr},
      {"",
       {"-fcompare-debug=-fdump-final-insns=same.gkd", "-fdump-final-insns=same.gkd",
        "-c", "a.c"},
       {1, "a.c: both '-fcompare-debug' compilations name the final insns dump same.gkd"},
       nullptr},
  };
  for (const Case &c : cases) {
    std::string work = fresh_work();
    dir.write(work + "/F", c.specs);
    Result r = tolvar(work, c.args);
    std::string what =
        testing::PrintToString(c.specs) + " " + testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code(), c.outcome.code) << what << "\n" << r.err;
    if (*c.outcome.fragment)
      EXPECT_NE(r.err.find(c.outcome.fragment), std::string::npos) << what << "\n"
                                                                   << r.err;
    else
      EXPECT_EQ(r.err, "") << what;
    expect_clean(r, what);
    std::vector<StandinRun> runs = tool_runs();
    if (c.check && r.exit_code() == c.outcome.code) {
      SCOPED_TRACE(what);
      c.check(runs);
    }
    fs::remove_all(dir.at(work));
  }
}

} // namespace
