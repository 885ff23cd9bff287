// The built tolvar-ar, tolvar-nm and tolvar-ranlib, run end to end: against
// a recording stand-in tool, against this machine's GNU and LLVM archive
// tools, and from a relocated installation tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

const std::string wrapper_ar = TOLVAR_AR_PATH;
const std::string wrapper_nm = TOLVAR_NM_PATH;
const std::string wrapper_ranlib = TOLVAR_RANLIB_PATH;
const std::string target = TOLVAR_TARGET_TRIPLET;
const std::string version = TOLVAR_VERSION;

// "ar" for .../tolvar-ar.
std::string tool_of(const std::string &wrapper) {
  return fs::path(wrapper).filename().string().substr(strlen("tolvar-"));
}

std::string resolved(const std::string &path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  return ec ? "(unresolvable) " + path : p.string();
}

struct WrapperTest : testing::Test {
  ScratchDir dir;
  std::string tmpdir = dir.at("tmp");
  std::string loud = dir.at("loud");
  std::string standin = dir.at("standin");
  std::string log = dir.at("log");

  void SetUp() override {
    fs::create_directories(tmpdir);
    for (const char *tool : {"ar", "nm", "ranlib"}) {
      make_executable(loud + "/" + tool, loud_script);
      make_executable(standin + "/" + tool, recorder_script);
    }
  }

  Env env(Env extra = {}) const {
    Env e = {{"PATH", loud + ":/usr/bin:/bin"},
             {"TMPDIR", tmpdir},
             {"TMP", ""},
             {"TEMP", ""},
             {"TOLVAR_EXEC_PREFIX", ""},
             {"STANDIN_LOG", log},
             {"STANDIN_ACTION", ""}};
    for (auto &[k, v] : extra)
      e[k] = v;
    return e;
  }

  Result wrap(const std::string &program, const std::vector<std::string> &args,
              Env extra = {}, const std::string &cwd = "") {
    return run(program, args, env(std::move(extra)), dir.path, cwd);
  }

  // What the stand-in was given, its own name first.
  std::vector<std::string> recorded_args() const {
    return split_nul(read_file(log + ".args"));
  }

  std::vector<std::string> temp_files_left() const {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(tmpdir))
      names.push_back(e.path().filename().string());
    return names;
  }
};

// --- arguments as the tool receives them ------------------------------------

TEST_F(WrapperTest, ArgumentsReachTheTool) {
  std::string b = standin + "/";
  struct Case {
    const std::string *program;
    std::vector<std::string> args;
    std::vector<std::string> tool_args;
  } cases[] = {
      {&wrapper_ar, {"-B", b, "rcs", "lib.a", "x.o"}, {"-rcs", "lib.a", "x.o"}},
      {&wrapper_ar, {"-B", b, "-t", "lib.a"}, {"-t", "lib.a"}},
      {&wrapper_ar, {"-B", b}, {}},
      {&wrapper_ar, {"-B" + b, "t", "-Bkept", "x"}, {"-t", "-Bkept", "x"}},
      {&wrapper_ar, {"t", "lib.a", "-B", b}, {"-t", "lib.a"}},
      {&wrapper_ar, {"-B", b, "", "x"}, {"-", "x"}},
      {&wrapper_nm, {"-B", b, "rcs", "x.o", "-B", "y"}, {"rcs", "x.o", "-B", "y"}},
      {&wrapper_nm, {"-B", b, "@no-such-file"}, {"@no-such-file"}},
      {&wrapper_ranlib, {"-B" + b, "lib.a"}, {"lib.a"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(*c.program + " " + testing::PrintToString(c.args));
    Result r = wrap(*c.program, c.args);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(resolved(got[0]), resolved(standin + "/" + tool_of(*c.program)));
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), c.tool_args);
    EXPECT_TRUE(temp_files_left().empty());
    fs::remove(log + ".args");
  }
}

TEST_F(WrapperTest, DirectorySpellingsOfB) {
  // "-B." must search "./", not ".ar"; a directory without its '/' gets one.
  make_executable(dir.at(".ar"), loud_script);
  struct Case {
    std::vector<std::string> args;
    std::string cwd;
    std::string tool_name;
  } cases[] = {
      {{"-B.", "t"}, standin, "./ar"},
      {{"-B", ".", "t"}, standin, "./ar"},
      {{"-B", standin, "t"}, "", standin + "/ar"},
      {{"-B" + standin + "/", "t"}, "", standin + "/ar"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = wrap(wrapper_ar, c.args, {}, c.cwd);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], c.tool_name);
    EXPECT_EQ(got[1], "-t");
  }
}

