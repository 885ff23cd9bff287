// The records of the generated identifier-character tables
// (ucn_ranges.inc, written by gen_ucn_tables.py).
#ifndef PREPROCESSOR_UCN_RANGES_H
#define PREPROCESSOR_UCN_RANGES_H

#include "preprocessor/charsets/char_properties.h"

// The flags of a row; gen_ucn_tables.py writes the same bits.
enum : unsigned short {
  UCN_C99 = 0x001,
  UCN_N99 = 0x002,
  UCN_CXX = 0x004,
  UCN_C11 = 0x008,
  UCN_N11 = 0x010,
  UCN_CXX23 = 0x020,
  UCN_NXX23 = 0x040,
  UCN_CID = 0x080,
  UCN_NFC = 0x100,
  UCN_NKC = 0x200,
  UCN_CTX = 0x400
};

// The code points after the previous row's end up to END.
struct ucnrange {
  unsigned short flags;
  unsigned char combine;
  cppchar_t end;
};

// SECOND composes with FIRST before it into COMPOSITE.
struct composition_pair {
  cppchar_t second;
  cppchar_t first;
  cppchar_t composite;
};

#endif
