// Chunk functions for an obstack that only grows while a large input is
// read (identifier nodes, their spellings): each chunk is twice the last, up
// to a few MiB, and chunks that large are aligned mappings hinted to huge
// pages. A small input keeps small heap chunks; a large one takes few page
// faults.
#ifndef SUPPORT_OBSTACK_GROWTH_H
#define SUPPORT_OBSTACK_GROWTH_H

#include <cstddef>

#include "support/obstack.h"

// The largest chunk size; chunks of this size and more are mappings.
const size_t OBSTACK_GROWTH_LIMIT = size_t(4) << 20;

// Sets H up with the growing chunk functions, starting from the default
// chunk size.
void obstack_begin_growing(obstack *h);

#endif
