// Temporary files in the system's temporary directory.
#include "support/temp_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "support/alloc.h"

namespace {

// Kept for the life of the process: every temporary file of a run goes to
// the same place even if the environment changes meanwhile.
char *memoized_tmpdir;

bool usable_directory(const char *dir) {
  struct stat st;
  return dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir, R_OK | W_OK | X_OK) == 0;
}

// A full disk or no inodes left is the user's situation, not a fault of
// ours: the message, then the exit that out-of-memory takes, so that the
// program's exit hooks delete the files it made before.
[[noreturn]] void cannot_create(const char *dir, int err) {
  fprintf(stderr, "Cannot create temporary file in %s: %s\n", dir, strerror(err));
  xexit(1);
}

// The new file's name, or null with *ERR set.
char *create_temp_file(const char *base, const char *prefix, const char *suffix,
                       int *err) {
  if (!prefix)
    prefix = "cc";
  if (!suffix)
    suffix = "";
  char *name = xasprintf("%s%sXXXXXX%s", base, prefix, suffix);

  // mkstemps creates the file exclusively with mode 0600; the empty file
  // reserves the name until the caller writes it.
  int fd = mkstemps(name, int(strlen(suffix)));
  *err = errno;
  if (fd != -1 && close(fd) != 0) {
    *err = errno;
    unlink(name);
    fd = -1;
  }
  if (fd == -1) {
    free(name);
    return nullptr;
  }
  return name;
}

} // namespace

const char *choose_tmpdir(void) {
  if (memoized_tmpdir)
    return memoized_tmpdir;

  // A variable's value is the user's spelling and gets its '/' whatever
  // it ends in; the system's own directories are written with exactly one.
  for (const char *name : {"TMPDIR", "TMP", "TEMP"}) {
    const char *dir = getenv(name);
    if (usable_directory(dir)) {
      memoized_tmpdir = xasprintf("%s/", dir);
      return memoized_tmpdir;
    }
  }
  const char *base = "./";
  for (const char *dir : {"/var/tmp/", "/tmp/"}) {
    if (usable_directory(dir)) {
      base = dir;
      break;
    }
  }
  memoized_tmpdir = xstrdup(base);
  return memoized_tmpdir;
}

char *make_temp_file_with_prefix(const char *prefix, const char *suffix) {
  const char *base = choose_tmpdir();
  int err;
  char *name = create_temp_file(base, prefix, suffix, &err);
  if (!name)
    cannot_create(base, err);
  return name;
}

char *make_temp_file(const char *suffix) {
  return make_temp_file_with_prefix(nullptr, suffix);
}

char *make_temp_file_or_null(const char *suffix) {
  int err;
  char *name = create_temp_file(choose_tmpdir(), nullptr, suffix, &err);
  if (!name)
    errno = err;
  return name;
}
