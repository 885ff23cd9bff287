// Preprocessing numbers: their classification (integer or floating, radix,
// suffix) with its diagnostics, and the values of integer constants.
#ifndef PREPROCESSOR_NUMBERS_H
#define PREPROCESSOR_NUMBERS_H

#include <cstddef>

#include "preprocessor/cpp_num.h"
#include "preprocessor/cpp_token.h"

struct cpp_reader;

// The classification bits; the low four are the category.
const unsigned int NK_CATEGORY = 0x000F;
const unsigned int NK_INVALID = 0x0000;
const unsigned int NK_INTEGER = 0x0001;
const unsigned int NK_FLOAT = 0x0002;
const unsigned int NK_WIDTH = 0x00F0;
const unsigned int NK_SIZE_PLAIN = 0x0010;
const unsigned int NK_SIZE_LONG = 0x0020;
const unsigned int NK_SIZE_LONGEST = 0x0040;
const unsigned int NK_RADIX = 0x0F00;
const unsigned int NK_RADIX_10 = 0x0100;
const unsigned int NK_RADIX_16 = 0x0200;
const unsigned int NK_RADIX_8 = 0x0400;
const unsigned int NK_RADIX_2 = 0x0800;
const unsigned int NK_UNSIGNED = 0x1000;
const unsigned int NK_IMAGINARY = 0x2000;
const unsigned int NK_DECIMAL_FLOAT = 0x4000;
const unsigned int NK_NO_TYPE_SUFFIX = 0x8000;
const unsigned int NK_SUFFIX_W = 0x10000;
const unsigned int NK_SUFFIX_Q = 0x20000;
const unsigned int NK_FRACT = 0x100000;
const unsigned int NK_ACCUM = 0x200000;
const unsigned int NK_FLOAT_N = 0x400000;
const unsigned int NK_FLOAT_NX = 0x800000;
const unsigned int NK_USER_SUFFIX = 0x1000000;
const unsigned int NK_SIZE_SUFFIX = 0x2000000;
const unsigned int NK_BF16 = 0x4000000;
const unsigned int NK_BIT_PRECISE = 0x8000000;

// UD_SUFFIX, when given, receives the start of a user-defined suffix or null.
unsigned int cpp_classify_number(cpp_reader *pfile, const cpp_token *token,
                                 const char **ud_suffix, location_t virtual_location);
cpp_num cpp_interpret_integer(cpp_reader *pfile, const cpp_token *token,
                              unsigned int type);
// The suffix's bits, 0 when it is not a valid suffix.
unsigned int cpp_interpret_float_suffix(cpp_reader *pfile, const char *s, size_t len);
unsigned int cpp_interpret_int_suffix(cpp_reader *pfile, const char *s, size_t len);

cpp_ttype cpp_userdef_string_remove_type(cpp_ttype type);
cpp_ttype cpp_userdef_string_add_type(cpp_ttype type);
cpp_ttype cpp_userdef_char_remove_type(cpp_ttype type);
cpp_ttype cpp_userdef_char_add_type(cpp_ttype type);
bool cpp_userdef_string_p(cpp_ttype type);
bool cpp_userdef_char_p(cpp_ttype type);
const char *cpp_get_userdef_suffix(const cpp_token *tok);

#endif
