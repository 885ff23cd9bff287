// Memory that a pool keeps for reuse is poisoned under AddressSanitizer
// while it lies in the pool, so that a read or write through a stale
// pointer into it is reported as a use after poison; without the
// sanitizer both calls compile to nothing.
//
// The sanitizer tracks memory in 8-byte granules: a header a pool keeps
// live inside a block given back must end on a granule boundary, or the
// granule it shares with the poisoned part stays usable.
#ifndef SUPPORT_POOL_POISON_H
#define SUPPORT_POOL_POISON_H

#include <cstddef>

#include "support/under_asan.h"

#if TOLVAR_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

const bool pool_poisoning = TOLVAR_UNDER_ASAN;

// [BLOCK, BLOCK + SIZE) went back to a pool.
inline void pool_poison(const volatile void *block, size_t size) {
#if TOLVAR_UNDER_ASAN
  __asan_poison_memory_region(block, size);
#else
  (void)block;
  (void)size;
#endif
}

// [BLOCK, BLOCK + SIZE) was taken from a pool.
inline void pool_unpoison(const volatile void *block, size_t size) {
#if TOLVAR_UNDER_ASAN
  __asan_unpoison_memory_region(block, size);
#else
  (void)block;
  (void)size;
#endif
}

#endif
