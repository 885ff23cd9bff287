// The crash reproduction report of -freport-bug: the crashed command is run
// again three times with deterministic settings, and a crash that repeats
// byte for byte is written up with its preprocessed source.
#include "driver/crash_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/child_execution.h"
#include "driver/lookup_epoch.h"
#include "driver/queries.h"
#include "driver/spec_interpreter.h"
#include "support/alloc.h"
#include "support/pex.h"
#include "support/temp_file.h"

namespace {

constexpr int repro_attempts = 3;

enum attempt_result { ATTEMPT_FAILED = 0, ATTEMPT_SUCCEEDED = 1, ATTEMPT_ICE = 2 };

attempt_result run_attempt(const char **argv, const char *out_temp, const char *err_temp,
                           int emit_system_info, int append) {
  if (emit_system_info) {
    if (FILE *f = fopen(err_temp, "a")) {
      print_configuration(f);
      fputc('\n', f);
      fclose(f);
    }
  }

  note_children_run();
  pex_pipeline *pex = pex_init(PEX_PIPE_STAGES, argv[0], nullptr);
  int flags = PEX_FINAL_STAGE | PEX_PATH_SEARCH;
  if (append)
    flags |= PEX_APPEND_STDOUT | PEX_APPEND_STDERR;
  int err = 0;
  const char *errmsg = pex_run(pex, flags, argv[0], const_cast<char *const *>(argv),
                               out_temp, err_temp, &err);
  if (errmsg) {
    errno = err;
    if (err)
      fatal_error(NO_LOCATION, "cannot execute %qs: %s: %m", argv[0], errmsg);
    fatal_error(NO_LOCATION, "cannot execute %qs: %s", argv[0], errmsg);
  }

  int status = 0;
  attempt_result result = ATTEMPT_FAILED;
  // A child killed by a signal did not succeed, whatever its exit byte says.
  bool have_status = pex_get_status(pex, 1, &status);
  note_children_run();
  if (have_status && WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 4)
      result = ATTEMPT_ICE;
    else if (WEXITSTATUS(status) == 0)
      result = ATTEMPT_SUCCEEDED;
  }
  pex_free(pex);
  return result;
}

// The text of IN as "// " comment lines written over OUT. A line longer
// than the buffer is read in pieces; only its first piece gets the prefix.
bool insert_comments(const char *in_name, const char *out_name) {
  FILE *in = fopen(in_name, "r");
  if (!in)
    return false;
  FILE *out = fopen(out_name, "w");
  if (!out) {
    fclose(in);
    return false;
  }
  char line[256];
  bool line_start = true;
  while (fgets(line, sizeof line, in)) {
    if (line_start)
      fputs("// ", out);
    fputs(line, out);
    line_start = strchr(line, '\n') != nullptr;
  }
  fclose(in);
  fclose(out);
  return true;
}

// The crashed command's words into V, with its output sent to standard
// output and the deterministic options added; false when the command does
// not qualify.
bool repro_vector(const char *const *argv, std::vector<const char *> &v) {
  int out_arg = -1;
  bool quiet = false;
  int argc = 0;
  for (; argv[argc]; argc++) {
    const char *w = argv[argc];
    if (strcmp(w, "-E") == 0 || strcmp(w, "-ftime-report") == 0)
      return false;
    if (strncmp(w, "-o", 2) == 0) {
      if (out_arg != -1)
        return false;
      out_arg = argc;
    }
    if (strcmp(w, "-quiet") == 0)
      quiet = true;
  }
  if (out_arg == -1 || !quiet)
    return false;

  v.assign(argv, argv + argc);
  v.push_back("-frandom-seed=0");
  v.push_back("-fdump-noaddr");
  if (v[size_t(out_arg)][2] != '\0')
    v[size_t(out_arg)] = "-o-";
  else if (out_arg + 1 < argc)
    v[size_t(out_arg) + 1] = "-";
  v.push_back(nullptr);
  return true;
}

