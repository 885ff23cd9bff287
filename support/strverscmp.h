// Version ordering of strings: digit runs compare as numbers.
#ifndef SUPPORT_STRVERSCMP_H
#define SUPPORT_STRVERSCMP_H

// The C library exports the same name; ours lives in a namespace so that
// calls cannot silently bind to the library's copy.
namespace quenn {

// Negative, zero or positive like strcmp, except that digit runs compare
// as integers (a9 < a10) and runs with leading zeros as fractional parts,
// more leading zeros first (000 < 00 < 01 < 010 < 09 < 0 < 1 < 9 < 10).
int strverscmp(const char *a, const char *b);

} // namespace quenn

#endif
