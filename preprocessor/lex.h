// The token scanner: one token from the current buffer's logical line, with
// no macro expansion and no directive processing.
#ifndef PREPROCESSOR_LEX_H
#define PREPROCESSOR_LEX_H

struct cpp_reader;
struct cpp_token;
struct cpp_hashnode;

cpp_token *_cpp_lex_direct(cpp_reader *pfile);
// Skips a block comment whose "*" is at the current position; true when
// the input ended first.
bool _cpp_skip_block_comment(cpp_reader *pfile);
// Warns about the bad UTF-8 sequence at the current position; returns the
// position after it.
const unsigned char *_cpp_warn_invalid_utf8(cpp_reader *pfile);

// Looks up (creating) the ASCII identifier that starts NAME, with the
// diagnostics a lexed identifier gets.
cpp_hashnode *_cpp_lex_identifier(cpp_reader *pfile, const char *name);
// Poisoned names, __VA_ARGS__ and __VA_OPT__ out of place, C++ operator
// names in C.
void identifier_diagnostics_on_lex(cpp_reader *pfile, cpp_hashnode *node);

#endif
