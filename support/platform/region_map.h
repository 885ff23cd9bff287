// Large anonymous mappings for bulk memory that lives long. Each one is
// aligned to REGION_ALIGNMENT and hinted to be backed by huge pages where
// the system has them, so that one page fault maps 2 MiB instead of 4 KiB.
// Where the hint is refused the mapping stays plain memory; on macOS there
// is no such hint, and a plain mapping serves.
#ifndef SUPPORT_PLATFORM_REGION_MAP_H
#define SUPPORT_PLATFORM_REGION_MAP_H

#include <cstddef>

const size_t REGION_ALIGNMENT = size_t(2) << 20;

// SIZE bytes, a multiple of REGION_ALIGNMENT, zero-filled and aligned to
// it; null when the system refuses the mapping. *HUGE tells whether the
// huge-page hint was taken.
void *region_map(size_t size, bool *huge);
void region_unmap(void *base, size_t size);

// Hints that a large heap block, SIZE bytes at BLOCK, be backed by huge
// pages as it is first touched. The hint covers the block's whole small
// pages, so a block that is a mapping of its own stays one mapping and a
// reallocation can still move it without copying. Blocks too small to hold
// a huge page are left alone.
void region_advise_huge_block(void *block, size_t size);

// The system calls under the two above, which tests replace to make them
// fail.
struct region_map_calls {
  void *(*map)(size_t size);                   // null on failure
  int (*advise_huge)(void *base, size_t size); // 0 when the hint is taken
  int (*unmap)(void *base, size_t size);
};
extern region_map_calls region_system_calls;

#endif
