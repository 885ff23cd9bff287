// Pipelines of real child programs: wiring by pipes and by files, error
// streams, statuses and times, clean-up, and injected primitive failures.
#include "support/pex.h"
#include "support/pex_ops.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_tmpfs.h"

namespace {

// A child that hangs would hang the whole test: end it loudly instead.
struct Deadline {
  // alarm schedules SIGALRM after the given seconds, and its default action ends the whole test
  // process, so a stuck child cannot stall the run. Only one alarm is pending per process: a
  // second Deadline replaces the first, and either destructor cancels whatever alarm is pending.
  explicit Deadline(unsigned seconds) { alarm(seconds); }
  ~Deadline() { alarm(0); }
};

// A null-terminated argument vector over string literals.
struct Argv {
  // Owns the text of each argument; ptrs points into these strings, so words must not change once
  // ptrs is built.
  std::vector<std::string> words;
  // The char* view handed to the spawn calls, ending in a null pointer.
  std::vector<char *> ptrs;
  // ptrs is filled only after words is complete, so no later growth of words can move the strings
  // it points at.
  Argv(std::initializer_list<const char *> list) : words(list.begin(), list.end()) {
    for (auto &w : words)
      ptrs.push_back(w.data());
    // Exec-style argument and environment vectors must end in a null entry; the same type serves
    // for both in these tests.
    ptrs.push_back(nullptr);
  }
  // A copy would keep pointers into the source's strings. With the copy deleted, no move
  // constructor is declared either, so returning or initialising an Argv by value relies on C++17
  // guaranteed elision.
  Argv(const Argv &) = delete;
  // Valid only while this Argv lives.
  char *const *get() const { return ptrs.data(); }
};

// Reads until fread returns 0, at end of file or on error, and leaves the stream open for its
// owner to close.
std::string slurp(FILE *f) {
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  return text;
}

// Sorted so that results do not depend on directory order; tests use it to count leftover files
// after a pipeline is freed.
std::vector<std::string> entries(const std::string &dir) {
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Counts entries of /proc/self/fd, which include "." and ".." and the descriptor opendir itself
// holds. That constant extra cancels out, because callers only compare a count taken before with
// one taken after.
int open_descriptor_count() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  while (readdir(d))
    ++n;
  closedir(d);
  return n;
}

// The script runs under "sh -c" and is found by path search when the caller passes
// PEX_PATH_SEARCH.
Argv sh(const char *script) { return Argv{"sh", "-c", script}; }

// --- single programs -------------------------------------------------------

TEST(PexOne, ReturnsTheWaitStatus) {
  // exited says whether the shell ends normally with a code or is killed by a signal; "kill -SIG
  // $$" makes the shell signal itself.
  struct Case {
    const char *script;
    bool exited;
    int code_or_signal;
  } cases[] = {
      {"exit 0", true, 0},
      {"exit 3", true, 3},
      {"exit 255", true, 255},
      {"kill -TERM $$", false, SIGTERM},
      {"kill -SEGV $$", false, SIGSEGV},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    Argv argv = sh(c.script);
    int status = -1, err = -1;
    // A null return means success; otherwise the text names the failing step and err holds its
    // errno.
    const char *msg = pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH, "sh", argv.get(), "test",
                              nullptr, nullptr, &status, &err);
    ASSERT_EQ(msg, nullptr);
    if (c.exited) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.code_or_signal);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.code_or_signal);
    }
  }
}

TEST(PexOne, PathSearchOnlyWhenAsked) {
  Argv argv{"true"};
  int status, err;
  EXPECT_EQ(pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH, "true", argv.get(), "t", nullptr,
                    nullptr, &status, &err),
            nullptr);
  // Without PEX_PATH_SEARCH the bare name "true" is taken as a path from the current directory, so
  // the spawn fails with ENOENT. The reported step is posix_spawn, while the path-searching form
  // reports posix_spawnp.
  const char *msg =
      pex_one(PEX_FINAL_STAGE, "true", argv.get(), "t", nullptr, nullptr, &status, &err);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg, "posix_spawn");
  EXPECT_EQ(err, ENOENT);

  msg = pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH, "no-such-program-here", argv.get(),
                "t", nullptr, nullptr, &status, &err);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg, "posix_spawnp");
  EXPECT_EQ(err, ENOENT);
}

TEST(PexOne, FailedStartLeaksNoDescriptor) {
  ScratchDir dir;
  Argv argv{"x"};
  // Counted before the call, so any descriptor for the output or error file that stays open after
  // the failed start would show as a difference.
  int before = open_descriptor_count();
  int status, err;
  // Output and error files are opened before the start fails.
  EXPECT_NE(pex_one(PEX_FINAL_STAGE, dir.at("missing").c_str(), argv.get(), "t",
                    dir.at("out").c_str(), dir.at("err").c_str(), &status, &err),
            nullptr);
  EXPECT_EQ(open_descriptor_count(), before);
}

