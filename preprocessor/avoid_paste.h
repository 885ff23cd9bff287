// Whether two adjacent tokens need a blank between them when printed, so
// that the printed text lexes back into the same two tokens.
#ifndef PREPROCESSOR_AVOID_PASTE_H
#define PREPROCESSOR_AVOID_PASTE_H

struct cpp_reader;
struct cpp_token;

bool cpp_avoid_paste(cpp_reader *pfile, const cpp_token *token1, const cpp_token *token2);

#endif
