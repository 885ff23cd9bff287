// Runs of token slots the lexer writes into, chained and reused for the
// life of the reader.
#ifndef PREPROCESSOR_TOKEN_RUN_H
#define PREPROCESSOR_TOKEN_RUN_H

struct cpp_reader;
struct cpp_token;
struct region_arena;

struct tokenrun {
  tokenrun *next;
  tokenrun *prev;
  cpp_token *base;
  cpp_token *limit;
  // Where the runs far down the chain come from, shared by the chain;
  // null keeps every run on the heap.
  region_arena *arena;
  unsigned int index; // in the chain, the base run's 0
};

// The first runs of a chain are heap blocks of their own, so that a reader
// of short lines maps no region; the runs after them come from the arena.
const unsigned int TOKENRUN_HEAP_RUNS = 8;

void _cpp_init_tokenrun(tokenrun *run, unsigned int count);
// The run after RUN, created with 250 tokens when there is none.
tokenrun *next_tokenrun(tokenrun *run);
// Frees the runs after BASE, BASE's own tokens and the arena's regions.
void _cpp_free_tokenruns(tokenrun *base);
// A fresh slot after the current one that keeps the look-ahead tokens
// already lexed, in order.
cpp_token *_cpp_temp_token(cpp_reader *pfile);

#endif