TEST(PexRun, EnvironmentIsTheCallersOrTheGivenOne) {
  ScratchDir dir;
  Argv argv = sh("echo \"[$PEX_TEST_VALUE]\"");
  std::string out = dir.at("out");
  // The last argument 1 overwrites any value already set, so the child must see "inherited"
  // through the caller's environment.
  setenv("PEX_TEST_VALUE", "inherited", 1);
  int status, err;
  ASSERT_EQ(pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH, "sh", argv.get(), "t", out.c_str(),
                    nullptr, &status, &err),
            nullptr);
  EXPECT_EQ(read_file(out), "[inherited]\n");
  unsetenv("PEX_TEST_VALUE");

  // An Argv doubles as the null-terminated environment vector. PATH is supplied although "/bin/sh"
  // is given as an absolute path and no path search is asked for.
  Argv env{"PEX_TEST_VALUE=given", "PATH=/usr/bin:/bin"};
  pex_pipeline *obj = pex_init(0, "t", nullptr);
  ASSERT_EQ(pex_run_in_environment(obj, PEX_FINAL_STAGE, "/bin/sh", argv.get(), env.get(),
                                   out.c_str(), nullptr, &err),
            nullptr);
  // pex_get_status returns 1 on success; it also reaps the child before the file is read.
  ASSERT_EQ(pex_get_status(obj, 1, &status), 1);
  pex_free(obj);
  EXPECT_EQ(read_file(out), "[given]\n");
}

// --- output and error streams ----------------------------------------------

TEST(PexRun, OutputAndErrorFiles) {
  ScratchDir dir;
  // dir.write returns the path it wrote; the old content does not matter, because each case
  // truncates both files first.
  std::string out = dir.write("out", "old\n");
  std::string errf = dir.write("err", "old\n");
  Argv argv = sh("echo to-out; echo to-err >&2");
  struct Case {
    int flags;
    const char *want_out;
    const char *want_err;
  } cases[] = {
      {0, "to-out\n", "to-err\n"},
      {PEX_APPEND_STDOUT, "to-out\nto-out\n", "to-err\n"},
      {PEX_APPEND_STDERR, "to-out\n", "to-err\nto-err\n"},
      {PEX_APPEND_STDOUT | PEX_APPEND_STDERR, "to-out\nto-out\n", "to-err\nto-err\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    dir.write("out", "");
    dir.write("err", "");
    int status, err;
    // Each case runs the program twice. Without an append flag the second run truncates its file,
    // leaving one line; with PEX_APPEND_STDOUT, for example, out ends as "to-out\nto-out\n" while
    // err still holds a single line.
    for (int round = 0; round < 2; ++round)
      ASSERT_EQ(pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH | c.flags, "sh", argv.get(),
                        "t", out.c_str(), errf.c_str(), &status, &err),
                nullptr);
    EXPECT_EQ(read_file(out), c.want_out);
    EXPECT_EQ(read_file(errf), c.want_err);
  }
}

TEST(PexRun, MergedStderrFollowsStdout) {
  ScratchDir dir;
  std::string out = dir.at("out");
  Argv argv = sh("echo a; echo b >&2; echo c");
  int status, err;
  ASSERT_EQ(pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH | PEX_MERGE_STDERR, "sh",
                    argv.get(), "t", out.c_str(), nullptr, &status, &err),
            nullptr);
  // The three lines come out in the order written only if the error stream shares the output's
  // open file; two separate opens would overwrite each other from offset zero.
  EXPECT_EQ(read_file(out), "a\nb\nc\n");
}

TEST(PexRun, OutnameSuffixJoinsTheTemporaryBase) {
  ScratchDir dir;
  std::string base = dir.at("base.");
  // The third argument is the temporary base used to name intermediate and suffixed files.
  pex_pipeline *obj = pex_init(0, "t", base.c_str());
  Argv argv = sh("echo suffixed");
  int err, status;
  // With PEX_OUTNAME_SUFFIX the outname "out" is appended to the base "…/base.", giving the file
  // base.out.
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH | PEX_OUTNAME_SUFFIX, "sh",
                    argv.get(), "out", nullptr, &err),
            nullptr);
  // The result is ignored; the call only reaps the child before the file is read.
  pex_get_status(obj, 1, &status);
  pex_free(obj);
  EXPECT_EQ(read_file(dir.at("base.out")), "suffixed\n");
}

TEST(PexRun, StderrPipe) {
  Deadline deadline(20);
  pex_pipeline *obj = pex_init(0, "t", nullptr);
  Argv argv = sh("echo complaint >&2");
  int err;
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH | PEX_STDERR_TO_PIPE, "sh",
                    argv.get(), nullptr, nullptr, &err),
            nullptr);
  // slurp sees end of file only once every write end of the error pipe is closed: the child's on
  // exit, and the parent's after the spawn. The deadline ends the test if one stays open.
  FILE *f = pex_read_err(obj, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(slurp(f), "complaint\n");
  pex_free(obj);
}

