// Unicode character names: exact lookup of a name and the loose match
// that suggests the right spelling of a near miss.
#ifndef PREPROCESSOR_UCN_NAMES_H
#define PREPROCESSOR_UCN_NAMES_H

#include <cstddef>

#include "preprocessor/charsets/char_properties.h"

// No name is longer; a canonical name buffer needs one more byte.
const size_t uname2c_max_name = 88;
const cppchar_t uname2c_unknown = ~cppchar_t(0);

// The loose match's output: where the canonical name is written, and the
// previous character (whether a hyphen is medial).
struct uname2c_data {
  char *canon_name;
  char prev_char;
};

// The root of the compiled-in name tree.
extern const unsigned char uname2c_tree[];

// With DATA null, the exact code point of NAME; with DATA, the loose match
// of an already squeezed NAME, writing its canonical name. Unknown names
// give uname2c_unknown.
cppchar_t _cpp_uname2c(const char *name, size_t len, const unsigned char *n,
                       uname2c_data *data);
// The loose lookup of a name as written: squeezed, matched, and with the
// two Hangul O-E spellings told apart. CANON_NAME has room for
// uname2c_max_name + 1 bytes.
cppchar_t _cpp_uname2c_loose(const char *name, size_t len, char *canon_name);

#endif
