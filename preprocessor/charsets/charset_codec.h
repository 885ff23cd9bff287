// The UTF-8 codec and the byte-order-mark and validity tests.
#ifndef PREPROCESSOR_CHARSET_CODEC_H
#define PREPROCESSOR_CHARSET_CODEC_H

#include <cstddef>

#include "preprocessor/charsets/char_properties.h"

// Decodes one character of the old forms of up to six bytes; 0, EINVAL or
// EILSEQ. Advances *INBUFP and *INBYTESLEFTP on success. Values above
// U+10FFFF are not rejected.
int one_utf8_to_cppchar(const unsigned char **inbufp, size_t *inbytesleftp,
                        cppchar_t *cp);
// Encodes C; E2BIG, writing nothing, when it does not fit the room, and
// EILSEQ for C above 0x7FFFFFFF.
int one_cppchar_to_utf8(cppchar_t c, unsigned char **outbufp, size_t *outbytesleftp);
// 3 when DATA starts with the UTF-8 byte-order mark, else 0.
int cpp_check_utf8_bom(const char *data, size_t data_length);
// Whether the bytes are well-formed UTF-8 (RFC 3629 forms only).
bool cpp_valid_utf8_p(const char *data, size_t num_bytes);

#endif
