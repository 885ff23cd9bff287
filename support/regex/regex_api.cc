// The POSIX entry points, the syntax-bit compile entry and the old-style
// xre_comp/xre_exec pair, with the engine's error messages.
#include "support/regex/regex_internal.h"

#include "support/fancy_abort.h"

#include <cctype>
#include <climits>
#include <cstdlib>

// The syntax bits that xre_compile_pattern and xre_comp compile with; xre_set_syntax replaces
// them.
reg_syntax_t xre_syntax_options = 0;

namespace quenn {
// The one buffer that xre_comp compiles into and xre_exec searches; as a static it starts with a
// null program and used at 0.
regex_t re_comp_buf;
} // namespace quenn

namespace {

// Indexed by reg_errcode_t.
const char *const kMessages[] = {
    "Success",
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    "Trailing backslash",
    "Invalid back reference",
    "Unmatched [ or [^",
    "Unmatched ( or \\(",
    "Unmatched \\{",
    "Invalid content of \\{\\}",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    "Regular expression too big",
    "Unmatched ) or \\)",
};
// Every code up to REG_ERPAREN needs its own message, or xregerror and the compile entries would
// read past the table.
static_assert(sizeof kMessages / sizeof kMessages[0] == REG_ERPAREN + 1,
              "one message per error code");

// Nulls each pointer after freeing it, so calling this again, or calling xregfree after a failed
// xregcomp, frees nothing twice. The syntax and re_nsub fields are left as they were.
void free_pattern(regex_t *preg) {
  free(preg->program);
  preg->program = nullptr;
  preg->allocated = preg->used = 0;
  free(preg->fastmap);
  preg->fastmap = nullptr;
  preg->fastmap_accurate = 0;
  free(preg->translate);
  preg->translate = nullptr;
}

} // namespace

reg_syntax_t xre_set_syntax(reg_syntax_t syntax) {
  reg_syntax_t previous = xre_syntax_options;
  xre_syntax_options = syntax;
  return previous;
}

int xregcomp(regex_t *preg, const char *pattern, int cflags) {
  // Every owned pointer is set before the first step that can fail, so free_pattern only ever sees
  // null or owned memory.
  preg->program = nullptr;
  preg->allocated = preg->used = 0;
  preg->regs_allocated = REGS_UNALLOCATED;
  preg->fastmap_accurate = 0;
  // Without a fastmap searches still work, only slower.
  preg->fastmap = static_cast<char *>(malloc(256));
  preg->translate = nullptr;
  if (cflags & REG_ICASE) {
    preg->translate = static_cast<unsigned char *>(malloc(256));
    if (!preg->translate) {
      free_pattern(preg);
      return REG_ESPACE;
    }
    // The translation table folds case through the current locale's isupper and tolower.
    for (int c = 0; c < 256; c++)
      preg->translate[c] = static_cast<unsigned char>(isupper(c) ? tolower(c) : c);
  }
  reg_syntax_t syntax =
      (cflags & REG_EXTENDED) ? RE_SYNTAX_POSIX_EXTENDED : RE_SYNTAX_POSIX_BASIC;
  if (cflags & REG_NEWLINE) {
    syntax &= ~RE_DOT_NEWLINE;
    syntax |= RE_HAT_LISTS_NOT_NEWLINE;
  }
  preg->newline_anchor = (cflags & REG_NEWLINE) != 0;
  preg->no_sub = (cflags & REG_NOSUB) != 0;
  reg_errcode_t e = re_compile_internal(pattern, strlen(pattern), syntax, preg);
  // xregcomp reports an unmatched close parenthesis with the same code as an unmatched open one.
  if (e == REG_ERPAREN)
    e = REG_EPAREN;
  if (e) {
    free_pattern(preg);
    return e;
  }
  // Computed now: matching works on a copy and must not change the buffer.
  if (preg->fastmap && xre_compile_fastmap(preg) == -2) {
    // A fastmap that could not be computed is dropped rather than kept inaccurate.
    free(preg->fastmap);
    preg->fastmap = nullptr;
  }
  return REG_NOERROR;
}

