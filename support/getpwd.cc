// getpwd: prefers PWD, which keeps the symbolic links the user went
// through, over the link-free name getcwd gives.
#include "support/getpwd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/alloc.h"

static const char *compute_pwd(int *error) {
  const char *env = getenv("PWD");
  struct stat env_stat, dot_stat;
  // PWD counts only when it names the same device and inode as ".", so a PWD left stale by a chdir
  // falls through to getcwd.
  if (env != nullptr && env[0] == '/' && stat(env, &env_stat) == 0 &&
      stat(".", &dot_stat) == 0 && env_stat.st_dev == dot_stat.st_dev &&
      env_stat.st_ino == dot_stat.st_ino)
    return xstrdup(env);

  // Each ERANGE doubles the buffer (1025, 2050, 4100, ...); any other errno is kept and ends the
  // search.
  size_t size = 1025;
  for (;;) {
    char *buffer = static_cast<char *>(xmalloc(size));
    if (getcwd(buffer, size) != nullptr)
      return buffer;
    int failure = errno;
    free(buffer);
    if (failure != ERANGE) {
      *error = failure;
      return nullptr;
    }
    size *= 2;
  }
}

const char *getpwd() {
  static bool computed;
  static const char *pwd;
  static int failure;
  // Both the name and the errno of a failure are cached, and errno is set again on each call
  // because other calls may have changed it since.
  if (!computed) {
    pwd = compute_pwd(&failure);
    computed = true;
  }
  if (pwd == nullptr)
    errno = failure;
  return pwd;
}