// The report proper: the crash messages as comments, the command line, and
// the preprocessed source. True when the report is complete.
bool write_report(std::vector<const char *> &v, const char *report, const char *err3) {
  if (!insert_comments(err3, report))
    return false;
  FILE *f = fopen(report, "a+");
  if (!f)
    return false;
  fputs("\n//", f);
  for (const char *w : v)
    if (w)
      fprintf(f, " %s", w);
  fputs("\n\n", f);
  fclose(f);

  v.back() = "-E";
  v.push_back(nullptr);
  return run_attempt(v.data(), report, err3, 0, 1) == ATTEMPT_SUCCEEDED;
}

} // namespace

bool files_equal_p(const char *a, const char *b) {
  FILE *fa = fopen(a, "rb");
  FILE *fb = fopen(b, "rb");
  struct stat sa, sb;
  bool equal = fa && fb && fstat(fileno(fa), &sa) == 0 && fstat(fileno(fb), &sb) == 0 &&
               sa.st_size == sb.st_size;
  if (equal) {
    char ba[4096], bb[4096];
    for (off_t left = sa.st_size; equal && left > 0;) {
      size_t n = left < off_t(sizeof ba) ? size_t(left) : sizeof ba;
      equal =
          fread(ba, 1, n, fa) == n && fread(bb, 1, n, fb) == n && memcmp(ba, bb, n) == 0;
      left -= off_t(n);
    }
  }
  if (fa)
    fclose(fa);
  if (fb)
    fclose(fb);
  return equal;
}

void try_generate_repro(const char *const *argv) {
  const char *input = spec_state.tolvar_input_filename;
  if (!input || strcmp(input, "-") == 0)
    return;
  std::vector<const char *> v;
  if (!repro_vector(argv, v))
    return;

  char *out_temps[repro_attempts] = {};
  char *err_temps[repro_attempts] = {};
  bool reproduced = true;
  bool room = true;
  for (int attempt = 0; attempt < repro_attempts && reproduced; attempt++) {
    // Queued at once, so that a fatal error or signal during the reruns
    // takes them too. A full temporary directory gives up the report
    // quietly: the driver goes on to report the crash itself and to end
    // with its status.
    out_temps[attempt] = make_temp_file_or_null(".out");
    if (out_temps[attempt])
      record_temp_file(out_temps[attempt], 1, 0);
    err_temps[attempt] = make_temp_file_or_null(".err");
    if (err_temps[attempt])
      record_temp_file(err_temps[attempt], 1, 0);
    room = out_temps[attempt] && err_temps[attempt];
    if (!room)
      break;
    bool last = attempt == repro_attempts - 1;
    reproduced = run_attempt(v.data(), out_temps[attempt], err_temps[attempt], last,
                             last) == ATTEMPT_ICE;
  }
  if (room && reproduced)
    reproduced = files_equal_p(out_temps[0], out_temps[1]) &&
                 files_equal_p(err_temps[0], err_temps[1]);

  const char *kept = nullptr;
  if (room && !reproduced)
    fnotice(stderr, "The bug is not reproducible, so it is likely a hardware or OS "
                    "problem.\n");
  else if (room &&
           write_report(v, out_temps[repro_attempts - 1], err_temps[repro_attempts - 1]))
    kept = out_temps[repro_attempts - 1];
  if (kept) {
    keep_temp_file(kept);
    fnotice(stderr,
            "Preprocessed source stored into %s file, please attach this to your "
            "bugreport.\n",
            escaped_text(kept).c_str());
  }

  for (int attempt = 0; attempt < repro_attempts; attempt++) {
    for (char *name : {out_temps[attempt], err_temps[attempt]})
      if (name && name != kept)
        delete_if_ordinary(name);
    free(out_temps[attempt]);
    free(err_temps[attempt]);
  }
}
