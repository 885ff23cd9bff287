// String literals and character constants: their bytes in the execution
// character sets, the values of character constants, and the source
// ranges of each byte of a string.
#ifndef PREPROCESSOR_INTERPRET_STRING_H
#define PREPROCESSOR_INTERPRET_STRING_H

#include <cstddef>

#include "preprocessor/charsets/char_properties.h"
#include "preprocessor/cpp_token.h"

struct cpp_reader;
class cpp_string_location_reader;
class cpp_substring_ranges;

// Interprets COUNT adjacent spellings as one literal of TYPE; TO receives
// a fresh block (the caller's) that ends with a NUL of the target width.
bool cpp_interpret_string(cpp_reader *pfile, const cpp_string *from, size_t count,
                          cpp_string *to, cpp_ttype type);
// The same with narrow text left in the source character set.
bool cpp_interpret_string_notranslate(cpp_reader *pfile, const cpp_string *from,
                                      size_t count, cpp_string *to, cpp_ttype type);
// The value as #if sees it, sign- or zero-extended to 32 bits.
cppchar_t cpp_interpret_charconst(cpp_reader *pfile, const cpp_token *token,
                                  unsigned int *pchars_seen, int *unsignedp);
// The source range of every byte of the interpreted string; null on
// success, else why not.
const char *cpp_interpret_string_ranges(cpp_reader *pfile, const cpp_string *from,
                                        cpp_string_location_reader *loc_readers,
                                        size_t count, cpp_substring_ranges *out,
                                        cpp_ttype type);

#endif
