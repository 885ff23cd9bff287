// Reads through a stale pointer into memory that a pool has taken back.
// Pools poison what they keep only under AddressSanitizer, which then
// stops the program with a "use-after-poison" report; elsewhere the tests
// that expect that report are skipped.
#ifndef TESTS_SUPPORT_STALE_READ_H
#define TESTS_SUPPORT_STALE_READ_H

#include <gtest/gtest.h>

#include "support/pool_poison.h"

inline char stale_read(const void *p) { return *static_cast<const volatile char *>(p); }

#define SKIP_UNLESS_POOLS_POISONED()                                                     \
  do {                                                                                   \
    if (!pool_poisoning)                                                                 \
      GTEST_SKIP() << "pools poison what they keep only under AddressSanitizer";         \
  } while (0)

#endif
