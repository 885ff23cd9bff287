// A directory that goes with the process that made it, however the process
// ends. A killed process runs no destructor or exit hook (ctest ends a test
// past its time limit with SIGKILL to the test and to every process below
// it; libFuzzer ends on a timeout or crash), so a watchdog process removes
// the directory instead. It waits on a pipe whose only writers are the
// maker and its forks, and reads end of file once they are all gone.
//
// The watchdog is orphaned as it starts, so that a kill of the maker's
// process tree misses it; it runs in a session of its own, out of the way
// of signals to the maker's group; it holds none of the maker's
// descriptors but its end of the pipe, so that nobody reading the maker's
// output or a pipe of the maker's waits for it.
#ifndef TESTS_SUPPORT_WATCHED_DIR_H
#define TESTS_SUPPORT_WATCHED_DIR_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// The byte a maker writes before it ends on purpose to have the directory
// kept as it was left.
inline constexpr char watched_dir_keep = 'k';

// Makes PARENT/PREFIX-XXXXXX and starts its watchdog. Returns the name, or
// empty when it could not be made; *KEEP_FD (when given) gets the pipe's
// write end, to write watched_dir_keep into. The write end is closed on exec,
// so programs the maker runs do not hold the directory.
inline std::string watched_dir(const std::string &parent, const char *prefix,
                               int *keep_fd = nullptr) {
  std::string path = parent + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(&path[0]))
    return "";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    rmdir(path.c_str());
    return "";
  }
  // The maker may have threads: after fork only calls safe there, and
  // nothing allocated.
  const char *rm_argv[] = {"rm", "-rf", "--", path.c_str(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    pid_t watchdog = fork();
    if (watchdog != 0)
      _exit(watchdog < 0);
    int in = fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_RDWR);
    if (in < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0)
      _exit(1);
    if ((in > 3 && close_range(3, unsigned(in) - 1, 0) != 0) ||
        close_range(unsigned(in) + 1, ~0U, 0) != 0)
      for (int fd = 3; fd < 1024; fd++)
        if (fd != in)
          close(fd);
    char byte = 0;
    ssize_t got;
    while ((got = read(in, &byte, 1)) < 0 && errno == EINTR)
      ;
    if (got == 1 && byte == watched_dir_keep)
      _exit(0);
    execv("/bin/rm", const_cast<char *const *>(rm_argv));
    _exit(127);
  }
  close(fds[0]);
  int status = 0;
  pid_t waited = -1;
  if (pid > 0)
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
      ;
  // With SIGCHLD ignored the intermediate child is reaped unseen.
  bool started = waited == pid ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                               : pid > 0 && errno == ECHILD;
  if (!started) {
    close(fds[1]);
    rmdir(path.c_str());
    return "";
  }
  if (keep_fd)
    *keep_fd = fds[1];
  return path;
}

#endif
