// Blocks of expanded-argument arrays, reused through a free list.
#include "preprocessor/expanded_arrays.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/macro_expand.h"
#include "support/alloc.h"
#include "support/pool_poison.h"

namespace {

// Arguments nested in one another each hold a block while they are
// expanded; past this many, blocks given back are freed.
const unsigned int MAX_KEPT_BLOCKS = 64;

const cpp_token **tokens_of(expanded_block *block) {
  return reinterpret_cast<const cpp_token **>(block + 1);
}

location_t *locations_of(expanded_block *block) {
  return reinterpret_cast<location_t *>(tokens_of(block) + block->capacity);
}

expanded_block *block_of(const macro_arg *arg) {
  return reinterpret_cast<expanded_block *>(
             const_cast<const cpp_token **>(arg->expanded)) -
         1;
}

// An argument's tokens and their locations; a collected argument's
// location arrays have the locations only.
const size_t EXPANDED_SLOT = sizeof(const cpp_token *) + sizeof(location_t);
const size_t ARG_LOCS_SLOT = sizeof(location_t);

// A block of at least CAPACITY slots of SLOT_SIZE bytes: the newest kept
// one when it is big enough, else a new one.
expanded_block *take_block(expanded_block_pool *pool, size_t capacity,
                           size_t slot_size = EXPANDED_SLOT) {
  expanded_block *block = pool->head;
  if (block && block->capacity >= capacity) {
    pool->head = block->next;
    pool->count--;
    pool_unpoison(block + 1, block->capacity * slot_size);
    return block;
  }
  block = static_cast<expanded_block *>(
      xmalloc(sizeof(expanded_block) + capacity * slot_size));
  block->capacity = capacity;
  return block;
}

// The header stays readable for the pool; the arrays after it are nobody's
// until the block is taken again.
void give_block(expanded_block_pool *pool, expanded_block *block,
                size_t slot_size = EXPANDED_SLOT) {
  if (pool->count >= MAX_KEPT_BLOCKS) {
    free(block);
    return;
  }
  pool_poison(block + 1, block->capacity * slot_size);
  block->next = pool->head;
  pool->head = block;
  pool->count++;
}

// Without tracking the argument has no location array.
void attach(macro_arg *arg, expanded_block *block, bool track) {
  arg->expanded = tokens_of(block);
  arg->expanded_virt_locs = track ? locations_of(block) : nullptr;
  arg->expanded_capacity = block->capacity;
}

} // namespace

void expanded_arrays_take(expanded_block_pool *pool, macro_arg *arg, size_t capacity,
                          bool track) {
  attach(arg, take_block(pool, capacity), track);
  arg->expanded_count = 0;
}

void expanded_arrays_grow(expanded_block_pool *pool, macro_arg *arg, size_t capacity) {
  expanded_block *old = block_of(arg);
  expanded_block *fresh = take_block(pool, capacity);
  memcpy(tokens_of(fresh), arg->expanded,
         arg->expanded_count * sizeof(const cpp_token *));
  bool track = arg->expanded_virt_locs != nullptr;
  if (track)
    memcpy(locations_of(fresh), arg->expanded_virt_locs,
           arg->expanded_count * sizeof(location_t));
  give_block(pool, old);
  attach(arg, fresh, track);
}

void expanded_arrays_give_back(expanded_block_pool *pool, macro_arg *arg) {
  if (!arg->expanded)
    return;
  give_block(pool, block_of(arg));
  arg->expanded = nullptr;
  arg->expanded_virt_locs = nullptr;
  arg->expanded_capacity = 0;
}

void expanded_arrays_free_pool(expanded_block_pool *pool) {
  while (expanded_block *block = pool->head) {
    pool->head = block->next;
    free(block);
  }
  pool->count = 0;
}

location_t *arg_locs_grow(expanded_block_pool *pool, location_t *locs, size_t count,
                          size_t capacity, size_t *got) {
  expanded_block *fresh = take_block(pool, capacity, ARG_LOCS_SLOT);
  location_t *fresh_locs = reinterpret_cast<location_t *>(fresh + 1);
  if (locs) {
    memcpy(fresh_locs, locs, count * sizeof(location_t));
    arg_locs_give_back(pool, locs);
  }
  *got = fresh->capacity;
  return fresh_locs;
}

void arg_locs_give_back(expanded_block_pool *pool, location_t *locs) {
  if (locs)
    give_block(pool, reinterpret_cast<expanded_block *>(locs) - 1, ARG_LOCS_SLOT);
}
