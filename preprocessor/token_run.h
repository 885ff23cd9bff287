// Runs of token slots the lexer writes into, chained and reused for the
// life of the reader.
#ifndef PREPROCESSOR_TOKEN_RUN_H
#define PREPROCESSOR_TOKEN_RUN_H

struct cpp_reader;
struct cpp_token;

struct tokenrun {
  tokenrun *next;
  tokenrun *prev;
  cpp_token *base;
  cpp_token *limit;
};

void _cpp_init_tokenrun(tokenrun *run, unsigned int count);
// The run after RUN, created with 250 tokens when there is none.
tokenrun *next_tokenrun(tokenrun *run);
// Frees the runs after BASE and BASE's own tokens.
void _cpp_free_tokenruns(tokenrun *base);
// Writing restarts at the base run: the tokens lexed so far are dead.
void _cpp_restart_tokenruns(cpp_reader *pfile);
// The run the lexer goes on in when the current one is full. On a long
// line whose tokens nobody holds, once a few runs are full, that is the
// base run again: the runs are reused round and round, and only the last
// few hundred tokens stay intact. Once a token may be held, the lexer
// writes into fresh runs instead of over the line's earlier tokens.
tokenrun *_cpp_next_lexer_run(cpp_reader *pfile);
// A fresh slot after the current one that keeps the look-ahead tokens
// already lexed, in order.
cpp_token *_cpp_temp_token(cpp_reader *pfile);

#endif
