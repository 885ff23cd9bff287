// A private directory for the files of a fuzz target, under $TMPDIR (or
// /tmp), made once per process and gone with it however the process ends.
// A libFuzzer timeout or crash ends the process without running its exit
// hooks, so a watchdog child removes the directory instead: it waits on a
// pipe whose only writers are this process (and its forks), and reads end
// of file once they are all gone, even after SIGKILL.
#ifndef TESTS_SUPPORT_FUZZ_SCRATCH_DIR_H
#define TESTS_SUPPORT_FUZZ_SCRATCH_DIR_H

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// The directory, named PREFIX-XXXXXX; empty when it could not be made.
inline const std::string &fuzz_scratch_dir(const char *prefix) {
  static std::string dir;
  if (!dir.empty())
    return dir;
  const char *tmp = getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(&path[0]))
    return dir;
  int fds[2];
  pid_t pid = -1;
  if (pipe2(fds, O_CLOEXEC) == 0) {
    pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
    }
  }
  if (pid < 0) {
    rmdir(path.c_str());
    return dir;
  }
  if (pid == 0) {
    // The fuzzer may have threads: only calls safe after fork, then exec.
    // A session of its own keeps signals meant for the fuzzer's group off
    // it; standard streams on /dev/null keep it from holding the pipes of
    // whoever reads the fuzzer's output.
    setsid();
    close(fds[1]);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && null >= 0; fd++)
      dup2(null, fd);
    char byte;
    for (;;) {
      ssize_t got = read(fds[0], &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR))
        break;
    }
    execl("/bin/rm", "rm", "-rf", "--", path.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  // The write end stays open, unused, for the life of the process.
  close(fds[0]);
  dir = path;
  return dir;
}

#endif
