// The arrays an argument's pre-expansion fills: its tokens and their
// locations, in one block. The reader keeps the blocks given back for the
// next pre-expansion, so that expanding arguments over and over allocates
// nothing once the first few blocks exist.
#ifndef PREPROCESSOR_EXPANDED_ARRAYS_H
#define PREPROCESSOR_EXPANDED_ARRAYS_H

#include <cstddef>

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

#endif
