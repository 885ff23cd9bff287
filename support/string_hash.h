// The multiplicative string hash shared by htab and the identifier table.
#ifndef SUPPORT_STRING_HASH_H
#define SUPPORT_STRING_HASH_H

#include <cstddef>
#include <cstdint>

// HASH carried on over LENGTH bytes with hash = hash * 67 + byte - 113 (in
// unsigned 32-bit arithmetic), the same value a byte loop gives, several
// bytes per step.
uint32_t string_hash_bytes(uint32_t hash, const unsigned char *bytes, size_t length);

#endif
