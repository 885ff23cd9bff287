// The macOS executable-path query for platforms whose C library lacks it:
// the kernel's link to the running program.
#include "support/platform/ns_get_executable_path.h"

#include <climits>
#include <cstring>
#include <unistd.h>

extern "C" int _NSGetExecutablePath(char *buf, uint32_t *bufsize) {
  char path[PATH_MAX];
  ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
  if (len < 0)
    len = 0;
  path[len] = '\0';
  uint32_t needed = static_cast<uint32_t>(len) + 1;
  if (!buf || *bufsize < needed) {
    *bufsize = needed;
    return -1;
  }
  memcpy(buf, path, needed);
  return 0;
}