int xregexec(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[],
             int eflags) {
  // The flags for this call go only into the copy, so the caller's const pattern is never written.
  regex_t copy = *preg;
  copy.not_bol = (eflags & REG_NOTBOL) != 0;
  copy.not_eol = (eflags & REG_NOTEOL) != 0;
  copy.regs_allocated = REGS_FIXED;
  if (!copy.fastmap_accurate)
    copy.fastmap = nullptr;
  size_t length = strlen(string);
  // The search takes an int length; a longer string is reported as REG_ESPACE rather than searched
  // in part.
  if (length > INT_MAX)
    return REG_ESPACE;
  int size = static_cast<int>(length);
  int result;
  // With REG_NOSUB or no slots asked for, no registers are built and pmatch is left untouched.
  if (copy.no_sub || nmatch == 0) {
    result = xre_search(&copy, string, size, 0, size, nullptr);
  } else {
    if (nmatch > UINT_MAX)
      return REG_ESPACE;
    re_registers regs;
    regs.num_regs = static_cast<unsigned>(nmatch);
    regs.start = static_cast<regoff_t *>(malloc(nmatch * sizeof(regoff_t)));
    regs.end = static_cast<regoff_t *>(malloc(nmatch * sizeof(regoff_t)));
    if (!regs.start || !regs.end) {
      free(regs.start);
      free(regs.end);
      return REG_ESPACE;
    }
    result = xre_search(&copy, string, size, 0, size, &regs);
    // pmatch is filled only on a match.
    if (result >= 0) {
      for (size_t i = 0; i < nmatch; i++)
        pmatch[i] = {regs.start[i], regs.end[i]};
    }
    free(regs.start);
    free(regs.end);
  }
  // A search result of -2 means an internal failure and becomes REG_ESPACE; -1 means no match.
  if (result == -2)
    return REG_ESPACE;
  return result >= 0 ? REG_NOERROR : REG_NOMATCH;
}

// Returns the full message size, its NUL included, even when the copy is cut short. Example: "No
// match" with errbuf_size 4 stores "No " and a NUL, and returns 9; with errbuf_size 0 nothing is
// written.
size_t xregerror(int errcode, const regex_t *, char *errbuf, size_t errbuf_size) {
  tolvar_assert(errcode >= REG_NOERROR && errcode <= REG_ERPAREN);
  const char *message = kMessages[errcode];
  size_t size = strlen(message) + 1;
  if (errbuf_size > 0) {
    size_t n = size <= errbuf_size ? size - 1 : errbuf_size - 1;
    memcpy(errbuf, message, n);
    errbuf[n] = '\0';
  }
  return size;
}

void xregfree(regex_t *preg) { free_pattern(preg); }

const char *xre_compile_pattern(const char *pattern, size_t length, regex_t *buffer) {
  // The caller's program and allocated fields are grown in place by the compiler, so they must
  // hold null and 0 or memory from malloc.
  buffer->regs_allocated = REGS_UNALLOCATED;
  buffer->no_sub = 0;
  buffer->newline_anchor = 1;
  reg_errcode_t e = re_compile_internal(pattern, length, xre_syntax_options, buffer);
  return e ? kMessages[e] : nullptr;
}

const char *xre_comp(const char *pattern) {
  regex_t &buffer = quenn::re_comp_buf;
  // A null pattern keeps the previous compilation: success only if one exists.
  if (!pattern)
    return buffer.used > 0 ? nullptr : "No previous regular expression";
  // Only the first call allocates; later calls reuse the program, which the compiler grows as
  // needed.
  if (!buffer.program) {
    buffer.program = static_cast<unsigned char *>(malloc(200));
    if (!buffer.program)
      return kMessages[REG_ESPACE];
    buffer.allocated = 200;
    buffer.fastmap = static_cast<char *>(malloc(256));
    if (!buffer.fastmap)
      return kMessages[REG_ESPACE];
  }
  buffer.newline_anchor = 1;
  reg_errcode_t e =
      re_compile_internal(pattern, strlen(pattern), xre_syntax_options, &buffer);
  return e ? kMessages[e] : nullptr;
}

int xre_exec(const char *string) {
  size_t length = strlen(string);
  if (length > INT_MAX)
    return -1;
  int size = static_cast<int>(length);
  // Searches forward from offset 0 over the whole string, recording no registers.
  int result = xre_search(&quenn::re_comp_buf, string, size, 0, size, nullptr);
  if (result == -2)
    return -1;
  // Returns 1 for a match and 0 for none; -1 above covers both an over-long string and an internal
  // failure.
  return result >= 0;
}