// An expanded response file reaches the tool as one new @file, written one
// argument a line with backslash escapes, and removed after the run.
TEST_F(WrapperTest, ResponseFilesAreRewrittenIntoOneTemporaryFile) {
  dir.write("inner.rsp", "from-inner 'two words'\n");
  std::string inner = "@" + dir.at("inner.rsp");
  struct Case {
    const std::string *program;
    std::string rsp;                        // contents of the caller's response file
    std::vector<std::string> before, after; // arguments around it
    std::string written;                    // what the tool's @file must hold
  } cases[] = {
      {&wrapper_nm, "x.o", {}, {}, "x.o\n"},
      {&wrapper_nm,
       "'a b' \"q\\\"uote\" back\\\\slash it\\'s \"\" tab\\\tx",
       {"first"},
       {"last"},
       "first\na\\ b\nq\\\"uote\nback\\\\slash\nit\\'s\n\"\"\ntab\\\tx\nlast\n"},
      {&wrapper_nm, "line\\\nbreak", {}, {}, "line\\\nbreak\n"},
      {&wrapper_nm, "a " + inner + " z", {}, {}, "a\nfrom-inner\ntwo\\ words\nz\n"},
      // The key-letter fix-up applies to the expanded arguments.
      {&wrapper_ar, "rcs lib.a x.o", {}, {}, "-rcs\nlib.a\nx.o\n"},
      {&wrapper_ar, "lib.a x.o", {"t"}, {}, "-t\nlib.a\nx.o\n"},
      // Blank only: the @ argument simply goes away.
      {&wrapper_nm, "  \n\t ", {"x"}, {}, "x\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rsp);
    std::string rsp = dir.write("args.rsp", c.rsp);
    std::vector<std::string> args = {"-B", standin};
    args.insert(args.end(), c.before.begin(), c.before.end());
    args.push_back("@" + rsp);
    args.insert(args.end(), c.after.begin(), c.after.end());
    Result r = wrap(*c.program, args);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].rfind("@" + tmpdir + "/cc", 0), 0u) << got[1];
    EXPECT_EQ(read_file(log + ".rsp"), c.written);
    EXPECT_EQ(read_file(log + ".mode"), "600\n");
    EXPECT_TRUE(temp_files_left().empty());
  }
}

TEST_F(WrapperTest, ExitStatusIsTheTools) {
  std::string rsp = dir.write("args.rsp", "x.o");
  for (int code : {0, 1, 3, 255}) {
    for (bool with_rsp : {false, true}) {
      SCOPED_TRACE(std::to_string(code) + (with_rsp ? " with @file" : ""));
      Result r = wrap(wrapper_nm, {"-B", standin, with_rsp ? "@" + rsp : "x.o"},
                      {{"STANDIN_ACTION", "exit:" + std::to_string(code)}});
      EXPECT_EQ(r.exit_code(), code);
      EXPECT_EQ(r.err, "");
      // The temporary response file goes also when the tool failed.
      EXPECT_TRUE(temp_files_left().empty());
    }
  }
}

// On a full disk the response file cannot be written whole: the wrapper
// says so, exits 1 and leaves no part of it, and the tool never runs.
TEST_F(WrapperTest, ResponseFileThatCannotBeWrittenIsDeleted) {
  std::string words;
  for (int i = 0; i < 2000; i++)
    words += "archive-member-number-" + std::to_string(i) + ".o\n";
  std::string rsp = dir.write("big.rsp", words);
  Result r = run("/bin/sh", with_small_file_limit(wrapper_nm, {"-B", standin, "@" + rsp}),
                 env(), dir.path);
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err.rfind("Cannot write to temporary file " + tmpdir + "/cc", 0), 0u)
      << r.err;
  EXPECT_TRUE(temp_files_left().empty());
  EXPECT_FALSE(fs::exists(log + ".args"));
}

