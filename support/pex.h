// Process execution: one program or a pipeline of programs, joined by pipes
// or by temporary files, with their exit statuses and CPU times.
#ifndef SUPPORT_PEX_H
#define SUPPORT_PEX_H

#include <cstdint>
#include <cstdio>

struct pex_pipeline;

// pex_init flags.
constexpr int PEX_WANT_TIMES = 0x1;  // record each child's CPU times
constexpr int PEX_PIPE_STAGES = 0x2; // join stages by pipes, not by files
constexpr int PEX_KEEP_TEMPS = 0x4;  // leave the intermediate files behind

// pex_run flags.
constexpr int PEX_FINAL_STAGE = 0x1;
constexpr int PEX_PATH_SEARCH = 0x2;
constexpr int PEX_OUTNAME_SUFFIX = 0x4;
constexpr int PEX_MERGE_STDERR = 0x8;
constexpr int PEX_BINARY_IN = 0x10;
constexpr int PEX_BINARY_OUT = 0x20;
constexpr int PEX_STDERR_TO_PIPE = 0x40;
constexpr int PEX_BINARY_ERR = 0x80;
constexpr int PEX_APPEND_STDOUT = 0x100;
constexpr int PEX_APPEND_STDERR = 0x200;

struct pex_cpu_times {
  int64_t user_seconds;
  int64_t user_microseconds;
  int64_t system_seconds;
  int64_t system_microseconds;
};

// A new pipeline. pname and tempbase (the prefix of intermediate file
// names, null for the temporary directory) must outlive it.
pex_pipeline *pex_init(int flags, const char *pname, const char *tempbase);

// Starts the next program of the pipeline. Returns null on success, else
// the name of the failing step with *err set to errno (0 when no system
// call failed). outname names the stage's output (a suffix with
// PEX_OUTNAME_SUFFIX), errname its standard error; both may be null.
const char *pex_run(pex_pipeline *obj, int flags, const char *executable,
                    char *const *argv, const char *outname, const char *errname,
                    int *err);
// The same with env as the child's environment (null: the process's own).
const char *pex_run_in_environment(pex_pipeline *obj, int flags, const char *executable,
                                   char *const *argv, char *const *env,
                                   const char *outname, const char *errname, int *err);

// Before the first program: a stream to write what it will read, through
// a file or (PEX_PIPE_STAGES only) a pipe. Null with errno on failure.
FILE *pex_input_file(pex_pipeline *obj, int flags, const char *in_name);
FILE *pex_input_pipe(pex_pipeline *obj, int binary);

// The last program's output or the stderr pipe as a stream owned by the
// pipeline; null when there is nothing to read.
FILE *pex_read_output(pex_pipeline *obj, int binary);
FILE *pex_read_err(pex_pipeline *obj, int binary);

// Waits for the children and copies count wait statuses (CPU times),
// zero-filling past the number of children. 0 when a wait failed (or when
// times were not recorded), else 1.
int pex_get_status(pex_pipeline *obj, int count, int *vector);
int pex_get_times(pex_pipeline *obj, int count, pex_cpu_times *vector);

// Stops and reaps children never waited for, closes what is still open,
// deletes the intermediate files and frees the pipeline.
void pex_free(pex_pipeline *obj);

// Runs one program to its end: its wait status goes to *status. Returns
// null on success, else the failing step's name with *err.
const char *pex_one(int flags, const char *executable, char *const *argv,
                    const char *pname, const char *outname, const char *errname,
                    int *status, int *err);

#endif
