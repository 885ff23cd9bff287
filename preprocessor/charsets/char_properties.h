// Unicode character properties for display: cell width, combining marks and
// printable characters.
#ifndef PREPROCESSOR_CHAR_PROPERTIES_H
#define PREPROCESSOR_CHAR_PROPERTIES_H

// One Unicode code point (or a larger value of the old six-byte UTF-8 forms).
typedef unsigned int cppchar_t;

// Terminal cells taken by C: 0 for combining and format characters, 2 for
// East Asian wide and fullwidth ones, else 1.
int cpp_wcwidth(cppchar_t c);
// True when C has a nonzero canonical combining class.
bool cpp_is_combining_char(cppchar_t c);
// True for letters, marks, numbers, punctuation, symbols and spaces.
bool cpp_is_printable_char(cppchar_t c);

#endif