// TMPDIR on a file system without an inode left: the response file cannot
// be made. The wrapper says so and exits with status 1, no signal, and the
// tool never runs.
TEST_F(WrapperTest, ResponseFileThatCannotBeMadeEndsWithStatusOne) {
  std::string rsp = dir.write("args.rsp", "x.o");
  SmallFsRun got = run_on_small_tmpfs(tmpdir, 1, [&] {
    Result r = wrap(wrapper_nm, {"-B", standin, "@" + rsp});
    return std::to_string(r.status) + "\n" + r.err + "left:\n" + listing(tmpdir);
  });
  if (!got.unavailable.empty())
    GTEST_SKIP() << "no small file system on this machine: " << got.unavailable;
  EXPECT_EQ(got.text, std::to_string(1 << 8) + "\nCannot create temporary file in " +
                          tmpdir + "/: No space left on device\nleft:\n");
  EXPECT_FALSE(fs::exists(log + ".args"));
}

// The message names the tool's path, its control bytes and bytes that are
// not UTF-8 escaped so that they never reach the terminal.
TEST_F(WrapperTest, ToolKilledBySignal) {
  std::string rsp = dir.write("args.rsp", "x.o");
  std::string tool = standin + "/nm";
  std::string odd = dir.at("t\xc3\xa9l\x1b]0;title\x07\n\xff");
  make_executable(odd + "/nm", recorder_script);
  std::string odd_shown = dir.at("t\xc3\xa9l\\x1b]0;title\\x07\\x0a\\xff") + "/nm";
  struct Case {
    std::string b, action, line;
  } cases[] = {
      {standin, "signal:SEGV",
       tool + " terminated with signal 11 [Segmentation fault]\n"},
      {standin, "signal:TERM", tool + " terminated with signal 15 [Terminated]\n"},
      {standin, "signal:KILL", tool + " terminated with signal 9 [Killed]\n"},
      {odd, "signal:SEGV",
       odd_shown + " terminated with signal 11 [Segmentation fault]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    Result r = wrap(wrapper_nm, {"-B", c.b, "@" + rsp}, {{"STANDIN_ACTION", c.action}});
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.err, c.line);
    EXPECT_TRUE(temp_files_left().empty());
  }
}

// A tool that is found but cannot be started is named the same way, its
// odd bytes escaped, with the step that failed and the system's reason: a
// file no loader takes, a script whose interpreter is missing.
TEST_F(WrapperTest, ToolThatCannotStartIsNamedEscapedWithTheReason) {
  std::string plain = dir.at("plain");
  std::string odd = dir.at("t\xc3\xa9l\x1b]0;title\x07\n\xff");
  std::string odd_shown = dir.at("t\xc3\xa9l\\x1b]0;title\\x07\\x0a\\xff") + "/nm";
  struct Case {
    const char *content, *reason;
  } cases[] = {
      {"\x7f"
       "ELF, but nothing a loader takes",
       "Exec format error"},
      {"#!/no/such/interpreter\n", "No such file or directory"},
  };
  for (const Case &c : cases) {
    for (const std::string &d : {plain, odd})
      make_executable(d + "/nm", c.content);
    for (const auto &[b, shown] :
         {std::pair{plain, plain + "/nm"}, std::pair{odd, odd_shown}}) {
      SCOPED_TRACE(shown + " " + c.reason);
      Result r = wrap(wrapper_nm, {"-B", b, "x.o"});
      EXPECT_EQ(r.exit_code(), 1);
      EXPECT_EQ(r.err, "Error running " + shown + ": posix_spawnp: " + c.reason + "\n");
    }
  }
}

// Interrupted while the tool runs from the temporary response file: the
// file goes, and the wrapper dies of the same signal.
TEST_F(WrapperTest, InterruptedWrapperRemovesItsResponseFile) {
  std::string rsp = dir.write("args.rsp", std::string(400000, 'x') + " y.o");
  std::string go = dir.at("go");
  struct Case {
    int sig;
    bool to_group; // as Ctrl-C sends it, to the tool as well
  } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    fs::remove(log + ".running");
    Started s = start(wrapper_nm, {"-B", standin, "@" + rsp},
                      env({{"STANDIN_ACTION", "wait:" + go}}), dir.path);
    ASSERT_GT(s.pid, 0);
    for (int i = 0; i < 3000 && !fs::exists(log + ".running"); ++i)
      usleep(10000);
    ASSERT_TRUE(fs::exists(log + ".running"));
    ASSERT_EQ(temp_files_left().size(), 1u);

    kill(c.to_group ? -s.pid : s.pid, c.sig);
    Result r = finish(s);
    // A tool the signal did not reach is stopped here.
    kill(-s.pid, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == c.sig)
        << "status " << r.status;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(temp_files_left().empty());
  }
}

