// The five execution character sets of the reader's literals.
#ifndef PREPROCESSOR_EXEC_CHARSET_H
#define PREPROCESSOR_EXEC_CHARSET_H

#include "preprocessor/charsets/char_properties.h"

struct cpp_reader;

// Fills the narrow, UTF-8, char16, char32 and wide converters from the
// reader's options.
void cpp_init_iconv(cpp_reader *pfile);
void _cpp_destroy_iconv(cpp_reader *pfile);
// The narrow execution value of a basic source character; 0 after an
// internal error.
cppchar_t cpp_host_to_exec_charset(cpp_reader *pfile, cppchar_t c);

#endif
