// The collector interface without collection: ordinary heap memory, freed
// on request, and no finalizers.
#ifndef SUPPORT_GORSEL_H
#define SUPPORT_GORSEL_H

#include <cstddef>

// A non-null finalizer is an internal error: nothing here would run it.
void *gorsel_internal_alloc(size_t size, void (*finalizer)(void *), size_t element_size,
                            size_t count);
void *gorsel_internal_cleared_alloc(size_t size, void (*finalizer)(void *),
                                    size_t element_size, size_t count);
void *gorsel_realloc_stat(void *block, size_t size);
void gorsel_free(void *block);
size_t gorsel_round_alloc_size(size_t size);
void gorsel_grow();
void gorsel_trim();

#endif
