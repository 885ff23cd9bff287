// The stack-limit raise.
#include "support/stack_limit.h"

#include <sys/resource.h>

void stack_limit_increase(unsigned long bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0)
    return;
  rlim_t wanted = bytes;
  bool hard_unlimited = limit.rlim_max == RLIM_INFINITY;
  // Nothing to do when the limit is unlimited or already large enough, or when a finite soft limit
  // has reached the hard one.
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted ||
      (!hard_unlimited && limit.rlim_cur >= limit.rlim_max))
    return;
  // With a hard limit of 16 MiB, a request for 64 MiB gets 16 MiB.
  limit.rlim_cur = hard_unlimited || wanted <= limit.rlim_max ? wanted : limit.rlim_max;
  setrlimit(RLIMIT_STACK, &limit);
}
