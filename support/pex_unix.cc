// The pipeline's process primitives on POSIX, built on posix_spawn.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/pex_ops.h"
#include "support/platform/ns_get_environ.h"

// Inside a pipeline 0, 1 and 2 mean "the standard stream, leave it alone".
// When the parent runs with one of them closed, open() or pipe() may hand
// that number out for a new file; moving it above 2 keeps the child's
// wiring right.
static int move_above_std(int fd) {
  if (fd < 0 || fd > 2)
    return fd;
  int moved = fcntl(fd, F_DUPFD, 3);
  int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

static int pex_unix_open_read(pex_pipeline *, const char *name, int) {
  return move_above_std(open(name, O_RDONLY));
}

static int pex_unix_open_write(pex_pipeline *, const char *name, int, int append) {
  int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  return move_above_std(open(name, flags, 0666));
}

static int pex_unix_close(pex_pipeline *, int fd) { return close(fd); }

static int pex_unix_pipe(pex_pipeline *, int *fds, int) {
  if (pipe(fds) < 0)
    return -1;
  fds[0] = move_above_std(fds[0]);
  fds[1] = move_above_std(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    int saved = errno;
    if (fds[0] >= 0)
      close(fds[0]);
    if (fds[1] >= 0)
      close(fds[1]);
    errno = saved;
    return -1;
  }
  return 0;
}

static FILE *pex_unix_fdopenr(pex_pipeline *, int fd, int) { return fdopen(fd, "r"); }

// The caller keeps writing to this descriptor while later children run;
// none of them may inherit it, or the reader would never see end of file.
static FILE *pex_unix_fdopenw(pex_pipeline *, int fd, int) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) < 0)
    return nullptr;
  return fdopen(fd, "w");
}

static void pex_unix_cleanup(pex_pipeline *) {}

static pid_t pex_unix_exec_child(pex_pipeline *, int flags, const char *executable,
                                 char *const *argv, char *const *env, int in, int out,
                                 int errdes, int toclose, const char **errmsg, int *err) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  int ret = posix_spawnattr_init(&attr);
  if (ret != 0) {
    *err = ret;
    *errmsg = "posix_spawnattr_init";
    return -1;
  }
  ret = posix_spawn_file_actions_init(&actions);
  if (ret != 0) {
    posix_spawnattr_destroy(&attr);
    *err = ret;
    *errmsg = "posix_spawn_file_actions_init";
    return -1;
  }

  const char *step = nullptr;
  // Wire one standard descriptor; the source is never 0, 1 or 2 unless it
  // is the target itself (see move_above_std).
  auto redirect = [&](int from, int to) {
    if (ret != 0 || from == to)
      return;
    ret = posix_spawn_file_actions_adddup2(&actions, from, to);
    if (ret != 0) {
      step = "posix_spawn_file_actions_adddup2";
      return;
    }
    ret = posix_spawn_file_actions_addclose(&actions, from);
    if (ret != 0)
      step = "posix_spawn_file_actions_addclose";
  };
  redirect(in, STDIN_FILENO);
  redirect(out, STDOUT_FILENO);
  redirect(errdes, STDERR_FILENO);
  if (ret == 0 && toclose >= 0) {
    ret = posix_spawn_file_actions_addclose(&actions, toclose);
    if (ret != 0)
      step = "posix_spawn_file_actions_addclose";
  }
  if (ret == 0 && (flags & PEX_MERGE_STDERR)) {
    ret = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (ret != 0)
      step = "posix_spawn_file_actions_adddup2";
  }

  pid_t pid = -1;
  if (ret == 0) {
    char *const *child_env = env ? env : *_NSGetEnviron();
    if (flags & PEX_PATH_SEARCH) {
      ret = posix_spawnp(&pid, executable, &actions, &attr, argv, child_env);
      if (ret != 0)
        step = "posix_spawnp";
    } else {
      ret = posix_spawn(&pid, executable, &actions, &attr, argv, child_env);
      if (ret != 0)
        step = "posix_spawn";
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (ret != 0) {
    *err = ret;
    *errmsg = step;
    return -1;
  }

  // The child holds its own copies now.
  int close_errno = 0;
  int own[3][2] = {{in, STDIN_FILENO}, {out, STDOUT_FILENO}, {errdes, STDERR_FILENO}};
  for (auto &fd : own)
    if (fd[0] != fd[1] && close(fd[0]) < 0 && close_errno == 0)
      close_errno = errno;
  if (close_errno != 0) {
    *err = close_errno;
    *errmsg = "close";
    return -1;
  }
  return pid;
}

static pid_t pex_unix_wait(pex_pipeline *, pid_t pid, int *status, pex_cpu_times *time,
                           int done, const char **errmsg, int *err) {
  // The caller gave up on this child; do not let it block the wait.
  if (done)
    kill(pid, SIGTERM);
  pid_t ret;
  if (time) {
    struct rusage usage;
    ret = wait4(pid, status, 0, &usage);
    if (ret >= 0) {
      time->user_seconds = usage.ru_utime.tv_sec;
      time->user_microseconds = usage.ru_utime.tv_usec;
      time->system_seconds = usage.ru_stime.tv_sec;
      time->system_microseconds = usage.ru_stime.tv_usec;
    }
  } else {
    ret = waitpid(pid, status, 0);
  }
  if (ret < 0) {
    *err = errno;
    *errmsg = "wait";
  }
  return ret;
}

const pex_ops funcs = {
    pex_unix_open_read, pex_unix_open_write, pex_unix_exec_child,
    pex_unix_close,     pex_unix_wait,       pex_unix_pipe,
    pex_unix_fdopenr,   pex_unix_fdopenw,    pex_unix_cleanup,
};
