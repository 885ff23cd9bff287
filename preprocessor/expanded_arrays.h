// The arrays an argument's pre-expansion fills: its tokens and their
// locations, in one block. The reader keeps the blocks given back for the
// next pre-expansion, so that expanding arguments over and over allocates
// nothing once the first few blocks exist. Collected arguments' location
// arrays are kept alike.
#ifndef PREPROCESSOR_EXPANDED_ARRAYS_H
#define PREPROCESSOR_EXPANDED_ARRAYS_H

#include <cstddef>

#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct macro_arg;

// A block kept for reuse; its arrays follow it.
struct expanded_block {
  expanded_block *next;
  size_t capacity;
};

// The blocks a reader keeps.
struct expanded_block_pool {
  expanded_block *head;
  unsigned int count;
};

// Gives ARG arrays of at least CAPACITY slots, empty; the location array
// only with TRACK.
void expanded_arrays_take(expanded_block_pool *pool, macro_arg *arg, size_t capacity,
                          bool track);
// Grows ARG's arrays to at least CAPACITY slots, keeping the tokens and
// locations stored so far.
void expanded_arrays_grow(expanded_block_pool *pool, macro_arg *arg, size_t capacity);
// Takes ARG's arrays back (nothing when it has none).
void expanded_arrays_give_back(expanded_block_pool *pool, macro_arg *arg);
// Frees every block kept.
void expanded_arrays_free_pool(expanded_block_pool *pool);

// The location arrays of collected arguments, kept the same way in a pool
// of their own. LOCS (null for none) becomes an array of at least
// CAPACITY locations that keeps its first COUNT; *GOT is its capacity.
location_t *arg_locs_grow(expanded_block_pool *pool, location_t *locs, size_t count,
                          size_t capacity, size_t *got);
// Takes LOCS back (nothing when null).
void arg_locs_give_back(expanded_block_pool *pool, location_t *locs);

#endif