// Under nohup the hang-up stays ignored: the run goes on to its end.
TEST_F(WrapperTest, IgnoredHangUpStaysIgnored) {
  std::string rsp = dir.write("args.rsp", "x.o");
  std::string go = dir.at("go");
  Started s = start(wrapper_nm, {"-B", standin, "@" + rsp},
                    env({{"STANDIN_ACTION", "wait:" + go}}), dir.path, "", SIGHUP);
  ASSERT_GT(s.pid, 0);
  for (int i = 0; i < 3000 && !fs::exists(log + ".running"); ++i)
    usleep(10000);
  kill(s.pid, SIGHUP);
  std::ofstream(go).close();
  Result r = finish(s);
  EXPECT_EQ(r.exit_code(), 0) << "status " << r.status;
  EXPECT_TRUE(temp_files_left().empty());
}

TEST_F(WrapperTest, ToolDumpingCore) {
  std::string cores = dir.at("cores");
  fs::create_directories(cores);
  Result r = wrap(wrapper_nm, {"-B", standin, "x.o"},
                  {{"STANDIN_ACTION", "core"}, {"STANDIN_CORE_DIR", cores}});
  EXPECT_EQ(r.exit_code(), 1);
  // Whether a core is written is the system's choice: the message must
  // agree with what happened.
  bool dumped = !fs::is_empty(cores);
  EXPECT_EQ(r.err, standin + "/nm terminated with signal 11 [Segmentation fault]" +
                       (dumped ? ", core dumped" : "") + "\n");
}

// --- refusals ------------------------------------------------------------------

TEST_F(WrapperTest, TrailingBPrintsUsage) {
  for (const std::string *program : {&wrapper_ar, &wrapper_nm, &wrapper_ranlib}) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-B"}, std::vector<std::string>{"x", "-B"}}) {
      SCOPED_TRACE(*program + " " + testing::PrintToString(args));
      Result r = wrap(*program, args);
      EXPECT_EQ(r.exit_code(), 1);
      EXPECT_EQ(r.err, "Usage: tolvar-ar [-B prefix] ar arguments ...\n");
      EXPECT_FALSE(fs::exists(log + ".args"));
    }
  }
}

TEST_F(WrapperTest, MissingToolIsReported) {
  std::string empty = dir.at("empty");
  fs::create_directories(empty);
  for (const std::string *program : {&wrapper_ar, &wrapper_nm, &wrapper_ranlib}) {
    SCOPED_TRACE(*program);
    std::string tool = tool_of(*program);
    Result r = wrap(*program, {"-B", empty, "x"}, {{"PATH", empty}});
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.err, *program + ": Cannot find binary '" + tool + "'\n");
  }
}

TEST_F(WrapperTest, SelfIncludingResponseFileStops) {
  std::string rsp = dir.at("self.rsp");
  dir.write("self.rsp", "x @" + rsp);
  Result r = wrap(wrapper_nm, {"-B", standin, "@" + rsp});
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_EQ(r.err, wrapper_nm + ": error: too many @-files encountered\n");
  EXPECT_FALSE(fs::exists(log + ".args"));
  EXPECT_TRUE(temp_files_left().empty());
}

// --- relocation -----------------------------------------------------------------

// A copy of an installation: Q/bin/, Q/lib/tolvar/T/V/ and the target tool
// directories the wrapper searches below it.
struct RelocationTest : WrapperTest {
  std::string exec_tools(const std::string &q) const { return q + "/" + target + "/bin"; }
  std::string libexec_tools(const std::string &q) const {
    return q + "/libexec/tolvar/" + target + "/" + version;
  }
  void make_tree(const std::string &q) const {
    fs::create_directories(q + "/bin");
    fs::create_directories(q + "/lib/tolvar/" + target + "/" + version);
    fs::create_directories(libexec_tools(q));
    fs::create_directories(exec_tools(q));
  }
};