TEST(PexRun, StderrPipeRefusals) {
  ScratchDir dir;
  Argv argv{"true"};
  int err = -1;

  pex_pipeline *obj = pex_init(PEX_PIPE_STAGES, "t", nullptr);
  // ERRNAME and a stderr pipe contradict each other, so the stage is refused before anything
  // starts, and err is set to 0 rather than left at -1.
  const char *msg = pex_run(obj, PEX_PATH_SEARCH | PEX_STDERR_TO_PIPE, "true", argv.get(),
                            nullptr, dir.at("err").c_str(), &err);
  EXPECT_STREQ(msg, "both ERRNAME and PEX_STDERR_TO_PIPE specified.");
  EXPECT_EQ(err, 0);
  pex_free(obj);

  // Also once the caller took the pipe's stream.
  for (bool read_first : {false, true}) {
    obj = pex_init(PEX_PIPE_STAGES, "t", nullptr);
    ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH | PEX_STDERR_TO_PIPE, "true", argv.get(),
                      nullptr, nullptr, &err),
              nullptr);
    // Taking the stream changes nothing: once a non-final stage sent stderr to a pipe, the next
    // pex_run is refused either way.
    if (read_first)
      ASSERT_NE(pex_read_err(obj, 0), nullptr);
    // Reset so that the check below shows pex_run wrote 0 itself.
    err = -1;
    msg = pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "true", argv.get(), nullptr,
                  nullptr, &err);
    EXPECT_STREQ(msg, "PEX_STDERR_TO_PIPE used in the middle of pipeline");
    EXPECT_EQ(err, 0);
    pex_free(obj);
  }
}

TEST(PexRun, OpenFailuresNameTheirStep) {
  ScratchDir dir;
  // None of the parent directories exist, so every open of this path fails with ENOENT.
  std::string nowhere = dir.at("no/such/dir/file");
  Argv argv{"true"};
  struct Case {
    const char *outname;
    const char *errname;
    const char *tempbase;
    int pipeline_flags;
    int run_flags;
    const char *step;
    int err;
  } cases[] = {
      {nowhere.c_str(), nullptr, nullptr, 0, PEX_FINAL_STAGE,
       "open temporary output file", ENOENT},
      {nullptr, nowhere.c_str(), nullptr, 0, PEX_FINAL_STAGE, "open error file", ENOENT},
      {nullptr, nullptr, nowhere.c_str(), 0, 0, "could not create temporary file",
       ENOENT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    pex_pipeline *obj = pex_init(c.pipeline_flags, "t", c.tempbase);
    int err = -1;
    const char *msg = pex_run(obj, c.run_flags | PEX_PATH_SEARCH, "true", argv.get(),
                              c.outname, c.errname, &err);
    EXPECT_STREQ(msg, c.step);
    EXPECT_EQ(err, c.err);
    pex_free(obj);
  }
}

// --- pipelines ---------------------------------------------------------------

TEST(PexPipeline, PipeStagesFeedEachOther) {
  Deadline deadline(20);
  pex_pipeline *obj = pex_init(PEX_PIPE_STAGES, "t", nullptr);
  Argv first = sh("printf 'one\\ntwo\\n'");
  Argv second{"tr", "a-z", "A-Z"};
  Argv third = sh("wc -l | tr -d ' '");
  int err;
  // Neither stage is final, so the output of tr stays in a pipe for pex_read_output to return.
  ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH, "sh", first.get(), nullptr, nullptr, &err),
            nullptr);
  ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH, "tr", second.get(), nullptr, nullptr, &err),
            nullptr);
  FILE *f = pex_read_output(obj, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(slurp(f), "ONE\nTWO\n");
  int status[3] = {-1, -1, -1};
  // Three slots for two children: the call still returns 1, and the extra slot is written as zero.
  ASSERT_EQ(pex_get_status(obj, 3, status), 1);
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 0);
  EXPECT_EQ(status[2], 0); // beyond the children: zero-filled
  // The output was taken: nothing is left to feed a further stage.
  EXPECT_STREQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "sh", third.get(), nullptr,
                       nullptr, &err),
               "pipeline already complete");
  pex_free(obj);
}

// The writer must not hold the read end of its own output pipe: when the
// reader stops early, the writer gets SIGPIPE instead of blocking for ever.
TEST(PexPipeline, WriterDoesNotHoldItsReadEnd) {
  Deadline deadline(20);
  ScratchDir dir;
  pex_pipeline *obj = pex_init(PEX_PIPE_STAGES, "t", nullptr);
  Argv yes{"yes"};
  Argv head{"head", "-n", "2"};
  int err;
  // yes writes without end; it stops only when head exits and no process keeps the read end of
  // their pipe open.
  ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH, "yes", yes.get(), nullptr, nullptr, &err),
            nullptr);
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "head", head.get(),
                    dir.at("out").c_str(), nullptr, &err),
            nullptr);
  int status[2];
  ASSERT_EQ(pex_get_status(obj, 2, status), 1);
  pex_free(obj);
  // Death by SIGPIPE shows that yes held no read end of its own pipe; with one held, it would
  // block and the deadline would fire.
  EXPECT_TRUE(WIFSIGNALED(status[0]) && WTERMSIG(status[0]) == SIGPIPE);
  EXPECT_EQ(read_file(dir.at("out")), "y\ny\n");
}

