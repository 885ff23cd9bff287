// The records the stand-in writes of each run (its words, working folder
// and environment, one file a run in a log folder), read back by the tests
// that run the installed drivers.
#ifndef TESTS_DRIVER_STANDIN_LOG_H
#define TESTS_DRIVER_STANDIN_LOG_H

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

// The names the installation gives the stand-in.
inline const char *const standin_siblings[] = {"brask", "braskplus", "sarnet", "kelmor",
                                               "as",    "gathrin",   "ld",     "tessaly"};

// One run of a stand-in, as it recorded it.
struct StandinRun {
  std::string tool;
  std::vector<std::string> argv;
  std::string cwd;
  std::vector<std::string> env;

  std::string getenv(const std::string &name) const {
    for (const std::string &e : env)
      if (e.rfind(name + "=", 0) == 0)
        return e.substr(name.size() + 1);
    return "(unset)";
  }
  bool has(const std::string &word) const {
    return std::find(argv.begin(), argv.end(), word) != argv.end();
  }
  // The word after the last WORD, or "(none)".
  std::string after(const std::string &word) const {
    auto at = std::find(argv.rbegin(), argv.rend(), word);
    return at == argv.rend() || at == argv.rbegin() ? "(none)" : *(at - 1);
  }
};

inline StandinRun parse_standin_run(const std::string &text) {
  StandinRun run;
  size_t cwd_at = text.find("\ncwd\n"), env_at = text.find("\nenv\n");
  run.argv = split_nul(text.substr(5, cwd_at - 5));
  run.tool =
      run.argv.empty() ? "" : std::filesystem::path(run.argv[0]).filename().string();
  std::vector<std::string> cwd = split_nul(text.substr(cwd_at + 5, env_at - cwd_at - 5));
  run.cwd = cwd.empty() ? "" : cwd[0];
  run.env = split_nul(text.substr(env_at + 5));
  return run;
}

// The runs logged in LOG_DIR in the order they began; the log is emptied.
inline std::vector<StandinRun> take_standin_runs(const std::string &log_dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(log_dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<StandinRun> result;
  for (const std::string &name : names) {
    result.push_back(parse_standin_run(read_file(log_dir + "/" + name)));
    fs::remove(log_dir + "/" + name);
  }
  return result;
}

#endif
