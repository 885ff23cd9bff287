// Running a built program end to end with a changed environment, and the
// stand-in programs that record what they were given.
#ifndef TESTS_SUPPORT_RUN_PROGRAM_H
#define TESTS_SUPPORT_RUN_PROGRAM_H

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

extern char **environ;

struct Result {
  int status = -1; // raw wait status
  std::string out, err;
  bool timed_out = false; // killed by finish_within
  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

using Env = std::map<std::string, std::string>;

// As a value in Env, sets the variable to the empty string (an empty value
// removes it).
inline const std::string empty_value(1, '\0');

// A started program whose standard output and error go to files in scratch.
struct Started {
  pid_t pid = -1;
  std::string out, err;
};

// Starts program with args (argument 0 is program itself) in cwd, with the
// test's own environment changed by changes (an empty value removes a
// variable). The program leads a process group of its own and starts with
// the default action for every signal but ignored_signal (0 for none),
// which it starts ignoring.
inline Started start(const std::string &program, const std::vector<std::string> &args,
                     const Env &changes, const std::string &scratch,
                     const std::string &cwd = "", int ignored_signal = 0) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_words;
  for (char **e = environ; *e; ++e) {
    std::string word = *e;
    std::string key = word.substr(0, word.find('='));
    if (!changes.count(key))
      env_words.push_back(word);
  }
  for (auto &[key, value] : changes)
    if (value == empty_value)
      env_words.push_back(key + "=");
    else if (!value.empty())
      env_words.push_back(key + "=" + value);
  std::vector<char *> envp;
  for (auto &w : env_words)
    envp.push_back(w.data());
  envp.push_back(nullptr);

  Started s;
  s.out = scratch + "/.stdout";
  s.err = scratch + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, s.out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, s.err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty())
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  struct sigaction ignore = {}, kept = {};
  if (ignored_signal) {
    sigdelset(&all, ignored_signal);
    ignore.sa_handler = SIG_IGN;
    sigaction(ignored_signal, &ignore, &kept);
  }
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  int ret = posix_spawn(&s.pid, program.c_str(), &actions, &attributes, argv.data(),
                        envp.data());
  if (ignored_signal)
    sigaction(ignored_signal, &kept, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (ret != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << strerror(ret);
    s.pid = -1;
  }
  return s;
}

// Waits for a started program and collects its outputs and wait status.
inline Result finish(Started &s) {
  Result r;
  if (s.pid < 0)
    return r;
  waitpid(s.pid, &r.status, 0);
  r.out = read_file(s.out);
  r.err = read_file(s.err);
  std::filesystem::remove(s.out);
  std::filesystem::remove(s.err);
  return r;
}

// Like finish, but a program still running after limit is killed with its
// process group, so that a hang fails the test instead of stalling it.
inline Result finish_within(Started &s, std::chrono::milliseconds limit) {
  Result r;
  if (s.pid < 0)
    return r;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(s.pid, &r.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-s.pid, SIGKILL);
      waitpid(s.pid, &r.status, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  r.out = read_file(s.out);
  r.err = read_file(s.err);
  std::filesystem::remove(s.out);
  std::filesystem::remove(s.err);
  return r;
}

inline Result run(const std::string &program, const std::vector<std::string> &args,
                  const Env &changes, const std::string &scratch,
                  const std::string &cwd = "") {
  Started s = start(program, args, changes, scratch, cwd);
  return finish(s);
}

// A driver's environment: PATH as given, and none of the variables through
// which the machine's own settings could steer the run.
inline Env driver_env(const std::string &path) {
  return {{"PATH", path},      {"COMPILER_PATH", ""},      {"LIBRARY_PATH", ""},
          {"LPATH", ""},       {"TOLVAR_EXEC_PREFIX", ""}, {"TOLVAR_COMPARE_DEBUG", ""},
          {"TOLVAR_ROOT", ""}, {"MERROW_ROOT", ""},        {"_TOLVAR_WRITE_OUTFILES", ""},
          {"MAKEFLAGS", ""}};
}

inline void make_executable(const std::string &name, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << text;
  chmod(name.c_str(), 0755);
}

// Records its arguments NUL-separated, and the text and mode of every
// @file it is given; then does what STANDIN_ACTION says.
inline const char recorder_script[] = R"(#!/bin/sh
log="$STANDIN_LOG"
printf '%s\0' "$0" "$@" > "$log.args"
for a in "$@"; do
  case "$a" in
    @*) cat "${a#@}" > "$log.rsp"; stat -c %a "${a#@}" > "$log.mode" ;;
  esac
done
case "$STANDIN_ACTION" in
  exit:*) exit "${STANDIN_ACTION#exit:}" ;;
  signal:*) ulimit -c 0; kill -"${STANDIN_ACTION#signal:}" $$ ;;
  core) cd "$STANDIN_CORE_DIR" && ulimit -c unlimited && kill -SEGV $$ ;;
  wait:*) # says it runs, then waits for the file named (half a minute at most)
    : > "$log.running"
    i=0
    until [ -e "${STANDIN_ACTION#wait:}" ] || [ $i -ge 600 ]; do
      sleep 0.05; i=$((i + 1))
    done ;;
esac
exit 0
)";

// Stands on PATH under every tool's name: a search that should have found
// another tool ends here, loudly, instead of in this machine's own tools.
inline const char loud_script[] = R"(#!/bin/sh
echo "unexpected tool: $0" >&2
exit 99
)";

// The arguments of /bin/sh that run PROGRAM with ARGS under a file-size
// limit of a few KiB, where a write past the limit fails (EFBIG) instead of
// killing the program: a full disk for that process alone, no privileges
// needed.
inline std::vector<std::string>
with_small_file_limit(const std::string &program, const std::vector<std::string> &args) {
  std::vector<std::string> words = {
      "-c", "ulimit -f 4 && trap '' XFSZ && exec \"$0\" \"$@\"", program};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

inline std::vector<std::string> split_nul(const std::string &text) {
  std::vector<std::string> words;
  size_t start = 0, end;
  while ((end = text.find('\0', start)) != std::string::npos) {
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

#endif
