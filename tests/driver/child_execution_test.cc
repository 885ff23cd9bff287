// Running commands: program lookup, pipelines, the -v and -### echo,
// -wrapper, -time, and how children's statuses and signals end the driver.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/child_execution.h"
#include "driver/driver.h"
#include "driver/spec_interpreter.h"
#include "support/alloc.h"
#include "support/platform/arg_string_limit.h"
#include "tests/driver/start_up.h"
#include "tests/support/scratch_dir.h"

namespace {

// A scratch directory of stand-in programs, found through -B.
struct Scratch {
  std::string dir;
  Scratch() {
    std::string pattern = scratch_parent() + "/childexecXXXXXX";
    dir = mkdtemp(pattern.data());
    // Records its words, one bracketed line per run, written at once so
    // that stages running together do not interleave.
    program(
        "rec",
        "l=; for a in \"$0\" \"$@\"; do l=\"$l[$a]\"; done; printf '%s\\n' \"$l\" >> " +
            dir + "/log");
    program("exit3", "exit 3");
    program("segv", "kill -SEGV $$");
    program("killed", "kill -KILL $$");
    program("termed", "kill -TERM $$");
    program("flood", "while :; do echo flood || exit 0; done");
    program("takeone", "read line");
    program("busy", "i=0; while [ $i -lt 30000 ]; do i=$((i+1)); done");
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  void program(const std::string &name, const std::string &body) const {
    std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

struct Ran {
  int code; // the driver's exit code, or 128 + a signal that ended it
  std::string err;
};

// Starts the driver on ARGS (with -B on the scratch directory) in a child
// process, runs WORDS as one spec command and exits with the driver's exit
// code, counting a failed command as an error as the per-input step does.
Ran drive(const Scratch &s, std::vector<std::string> args,
          const std::vector<std::string> &words, const Vars &vars = {}) {
  std::string err_name = s.dir + "/err";
  args.insert(args.begin(), "-B" + s.dir + "/");
  int status = driver_child(err_name, args, vars, [&] {
    for (const std::string &w : words)
      spec_state.argbuf.safe_push(xstrdup(w.c_str()));
    if (execute() != 0)
      global_dc->kind_counts[DIAG_ERROR]++;
    driver d(false, false);
    return d.get_exit_code();
  });
  Ran run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          s.read("err")};
  unlink(err_name.c_str());
  return run;
}

TEST(Execute, StatusesAndSignalsGiveTheExitCode) {
  Scratch s;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> words;
    int code;
    std::string err; // a line the driver must write; "" for no output at all
  } cases[] = {
      {{}, {"rec", "a"}, 0, ""},
      {{}, {"exit3"}, 1, ""},
      {{"-pass-exit-codes"}, {"exit3"}, 3, ""},
      {{},
       {"segv"},
       4,
       "tolvar: internal compiler error: Segmentation fault signal terminated "
       "program segv"},
      {{}, {"killed"}, 1, "tolvar: fatal error: Killed signal terminated program killed"},
      {{},
       {"termed"},
       1,
       "tolvar: fatal error: Terminated signal terminated program termed"},
      // The reader leaves after one line; the writer dies of SIGPIPE, silently.
      {{"-pipe"}, {"flood", "|", "takeone"}, 2, ""},
      {{}, {"exit3", "|", "rec"}, 1, ""},
      // A stage without a program (from a specs file) runs nothing.
      {{},
       {"rec", "a", "|", "|", "rec"},
       1,
       "tolvar: fatal error: empty command in a pipeline"},
      {{}, {"|", "rec"}, 1, "tolvar: fatal error: empty command in a pipeline"},
      {{}, {"rec", "|"}, 1, "tolvar: fatal error: empty command in a pipeline"},
      {{},
       {"no-such-program-here"},
       1,
       "tolvar: fatal error: cannot execute "
       "'no-such-program-here': "},
  };
  for (const Case &c : cases) {
    Ran run = drive(s, c.args, c.words);
    EXPECT_EQ(run.code, c.code) << c.words[0] << "\n" << run.err;
    if (c.err.empty())
      EXPECT_EQ(run.err, "") << c.words[0];
    else
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// A program the system refuses for a too long environment: the message
// names the variable to blame and its size, not the program. A word of the
// command's own that is too long keeps the system's own reason.
TEST(Execute, EnvironmentTooLongForTheSystemIsNamed) {
  Scratch s;
  size_t limit = arg_string_limit();
  if (limit == 0)
    GTEST_SKIP() << "this system has no limit on one environment string";
  std::string over(limit, 'x');
  // Several variables, each under the limit, over the whole room for a
  // program's strings (at most 6 MiB), TOLVAR_TEST_ENV_8 the largest.
  Vars many;
  for (int i = 0; i < 120; i++)
    many["TOLVAR_TEST_ENV_" + std::to_string(i)] =
        std::string(limit / 2 + (i == 8 ? 100 : 0), 'y');
  struct Case {
    std::string what;
    Vars vars;
    std::vector<std::string> words;
    std::string err; // the whole message
  } cases[] = {
      {"one variable",
       {{"TOLVAR_TEST_ENV", over}},
       {"rec", "a"},
       "tolvar: fatal error: environment variable 'TOLVAR_TEST_ENV' is " +
           std::to_string(limit + strlen("TOLVAR_TEST_ENV=") + 1) +
           " bytes, over the system's limit of " + std::to_string(limit) +
           " for one variable\ncompilation terminated.\n"},
      {"the whole environment",
       many,
       {"rec", "a"},
       "too long to start 'rec'; its largest variable, 'TOLVAR_TEST_ENV_8', is " +
           std::to_string(limit / 2 + 100 + strlen("TOLVAR_TEST_ENV_8=") + 1) +
           " bytes\ncompilation terminated.\n"},
      {"one word", {}, {"rec", over}, "cannot execute 'rec': posix_spawn"},
  };
  for (const Case &c : cases) {
    Ran run = drive(s, {}, c.words, c.vars);
    EXPECT_EQ(run.code, 1) << c.what;
    if (c.what == "one variable")
      EXPECT_EQ(run.err, c.err);
    else
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(s.read("log"), "") << c.what;
    std::filesystem::remove(s.dir + "/log");
  }
}

TEST(Execute, PipelineStagesRunTogetherAndFoundProgramsGetFullPaths) {
  Scratch s;
  Ran run = drive(s, {}, {"rec", "a", "|", "rec", "b"});
  EXPECT_EQ(run.code, 0) << run.err;
  std::string log = s.read("log");
  EXPECT_NE(log.find("[" + s.dir + "/rec][a]\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[" + s.dir + "/rec][b]\n"), std::string::npos) << log;
}

TEST(Execute, EchoUnderHashHashHashQuotesForTheShellAndRunsNothing) {
  Scratch s;
  Ran run = drive(s, {"-###"},
                  {"rec", "plain-1.o", "b c", "$x", "", "`id`", "q\"\\", "|", "rec"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err,
            "Using built-in specs.\n " + s.dir +
                "/rec plain-1.o \"b c\" \"\\$x\" \"\" \"\\`id\\`\" \"q\\\"\\\\\" |\n " +
                s.dir + "/rec\n");
  EXPECT_EQ(s.read("log"), "");
}

// The echoed line, run by the shell, gives the words the program receives.
TEST(Execute, EchoedLineRunByTheShellGivesTheSameWords) {
  Scratch s;
  std::vector<std::string> words = {"rec",       "b c",   "$HOME", "",
                                    "`echo no`", "q\"\\", "a'b"};
  Ran echo = drive(s, {"-###"}, words);
  ASSERT_EQ(drive(s, {}, words).code, 0);
  std::string direct = s.read("log");
  std::filesystem::remove(s.dir + "/log");
  std::ofstream(s.dir + "/line.sh") << echo.err;
  ASSERT_EQ(system(("/bin/sh " + s.dir + "/line.sh").c_str()), 0);
  EXPECT_EQ(s.read("log"), direct);
}

TEST(Execute, VerboseEchoesBareWordsAndRuns) {
  Scratch s;
  Ran run = drive(s, {"-v"}, {"rec", "b c", "", "$x"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.err.find(" " + s.dir + "/rec b c \"\" $x\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(s.read("log"), "[" + s.dir + "/rec][b c][][$x]\n");
}

TEST(Execute, WrapperRunsInFrontOfTheFoundProgram) {
  Scratch s;
  Ran run = drive(s, {"-wrapper", ",," + s.dir + "/rec,,--args,"}, {"exit3", "x"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(s.read("log"), "[" + s.dir + "/rec][--args][][" + s.dir + "/exit3][x]\n");
}

TEST(Execute, TimeReportsGoToStderrOrToTheFile) {
  Scratch s;
  Ran run = drive(s, {"-time"}, {"busy"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(testing::internal::RE::PartialMatch(
      run.err,
      testing::internal::RE("^# busy [0-9]+\\.[0-9][0-9] [0-9]+\\.[0-9][0-9]\n$")))
      << run.err;
  run = drive(s, {"-time=" + s.dir + "/times"}, {"busy", "a b", "$c", "d"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  std::string times = s.read("times");
  std::string tail = " busy \"a b\" \"\\$c\" d\n";
  ASSERT_GT(times.size(), tail.size()) << times;
  EXPECT_EQ(times.substr(times.size() - tail.size()), tail);
}

TEST(TempFiles, RecordedOnceDeletedNewestFirstDirectoriesKept) {
  Scratch s;
  std::string file = s.dir + "/t.o", dir = s.dir + "/sub";
  std::string text = child_result([&] {
    std::ofstream(file) << "x";
    std::filesystem::create_directory(dir);
    record_temp_file(file.c_str(), 1, 1);
    record_temp_file(file.c_str(), 1, 0);
    record_temp_file(dir.c_str(), 1, 0);
    delete_failure_queue();
    std::string after_failure = std::filesystem::exists(file) ? "kept" : "gone";
    std::ofstream(file) << "x";
    delete_temp_files();
    return after_failure + " " + (std::filesystem::exists(file) ? "kept" : "gone") + " " +
           (std::filesystem::is_directory(dir) ? "dir" : "nodir");
  });
  EXPECT_EQ(text, "gone gone dir");
}

// Temporary names whose random parts differ only in case are two files
// here: each queue keeps both, and both go.
TEST(TempFiles, NamesDifferingOnlyInCaseAreDifferentFiles) {
  Scratch s;
  std::string lower = s.dir + "/ccabcdef.o", upper = s.dir + "/ccABCDEF.o";
  std::string text = child_result([&] {
    std::string out;
    auto left = [&] {
      return std::string(std::filesystem::exists(lower) ? "l" : "-") +
             (std::filesystem::exists(upper) ? "U" : "-");
    };
    auto make = [&] {
      std::ofstream(lower) << "x";
      std::ofstream(upper) << "x";
    };
    make();
    for (const std::string &name : {lower, upper})
      record_temp_file(name.c_str(), 1, 1);
    delete_failure_queue();
    out += left() + " ";
    make();
    clear_failure_queue();
    delete_temp_files();
    out += left() + " ";
    // Kept by its exact name only.
    make();
    record_temp_file(lower.c_str(), 1, 0);
    record_temp_file(upper.c_str(), 1, 0);
    keep_temp_file("ccabcdef.o");
    keep_temp_file((s.dir + "/CCABCDEF.o").c_str());
    keep_temp_file(upper.c_str());
    delete_temp_files();
    return out + left();
  });
  EXPECT_EQ(text, "-- -- -U");
}

// Short queues are scanned and long ones indexed: at every length each
// name is queued once, kept by its exact name, and queued again after the
// queue was emptied.
TEST(TempFiles, QueuesOfEveryLengthQueueEachNameOnce) {
  Scratch s;
  for (int n : {1, 2, 15, 16, 17, 40, 300}) {
    SCOPED_TRACE(std::to_string(n) + " files");
    std::vector<std::string> names;
    for (int i = 0; i < n; i++)
      names.push_back(s.dir + "/cc" + std::to_string(i) + ".o");
    auto make = [&] {
      for (const std::string &name : names)
        std::ofstream(name) << "x";
    };
    auto left = [&] {
      std::string kept;
      for (int i = 0; i < n; i++)
        kept += std::filesystem::exists(names[i]) ? 'k' : '-';
      return kept;
    };
    std::string text = child_result([&] {
      make();
      // Each twice, as a compile and its link both name their outputs.
      for (const std::string &name : names)
        record_temp_file(name.c_str(), 1, 1);
      for (const std::string &name : names)
        record_temp_file(name.c_str(), 1, 0);
      for (int i = 0; i < n; i += 3)
        keep_temp_file(names[i].c_str());
      clear_failure_queue();
      delete_temp_files();
      std::string out = left() + " ";
      make();
      for (const std::string &name : names)
        record_temp_file(name.c_str(), 1, 0);
      delete_temp_files();
      out += left() + " ";
      make();
      for (int i = 1; i < n; i += 2)
        record_temp_file(names[i].c_str(), 0, 1);
      delete_failure_queue();
      clear_failure_queue();
      return out + left();
    });
    std::string kept_every_third, none(n, '-'), odd_deleted;
    for (int i = 0; i < n; i++) {
      kept_every_third += i % 3 == 0 ? 'k' : '-';
      odd_deleted += i % 2 == 0 ? 'k' : '-';
    }
    EXPECT_EQ(text, kept_every_third + " " + none + " " + odd_deleted);
    for (const std::string &name : names)
      unlink(name.c_str());
  }
}

// The handler deletes both queues and dies of the signal it caught.
TEST(TempFiles, FatalSignalDeletesAndDiesOfTheSignal) {
  Scratch s;
  std::string a = s.dir + "/a.s", b = s.dir + "/b.o";
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    record_temp_file(a.c_str(), 1, 0);
    record_temp_file(b.c_str(), 0, 1);
    signal(SIGTERM, fatal_signal);
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
}

} // namespace