TEST(PexPipeline, FileStagesRunOneAfterAnother) {
  Deadline deadline(20);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep temps" : "remove temps");
    ScratchDir dir;
    std::string base = dir.at("stage");
    // With PEX_KEEP_TEMPS the intermediate file must survive pex_free; without it, it must be
    // gone.
    pex_pipeline *obj = pex_init(keep ? PEX_KEEP_TEMPS : 0, "t", base.c_str());
    // The reader would see an empty file if it started before the writer ended.
    Argv first = sh("sleep 0.3; echo late");
    Argv second{"tr", "a-z", "A-Z"};
    int err;
    ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH, "sh", first.get(), nullptr, nullptr, &err),
              nullptr);
    // After the first stage only its intermediate file exists in the directory.
    std::vector<std::string> names = entries(dir.path);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("stage", 0), 0u);
    // The name is the base "stage" plus six generated characters: 5 + 6 = 11.
    EXPECT_EQ(names[0].size(), strlen("stage") + 6);
    struct stat st;
    ASSERT_EQ(stat(dir.at(names[0]).c_str(), &st), 0);
    // Only the owner may read and write the intermediate file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "tr", second.get(),
                      dir.at("out").c_str(), nullptr, &err),
              nullptr);
    int status[2];
    ASSERT_EQ(pex_get_status(obj, 2, status), 1);
    pex_free(obj);
    EXPECT_EQ(read_file(dir.at("out")), "LATE\n");
    // exists() is true exactly when PEX_KEEP_TEMPS was given.
    EXPECT_EQ(std::filesystem::exists(dir.at(names[0])), keep);
  }
}

TEST(PexPipeline, NamedIntermediateFiles) {
  ScratchDir dir;
  struct Case {
    const char *base;
    const char *outname;
    int flags;
    const char *expected; // relative to dir
  } cases[] = {
      {nullptr, "given.txt", 0, "given.txt"},
      {"b.", "suffix", PEX_OUTNAME_SUFFIX, "b.suffix"},
      {"baseXXXXXX", nullptr, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    std::string base = c.base ? dir.at(c.base) : "";
    // In suffix mode outname stays the bare suffix, to be joined to the base; otherwise it is made
    // a full path inside dir.
    std::string outname = c.outname && !(c.flags & PEX_OUTNAME_SUFFIX)
                              ? dir.at(c.outname)
                              : (c.outname ? c.outname : "");
    pex_pipeline *obj = pex_init(0, "t", c.base ? base.c_str() : nullptr);
    Argv first = sh("echo mid");
    Argv second{"cat"};
    int err;
    ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH | c.flags, "sh", first.get(),
                      c.outname ? outname.c_str() : nullptr, nullptr, &err),
              nullptr);
    std::vector<std::string> names = entries(dir.path);
    ASSERT_EQ(names.size(), 1u);
    // The first case uses the given name as is, the second joins base and suffix into "b.suffix",
    // and the third generates a name from the base.
    if (c.expected)
      EXPECT_EQ(names[0], c.expected);
    else // "XXXXXX" already ends the base: no second run of X is added.
      EXPECT_EQ(names[0].size(), strlen("baseXXXXXX"));
    ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "cat", second.get(),
                      dir.at("out").c_str(), nullptr, &err),
              nullptr);
    int status;
    pex_get_status(obj, 1, &status);
    pex_free(obj);
    EXPECT_EQ(read_file(dir.at("out")), "mid\n");
    // Removes the final output so that the emptiness check sees only what the pipeline itself
    // left.
    std::filesystem::remove(dir.at("out"));
    // Even an intermediate file named by the caller is deleted when the pipeline is freed.
    EXPECT_TRUE(entries(dir.path).empty()) << "intermediate file left behind";
  }
}

TEST(PexPipeline, ReadOutputOfAFileStage) {
  ScratchDir dir;
  std::string base = dir.at("x");
  // No PEX_PIPE_STAGES, so the stage writes to a temporary file named from the base "x".
  pex_pipeline *obj = pex_init(0, "t", base.c_str());
  Argv argv = sh("echo from-file");
  int err;
  ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH, "sh", argv.get(), nullptr, nullptr, &err),
            nullptr);
  // The returned stream reads the stage's intermediate file.
  FILE *f = pex_read_output(obj, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(slurp(f), "from-file\n");
  // The output can be taken only once.
  EXPECT_EQ(pex_read_output(obj, 0), nullptr);
  pex_free(obj);
  // pex_free closes the stream it handed out and deletes the intermediate file.
  EXPECT_TRUE(entries(dir.path).empty());
}

