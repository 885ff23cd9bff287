// An identifier's spelling with its universal character names written out
// in UTF-8, entered in the identifier table.
#ifndef PREPROCESSOR_INTERPRET_IDENTIFIER_H
#define PREPROCESSOR_INTERPRET_IDENTIFIER_H

#include <cstddef>

struct cpp_reader;
struct cpp_hashnode;

// The lexer has already checked the escapes in ID; the node is created
// when new.
cpp_hashnode *_cpp_interpret_identifier(cpp_reader *pfile, const unsigned char *id,
                                        size_t len);

#endif
