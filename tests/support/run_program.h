// Running a built program end to end with a changed environment, and the
// stand-in programs that record what they were given.
#ifndef TESTS_SUPPORT_RUN_PROGRAM_H
#define TESTS_SUPPORT_RUN_PROGRAM_H

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

extern char **environ;

struct Result {
  int status = -1; // raw wait status
  std::string out, err;
  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

using Env = std::map<std::string, std::string>;

// Runs program with args (argument 0 is program itself) in cwd, with the
// test's own environment changed by changes (an empty value removes a
// variable), and collects its outputs and wait status.
inline Result run(const std::string &program, const std::vector<std::string> &args,
                  const Env &changes, const std::string &scratch,
                  const std::string &cwd = "") {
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
    if (!value.empty())
      env_words.push_back(key + "=" + value);
  std::vector<char *> envp;
  for (auto &w : env_words)
    envp.push_back(w.data());
  envp.push_back(nullptr);

  std::string out = scratch + "/.stdout", err = scratch + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (!cwd.empty())
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  Result r;
  int ret =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (ret != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << strerror(ret);
    return r;
  }
  waitpid(pid, &r.status, 0);
  r.out = read_file(out);
  r.err = read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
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
esac
exit 0
)";

// Stands on PATH under every tool's name: a search that should have found
// another tool ends here, loudly, instead of in this machine's own tools.
inline const char loud_script[] = R"(#!/bin/sh
echo "unexpected tool: $0" >&2
exit 99
)";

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