TEST(PexPipeline, NothingToReadAfterAFinalStage) {
  pex_pipeline *obj = pex_init(PEX_PIPE_STAGES, "t", nullptr);
  // Before any stage, and after a final one, there is nothing to read.
  EXPECT_EQ(pex_read_output(obj, 0), nullptr);
  EXPECT_EQ(pex_read_err(obj, 0), nullptr);
  Argv argv{"true"};
  int err;
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "true", argv.get(), nullptr,
                    nullptr, &err),
            nullptr);
  EXPECT_EQ(pex_read_output(obj, 0), nullptr);
  err = -1;
  EXPECT_STREQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "true", argv.get(),
                       nullptr, nullptr, &err),
               "pipeline already complete");
  // The refusal comes without a system error, so err is 0.
  EXPECT_EQ(err, 0);
  pex_free(obj);
}

TEST(PexPipeline, InputFile) {
  ScratchDir dir;
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "temporary");
    std::string in = dir.at("in.txt");
    pex_pipeline *obj = pex_init(0, "t", nullptr);
    // Null asks for a generated name; otherwise the given path is opened.
    FILE *f = pex_input_file(obj, 0, named ? in.c_str() : nullptr);
    ASSERT_NE(f, nullptr);
    // A generated input file stays behind by design: the test removes it.
    std::string written =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fileno(f)));
    struct Remover {
      std::string name;
      // Runs on every exit from the loop body, including failed ASSERTs, so a generated file never
      // outlives the test; a named one lives in dir and is left alone.
      ~Remover() {
        if (!name.empty())
          unlink(name.c_str());
      }
    } remove_generated{named ? "" : written};
    if (!named)
      EXPECT_TRUE(std::filesystem::equivalent(
          std::filesystem::path(written).parent_path(), choose_tmpdir()))
          << written;
    fputs("lower\n", f);
    // A second input, or an input after a program, is refused.
    errno = 0;
    EXPECT_EQ(pex_input_file(obj, 0, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    Argv argv{"tr", "a-z", "A-Z"};
    int err, status;
    ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "tr", argv.get(),
                      dir.at("out").c_str(), nullptr, &err),
              nullptr);
    ASSERT_EQ(pex_get_status(obj, 1, &status), 1);
    pex_free(obj);
    EXPECT_EQ(read_file(dir.at("out")), "LOWER\n");
    // The input file still holds its text after pex_free: the pipeline does not delete it, even
    // when it generated the name.
    EXPECT_EQ(read_file(written), "lower\n");
  }
  // An input stream nobody ran a program on is still closed.
  pex_pipeline *obj = pex_init(0, "t", nullptr);
  // Counted after pex_init and before the input stream is opened, so the stream's descriptor must
  // be closed by pex_free.
  int before = open_descriptor_count();
  ASSERT_NE(pex_input_file(obj, 0, dir.at("unused").c_str()), nullptr);
  pex_free(obj);
  EXPECT_EQ(open_descriptor_count(), before);
}

// No room left in the temporary directory (a tmpfs without a free inode
// mounted over it): a stage's temporary output file, or the pipeline's
// input file, that cannot be made is an error returned to the caller with
// its reason, and the caller goes on; the program does not end.
TEST(PexPipeline, TemporaryFileThatCannotBeMadeIsReturned) {
  std::string tmpdir = choose_tmpdir();
  // Drops the trailing slash that choose_tmpdir's result ends in.
  tmpdir.pop_back(); // the '/' it ends in
  // One inode on the mounted tmpfs leaves no room for any new file. got.status is a wait status,
  // so the lambda runs in another process whose text comes back in got.text.
  SmallFsRun got = run_on_small_tmpfs(tmpdir, 1, [] {
    std::string text;
    Argv argv = sh("exit 0");
    // Once with a generated intermediate name and once with the suffix ".s"; both need a new file
    // in the temporary directory.
    for (int flags : {0, PEX_OUTNAME_SUFFIX}) {
      pex_pipeline *obj = pex_init(0, "t", nullptr);
      int err = -1;
      const char *errmsg = pex_run(obj, PEX_PATH_SEARCH | flags, "sh", argv.get(),
                                   flags ? ".s" : nullptr, nullptr, &err);
      // err must carry the reason, ENOSPC, even though no program started.
      text += std::string(errmsg ? errmsg : "(started)") + ": " + strerror(err) + "\n";
      pex_free(obj);
    }
    pex_pipeline *obj = pex_init(0, "t", nullptr);
    errno = 0;
    FILE *f = pex_input_file(obj, 0, nullptr);
    text += std::string(f ? "(input file made)" : "no input file") + ": " +
            strerror(errno) + "\n";
    pex_free(obj);
    return text;
  });
  // The test is skipped, not failed, on machines where such a file system cannot be mounted.
  if (!got.unavailable.empty())
    GTEST_SKIP() << "no small file system on this machine: " << got.unavailable;
  // The lambda's process must end normally, showing that the failures were returned to it and did
  // not end it.
  EXPECT_TRUE(WIFEXITED(got.status) && WEXITSTATUS(got.status) == 0) << got.status;
  EXPECT_EQ(got.text, "could not create temporary file: No space left on device\n"
                      "could not create temporary file: No space left on device\n"
                      "no input file: No space left on device\n");
}

