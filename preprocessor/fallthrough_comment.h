// Whether a comment marks an intentional fall-through between switch cases,
// by -Wimplicit-fallthrough= level.
#ifndef PREPROCESSOR_FALLTHROUGH_COMMENT_H
#define PREPROCESSOR_FALLTHROUGH_COMMENT_H

#include <cstddef>

// TEXT is the comment between its opening "/*" or "//" and its end ("*/"
// or the newline), both excluded.
bool fallthrough_comment_p(const unsigned char *text, size_t len, int level);

#endif
