// Runs the drivers' start-up on a command line in a child process and
// reports on the records it left.
#ifndef TESTS_DRIVER_START_UP_H
#define TESTS_DRIVER_START_UP_H

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "driver/command_line.h"
#include "driver/driver.h"
#include "tests/support/capture_output.h"
#include "tests/support/child_result.h"

using Vars = std::map<std::string, std::string>;

struct Outcome {
  std::string err;    // what was reported on stderr
  std::string report; // what the report function made of the state
};

// The driver start_up made last, for the stages after start-up.
inline driver *&started_driver() {
  static driver *d;
  return d;
}

// The driver's start-up up to command-line processing on ARGS, with an
// environment that lacks the driver's variables except VARS. The driver
// lives on: its records point into its option array.
inline void start_up(const std::vector<std::string> &args, const Vars &vars) {
  for (const char *name : {"COMPILER_PATH", "LIBRARY_PATH", "LPATH", "TOLVAR_EXEC_PREFIX",
                           "TOLVAR_COMPARE_DEBUG", "TOLVAR_ROOT", "MERROW_ROOT",
                           "SDKROOT", "MACOSX_DEPLOYMENT_TARGET"})
    unsetenv(name);
  for (auto &[name, value] : vars)
    setenv(name.c_str(), value.c_str(), 1);
  // Kept reachable: a child that ends through exit() (an internal error)
  // runs LeakSanitizer while the driver still points into them.
  static std::vector<std::string> *words;
  words = new std::vector<std::string>{"tolvar"};
  words->insert(words->end(), args.begin(), args.end());
  std::vector<const char *> argv;
  for (auto &w : *words)
    argv.push_back(w.c_str());
  argv.push_back(nullptr);
  driver *&d = started_driver();
  d = new driver(false, false);
  d->set_progname(argv[0]);
  d->decode_argv((int)words->size(), argv.data());
  d->global_initializations();
  d->build_multilib_strings();
  d->set_up_specs();
}

// In a forked child whose standard error goes to ERR_NAME: start_up on ARGS
// with VARS, then BODY, whose result is the child's exit code. Returns the
// child's wait status.
inline int driver_child(const std::string &err_name, const std::vector<std::string> &args,
                        const Vars &vars, const std::function<int()> &body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    // Children must be able to die of SIGPIPE whatever the test runner set.
    signal(SIGPIPE, SIG_DFL);
    start_up(args, vars);
    int code = body();
    fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// start_up in a child process; what REPORT makes of the state then.
inline Outcome process(const std::vector<std::string> &args,
                       const std::function<std::string()> &report,
                       const Vars &vars = {}) {
  std::string text = child_result([&] {
    capture_stderr();
    start_up(args, vars);
    std::string err = captured_stderr();
    return err + '\1' + report();
  });
  size_t split = text.find('\1');
  if (split == std::string::npos)
    return {text, ""};
  return {text.substr(0, split), text.substr(split + 1)};
}

// The switches the macOS start-up edits add after the user's: the host
// layer answers as a kernel of release 20.
inline const std::string platform_switches =
    "mmacosx-version-min=11.0.0;asm_macosx_version_min=11.0;nodefaultexport;";

inline std::string or_null(const char *s) { return s ? s : "(null)"; }

// What the built-in self specs add after the command line's own switches.
inline const std::string self_spec_switches = "mcpu=apple-m1;mlittle-endian;mabi=lp64;";

inline std::string switches_text() {
  std::string text;
  for (int i = 0; i < cmdline.n_switches; i++) {
    const switchstr &sw = cmdline.switches[i];
    text += sw.switch_name;
    if (sw.switch_args)
      for (const char *const *a = sw.switch_args; *a; a++)
        text += std::string(" ") + *a;
    text += sw.known ? "" : "?";
    text += ";";
  }
  return text;
}

inline std::string infiles_text() {
  std::string text;
  for (int i = 0; i < cmdline.n_infiles; i++)
    text += std::string(cmdline.infiles[i].file_name) + "(" +
            or_null(cmdline.infiles[i].language) + ");";
  return text;
}

#endif
