// Runs a piece of a test in a forked child, for state that lasts a whole
// process (a memoized choice, a changed user) or an exit it must survive.
#ifndef TESTS_SUPPORT_CHILD_RESULT_H
#define TESTS_SUPPORT_CHILD_RESULT_H

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Everything read from FD until its end; FD is closed.
inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, size_t(n));
  close(fd);
  return text;
}

// What a forked child wrote and how it ended.
struct ChildOutput {
  int status = 0;   // raw wait status
  std::string text; // its standard error when captured, then what fn returned
};

// Runs fn in a forked child; the text it returns (after its standard error,
// when capture_stderr) comes back through a pipe.
inline ChildOutput run_in_child(const std::function<std::string()> &fn,
                                bool capture_stderr = false) {
  ChildOutput out;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    out.status = -1;
    return out;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (capture_stderr)
      dup2(fds[1], 2);
    std::string text = fn();
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0)
        _exit(3);
      p += n;
      left -= size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  out.text = read_all(fds[0]);
  waitpid(pid, &out.status, 0);
  return out;
}

// The text fn returned in the child; the child must exit normally.
inline std::string child_result(const std::function<std::string()> &fn) {
  ChildOutput out = run_in_child(fn);
  EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0)
      << "child ended with status " << out.status;
  return out.text;
}

// In a child running as root, becomes an unprivileged user so that file
// permissions apply.
inline void drop_root() {
  if (geteuid() == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(5);
  }
}

#endif
