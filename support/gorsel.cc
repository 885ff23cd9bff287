// The collector interface over the exiting heap allocators.
#include "support/gorsel.h"

#include <cstdlib>

#include "support/alloc.h"
#include "support/fancy_abort.h"

void *gorsel_internal_alloc(size_t size, void (*finalizer)(void *), size_t element_size,
                            size_t count) {
  tolvar_assert(finalizer == nullptr);
  // The block comes from xmalloc and is never collected; it lives until gorsel_free, or until
  // gorsel_realloc_stat replaces it.
  return xmalloc(size);
}

void *gorsel_internal_cleared_alloc(size_t size, void (*finalizer)(void *),
                                    size_t element_size, size_t count) {
  tolvar_assert(finalizer == nullptr);
  // Zeroes all size bytes, which hash tables whose empty slot is all zero depend on.
  return xcalloc(size, 1);
}

void *gorsel_realloc_stat(void *block, size_t size) { return xrealloc(block, size); }

void gorsel_free(void *block) { free(block); }

// There are no size classes: a block holds exactly what was asked.
size_t gorsel_round_alloc_size(size_t size) { return size; }

void gorsel_grow() {}

void gorsel_trim() {}
