// File-name comparison, hashing and base names for a case-insensitive file
// system with '/' as its only separator.
#ifndef SUPPORT_FILENAMES_H
#define SUPPORT_FILENAMES_H

#include <cstddef>
#include <cstdint>

// Byte-wise after folding letter case: the difference of the first unequal
// folded bytes, 0 when equal.
int filename_cmp(const char *a, const char *b);
// The same over at most n bytes.
int filename_ncmp(const char *a, const char *b, size_t n);

// Hash and equality over NUL-terminated names, shaped for hash tables:
// names that filename_eq calls equal hash alike.
uint32_t filename_hash(const void *s);
int filename_eq(const void *a, const void *b);
// Whether both names lead to the same file once links are resolved.
bool canonical_filename_eq(const char *a, const char *b);

// The part after the last '/', or the whole path when it has none.
const char *lbasename(const char *path);
const char *unix_lbasename(const char *path);
// For DOS names: skips a drive prefix, and '\\' separates too.
const char *dos_lbasename(const char *path);

// The path with every link resolved, or a copy of it when that fails; a
// heap string, or null when it could not be copied.
char *lrealpath(const char *path);

#endif
