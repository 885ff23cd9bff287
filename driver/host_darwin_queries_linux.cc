// The macOS host queries on a build host that is not macOS: it answers as a
// macOS host matching the target, and reads nothing from the environment.
#include <cerrno>
#include <cstring>

#include "driver/host_darwin_queries.h"

namespace {

const char *answer_release = "20.0.0";
bool answer_has_family = false;
uint32_t answer_family = 0;

} // namespace

bool host_kernel_release(char *buf, size_t size) {
  if (!answer_release) {
    errno = ENOENT;
    return false;
  }
  if (size == 0)
    return false;
  strncpy(buf, answer_release, size - 1);
  buf[size - 1] = '\0';
  return true;
}

bool host_cpu_family(uint32_t *family) {
  if (!answer_has_family)
    return false;
  *family = answer_family;
  return true;
}

void set_host_darwin_answers(const char *release, bool has_family, uint32_t family) {
  answer_release = release;
  answer_has_family = has_family;
  answer_family = family;
}
