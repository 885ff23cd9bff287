// tolvar-ar, tolvar-nm and tolvar-ranlib: find the platform's archive tool
// for this installation and run it with the caller's arguments.
//
// Built once per tool; the build defines
//   TOLVAR_WRAPPER_NAME   the program's own name, used for relocation
//   TOLVAR_WRAPPED_TOOL   the tool it runs
//   TOLVAR_WRAPPER_FIX_KEY  1 when a leading key-letter argument gets a '-'
//   TOLVAR_CONFIGURED_PREFIX, TOLVAR_TARGET_TRIPLET, TOLVAR_VERSION
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "support/alloc.h"
#include "support/argv.h"
#include "support/concat.h"
#include "support/escaped_text.h"
#include "support/filenames.h"
#include "support/make_relative_prefix.h"
#include "support/pex.h"
#include "wrappers/file_find.h"
#include "wrappers/temp_file_guard.h"

static const char standard_bindir[] = TOLVAR_CONFIGURED_PREFIX "bin/";
// The exec prefix's place below the installation prefix, without its '/'.
static const char exec_prefix_tail[] = "lib/tolvar";
static const char standard_exec_prefix[] = TOLVAR_CONFIGURED_PREFIX "lib/tolvar/";
static const char standard_libexec_prefix[] = TOLVAR_CONFIGURED_PREFIX "libexec/tolvar/";
static const char target_machine[] = TOLVAR_TARGET_TRIPLET;
static const char target_version[] = TOLVAR_VERSION;

static const char tool[] = TOLVAR_WRAPPED_TOOL;
static const char personality[] = TOLVAR_WRAPPER_NAME;

static const char *self_exec_prefix;
static const char *self_libexec_prefix;
static path_prefix target_path;
static path_prefix path;

// The configured prefix relocated from the program's resolved name; as
// configured when that gives nothing.
static const char *relocate_prefix(const char *self, const char *configured) {
  char *relocated =
      self ? make_relative_prefix_ignore_links(self, standard_bindir, configured)
           : nullptr;
  return relocated ? relocated : configured;
}

// Whether a TOLVAR_EXEC_PREFIX value names the exec prefix itself (Q/lib/tolvar/,
// or Q/bin/../lib/tolvar/ as the driver exports it to the programs it runs)
// rather than the installation's bin/ directory.
static bool names_exec_prefix(const char *value) {
  size_t len = strlen(value);
  while (len > 0 && value[len - 1] == '/')
    len--;
  size_t tail_len = sizeof exec_prefix_tail - 1;
  if (len < tail_len ||
      filename_ncmp(value + len - tail_len, exec_prefix_tail, tail_len) != 0)
    return false;
  return len == tail_len || value[len - tail_len - 1] == '/';
}

static void setup_prefixes(const char *exec_path, const char *env_prefix) {
  if (env_prefix && names_exec_prefix(env_prefix)) {
    // The libexec directory stands where it stands beside the configured
    // exec prefix.
    size_t len = strlen(env_prefix);
    self_exec_prefix = len > 0 && env_prefix[len - 1] == '/'
                           ? xstrdup(env_prefix)
                           : concat(env_prefix, "/", nullptr);
    char *inside = concat(self_exec_prefix, personality, nullptr);
    char *libexec = make_relative_prefix_ignore_links(inside, standard_exec_prefix,
                                                      standard_libexec_prefix);
    free(inside);
    self_libexec_prefix = libexec ? libexec : standard_libexec_prefix;
  } else {
    // The name is resolved once for both prefixes: each resolution costs a
    // readlink per directory of the name.
    char *own_location = env_prefix ? concat(env_prefix, personality, nullptr) : nullptr;
    char *self = full_program_name(own_location ? own_location : exec_path, true);
    free(own_location);
    self_exec_prefix = relocate_prefix(self, standard_exec_prefix);
    self_libexec_prefix = relocate_prefix(self, standard_libexec_prefix);
    free(self);
  }

  // The installation's own tools for the target, then its libexec directory.
  char *dir = concat(self_exec_prefix, target_machine, "/", target_version, "/",
                     "../../../../", target_machine, "/", "bin", "/", nullptr);
  add_prefix(&target_path, dir);
  free(dir);
  dir = concat(self_libexec_prefix, target_machine, "/", target_version, "/", nullptr);
  add_prefix(&target_path, dir);
  free(dir);

  prefix_from_env("PATH", &path);
}