TEST(PexPipeline, InputPipe) {
  Deadline deadline(20);
  ScratchDir dir;
  pex_pipeline *plain = pex_init(0, "t", nullptr);
  errno = 0;
  // An input pipe needs PEX_PIPE_STAGES; without it the call fails with EINVAL.
  EXPECT_EQ(pex_input_pipe(plain, 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
  pex_free(plain);

  // Both stages start before the input is written: neither may hold the
  // write end, or the first would never see end of file.
  pex_pipeline *obj = pex_init(PEX_PIPE_STAGES, "t", nullptr);
  FILE *f = pex_input_pipe(obj, 0);
  ASSERT_NE(f, nullptr);
  Argv cat{"cat"};
  Argv tr{"tr", "a-z", "A-Z"};
  int err;
  ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH, "cat", cat.get(), nullptr, nullptr, &err),
            nullptr);
  errno = 0;
  // Once a program has run, an input pipe can no longer be opened.
  EXPECT_EQ(pex_input_pipe(obj, 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "tr", tr.get(),
                    dir.at("out").c_str(), nullptr, &err),
            nullptr);
  // The input is written only after both stages have started.
  fputs("piped\n", f);
  // Closing the caller's stream is what gives cat end of file.
  fclose(f);
  int status[2];
  ASSERT_EQ(pex_get_status(obj, 2, status), 1);
  pex_free(obj);
  EXPECT_EQ(read_file(dir.at("out")), "PIPED\n");
}

TEST(PexPipeline, Times) {
  // The loop burns enough CPU for a non-zero user time to be measured.
  Argv argv = sh("i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done");
  int err;
  pex_pipeline *untimed = pex_init(0, "t", nullptr);
  // "true" ignores the shell-loop arguments; the pipeline was made without PEX_WANT_TIMES, so
  // pex_get_times returns 0.
  ASSERT_EQ(pex_run(untimed, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "true", argv.get(),
                    nullptr, nullptr, &err),
            nullptr);
  pex_cpu_times t[2];
  EXPECT_EQ(pex_get_times(untimed, 1, t), 0);
  pex_free(untimed);

  pex_pipeline *obj = pex_init(PEX_WANT_TIMES, "t", nullptr);
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "sh", argv.get(), nullptr,
                    nullptr, &err),
            nullptr);
  // Every byte is set, so the zeros checked in t[1] must have been written by pex_get_times.
  memset(t, 0xff, sizeof t);
  ASSERT_EQ(pex_get_times(obj, 2, t), 1);
  pex_free(obj);
  EXPECT_GT(t[0].user_seconds * 1000000 + t[0].user_microseconds, 0);
  EXPECT_GE(t[0].system_seconds, 0);
  // Microseconds are kept below one second, with whole seconds in the seconds field.
  EXPECT_LT(t[0].user_microseconds, 1000000);
  EXPECT_EQ(t[1].user_seconds, 0);
  EXPECT_EQ(t[1].user_microseconds, 0);
  EXPECT_EQ(t[1].system_seconds, 0);
  EXPECT_EQ(t[1].system_microseconds, 0);
}

TEST(PexPipeline, FreeStopsChildrenNobodyWaitedFor) {
  Deadline deadline(20);
  pex_pipeline *obj = pex_init(0, "t", nullptr);
  Argv argv{"sleep", "100"};
  int err;
  ASSERT_EQ(pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "sleep", argv.get(), nullptr,
                    nullptr, &err),
            nullptr);
  // Reads the pid straight from the pipeline before it is freed.
  pid_t pid = obj->children[0];
  // sleep 100 would outlast the 20-second deadline, so pex_free must stop the child rather than
  // wait for it to end by itself.
  pex_free(obj);
  // Reaped: the pid is gone, not a zombie.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// A pipeline started by a parent whose standard descriptors are closed
