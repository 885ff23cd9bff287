// The system's own POSIX regular-expression engine: the POSIX entry points,
// the syntax-bit interface and the old-style xre_comp/xre_exec pair.
//
// The platform's <regex.h> defines the same type and constant names: never
// include both in one translation unit.
#ifndef SUPPORT_REGEX_H
#define SUPPORT_REGEX_H

#include <climits>
#include <cstddef>
#include <cstdint>

typedef int32_t regoff_t;
typedef uint64_t reg_syntax_t;

// Syntax bits, each meaning what its name says when set.
constexpr reg_syntax_t RE_BACKSLASH_ESCAPE_IN_LISTS = 0x1;
constexpr reg_syntax_t RE_BK_PLUS_QM = 0x2;
constexpr reg_syntax_t RE_CHAR_CLASSES = 0x4;
constexpr reg_syntax_t RE_CONTEXT_INDEP_ANCHORS = 0x8;
constexpr reg_syntax_t RE_CONTEXT_INDEP_OPS = 0x10;
constexpr reg_syntax_t RE_CONTEXT_INVALID_OPS = 0x20;
constexpr reg_syntax_t RE_DOT_NEWLINE = 0x40;
constexpr reg_syntax_t RE_DOT_NOT_NULL = 0x80;
constexpr reg_syntax_t RE_HAT_LISTS_NOT_NEWLINE = 0x100;
constexpr reg_syntax_t RE_INTERVALS = 0x200;
constexpr reg_syntax_t RE_LIMITED_OPS = 0x400;
constexpr reg_syntax_t RE_NEWLINE_ALT = 0x800;
constexpr reg_syntax_t RE_NO_BK_BRACES = 0x1000;
constexpr reg_syntax_t RE_NO_BK_PARENS = 0x2000;
constexpr reg_syntax_t RE_NO_BK_REFS = 0x4000;
constexpr reg_syntax_t RE_NO_BK_VBAR = 0x8000;
constexpr reg_syntax_t RE_NO_EMPTY_RANGES = 0x10000;
constexpr reg_syntax_t RE_UNMATCHED_RIGHT_PAREN_ORD = 0x20000;

constexpr reg_syntax_t RE_SYNTAX_POSIX_BASIC = 0x102C6;
constexpr reg_syntax_t RE_SYNTAX_POSIX_EXTENDED = 0x3B2FC;

// <climits> may define it already, with the same value.
#ifndef RE_DUP_MAX
#define RE_DUP_MAX 0x7fff
#endif

// Flags of xregcomp.
enum { REG_EXTENDED = 1, REG_ICASE = 2, REG_NEWLINE = 4, REG_NOSUB = 8 };
// Flags of xregexec.
enum { REG_NOTBOL = 1, REG_NOTEOL = 2 };

enum reg_errcode_t {
  REG_NOERROR = 0,
  REG_NOMATCH,
  REG_BADPAT,
  REG_ECOLLATE,
  REG_ECTYPE,
  REG_EESCAPE,
  REG_ESUBREG,
  REG_EBRACK,
  REG_EPAREN,
  REG_EBRACE,
  REG_BADBR,
  REG_ERANGE,
  REG_ESPACE,
  REG_BADRPT,
  REG_EEND,
  REG_ESIZE,
  REG_ERPAREN,
};

// How the matcher treats a caller's register record (regs_allocated).
enum { REGS_UNALLOCATED = 0, REGS_REALLOCATE = 1, REGS_FIXED = 2 };

// A compiled pattern.
struct regex_t {
  unsigned char *program; // owned
  uint64_t allocated;
  uint64_t used;
  reg_syntax_t syntax;
  char *fastmap;            // 256 entries or null; owned
  unsigned char *translate; // 256 entries or null; owned
  size_t re_nsub;
  unsigned char can_be_null : 1; // the pattern can match the empty string
  unsigned char regs_allocated : 2;
  unsigned char fastmap_accurate : 1;
  unsigned char no_sub : 1;
  unsigned char not_bol : 1;
  unsigned char not_eol : 1;
  unsigned char newline_anchor : 1;
};

struct regmatch_t {
  regoff_t rm_so;
  regoff_t rm_eo;
};

// Match offsets for the syntax-bit interface.
struct re_registers {
  unsigned num_regs;
  regoff_t *start;
  regoff_t *end;
};

extern reg_syntax_t xre_syntax_options;
// Failure points a match may keep, in units of 19 stack entries.
extern int xre_max_failures;

// POSIX interface. xregexec returns 0, REG_NOMATCH, or REG_ESPACE when the
// matcher ran out of memory, past its failure-stack limit or, with back
// references, past its bound on work (so a failure is never mistaken for
// "no match").
int xregcomp(regex_t *preg, const char *pattern, int cflags);
int xregexec(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[],
             int eflags);
size_t xregerror(int errcode, const regex_t *preg, char *errbuf, size_t errbuf_size);
void xregfree(regex_t *preg);

// Syntax-bit interface. Searches and matches return the match start (or
// length), -1 for none and -2 for an internal failure.
reg_syntax_t xre_set_syntax(reg_syntax_t syntax);
const char *xre_compile_pattern(const char *pattern, size_t length, regex_t *buffer);
int xre_compile_fastmap(regex_t *buffer);
int xre_search(regex_t *buffer, const char *string, int size, int start, int range,
               re_registers *regs);
int xre_search_2(regex_t *buffer, const char *string1, int size1, const char *string2,
                 int size2, int start, int range, re_registers *regs, int stop);
int xre_match(regex_t *buffer, const char *string, int size, int start,
              re_registers *regs);
int xre_match_2(regex_t *buffer, const char *string1, int size1, const char *string2,
                int size2, int start, re_registers *regs, int stop);
void xre_set_registers(regex_t *buffer, re_registers *regs, unsigned num_regs,
                       regoff_t *starts, regoff_t *ends);

// Old-style pair over one shared buffer. xre_exec returns 1 for a match, 0
// for none and -1 when the matcher failed.
const char *xre_comp(const char *pattern);
int xre_exec(const char *string);

#endif
