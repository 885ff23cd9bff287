// The token stream over the scanner: pushed-back tokens, directives at the
// start of a line, the line-change notice, skipped tokens, and look-ahead.
#ifndef PREPROCESSOR_TOKEN_STREAM_H
#define PREPROCESSOR_TOKEN_STREAM_H

#include <cstdint>
#include <cstdio>

struct cpp_reader;
struct cpp_token;
typedef uint32_t location_t;

cpp_token *_cpp_lex_token(cpp_reader *pfile);
// The token INDEX positions ahead (0 = the next), consuming nothing.
const cpp_token *cpp_peek_token(cpp_reader *pfile, int index);
// Pushes back COUNT tokens lexed directly.
void _cpp_backup_tokens_direct(cpp_reader *pfile, unsigned int count);
void cpp_backup_tokens(cpp_reader *pfile, unsigned int count);
// Gives back TOKEN, the token last read through cpp_get_token or its kin,
// so that it is read next. Unlike cpp_backup_tokens it does not need TOKEN
// to be the last one taken from the current context: a function-like
// macro's name delivered without arguments, for one, comes from below what
// the look for its "(" left there. LOC is the location it was read at (as
// cpp_get_token_with_location gives it), which it keeps; 0 for its own. An
// EOF that cpp_get_token_no_padding only peeked stays where it is.
void cpp_give_back_token(cpp_reader *pfile, const cpp_token *token, location_t loc);

// While the header countdown of an "import" line runs: counts TOKEN, and
// when it is the one after the keyword, turns it into a HEADER_NAME naming
// the header unit's path. Called by token delivery on each token it
// returns.
const cpp_token *_cpp_module_header_token(cpp_reader *pfile, const cpp_token *token);

// Prints the tokens up to EOF on one line, blanks where they had white
// space before them, and a newline.
void cpp_output_line(cpp_reader *pfile, FILE *fp);
// The same into a new heap string, after "#DIRECTIVE_NAME " when given.
unsigned char *cpp_output_line_to_string(cpp_reader *pfile,
                                         const unsigned char *directive_name);

#endif
