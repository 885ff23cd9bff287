// Pipelines of child programs: stage wiring, waiting and clean-up.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support/alloc.h"
#include "support/concat.h"
#include "support/pex.h"
#include "support/pex_ops.h"
#include "support/temp_file.h"

pex_pipeline *pex_init_common(int flags, const char *pname, const char *tempbase,
                              const pex_ops *ops) {
  pex_pipeline *obj = static_cast<pex_pipeline *>(xcalloc(1, sizeof(pex_pipeline)));
  obj->flags = flags;
  obj->pname = pname;
  obj->tempbase = tempbase;
  obj->next_input = STDIN_FILENO;
  obj->stderr_pipe = -1;
  obj->funcs = ops;
  return obj;
}

pex_pipeline *pex_init(int flags, const char *pname, const char *tempbase) {
  return pex_init_common(flags, pname, tempbase, &funcs);
}

static void pex_add_remove(pex_pipeline *obj, const char *name, int allocated) {
  obj->remove = static_cast<char **>(
      xrealloc(obj->remove, (obj->remove_count + 1) * sizeof(char *)));
  obj->remove[obj->remove_count++] = allocated ? const_cast<char *>(name) : xstrdup(name);
}

// The name of a stage's file. A given name is used as it is, or as a suffix
// with PEX_OUTNAME_SUFFIX; otherwise a new file is created. The result is
// either name itself or a new string; null (errno set) when the file cannot
// be made, which the caller returns as its error: a full disk must not end
// the program from in here.
static char *temp_file(pex_pipeline *obj, int flags, const char *name) {
  if (name) {
    if (!(flags & PEX_OUTNAME_SUFFIX))
      return const_cast<char *>(name);
    if (obj->tempbase)
      return concat(obj->tempbase, name, nullptr);
    return make_temp_file_or_null(name);
  }
  if (!obj->tempbase)
    return make_temp_file_or_null(nullptr);

  size_t len = strlen(obj->tempbase);
  char *tmpname;
  if (len >= 6 && strcmp(obj->tempbase + len - 6, "XXXXXX") == 0)
    tmpname = xstrdup(obj->tempbase);
  else
    tmpname = concat(obj->tempbase, "XXXXXX", nullptr);
  int fd = mkstemps(tmpname, 0);
  if (fd < 0) {
    int err = errno;
    free(tmpname);
    errno = err;
    return nullptr;
  }
  close(fd);
  return tmpname;
}

// Waits for every child not waited for yet, in start order.
static bool pex_get_status_and_time(pex_pipeline *obj, int done, const char **errmsg,
                                    int *err) {
  if (obj->number_waited == obj->count)
    return true;

  obj->status =
      static_cast<int *>(xrealloc(obj->status, obj->count * sizeof(*obj->status)));
  if (obj->flags & PEX_WANT_TIMES)
    obj->time = static_cast<pex_cpu_times *>(
        xrealloc(obj->time, obj->count * sizeof(*obj->time)));

  bool ok = true;
  for (int i = obj->number_waited; i < obj->count; ++i) {
    pex_cpu_times *time = nullptr;
    if (obj->flags & PEX_WANT_TIMES) {
      time = &obj->time[i];
      memset(time, 0, sizeof(*time));
    }
    obj->status[i] = 0;
    if (obj->funcs->wait(obj, obj->children[i], &obj->status[i], time, done, errmsg,
                         err) < 0)
      ok = false;
  }
  obj->number_waited = obj->count;
  return ok;
}

// --- starting one program ----------------------------------------------------

// A stream opened by pex_input_file is complete once a program starts.
static const char *close_input_file(pex_pipeline *obj, int *err) {
  if (!obj->input_file)
    return nullptr;
  int failed = fclose(obj->input_file);
  obj->input_file = nullptr;
  if (failed != 0) {
    *err = errno;
    return "closing pipeline input file";
  }
  return nullptr;
}

