// The built drivers run end to end: errors and exit codes, the queries
// answered during option handling, lookups in a test installation tree
// before and after it moves, and the exports shown by -v. Sibling programs
// are stand-ins of our own; PATH holds same-named programs that fail
// loudly, so a missed lookup never runs this machine's tools.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string tolvar_path = TOLVAR_PATH;
const std::string vemmix_path = VEMMIX_PATH;
const std::string ostrel_path = OSTREL_PATH;
const std::string target = TOLVAR_TARGET_TRIPLET;
const std::string version = TOLVAR_VERSION;
const std::vector<std::string> drivers = {tolvar_path, vemmix_path, ostrel_path};

struct DriverRun : testing::Test {
  ScratchDir dir;
  Env env;

  void SetUp() override {
    for (const char *name : {"brask", "braskplus", "sarnet", "kelmor", "as", "ld",
                             "gathrin", "tessaly", "cc1", "tool"})
      make_executable(dir.at("loud/") + name, loud_script);
    make_executable(dir.at("standin/tool"), recorder_script);
    // The sibling programs, for runs that compile (found through -B).
    fs::create_directories(dir.at("siblings"));
    for (const char *name : {"brask", "as", "gathrin"})
      fs::create_symlink(STANDIN_PATH, dir.at("siblings/") + name);
    env = driver_env(dir.at("loud"));
    env["STANDIN_LOG"] = dir.at("standin.log");
  }

  Result driver(const std::string &program, const std::vector<std::string> &args) {
    return run(program, args, env, dir.path, dir.path);
  }
  bool standin_ran() const { return fs::exists(dir.at("standin.log.args")); }
};

std::string name_of(const std::string &program) {
  return fs::path(program).filename().string();
}