// Takes the first "-B DIR" or "-BDIR" out of the arguments and searches DIR
// first. False when "-B" is the last argument.
static bool take_b_option(int *argc, char **argv) {
  for (int i = 0; i < *argc; ++i) {
    if (strncmp(argv[i], "-B", 2) != 0)
      continue;
    const char *dir = argv[i] + 2;
    int removed = 1;
    if (dir[0] == '\0') {
      if (i + 1 >= *argc)
        return false;
      dir = argv[i + 1];
      removed = 2;
    }
    size_t len = strlen(dir);
    // Even a one-character directory such as "." needs its '/'.
    char *prefix =
        (len > 0 && dir[len - 1] != '/') ? concat(dir, "/", nullptr) : xstrdup(dir);
    add_prefix_begin(&path, prefix);
    add_prefix_begin(&target_path, prefix);
    free(prefix);
    // Move the rest down, the terminating null included.
    memmove(&argv[i], &argv[i + removed], (*argc - i - removed + 1) * sizeof(char *));
    *argc -= removed;
    return true;
  }
  return true;
}

int main(int argc, char **argv) {
  setup_prefixes(argv[0], getenv("TOLVAR_EXEC_PREFIX"));

  if (!take_b_option(&argc, argv)) {
    fprintf(stderr, "Usage: tolvar-ar [-B prefix] ar arguments ...\n");
    return 1;
  }

  char *exe_name = find_a_file(&target_path, tool, X_OK);
  if (!exe_name)
    exe_name = find_a_file(&path, tool, X_OK);
  if (!exe_name) {
    fprintf(stderr, "%s: Cannot find binary '%s'\n", argv[0], tool);
    return 1;
  }

  char **original_argv = argv;
  expandargv(&argc, &argv);
  char *response_file = argv != original_argv ? make_guarded_temp_file() : nullptr;

  // ar's key letters may come without their '-' (ar rcs lib.a x.o).
  char *fixed_key = nullptr;
  if (TOLVAR_WRAPPER_FIX_KEY && argc > 1 && argv[1][0] != '-') {
    fixed_key = concat("-", argv[1], nullptr);
    if (argv != original_argv)
      free(argv[1]);
    argv[1] = fixed_key;
    if (argv != original_argv)
      fixed_key = nullptr; // owned by the expanded vector now
  }

  char **tool_argv;
  char *at_argument = nullptr;
  if (response_file) {
    // A file the tool will never read goes at once, written in part or not.
    FILE *f = fopen(response_file, "w");
    if (!f) {
      fprintf(stderr, "Cannot open temporary file %s\n", response_file);
      release_guarded_temp_file(response_file);
      return 1;
    }
    if (writeargv(argv + 1, f) != 0) {
      fprintf(stderr, "Cannot write to temporary file %s\n", response_file);
      fclose(f);
      release_guarded_temp_file(response_file);
      return 1;
    }
    if (fclose(f) != 0) {
      fprintf(stderr, "Cannot close temporary file %s\n", response_file);
      release_guarded_temp_file(response_file);
      return 1;
    }
    at_argument = concat("@", response_file, nullptr);
    tool_argv = static_cast<char **>(xmalloc(3 * sizeof(char *)));
    tool_argv[0] = exe_name;
    tool_argv[1] = at_argument;
    tool_argv[2] = nullptr;
  } else {
    tool_argv = static_cast<char **>(xmalloc((argc + 1) * sizeof(char *)));
    tool_argv[0] = exe_name;
    for (int i = 1; i < argc; ++i)
      tool_argv[i] = argv[i];
    tool_argv[argc] = nullptr;
  }

  char *pname = concat("tolvar-", exe_name, nullptr);
  int status = 0, err = 0;
  const char *errmsg = pex_one(PEX_FINAL_STAGE | PEX_PATH_SEARCH, exe_name, tool_argv,
                               pname, nullptr, nullptr, &status, &err);
  int result;
  if (errmsg) {
    // The path holds whatever bytes the directories above the tool have.
    // The reason tells a file the system cannot load from a missing
    // interpreter, as the drivers' own message does.
    char *shown = xescaped_text(exe_name);
    if (err)
      fprintf(stderr, "Error running %s: %s: %s\n", shown, errmsg, strerror(err));
    else
      fprintf(stderr, "Error running %s: %s\n", shown, errmsg);
    free(shown);
    result = 1;
  } else if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    char *shown = xescaped_text(exe_name);
    fprintf(stderr, "%s terminated with signal %d [%s]%s\n", shown, sig, strsignal(sig),
            WCOREDUMP(status) ? ", core dumped" : "");
    free(shown);
    result = 1;
  } else if (WIFEXITED(status)) {
    result = WEXITSTATUS(status);
  } else {
    result = 1;
  }

  if (response_file)
    release_guarded_temp_file(response_file);
  free(pname);
  free(at_argument);
  free(tool_argv);
  free(fixed_key);
  free(exe_name);
  if (argv != original_argv)
    freeargv(argv);
  return result;
}