// Makes a pipe: the write end for the program, the read end kept by the
// caller. Both are set only on success.
static const char *open_pipe(pex_pipeline *obj, int binary, int *read_end, int *write_end,
                             int *err) {
  int p[2];
  if (obj->funcs->pipe(obj, p, binary) < 0) {
    *err = errno;
    return "pipe";
  }
  *read_end = p[0];
  *write_end = p[1];
  return nullptr;
}

// Opens the file a program writes its output or its errors to; step names
// the failure.
static const char *open_output_file(pex_pipeline *obj, const char *name, int binary,
                                    bool append, const char *step, int *fd, int *err) {
  *fd = obj->funcs->open_write(obj, name, binary, append);
  if (*fd < 0) {
    *err = errno;
    return step;
  }
  return nullptr;
}

// What the program reads: the previous stage's file once that stage has
// ended, else the next input descriptor.
static const char *stage_input(pex_pipeline *obj, int flags, int *in, int *err) {
  if (obj->next_input_name) {
    const char *errmsg = nullptr;
    if (!pex_get_status_and_time(obj, 0, &errmsg, err))
      return errmsg;
    *in = obj->funcs->open_read(obj, obj->next_input_name, flags & PEX_BINARY_IN);
    if (*in < 0) {
      *err = errno;
      return "open temporary file";
    }
    if (obj->next_input_name_allocated) {
      free(obj->next_input_name);
      obj->next_input_name_allocated = 0;
    }
    obj->next_input_name = nullptr;
  } else {
    *in = obj->next_input;
    if (*in < 0) {
      *err = 0;
      return "pipeline already complete";
    }
  }
  // The descriptor belongs to this stage now, closed with it on failure.
  obj->next_input = -1;
  return nullptr;
}

// Where the program writes: stdout or a named file for the last stage; a
// temporary file or a pipe that the next stage reads otherwise.
static const char *stage_output(pex_pipeline *obj, int flags, const char *orig_outname,
                                int *out, int *err) {
  char *outname = const_cast<char *>(orig_outname);
  bool outname_allocated = false;
  if (flags & PEX_FINAL_STAGE) {
    if (!outname) {
      *out = STDOUT_FILENO;
      return nullptr;
    }
    if ((flags & PEX_OUTNAME_SUFFIX) && obj->tempbase) {
      outname = concat(obj->tempbase, orig_outname, nullptr);
      outname_allocated = true;
    }
  } else if (obj->flags & PEX_PIPE_STAGES) {
    return open_pipe(obj, (flags & PEX_BINARY_OUT) != 0, &obj->next_input, out, err);
  } else {
    outname = temp_file(obj, flags, orig_outname);
    if (!outname) {
      // Why (a full disk, a missing directory) is the caller's to say.
      *err = errno;
      return "could not create temporary file";
    }
    bool made_here = outname != orig_outname;
    if (!(obj->flags & PEX_KEEP_TEMPS)) {
      pex_add_remove(obj, outname, made_here);
      made_here = false; // the remove list owns it
    }
    obj->next_input_name = outname;
    obj->next_input_name_allocated = made_here;
  }

  const char *errmsg = open_output_file(obj, outname, flags & PEX_BINARY_OUT,
                                        (flags & PEX_APPEND_STDOUT) != 0,
                                        "open temporary output file", out, err);
  if (outname_allocated)
    free(outname);
  return errmsg;
}

// Where the program's errors go: a file, a pipe the caller reads, or
// stderr.
static const char *stage_error_output(pex_pipeline *obj, int flags, const char *errname,
                                      int *errdes, int *err) {
  if (errname && (flags & PEX_STDERR_TO_PIPE)) {
    *err = 0;
    return "both ERRNAME and PEX_STDERR_TO_PIPE specified.";
  }
  if (obj->stderr_pipe != -1 || obj->read_err) {
    *err = 0;
    return "PEX_STDERR_TO_PIPE used in the middle of pipeline";
  }
  if (errname)
    return open_output_file(obj, errname, flags & PEX_BINARY_ERR,
                            (flags & PEX_APPEND_STDERR) != 0, "open error file", errdes,
                            err);
  if (flags & PEX_STDERR_TO_PIPE)
    return open_pipe(obj, (flags & PEX_BINARY_ERR) != 0, &obj->stderr_pipe, errdes, err);
  *errdes = STDERR_FILENO;
  return nullptr;
}

