// Regions from aligned mappings, or from the heap when none can be made.
#include "support/region_arena.h"

#include <cstdlib>

#include "support/alloc.h"
#include "support/platform/region_map.h"
#include "support/pool_poison.h"

namespace {

// Regions double from the alignment up to this size: a small user maps
// little, a large one maps few times.
const size_t MAX_REGION_SIZE = size_t(32) << 20;

struct alignas(16) region_header {
  region_header *prev;
  size_t size;
  bool mapped;
};

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A region of TOTAL bytes (a multiple of the alignment) with its header,
// linked into ARENA.
region_header *new_region(region_arena *arena, size_t total) {
  bool mapped;
  region_header *region =
      static_cast<region_header *>(region_block_alloc(total, &mapped));
  region->prev = static_cast<region_header *>(arena->regions);
  region->size = total;
  region->mapped = mapped;
  arena->regions = region;
  // What no request holds yet is nobody's: a read past the last block
  // handed out is reported.
  pool_poison(region + 1, total - sizeof(region_header));
  return region;
}

} // namespace

void *region_alloc(region_arena *arena, size_t size) {
  const size_t asked = size;
  size = round_up(size ? size : 1, 8);
  void *result;
  if (size <= arena->left) {
    result = arena->next;
    arena->next += size;
    arena->left -= size;
  } else {
    if (!arena->next_size)
      arena->next_size = REGION_ALIGNMENT;
    if (size > arena->next_size / 4) {
      result =
          new_region(arena, round_up(sizeof(region_header) + size, REGION_ALIGNMENT)) + 1;
    } else {
      region_header *region = new_region(arena, arena->next_size);
      arena->next = reinterpret_cast<char *>(region + 1) + size;
      arena->left = region->size - sizeof(region_header) - size;
      if (arena->next_size < MAX_REGION_SIZE)
        arena->next_size *= 2;
      result = region + 1;
    }
  }
  pool_unpoison(result, asked);
  return result;
}

void region_arena_release(region_arena *arena) {
  region_header *region = static_cast<region_header *>(arena->regions);
  while (region) {
    region_header *prev = region->prev;
    // A later mapping at the same address must not find it poisoned.
    pool_unpoison(region, region->size);
    region_block_free(region, region->size, region->mapped);
    region = prev;
  }
  *arena = region_arena();
}

void *region_block_alloc(size_t size, bool *mapped) {
  *mapped = false;
  if (size % REGION_ALIGNMENT == 0) {
    bool huge;
    if (void *block = region_map(size, &huge)) {
      *mapped = true;
      return block;
    }
  }
  return xcalloc(1, size);
}

void region_block_free(void *block, size_t size, bool mapped) {
  if (mapped)
    region_unmap(block, size);
  else
    free(block);
}
