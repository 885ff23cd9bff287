// The pipeline record and the table of process primitives it runs on.
#ifndef SUPPORT_PEX_OPS_H
#define SUPPORT_PEX_OPS_H

#include <cstdio>
#include <sys/types.h>

#include "support/pex.h"

struct pex_ops;

struct pex_pipeline {
  int flags;
  const char *pname;
  const char *tempbase;
  // What the next program reads: 0 (stdin) at first, -1 once the last
  // program was started; or a file name when stages are joined by files.
  int next_input;
  char *next_input_name;
  int next_input_name_allocated;
  int stderr_pipe; // read end, -1 when none
  int count;
  pid_t *children;
  int *status;         // filled by the first wait
  pex_cpu_times *time; // only with PEX_WANT_TIMES
  int number_waited;
  FILE *input_file;  // from pex_input_file, closed when the next program starts
  FILE *read_output; // from pex_read_output
  FILE *read_err;    // from pex_read_err
  int remove_count;
  char **remove; // files deleted by pex_free
  const pex_ops *funcs;
  void *sysdep;
};

// Process primitives. Each returns -1 (null for the streams) on failure
// with errno set; exec_child and wait also name the failing step.
struct pex_ops {
  int (*open_read)(pex_pipeline *obj, const char *name, int binary);
  int (*open_write)(pex_pipeline *obj, const char *name, int binary, int append);
  // Starts executable with in, out and errdes as its descriptors 0, 1 and
  // 2, closing toclose (when not negative) in the child; closes in, out and
  // errdes in the parent unless they are the standard ones.
  pid_t (*exec_child)(pex_pipeline *obj, int flags, const char *executable,
                      char *const *argv, char *const *env, int in, int out, int errdes,
                      int toclose, const char **errmsg, int *err);
  int (*close)(pex_pipeline *obj, int fd);
  // With done set the child is sent SIGTERM first; time may be null.
  pid_t (*wait)(pex_pipeline *obj, pid_t pid, int *status, pex_cpu_times *time, int done,
                const char **errmsg, int *err);
  int (*pipe)(pex_pipeline *obj, int *fds, int binary);
  FILE *(*fdopenr)(pex_pipeline *obj, int fd, int binary);
  FILE *(*fdopenw)(pex_pipeline *obj, int fd, int binary);
  void (*cleanup)(pex_pipeline *obj);
};

// This platform's table, built on posix_spawn.
extern const pex_ops funcs;

pex_pipeline *pex_init_common(int flags, const char *pname, const char *tempbase,
                              const pex_ops *ops);

#endif