static const char *start_stage(pex_pipeline *obj, int flags, const char *executable,
                               char *const *argv, char *const *env, int in, int out,
                               int errdes, int *err) {
  // The read end of this stage's output pipe stays with the parent (for the
  // next stage); the child must not hold it.
  int toclose = (obj->flags & PEX_PIPE_STAGES) ? obj->next_input : -1;
  const char *errmsg = nullptr;
  pid_t pid = obj->funcs->exec_child(obj, flags, executable, argv, env, in, out, errdes,
                                     toclose, &errmsg, err);
  if (pid < 0)
    return errmsg;
  ++obj->count;
  obj->children =
      static_cast<pid_t *>(xrealloc(obj->children, obj->count * sizeof(pid_t)));
  obj->children[obj->count - 1] = pid;
  return nullptr;
}

const char *pex_run_in_environment(pex_pipeline *obj, int flags, const char *executable,
                                   char *const *argv, char *const *env,
                                   const char *outname, const char *errname, int *err) {
  const char *errmsg = close_input_file(obj, err);
  if (errmsg)
    return errmsg;

  int in = -1, out = -1, errdes = -1;
  errmsg = stage_input(obj, flags, &in, err);
  if (!errmsg)
    errmsg = stage_output(obj, flags, outname, &out, err);
  if (!errmsg)
    errmsg = stage_error_output(obj, flags, errname, &errdes, err);
  if (!errmsg)
    errmsg = start_stage(obj, flags, executable, argv, env, in, out, errdes, err);
  if (errmsg) {
    // exec_child closes them only when the program started.
    if (in >= 0 && in != STDIN_FILENO)
      obj->funcs->close(obj, in);
    if (out >= 0 && out != STDOUT_FILENO)
      obj->funcs->close(obj, out);
    if (errdes >= 0 && errdes != STDERR_FILENO)
      obj->funcs->close(obj, errdes);
  }
  return errmsg;
}

const char *pex_run(pex_pipeline *obj, int flags, const char *executable,
                    char *const *argv, const char *outname, const char *errname,
                    int *err) {
  return pex_run_in_environment(obj, flags, executable, argv, nullptr, outname, errname,
                                err);
}

FILE *pex_input_file(pex_pipeline *obj, int flags, const char *in_name) {
  if (obj->count != 0 || obj->next_input != STDIN_FILENO || obj->next_input_name) {
    errno = EINVAL;
    return nullptr;
  }
  char *name = temp_file(obj, flags, in_name);
  if (!name)
    return nullptr;
  FILE *f = fopen(name, (flags & PEX_BINARY_OUT) ? "wb" : "w");
  if (!f) {
    int saved = errno;
    if (name != in_name)
      free(name);
    errno = saved;
    return nullptr;
  }
  obj->input_file = f;
  obj->next_input_name = name;
  obj->next_input_name_allocated = name != in_name;
  return f;
}

FILE *pex_input_pipe(pex_pipeline *obj, int binary) {
  if (!(obj->flags & PEX_PIPE_STAGES) || obj->count != 0 ||
      obj->next_input != STDIN_FILENO || obj->next_input_name) {
    errno = EINVAL;
    return nullptr;
  }
  int p[2];
  if (obj->funcs->pipe(obj, p, binary != 0) < 0)
    return nullptr;
  FILE *f = obj->funcs->fdopenw(obj, p[1], binary);
  if (!f) {
    int saved = errno;
    obj->funcs->close(obj, p[0]);
    obj->funcs->close(obj, p[1]);
    errno = saved;
    return nullptr;
  }
  obj->next_input = p[0];
  return f;
}