TEST_F(RelocationTest, ExecPrefixVariableLocatesTheTools) {
  std::string q = dir.at("q");
  make_tree(q);
  make_executable(exec_tools(q) + "/nm", recorder_script);
  make_executable(libexec_tools(q) + "/nm", recorder_script);
  make_executable(libexec_tools(q) + "/ranlib", recorder_script);
  struct Case {
    const std::string *program;
    std::string expected; // the tool that ran, resolved
  } cases[] = {
      // The target's bin directory comes before libexec.
      {&wrapper_nm, exec_tools(q) + "/nm"},
      {&wrapper_ranlib, libexec_tools(q) + "/ranlib"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(*c.program);
    fs::remove(log + ".args");
    Result r = wrap(*c.program, {"x.o"}, {{"TOLVAR_EXEC_PREFIX", q + "/bin/"}});
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(resolved(got[0]), resolved(c.expected));
  }
  // Nothing in the tree: PATH is searched (and finds the loud tool).
  Result r = wrap(wrapper_ar, {"t"}, {{"TOLVAR_EXEC_PREFIX", q + "/bin/"}});
  EXPECT_EQ(r.exit_code(), 99);
  EXPECT_EQ(r.err, "unexpected tool: " + loud + "/ar\n");
  // -B still comes first.
  r = wrap(wrapper_nm, {"-B", standin, "x.o"}, {{"TOLVAR_EXEC_PREFIX", q + "/bin/"}});
  EXPECT_EQ(r.exit_code(), 0) << r.err;
  EXPECT_EQ(recorded_args()[0], standin + "/nm");
}

TEST_F(RelocationTest, ProgramLocationOrTheVariable) {
  std::string q = dir.at("q"), other = dir.at("other"), links = dir.at("links");
  make_tree(q);
  make_tree(other);
  make_executable(exec_tools(q) + "/nm", recorder_script);
  make_executable(exec_tools(other) + "/nm", recorder_script);
  std::string copy = q + "/bin/tolvar-nm";
  fs::copy_file(wrapper_nm, copy);
  fs::permissions(copy, fs::perms(0755));
  fs::create_directories(links + "/bin");
  fs::create_symlink(copy, links + "/bin/tolvar-nm");

  struct Case {
    std::string program;
    std::string exec_prefix;
    std::string expected; // resolved tool, or "" for none found in a tree
  } cases[] = {
      {copy, "", exec_tools(q) + "/nm"},
      // The variable wins over the program's own location.
      {copy, other + "/bin/", exec_tools(other) + "/nm"},
      // A symbolic link relocates from its target.
      {links + "/bin/tolvar-nm", "", exec_tools(q) + "/nm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program + " " + c.exec_prefix);
    fs::remove(log + ".args");
    Result r = wrap(c.program, {"x.o"}, {{"TOLVAR_EXEC_PREFIX", c.exec_prefix}});
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(resolved(got[0]), resolved(c.expected));
  }
}

// An installation made by the build's own install step, into a prefix
// other than the configured one: its target tool directories exist and
// are searched, bin/ of the target before libexec.
TEST_F(RelocationTest, InstalledProgramsFindTheirTools) {
  ScratchDir build_scratch(TOLVAR_BINARY_DIR);
  std::string q = build_scratch.at("prefix");
  Result install = run(CMAKE_COMMAND, {"--install", TOLVAR_BINARY_DIR, "--prefix", q},
                       env(), dir.path);
  ASSERT_EQ(install.exit_code(), 0) << install.out << install.err;
  EXPECT_TRUE(fs::is_directory(q + "/lib/tolvar/" + target + "/" + version));
  ASSERT_TRUE(fs::is_directory(exec_tools(q)));
  ASSERT_TRUE(fs::is_directory(libexec_tools(q)));
  make_executable(exec_tools(q) + "/nm", recorder_script);
  make_executable(libexec_tools(q) + "/nm", recorder_script);
  make_executable(libexec_tools(q) + "/ranlib", recorder_script);
  struct Case {
    std::string program;
    std::string expected; // the tool that ran, resolved
  } cases[] = {
      {q + "/bin/tolvar-nm", exec_tools(q) + "/nm"},
      {q + "/bin/tolvar-ranlib", libexec_tools(q) + "/ranlib"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    fs::remove(log + ".args");
    Result r = wrap(c.program, {"x.o"});
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(resolved(got[0]), resolved(c.expected));
  }

  // TOLVAR_EXEC_PREFIX as the driver exports it to the programs it runs
  // (the exec prefix), or as the installation's bin/ directory; the
  // wrappers that read it are the build's, outside the tree.
  make_executable(exec_tools(q) + "/ar", recorder_script);
  struct VariableCase {
    const std::string *program;
    std::string exec_prefix;
    std::string expected;
  } variable_cases[] = {
      {&wrapper_ar, q + "/bin/../lib/tolvar/", exec_tools(q) + "/ar"},
      {&wrapper_ar, q + "/lib/tolvar/", exec_tools(q) + "/ar"},
      {&wrapper_ar, q + "/lib/tolvar", exec_tools(q) + "/ar"},
      {&wrapper_ar, q + "/bin/", exec_tools(q) + "/ar"},
      {&wrapper_ranlib, q + "/bin/../lib/tolvar/", libexec_tools(q) + "/ranlib"},
      {&wrapper_ranlib, q + "/bin/", libexec_tools(q) + "/ranlib"},
  };
  for (const VariableCase &c : variable_cases) {
    SCOPED_TRACE(*c.program + " with " + c.exec_prefix);
    fs::remove(log + ".args");
    Result r = wrap(*c.program, {"x.o"}, {{"TOLVAR_EXEC_PREFIX", c.exec_prefix}});
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::vector<std::string> got = recorded_args();
    EXPECT_EQ(got.size(), 2u);
    if (!got.empty())
      EXPECT_EQ(resolved(got[0]), resolved(c.expected));
  }
}

// Prefixes that lead nowhere, or fold away, leave the search to PATH (the
// loud tool) and the run ends; the empty variable is read within bounds.
TEST_F(RelocationTest, PrefixesLeadingNowhereFallBackToPath) {
  struct Case {
    std::vector<std::string> args;
    std::string exec_prefix;
  } cases[] = {
      {{"x.o"}, empty_value},
      {{"x.o"}, "x/"},
      {{"x.o"}, "x/../"},
      {{"x.o"}, "x/../lib/tolvar"},
      {{"x.o"}, "/"},
      {{"-B", "x/../", "x.o"}, ""},
      {{"-Bx/y/../../", "x.o"}, ""},
      {{"-B", "", "x.o"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " with " +
                 (c.exec_prefix == empty_value ? "(empty)" : c.exec_prefix));
    Started s = start(wrapper_nm, c.args, env({{"TOLVAR_EXEC_PREFIX", c.exec_prefix}}),
                      dir.path, dir.path);
    Result r = finish_within(s, std::chrono::seconds(20));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code(), 99);
    EXPECT_EQ(r.err, "unexpected tool: " + loud + "/nm\n");
  }
}

// --- this machine's archive tools -------------------------------------------

struct RealToolTest : WrapperTest {
  std::string gnu = dir.at("gnu"), llvm = dir.at("llvm");
  std::string work = dir.at("work");

  void SetUp() override {
    WrapperTest::SetUp();
    fs::create_directories(work);
    fs::create_directories(gnu);
    fs::create_directories(llvm);
    for (const char *tool : {"ar", "nm", "ranlib"}) {
      fs::create_symlink(std::string("/usr/bin/") + tool, gnu + "/" + tool);
      fs::create_symlink(std::string("/usr/bin/llvm-") + tool, llvm + "/" + tool);
    }
    compile("x.o", "int x_function(void) { return 1; }\n");
    compile("y.o", "int y_data = 2;\nint y_function(void) { return y_data; }\n");
  }

  void compile(const std::string &object, const std::string &source) {
    std::string c = dir.write("src/" + object + ".c", source);
    Result r = run("/usr/bin/clang", {"-c", "-O1", c, "-o", work + "/" + object}, env(),
                   dir.path);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
  }

  // The tool a -B directory holds, run directly. The link's own name is kept:
  // llvm-ar works as ranlib only under a name saying so.
  static std::string real(const std::string &flavour_dir, const std::string &tool) {
    return flavour_dir + "/" + tool;
  }
};

TEST_F(RealToolTest, ArchivesMatchTheToolsOwn) {
  // Member names holding blanks, quotes and backslashes, passed through a
  // response file in several quoting styles.
  fs::copy_file(work + "/x.o", work + "/a b.o");
  fs::copy_file(work + "/y.o", work + "/q\"u'o.o");
  fs::copy_file(work + "/x.o", work + "/back\\slash.o");
  std::string rsp = dir.write("members.rsp", "'a b.o' \"q\\\"u'o.o\"\n"
                                             "back\\\\slash.o  y.o\n");
  std::vector<std::string> members = {"a b.o", "q\"u'o.o", "back\\slash.o", "y.o"};

  for (const std::string *flavour : {&gnu, &llvm}) {
    SCOPED_TRACE(*flavour);
    std::string ar = real(*flavour, "ar");
    // Direct, with the key letters as ar documents them.
    Result direct = run(ar, {"rcD", "direct.a", "x.o", "y.o"}, env(), dir.path, work);
    ASSERT_EQ(direct.exit_code(), 0) << direct.err;
    std::vector<std::string> odd = {"rcD", "direct-odd.a"};
    odd.insert(odd.end(), members.begin(), members.end());
    direct = run(ar, odd, env(), dir.path, work);
    ASSERT_EQ(direct.exit_code(), 0) << direct.err;

    Result r =
        wrap(wrapper_ar, {"-B", *flavour, "rcD", "wrapped.a", "x.o", "y.o"}, {}, work);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    r = wrap(wrapper_ar, {"-B", *flavour, "rcD", "wrapped-odd.a", "@" + rsp}, {}, work);
    EXPECT_EQ(r.exit_code(), 0) << r.err;

    EXPECT_EQ(read_file(work + "/wrapped.a"), read_file(work + "/direct.a"));
    std::string odd_archive = read_file(work + "/wrapped-odd.a");
    EXPECT_FALSE(odd_archive.empty());
    EXPECT_EQ(odd_archive, read_file(work + "/direct-odd.a"));
    EXPECT_TRUE(temp_files_left().empty());
    for (const char *a : {"direct.a", "direct-odd.a", "wrapped.a", "wrapped-odd.a"})
      fs::remove(work + "/" + a);
  }
}

TEST_F(RealToolTest, RanlibMatchesTheToolsOwn) {
  for (const std::string *flavour : {&gnu, &llvm}) {
    SCOPED_TRACE(*flavour);
    // An archive without a symbol index, in two copies.
    Result r = run(real(*flavour, "ar"), {"qcSD", "plain.a", "x.o", "y.o"}, env(),
                   dir.path, work);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    fs::copy_file(work + "/plain.a", work + "/wrapped.a");
    r = run(real(*flavour, "ranlib"), {"-D", "plain.a"}, env(), dir.path, work);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    r = wrap(wrapper_ranlib, {"-B", *flavour, "-D", "wrapped.a"}, {}, work);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    std::string indexed = read_file(work + "/plain.a");
    EXPECT_EQ(read_file(work + "/wrapped.a"), indexed);
    fs::remove(work + "/plain.a");
    fs::remove(work + "/wrapped.a");
  }
}

TEST_F(RealToolTest, NmOutputAndStatusMatchTheToolsOwn) {
  std::string rsp = dir.write("nm.rsp", "x.o y.o");
  for (const std::string *flavour : {&gnu, &llvm}) {
    struct Case {
      std::vector<std::string> args;
      std::vector<std::string> wrapped_args;
    } cases[] = {
        {{"x.o", "y.o"}, {"x.o", "y.o"}},
        {{"-g", "x.o", "y.o"}, {"-g", "@" + rsp}},
        {{"missing.o"}, {"missing.o"}},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(*flavour + " " + testing::PrintToString(c.args));
      Result direct = run(real(*flavour, "nm"), c.args, env(), dir.path, work);
      std::vector<std::string> args = {"-B", *flavour};
      args.insert(args.end(), c.wrapped_args.begin(), c.wrapped_args.end());
      Result r = wrap(wrapper_nm, args, {}, work);
      EXPECT_EQ(r.status, direct.status);
      EXPECT_EQ(r.out, direct.out);
      EXPECT_TRUE(temp_files_left().empty());
    }
  }
}

TEST_F(RealToolTest, FailingToolThroughResponseFileLeavesNoTemporaryFile) {
  std::string rsp = dir.write("bad.rsp", "rc lib.a missing.o");
  for (const std::string *flavour : {&gnu, &llvm}) {
    SCOPED_TRACE(*flavour);
    Result direct =
        run(real(*flavour, "ar"), {"rc", "direct.a", "missing.o"}, env(), dir.path, work);
    Result r = wrap(wrapper_ar, {"-B", *flavour, "@" + rsp}, {}, work);
    EXPECT_NE(direct.exit_code(), 0);
    EXPECT_EQ(r.exit_code(), direct.exit_code());
    EXPECT_TRUE(temp_files_left().empty());
  }
}

} // namespace
