#include "support/obstack_growth.h"

#include <cstdlib>

#include "support/alloc.h"
#include "support/platform/region_map.h"

namespace {

size_t mapping_size(size_t size) {
  return (size + REGION_ALIGNMENT - 1) / REGION_ALIGNMENT * REGION_ALIGNMENT;
}

// A refused mapping is a null chunk, which the obstack reports as memory
// exhausted, as a refused heap block would be.
void *growing_chunk(void *arg, size_t size) {
  obstack *h = static_cast<obstack *>(arg);
  h->chunk_size =
      h->chunk_size < OBSTACK_GROWTH_LIMIT / 2 ? h->chunk_size * 2 : OBSTACK_GROWTH_LIMIT;
  if (size < OBSTACK_GROWTH_LIMIT)
    return xmalloc(size);
  bool huge;
  return region_map(mapping_size(size), &huge);
}

// Every chunk starts with its header, whose limit gives the chunk's size.
void growing_chunk_free(void *, void *chunk) {
  obstack_block *block = static_cast<obstack_block *>(chunk);
  size_t size = static_cast<size_t>(block->limit - static_cast<char *>(chunk));
  if (size < OBSTACK_GROWTH_LIMIT)
    free(chunk);
  else
    region_unmap(chunk, mapping_size(size));
}

} // namespace

void obstack_begin_growing(obstack *h) {
  obstack_specify_allocation_with_arg(h, 0, 0, growing_chunk, growing_chunk_free, h);
}