FILE *pex_read_output(pex_pipeline *obj, int binary) {
  if (obj->next_input_name) {
    const char *errmsg;
    int err;
    if (!pex_get_status_and_time(obj, 0, &errmsg, &err)) {
      errno = err;
      return nullptr;
    }
    obj->read_output = fopen(obj->next_input_name, binary ? "rb" : "r");
    if (obj->next_input_name_allocated) {
      free(obj->next_input_name);
      obj->next_input_name_allocated = 0;
    }
    obj->next_input_name = nullptr;
  } else {
    // Before the first program next_input is our stdin, not an output.
    if (obj->count == 0 || obj->next_input <= STDIN_FILENO)
      return nullptr;
    obj->read_output = obj->funcs->fdopenr(obj, obj->next_input, binary);
    // The stream owns the descriptor now.
    if (obj->read_output)
      obj->next_input = -1;
  }
  return obj->read_output;
}

FILE *pex_read_err(pex_pipeline *obj, int binary) {
  if (obj->stderr_pipe < 0)
    return nullptr;
  obj->read_err = obj->funcs->fdopenr(obj, obj->stderr_pipe, binary);
  // The stream owns the descriptor now.
  if (obj->read_err)
    obj->stderr_pipe = -1;
  return obj->read_err;
}

int pex_get_status(pex_pipeline *obj, int count, int *vector) {
  const char *errmsg;
  int err;
  if (!pex_get_status_and_time(obj, 0, &errmsg, &err))
    return 0;
  int have = count < obj->count ? count : obj->count;
  if (have > 0)
    memcpy(vector, obj->status, have * sizeof(int));
  for (int i = have; i < count; ++i)
    vector[i] = 0;
  return 1;
}

int pex_get_times(pex_pipeline *obj, int count, pex_cpu_times *vector) {
  if (!(obj->flags & PEX_WANT_TIMES))
    return 0;
  const char *errmsg;
  int err;
  if (!pex_get_status_and_time(obj, 0, &errmsg, &err))
    return 0;
  int have = count < obj->count ? count : obj->count;
  if (have > 0)
    memcpy(vector, obj->time, have * sizeof(pex_cpu_times));
  for (int i = have; i < count; ++i)
    memset(&vector[i], 0, sizeof(pex_cpu_times));
  return 1;
}

void pex_free(pex_pipeline *obj) {
  if (obj->next_input > STDIN_FILENO)
    obj->funcs->close(obj, obj->next_input);
  if (obj->stderr_pipe > STDIN_FILENO)
    obj->funcs->close(obj, obj->stderr_pipe);
  if (obj->input_file)
    fclose(obj->input_file);
  if (obj->read_output)
    fclose(obj->read_output);
  if (obj->read_err)
    fclose(obj->read_err);

  // Children nobody waited for are told to stop and reaped.
  if (obj->number_waited < obj->count) {
    const char *errmsg;
    int err;
    obj->flags &= ~PEX_WANT_TIMES;
    pex_get_status_and_time(obj, 1, &errmsg, &err);
  }

  if (obj->next_input_name_allocated)
    free(obj->next_input_name);
  free(obj->children);
  free(obj->status);
  free(obj->time);
  for (int i = 0; i < obj->remove_count; ++i) {
    remove(obj->remove[i]);
    free(obj->remove[i]);
  }
  free(obj->remove);
  obj->funcs->cleanup(obj);
  free(obj);
}

const char *pex_one(int flags, const char *executable, char *const *argv,
                    const char *pname, const char *outname, const char *errname,
                    int *status, int *err) {
  pex_pipeline *obj = pex_init(0, pname, nullptr);
  const char *errmsg = pex_run(obj, flags, executable, argv, outname, errname, err);
  if (!errmsg && !pex_get_status(obj, 1, status)) {
    *err = 0;
    errmsg = "pex_get_status failed";
  }
  pex_free(obj);
  return errmsg;
}
