// Bump allocation from large regions, for bulk memory that is freed all at
// once. Each region is one aligned mapping with the huge-page hint, so that
// filling it costs few page faults; when no mapping can be made, a block
// of plain heap memory serves as the region.
#ifndef SUPPORT_REGION_ARENA_H
#define SUPPORT_REGION_ARENA_H

#include <cstddef>

struct region_arena {
  void *regions; // newest first; each starts with its header
  char *next;    // the free part of the region being filled
  size_t left;
  size_t next_size; // of the next region to fill; 0 before the first
};

// SIZE bytes aligned to 8, not necessarily zero. A request larger than a
// quarter of a region gets a region of its own, so that a region never
// wastes more than a quarter at its end.
void *region_alloc(region_arena *arena, size_t size);
// Frees every region; the arena is empty afterwards.
void region_arena_release(region_arena *arena);

// One block of SIZE zeroed bytes: an aligned mapping with the huge-page
// hint when SIZE is a multiple of the alignment and the system gives one,
// else heap memory. *MAPPED tells which, for region_block_free.
void *region_block_alloc(size_t size, bool *mapped);
void region_block_free(void *block, size_t size, bool mapped);

#endif