TEST_F(DriverRun, UnknownOptionWithAnInputStopsBeforeAnyChild) {
  dir.write("a.c", "int x;\n");
  for (const std::string &program : drivers)
    for (bool pass_exit_codes : {false, true}) {
      std::vector<std::string> args = {"-B", dir.at("standin"), "-fnoo-builtin", "a.c"};
      if (pass_exit_codes)
        args.push_back("-pass-exit-codes");
      Result r = driver(program, args);
      EXPECT_EQ(r.exit_code(), 1) << program;
      EXPECT_EQ(r.err,
                name_of(program) +
                    ": error: unrecognized command-line option '-fnoo-builtin'; did "
                    "you mean '-fno-builtin'?\n");
      EXPECT_FALSE(standin_ran());
    }
  Result r = driver(tolvar_path, {"--qqqqqqqqqqqqqqq", "a.c"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err,
            "tolvar: error: unrecognized command-line option '--qqqqqqqqqqqqqqq'\n");
}

TEST_F(DriverRun, ResponseFileArgumentsAreOptionsToo) {
  dir.write("a.c", "");
  dir.write("args.rsp", "-fnoo-builtin a.c\n");
  Result r = driver(tolvar_path, {"@args.rsp"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_NE(r.err.find("'-fnoo-builtin'"), std::string::npos) << r.err;
}

TEST_F(DriverRun, NoInputFiles) {
  Result r = driver(tolvar_path, {});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err, "tolvar: fatal error: no input files\ncompilation terminated.\n");
}

TEST_F(DriverRun, QueriesAnsweredWhileOptionsAreHandled) {
  for (const std::string &program : drivers) {
    for (const char *query : {"-dumpversion", "-dumpfullversion"}) {
      Result r = driver(program, {query, "-fnoo-builtin"});
      EXPECT_EQ(r.exit_code(), 0);
      EXPECT_EQ(r.out, version + "\n");
    }
    Result r = driver(program, {"-dumpmachine"});
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.out, target + "\n");
  }
}

TEST_F(DriverRun, DumpSpecsPrintsTheBuiltInSpecs) {
  for (const std::string &program : drivers) {
    Result r = driver(program, {"-v", "-dumpspecs", "-fnoo-builtin"});
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.err, "Using built-in specs.\n");
    EXPECT_EQ(r.out.rfind("*asm:\n-arch %(darwin_arch) %{march*}", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n\n*version:\n" + version + "\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n\n*link_command:\n%{!c:%{!E:%{!S:"), std::string::npos);
    std::string tail = "-dsym }      }}}}   }}}}}}}}\n\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  }
}

// With -v the run goes on after the help text; the bug-report lines come
// last.
TEST_F(DriverRun, HelpEndsWithTheBugReportPage) {
  dir.write("a.c", "");
  Result r =
      driver(tolvar_path, {"-B", dir.at("siblings/"), "-v", "--help", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  std::string tail = "\nFor bug reporting instructions, please see:\n<" +
                     std::string(TOLVAR_BUG_REPORT_URL) + ">\n";
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST_F(DriverRun, CompletionAnswersEvenAfterErrors) {
  Result r = driver(tolvar_path, {"-fnoo-builtin", "--completion=-fno-builti"});
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_NE(r.out.find("-fno-builtin\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("unrecognized command-line option '-fnoo-builtin'"),
            std::string::npos);
}

TEST_F(DriverRun, UnknownLanguageIsReportedOnce) {
  dir.write("a.c", "");
  Result r =
      driver(tolvar_path, {"-B", dir.at("siblings"), "-x", "klingon", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err, "tolvar: error: language klingon not recognized\n");
}

// An empty prefix has no completions: nothing printed, and no complaint
// about a missing argument or missing inputs.
TEST_F(DriverRun, CompletionOfAnEmptyPrefixPrintsNothing) {
  for (const std::string &program : drivers) {
    Result r = driver(program, {"--completion="});
    EXPECT_EQ(r.exit_code(), 0) << program;
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(r.err, "") << program;
  }
}

// File names in the driver's messages keep their text, UTF-8 included,
// but their control bytes are escaped instead of reaching the terminal.
TEST_F(DriverRun, ControlBytesOfFileNamesAreEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"evil\033[31mX.o", "evil\\x1b[31mX.o"},
      {"tab\there.o", "tab\\x09here.o"},
      {"caf\xc3\xa9.o", "caf\xc3\xa9.o"},
      {"plain.o", "plain.o"},
  };
  for (const Case &c : cases) {
    dir.write(c.name, "");
    Result r = driver(tolvar_path, {"-c", c.name});
    EXPECT_EQ(r.exit_code(), 0) << c.shown;
    EXPECT_EQ(r.err, "tolvar: warning: " + c.shown +
                         ": linker input file unused because linking not done\n");
  }
  // %qs arguments were escaped already; the unquoted ones now agree.
  dir.write("in\033.c", "");
  Result r = driver(tolvar_path, {"-c", "in\033.c", "-o", "in\033.c"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err, "tolvar: fatal error: input file 'in\\x1b.c' is the same as output "
                   "file\ncompilation terminated.\n");
}

// Every piece of the user's command line (or environment) that a message
// quotes is escaped like a file name, with or without quotes around it.
TEST_F(DriverRun, ControlBytesOfUserTextAreEscaped) {
  dir.write("a.c", "");
  dir.write("r.specs", "%rename a\033 b\n");
  dir.write("r\033.specs", "%rename asm cpp\n");
  // A wrapper that takes long enough for -time to report it.
  make_executable(dir.at("w\033"), "#!/bin/sh\ni=0\nwhile [ $i -lt 20000 ]; do "
                                   "i=$((i+1)); done\nexec \"$@\"\n");
  const std::string siblings = dir.at("siblings/");
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string shown;
  } cases[] = {
      // clang-format off
      {{"-x", "k\033[31m", "-c", "a.c"}, {}, "language k\\x1b[31m not recognized"},
      {{"-B", siblings, "-c", "a.c", "-x", "k\033"}, {}, "'-x k\\x1b' after last input file has no effect"},
      {{"-\033q", "a.c"}, {}, "unrecognized command-line option '-\\x1bq'"},
      {{"-fno-builtin\033", "a.c"}, {}, "unrecognized command-line option '-fno-builtin\\x1b'; did you mean '-fno-builtin'?"},
      {{"-gdwarf\033", "a.c"}, {}, "'-gdwarf\\x1b' is ambiguous; use '-gdwarf-\\x1b' for DWARF version or '-gdwarf' '-g\\x1b' for debug level"},
      {{"-B", siblings, "-time", "-wrapper", "./w\033", "-c", "a.c"}, {}, "# ./w\\x1b "},
      {{"-specs=r.specs", "-c", "a.c"}, {}, "specs a\\x1b spec was not found to be renamed"},
      {{"-specs=r\033.specs", "-c", "a.c"}, {}, "r\\x1b.specs: attempt to rename spec 'asm' to already defined spec 'cpp'"},
      // Quoted with %qs all along.
      {{"-save-temps=\033", "a.c"}, {}, "'-save-temps=\\x1b' is an unknown '-save-temps' option"},
      {{"-specs=\033none", "a.c"}, {}, "cannot read spec file '\\x1bnone'"},
      {{"-fsanitize=\033", "a.c"}, {}, "unrecognized argument to '-fsanitize=' option: '\\x1b'"},
      {{"-B", siblings, "-c", "a.c"}, {{"MACOSX_DEPLOYMENT_TARGET", "1\033"}}, "could not understand version '1\\x1b'"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::string label = testing::PrintToString(c.args);
    Env changed = env;
    for (const auto &[name, value] : c.env)
      changed[name] = value;
    Result r = run(tolvar_path, c.args, changed, dir.path, dir.path);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << label << "\n" << r.err;
    for (unsigned char byte : r.err)
      if ((byte < 0x20 && byte != '\n') || byte == 0x7f) {
        ADD_FAILURE() << label << ": a raw control byte reaches the terminal:\n" << r.err;
        break;
      }
  }
}
// Option handling that classifies warnings by option index, and library
// warnings under an index, must never end in an internal error.
TEST_F(DriverRun, WarningControlsNeedNoInternalError) {
  dir.write("a.c", "");
  Result r =
      driver(tolvar_path, {"-B", dir.at("siblings/"), "-Werror=attributes",
                           "-pedantic-errors", "-Wno-error=pedantic",
                           "-Wno-attributes=x::y", "-fsanitize=address", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(DriverRun, DriverDiagnosticsStayText) {
  dir.write("a.c", "");
  Result r = driver(tolvar_path, {"-fdiagnostics-format=json", "-fnoo-builtin", "a.c"});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err.rfind("tolvar: error: unrecognized command-line option", 0), 0u)
      << r.err;
  r = driver(tolvar_path, {"-fdiagnostics-color=always", "-fnoo-builtin", "a.c"});
  EXPECT_NE(r.err.find("\33["), std::string::npos) << r.err;
}

TEST_F(DriverRun, VerboseShowsEachExportInOrder) {
  dir.write("a.c", "");
  Result r =
      driver(tolvar_path, {"-B", dir.at("siblings/"), "-v", "-Wa,-x,it's", "-c", "a.c"});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  // TOLVAR_EXEC_PREFIX is exported before -v is seen; the configuration
  // report and the commands follow.
  EXPECT_EQ(
      r.err.rfind(
          "Using built-in specs.\nCOLLECT_AS_OPTIONS='-x' 'it'\\''s'\nCOLLECT_TOLVAR=" +
              tolvar_path + "\nTarget: ",
          0),
      0u)
      << r.err;
}

// The signal masks of a running process, from /proc: ignored and caught.
bool signal_masks(pid_t pid, unsigned long long *ignored, unsigned long long *caught) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  bool found = false;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0)
      *ignored = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigCgt:", 0) == 0) {
      *caught = std::stoull(line.substr(7), nullptr, 16);
      found = true;
    }
  }
  return found;
}

unsigned long long bit(int signum) { return 1ull << (signum - 1); }

// The driver blocks opening its -time= file (a FIFO) after its start-up,
// so its signal dispositions can be read while it waits.
TEST_F(DriverRun, SignalIgnoredByTheParentStaysIgnored) {
  dir.write("a.c", "");
  std::string fifo = dir.at("times");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // In the scratch directory, where its source is and its object goes.
  std::string script =
      "trap '' INT CHLD; cd \"$3\" && exec \"$0\" -time=\"$1\" -B \"$2\" -c a.c";
  std::vector<std::string> words = {
      "/bin/sh", "-c", script, tolvar_path, fifo, dir.at("siblings/"), dir.path};
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);

  unsigned long long ignored = 0, caught = 0;
  for (int i = 0; i < 1000 && !(caught & bit(SIGTERM)); i++) {
    usleep(10000);
    if (!signal_masks(pid, &ignored, &caught))
      break;
  }
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  int status = 0;
  waitpid(pid, &status, 0);
  close(reader);

  EXPECT_TRUE(ignored & bit(SIGINT));
  EXPECT_FALSE(caught & bit(SIGINT));
  for (int signum : {SIGHUP, SIGTERM, SIGPIPE})
    EXPECT_TRUE(caught & bit(signum)) << signum;
  EXPECT_FALSE((ignored | caught) & bit(SIGCHLD));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// An installation tree: the driver in bin/, a compiler proper below
// libexec/, a start file below lib/, an assembler in the tool directory.
// Prefixes that fold away to nothing (no x in the working directory) are
// taken like any missing prefix: the run ends, with the same status and
// messages as with a prefix that is simply not there. The empty exec prefix
// is read within its bounds (the sanitizer build reports otherwise).
TEST_F(DriverRun, PrefixesThatFoldToNothingEnd) {
  struct Case {
    std::string option;   // an option taking the prefix, or ""
    std::string variable; // else the variable holding it
    std::string folding, missing;
  } cases[] = {
      {"-B", "", "x/../", "nowhere/"},
      {"-B", "", "x/y/../../", "nowhere/"},
      {"-B", "", "x//..//", "nowhere/"},
      {"", "COMPILER_PATH", "x/../", "nowhere/"},
      {"", "COMPILER_PATH", "a:x/../:b", "a:nowhere/:b"},
      {"", "LIBRARY_PATH", "x/../", "nowhere/"},
      {"", "TOLVAR_EXEC_PREFIX", "x/", "nowhere/"},
      {"", "TOLVAR_EXEC_PREFIX", "x/../", "nowhere/"},
      {"", "TOLVAR_EXEC_PREFIX", empty_value, "nowhere/"},
  };
  auto run_with = [&](const std::string &program, const Case &c,
                      const std::string &value) {
    Env changed = env;
    std::vector<std::string> args;
    if (c.option.empty())
      changed[c.variable] = value;
    else
      args = {c.option, value};
    args.push_back("--version");
    Started s = start(program, args, changed, dir.path, dir.path);
    return finish_within(s, std::chrono::seconds(20));
  };
  for (const std::string &program : drivers)
    for (const Case &c : cases) {
      SCOPED_TRACE(name_of(program) + " " + c.option + c.variable + " " +
                   (c.folding == empty_value ? "(empty)" : c.folding));
      Result folding = run_with(program, c, c.folding);
      ASSERT_FALSE(folding.timed_out);
      Result missing = run_with(program, c, c.missing);
      EXPECT_EQ(folding.status, missing.status);
      EXPECT_EQ(folding.exit_code(), 0);
      EXPECT_EQ(folding.err, missing.err);
      EXPECT_EQ(folding.out, missing.out);
    }
}

// Specs the driver sets itself at the link, after the specs files were
// read: the linker's name when the one it looks for is missing, its own
// name for link-time optimisation, the tessaly program it found. A user's
// specs file sets each first, or, for the Fortran driver, the runtime's
// specs file read just before the link. Each run links with the linker the
// specs name and loses no block (the sanitizer build's leak check at exit
// would report it and end the run with status 1).
TEST_F(DriverRun, SpecsTheDriverSetsAfterTheSpecsFilesLoseNothing) {
  env["ASAN_OPTIONS"] = "detect_leaks=1";
  dir.write("a.o", "");
  const std::string siblings = dir.at("siblings/");
  fs::create_symlink(STANDIN_PATH, siblings + "tessaly");
  fs::create_directories(dir.at("ld"));
  fs::create_symlink(STANDIN_PATH, dir.at("ld/ld"));
  fs::create_directories(dir.at("runtime"));
  fs::create_symlink(STANDIN_PATH, dir.at("runtime/gathrin"));
  dir.write("runtime/libostrel.spec", "*lto_tolvar:\nfrom-the-runtime\n\n");
  struct Case {
    std::string program;
    std::string specs; // a user's specs file, or "" for none
    std::string prefix;
    std::string linker;
  } cases[] = {
      {tolvar_path, "*lto_tolvar:\nfrom-the-specs-file\n\n", siblings, "gathrin"},
      {tolvar_path, "*linker:\ngathrin\n\n", dir.at("ld/"), "ld"},
      {tolvar_path, "*tessaly:\nfrom-the-specs-file\n\n", siblings, "gathrin"},
      {vemmix_path, "*lto_tolvar:\n+ more\n\n", siblings, "gathrin"},
      {ostrel_path, "", dir.at("runtime/"), "gathrin"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(name_of(c.program) + " " + c.specs);
    std::vector<std::string> args = {"-B", c.prefix, "a.o", "-o", "prog"};
    if (!c.specs.empty())
      args.insert(args.begin(), "-specs=" + dir.write("user.specs", c.specs));
    Result r = driver(c.program, args);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.at("prog")).rfind(c.linker + " output from", 0), 0u);
    fs::remove(dir.at("prog"));
  }
}

struct InstallTree : DriverRun {
  std::string make_tree(const std::string &root) {
    fs::create_directories(dir.at(root + "/bin"));
    fs::copy_file(tolvar_path, dir.at(root + "/bin/tolvar"));
    std::string machine = target + "/" + version + "/";
    make_executable(dir.at(root + "/libexec/tolvar/" + machine + "cc1"), recorder_script);
    dir.write(root + "/lib/tolvar/" + machine + "crt1.o", "");
    make_executable(dir.at(root + "/" + target + "/bin/as"), recorder_script);
    return dir.at(root + "/bin/tolvar");
  }

  std::string query(const std::string &program, const std::string &option) {
    Result r = driver(program, {option});
    EXPECT_EQ(r.exit_code(), 0) << option << ": " << r.err;
    std::string out = r.out;
    if (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  }
  std::string found(const std::string &program, const std::string &option) {
    std::error_code ec;
    std::string path = query(program, option);
    fs::path real = fs::canonical(path, ec);
    return ec ? "(not found) " + path : real.string();
  }
};

TEST_F(InstallTree, LookupsFollowTheTreeWhenItMoves) {
  std::string machine = target + "/" + version + "/";
  std::string first = make_tree("first");
  EXPECT_EQ(found(first, "-print-prog-name=cc1"),
            dir.at("first/libexec/tolvar/" + machine + "cc1"));
  EXPECT_EQ(found(first, "-print-file-name=crt1.o"),
            dir.at("first/lib/tolvar/" + machine + "crt1.o"));
  EXPECT_EQ(found(first, "-print-prog-name=as"), dir.at("first/" + target + "/bin/as"));
  // Not found: the name as given.
  EXPECT_EQ(query(first, "-print-prog-name=nothing-here"), "nothing-here");
  std::string dirs = query(first, "-print-search-dirs");
  EXPECT_EQ(
      dirs.rfind("install: " + dir.at("first/bin/../lib/tolvar/") + machine + "\n", 0),
      0u)
      << dirs;
  EXPECT_NE(dirs.find("programs: =" + dir.at("first/bin/../libexec/tolvar/") + machine),
            std::string::npos)
      << dirs;

  fs::copy(dir.at("first"), dir.at("second"), fs::copy_options::recursive);
  fs::remove_all(dir.at("first"));
  std::string second = dir.at("second/bin/tolvar");
  EXPECT_EQ(found(second, "-print-prog-name=cc1"),
            dir.at("second/libexec/tolvar/" + machine + "cc1"));
  EXPECT_EQ(found(second, "-print-file-name=crt1.o"),
            dir.at("second/lib/tolvar/" + machine + "crt1.o"));
  EXPECT_EQ(found(second, "-print-prog-name=as"), dir.at("second/" + target + "/bin/as"));
}

// COMPILER_PATH comes after the installation; -B before everything.
TEST_F(InstallTree, BAndCompilerPath) {
  std::string program = make_tree("tree");
  std::string installed =
      dir.at("tree/libexec/tolvar/" + target + "/" + version + "/cc1");
  make_executable(dir.at("b/cc1"), recorder_script);
  make_executable(dir.at("cpath/cc1"), recorder_script);
  make_executable(dir.at("cpath/extra"), recorder_script);
  env["COMPILER_PATH"] = dir.at("cpath");
  EXPECT_EQ(found(program, "-print-prog-name=cc1"), installed);
  EXPECT_EQ(found(program, "-print-prog-name=extra"), dir.at("cpath/extra"));
  Result r = driver(program, {"-B", dir.at("b"), "-print-prog-name=cc1"});
  EXPECT_EQ(r.out, dir.at("b/cc1") + "\n");
}

// A link to the driver relocates to where it points, unless
// -no-canonical-prefixes keeps the link's own place.
TEST_F(InstallTree, LinkedDriverAndNoCanonicalPrefixes) {
  std::string program = make_tree("tree");
  fs::create_directories(dir.at("elsewhere/bin"));
  fs::create_symlink(program, dir.at("elsewhere/bin/tolvar"));
  std::string link = dir.at("elsewhere/bin/tolvar");
  EXPECT_EQ(found(link, "-print-prog-name=cc1"),
            dir.at("tree/libexec/tolvar/" + target + "/" + version + "/cc1"));
  Result r = driver(link, {"-no-canonical-prefixes", "-print-prog-name=cc1"});
  EXPECT_EQ(r.out, "cc1\n");
  r = driver(link, {"-no-canonical-prefixes", "-print-search-dirs"});
  EXPECT_EQ(r.out.rfind("install: " + dir.at("elsewhere/bin/../lib/tolvar/") + target +
                            "/" + version + "/\n",
                        0),
            0u)
      << r.out;
}

TEST_F(InstallTree, ExecPrefixFromTheEnvironment) {
  make_tree("tree");
  std::string program = make_tree("other");
  env["TOLVAR_EXEC_PREFIX"] = dir.at("tree/lib/tolvar/");
  EXPECT_EQ(found(program, "-print-prog-name=cc1"),
            dir.at("tree/libexec/tolvar/" + target + "/" + version + "/cc1"));
}

} // namespace

// A file named specs in the working directory is the user's: an empty or
// relative piece of the environment's directories puts that directory (or
// one below it) among the startfile prefixes, where libraries are still
// found, but no specs file is read from there.
TEST_F(InstallTree, NoSpecsFileFromARelativeDirectoryOfTheEnvironment) {
  std::string program = make_tree("tree");
  for (const char *name : {"specs", "rel/specs", "sub/dir/specs"})
    dir.write(name, "*lib:\n-lFROM_CWD\n\n");
  dir.write("a.c", "");
  struct Case {
    std::string variable;
    std::string value;
    std::string library_dir; // the -L word of that piece, when listed
  } cases[] = {
      // clang-format off
      {"LIBRARY_PATH", ":/x", "-L."},
      {"LIBRARY_PATH", "/x:", "-L."},
      {"LIBRARY_PATH", "/x::/y", "-L."},
      {"LIBRARY_PATH", ".:/x", "-L."},
      {"LIBRARY_PATH", "rel:/x", "-Lrel"},
      {"LIBRARY_PATH", "sub/dir", "-Lsub/dir"},
      {"LIBRARY_PATH", empty_value, "-L."},
      {"LPATH", ":/x", "-L."},
      {"COMPILER_PATH", ":/x", ""},
      {"TOLVAR_EXEC_PREFIX", empty_value, ""},
      {"TOLVAR_EXEC_PREFIX", "./", "-L."},
      {"TOLVAR_EXEC_PREFIX", "sub/dir/", "-Lsub/dir"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::string label = c.variable + "=" + (c.value == empty_value ? "" : c.value);
    Env changed = env;
    changed[c.variable] = c.value;
    Result r = run(program, {"-v", "-###", "a.c"}, changed, dir.path, dir.path);
    EXPECT_EQ(r.exit_code(), 0) << label << "\n" << r.err;
    EXPECT_EQ(r.err.find("Reading specs from"), std::string::npos) << label << "\n"
                                                                   << r.err;
    EXPECT_EQ(r.err.find("-lFROM_CWD"), std::string::npos) << label;
    if (!c.library_dir.empty())
      EXPECT_NE(r.err.find(" " + c.library_dir + " "), std::string::npos) << label << "\n"
                                                                          << r.err;
  }

  // Named by the user, or found through an absolute directory, it is read.
  std::string here = dir.path + "/";
  struct Named {
    std::vector<std::string> args;
    Env env;
    std::string read;
  } named[] = {
      // clang-format off
      {{"-specs=specs"}, {{"LIBRARY_PATH", ":/x"}}, "specs"},
      {{"-specs=specs"}, {{"LIBRARY_PATH", "rel"}}, "specs"},
      {{"-B", "./"}, {}, "./specs"},
      {{}, {{"LIBRARY_PATH", here}}, here + "specs"},
      // clang-format on
  };
  for (const Named &n : named) {
    std::string label = testing::PrintToString(n.args);
    Env changed = env;
    for (const auto &[name, value] : n.env)
      changed[name] = value;
    std::vector<std::string> args = n.args;
    args.insert(args.end(), {"-v", "-###", "a.c"});
    Result r = run(program, args, changed, dir.path, dir.path);
    EXPECT_NE(r.err.find("Reading specs from " + n.read + "\n"), std::string::npos)
        << label << "\n"
        << r.err;
    EXPECT_NE(r.err.find("-lFROM_CWD"), std::string::npos) << label;
  }
}

// The same for a file that a user's specs file includes. Not found, an
// %include reads the name as written (here only the file in the working
// directory is there under its bare name) and an %include_noerr passes it
// by; a found path would end in "/" and the name.
TEST_F(InstallTree, NoIncludedSpecsFileFromARelativeDirectoryOfTheEnvironment) {
  std::string program = make_tree("tree");
  for (const char *name : {"cwd.specs", "rel/rel.specs", "sub/dir/sub.specs"})
    dir.write(name, "*lib:\n-lFROM_ENV_DIR\n\n");
  dir.write("a.c", "");
  std::string user = dir.at("user.specs");
  struct Case {
    std::string variable;
    std::string value;
    std::string file; // where the file lies, from the working directory
  } cases[] = {
      // clang-format off
      {"LIBRARY_PATH", ":/x", "cwd.specs"},
      {"LIBRARY_PATH", ".:/x", "cwd.specs"},
      {"LIBRARY_PATH", empty_value, "cwd.specs"},
      {"LIBRARY_PATH", "rel:/x", "rel/rel.specs"},
      {"LIBRARY_PATH", "sub/dir", "sub/dir/sub.specs"},
      {"LPATH", "rel", "rel/rel.specs"},
      {"TOLVAR_EXEC_PREFIX", "./", "cwd.specs"},
      {"TOLVAR_EXEC_PREFIX", "sub/dir/", "sub/dir/sub.specs"},
      // clang-format on
  };
  for (const Case &c : cases) {
    std::string name = fs::path(c.file).filename().string();
    bool here = name == c.file;
    for (bool noerr : {false, true}) {
      std::string directive = noerr ? "%include_noerr" : "%include";
      std::string label =
          c.variable + "=" + (c.value == empty_value ? "" : c.value) + " " + directive;
      dir.write("user.specs", directive + " <" + name + ">\n");
      Env changed = env;
      changed[c.variable] = c.value;
      Result r = run(program, {"-specs=" + user, "-v", "-###", "a.c"}, changed, dir.path,
                     dir.path);
      EXPECT_EQ(r.err.find("/" + name + "\n"), std::string::npos) << label << "\n"
                                                                  << r.err;
      if (noerr) {
        EXPECT_EQ(r.exit_code(), 0) << label << "\n" << r.err;
        EXPECT_EQ(r.err.find("-lFROM_ENV_DIR"), std::string::npos) << label;
      } else if (here) {
        EXPECT_EQ(r.exit_code(), 0) << label << "\n" << r.err;
        EXPECT_NE(r.err.find("Reading specs from " + name + "\n"), std::string::npos)
            << label << "\n"
            << r.err;
      } else {
        EXPECT_EQ(r.exit_code(), 1) << label << "\n" << r.err;
        EXPECT_NE(r.err.find("cannot read spec file '" + name + "'"), std::string::npos)
            << label << "\n"
            << r.err;
      }
    }
  }

  // Through -B or an absolute directory, both directives read it.
  struct Found {
    std::vector<std::string> args;
    Env env;
    std::string read;
  } found[] = {
      // clang-format off
      {{"-B", "rel/"}, {}, "rel/rel.specs"},
      {{}, {{"LIBRARY_PATH", dir.at("sub/dir")}}, dir.at("sub/dir/sub.specs")},
      // clang-format on
  };
  for (const Found &f : found) {
    for (const char *directive : {"%include", "%include_noerr"}) {
      std::string label = testing::PrintToString(f.args) + " " + directive;
      dir.write("user.specs", std::string(directive) + " <" +
                                  fs::path(f.read).filename().string() + ">\n");
      Env changed = env;
      for (const auto &[name, value] : f.env)
        changed[name] = value;
      std::vector<std::string> args = f.args;
      args.insert(args.end(), {"-specs=" + user, "-v", "-###", "a.c"});
      Result r = run(program, args, changed, dir.path, dir.path);
      EXPECT_EQ(r.exit_code(), 0) << label << "\n" << r.err;
      EXPECT_NE(r.err.find("Reading specs from " + f.read + "\n"), std::string::npos)
          << label << "\n"
          << r.err;
      EXPECT_NE(r.err.find("-lFROM_ENV_DIR"), std::string::npos) << label;
    }
  }
}
