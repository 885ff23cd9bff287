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
// A fresh slot after the current one that keeps the look-ahead tokens
// already lexed, in order.
cpp_token *_cpp_temp_token(cpp_reader *pfile);

#endif
