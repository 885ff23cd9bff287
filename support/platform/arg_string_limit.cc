// The limit on one argument or environment string.
#include "support/platform/arg_string_limit.h"

#include <unistd.h>

size_t arg_string_limit(void) {
#ifdef __linux__
  // The kernel's MAX_ARG_STRLEN: 32 pages.
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? 32 * size_t(page) : 0;
#else
  return 0;
#endif
}
