// Locale-independent character classes and case maps over the byte values.
#ifndef SUPPORT_SAFE_CTYPE_H
#define SUPPORT_SAFE_CTYPE_H

#include <array>

enum : unsigned short {
  SCH_BLANK = 0x001,   // tab, space
  SCH_CNTRL = 0x002,   // 0x00-0x1f, 0x7f
  SCH_DIGIT = 0x004,   // 0-9
  SCH_LOWER = 0x008,   // a-z
  SCH_PRINT = 0x010,   // 0x20-0x7e
  SCH_PUNCT = 0x020,   // printable, neither alphanumeric nor space
  SCH_SPACE = 0x040,   // 0x09-0x0d, space
  SCH_UPPER = 0x080,   // A-Z
  SCH_XDIGIT = 0x100,  // 0-9, A-F, a-f
  SCH_IDSTART = 0x200, // A-Z, a-z, _
  SCH_VSPACE = 0x400,  // LF, CR
  SCH_NVSPACE = 0x800, // NUL, tab, VT, FF, space
};

// Indexed by the unsigned byte value.
extern const std::array<unsigned short, 256> _sch_istable;
extern const std::array<unsigned char, 256> _sch_tolower;
extern const std::array<unsigned char, 256> _sch_toupper;
// 0-15 for a hexadecimal digit, 99 for any other byte.
extern const std::array<unsigned char, 256> _hex_value;

// The tables are constant; kept for callers that initialise explicitly.
inline void hex_init() {}

inline bool sch_test(int c, unsigned short bits) {
  return (_sch_istable[c & 0xff] & bits) != 0;
}

#define ISBLANK(c) sch_test((c), SCH_BLANK)
#define ISCNTRL(c) sch_test((c), SCH_CNTRL)
#define ISDIGIT(c) sch_test((c), SCH_DIGIT)
#define ISLOWER(c) sch_test((c), SCH_LOWER)
#define ISPRINT(c) sch_test((c), SCH_PRINT)
#define ISPUNCT(c) sch_test((c), SCH_PUNCT)
#define ISSPACE(c) sch_test((c), SCH_SPACE)
#define ISUPPER(c) sch_test((c), SCH_UPPER)
#define ISXDIGIT(c) sch_test((c), SCH_XDIGIT)
#define ISIDST(c) sch_test((c), SCH_IDSTART)
#define ISVSPACE(c) sch_test((c), SCH_VSPACE)
#define ISNVSPACE(c) sch_test((c), SCH_NVSPACE)
#define ISALPHA(c) sch_test((c), SCH_LOWER | SCH_UPPER)
#define ISALNUM(c) sch_test((c), SCH_LOWER | SCH_UPPER | SCH_DIGIT)
#define ISGRAPH(c) sch_test((c), SCH_LOWER | SCH_UPPER | SCH_DIGIT | SCH_PUNCT)
#define ISIDNUM(c) sch_test((c), SCH_IDSTART | SCH_DIGIT)
// Where a line or a buffer ends: LF, CR or NUL (no blank of any kind).
inline bool sch_vspace_or_nul(int c) {
  return (c & 0xff) == 0 || sch_test(c, SCH_VSPACE);
}
#define IS_VSPACE_OR_NUL(c) sch_vspace_or_nul(c)

#define TOLOWER(c) _sch_tolower[(c)&0xff]
#define TOUPPER(c) _sch_toupper[(c)&0xff]

#define hex_p(c) (_hex_value[(unsigned char)(c)] != 99)
#define hex_value(c) ((unsigned int)_hex_value[(unsigned char)(c)])

#endif