// must still wire every child to its own pipe or file.
TEST(PexPipeline, ParentWithClosedStandardDescriptors) {
  ScratchDir dir;
  std::string out = dir.at("out");
  std::string base = dir.at("tmp");
  struct Case {
    const char *name;
    int pipeline_flags;
    std::vector<int> closed;
  } cases[] = {
      {"pipes, 0 and 1 closed", PEX_PIPE_STAGES, {0, 1}},
      {"pipes, 0, 1 and 2 closed", PEX_PIPE_STAGES, {0, 1, 2}},
      {"pipes, 1 closed", PEX_PIPE_STAGES, {1}},
      {"files, 0 and 1 closed", 0, {0, 1}},
      {"files, 0, 1 and 2 closed", 0, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(out);
    std::string result = child_result([&] {
      // Bounds this process's run, since the outer Deadline does not cover it.
      alarm(10);
      for (int fd : c.closed)
        close(fd);
      pex_pipeline *obj = pex_init(c.pipeline_flags, "t", base.c_str());
      Argv first = sh("echo hello; echo noise >&2; exit 0");
      Argv second{"tr", "a-z", "A-Z"};
      int err, status[2] = {-1, -1};
      const char *msg =
          pex_run(obj, PEX_PATH_SEARCH, "sh", first.get(), nullptr, nullptr, &err);
      if (!msg)
        msg = pex_run(obj, PEX_FINAL_STAGE | PEX_PATH_SEARCH, "tr", second.get(),
                      out.c_str(), nullptr, &err);
      if (!msg && !pex_get_status(obj, 2, status))
        msg = "status";
      pex_free(obj);
      // Nothing of the pipeline may stay open in the parent.
      std::string leaked;
      for (int fd : c.closed)
        if (fcntl(fd, F_GETFD) != -1)
          leaked += " " + std::to_string(fd);
      return std::string(msg ? msg : "") + "|" + std::to_string(status[0]) + "|" +
             std::to_string(status[1]) + "|" + leaked;
    });
    // An empty message, two zero statuses and no leaked descriptors.
    EXPECT_EQ(result, "|0|0|");
    EXPECT_EQ(read_file(out), "HELLO\n");
  }
}

// --- the platform seam: counting and failing primitives -----------------------

struct Recorder {
  // Shared by every fallible wrapper, so the count runs over all fallible primitives in call
  // order.
  int fail_at = 0; // the fallible call that fails; 0 for none
  int calls = 0;
  // Every descriptor passed to the close primitive, in order.
  std::vector<int> closed;
};
Recorder recorder;

// True on exactly the fail_at-th call; with fail_at at 0 it never matches, since the count is at
// least 1 after the increment.
bool injected_failure() { return ++recorder.calls == recorder.fail_at; }

int r_open_read(pex_pipeline *obj, const char *name, int binary) {
  if (injected_failure()) {
    errno = EMFILE;
    return -1;
  }
  // Each wrapper either fails with a fixed errno or hands the call to funcs unchanged.
  return funcs.open_read(obj, name, binary);
}
int r_open_write(pex_pipeline *obj, const char *name, int binary, int append) {
  if (injected_failure()) {
    errno = EMFILE;
    return -1;
  }
  return funcs.open_write(obj, name, binary, append);
}
pid_t r_exec_child(pex_pipeline *obj, int flags, const char *executable,
                   char *const *argv, char *const *env, int in, int out, int errdes,
                   int toclose, const char **errmsg, int *err) {
  // Fails the way a spawn does, reporting the step and errno through the out parameters.
  if (injected_failure()) {
    *errmsg = "posix_spawn";
    *err = EAGAIN;
    return -1;
  }
  return funcs.exec_child(obj, flags, executable, argv, env, in, out, errdes, toclose,
                          errmsg, err);
}
// Never fails; it only records the descriptor.
int r_close(pex_pipeline *obj, int fd) {
  recorder.closed.push_back(fd);
  return funcs.close(obj, fd);
}
pid_t r_wait(pex_pipeline *obj, pid_t pid, int *status, pex_cpu_times *time, int done,
             const char **errmsg, int *err) {
  // The real wait runs first, so even an injected failure leaves the child reaped.
  pid_t ret = funcs.wait(obj, pid, status, time, done, errmsg, err);
  // Fail after reaping, so no zombie outlives the test.
  if (injected_failure()) {
    *errmsg = "wait";
    *err = ECHILD;
    return -1;
  }
  return ret;
}
int r_pipe(pex_pipeline *obj, int *fds, int binary) {
  if (injected_failure()) {
    errno = EMFILE;
    return -1;
  }
  return funcs.pipe(obj, fds, binary);
}
FILE *r_fdopenr(pex_pipeline *obj, int fd, int binary) {
  if (injected_failure()) {
    errno = ENOMEM;
    return nullptr;
  }
  return funcs.fdopenr(obj, fd, binary);
}
FILE *r_fdopenw(pex_pipeline *obj, int fd, int binary) {
  if (injected_failure()) {
    errno = ENOMEM;
    return nullptr;
  }
  return funcs.fdopenw(obj, fd, binary);
}
// Neither counted nor failed: cleanup runs on every path, including the failing ones.
void r_cleanup(pex_pipeline *obj) { funcs.cleanup(obj); }

// The initializers are positional, so they must follow the member order of pex_ops.
const pex_ops recording_ops = {r_open_read, r_open_write, r_exec_child, r_close,  r_wait,
                               r_pipe,      r_fdopenr,    r_fdopenw,    r_cleanup};

// Streams handed to the caller own their descriptors: freeing the pipeline
// closes them once, through the stream.
TEST(PexSeam, StreamDescriptorsAreClosedOnce) {
  Deadline deadline(20);
  recorder = Recorder();
  pex_pipeline *obj = pex_init_common(PEX_PIPE_STAGES, "t", nullptr, &recording_ops);
  Argv argv = sh("echo out; echo err >&2");
  int err;
  ASSERT_EQ(pex_run(obj, PEX_PATH_SEARCH | PEX_STDERR_TO_PIPE, "sh", argv.get(), nullptr,
                    nullptr, &err),
            nullptr);
  FILE *out = pex_read_output(obj, 0);
  FILE *errs = pex_read_err(obj, 0);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(errs, nullptr);
  int out_fd = fileno(out), err_fd = fileno(errs);
  EXPECT_EQ(slurp(out), "out\n");
  EXPECT_EQ(slurp(errs), "err\n");
  // Only closes made by pex_free itself are checked.
  recorder.closed.clear();
  pex_free(obj);
  // Any raw close of a stream's descriptor would close it a second time, after or besides fclose.
  for (int fd : recorder.closed) {
    EXPECT_NE(fd, out_fd);
    EXPECT_NE(fd, err_fd);
  }
}

// Every primitive failure in turn: the failing step is reported, and the
// pipeline still frees everything, closes every descriptor and deletes its
// intermediate files.
TEST(PexSeam, EveryFailurePointCleansUp) {
  Deadline deadline(120);
  struct Scenario {
    const char *name;
    int pipeline_flags;
  } scenarios[] = {{"files", 0}, {"pipes", PEX_PIPE_STAGES}};
  for (const Scenario &s : scenarios) {
    SCOPED_TRACE(s.name);
    bool completed = false;
    // n picks which fallible call fails. A run that makes fewer than n calls met no failure, and
    // that ends the loop. For example, if a clean run makes 12 calls, n runs from 1 to 12 with one
    // failure each, and n = 13 completes; 50 is the cap.
    for (int n = 1; !completed && n < 50; ++n) {
      SCOPED_TRACE(n);
      ScratchDir dir;
      std::string base = dir.at("tmp");
      std::string errname = dir.at("err");
      recorder = Recorder();
      recorder.fail_at = n;
      // Counted before the pipeline exists; after each run, failed or not, the count must match
      // again.
      int before = open_descriptor_count();

      pex_pipeline *obj =
          pex_init_common(s.pipeline_flags, "t", base.c_str(), &recording_ops);
      FILE *in = (s.pipeline_flags & PEX_PIPE_STAGES) ? pex_input_pipe(obj, 0)
                                                      : pex_input_file(obj, 0, nullptr);
      // A failed input open counts as the reported failure, and no stage is run.
      const char *msg = in ? nullptr : "input";
      if (in) {
        fputs("abc\n", in);
        // A pipe's stream is the caller's to close; an input file's is not.
        if (s.pipeline_flags & PEX_PIPE_STAGES)
          fclose(in);
      }
      Argv cat{"cat"};
      Argv tr{"tr", "a-z", "A-Z"};
      // Writes to stderr, so the final stage also needs its stderr pipe.
      Argv rev = sh("cat; echo done >&2");
      int err;
      if (!msg)
        msg = pex_run(obj, PEX_PATH_SEARCH, "cat", cat.get(), nullptr, nullptr, &err);
      if (!msg)
        msg =
            pex_run(obj, PEX_PATH_SEARCH, "tr", tr.get(), nullptr, errname.c_str(), &err);
      if (!msg)
        msg = pex_run(obj, PEX_PATH_SEARCH | PEX_STDERR_TO_PIPE, "sh", rev.get(), nullptr,
                      nullptr, &err);
      std::string output;
      if (!msg) {
        FILE *f = pex_read_output(obj, 0);
        if (f)
          output = slurp(f);
        else
          msg = "read output";
      }
      int status[3];
      if (!msg && !pex_get_status(obj, 3, status))
        msg = "status";
      pex_free(obj);

      // Fewer calls than n means the injected failure was never reached.
      completed = recorder.calls < n;
      if (completed) {
        EXPECT_EQ(msg, nullptr);
        EXPECT_EQ(output, "ABC\n");
      } else {
        EXPECT_NE(msg, nullptr);
      }
      EXPECT_EQ(open_descriptor_count(), before);
      std::vector<std::string> left = entries(dir.path);
      // Only the requested error file may remain beside intermediate or input files.
      left.erase(std::remove(left.begin(), left.end(), "err"), left.end());
      // In the files case the one allowed leftover is the generated input file, which the pipeline
      // never deletes; in the pipes case nothing may remain.
      if (!(s.pipeline_flags & PEX_PIPE_STAGES) && !left.empty()) {
        // The input file is the caller's to delete; nothing else may remain.
        EXPECT_EQ(left.size(), 1u) << left[0];
      } else {
        EXPECT_TRUE(left.empty());
      }
    }
    // Each scenario must reach a clean run within the cap.
    EXPECT_TRUE(completed);
  }
}

} // namespace
