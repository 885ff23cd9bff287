// The platform's regular-expression engine, wrapped; see regex_oracle.h.
#include "tests/support/regex/regex_oracle.h"

#include <regex.h>

#include <vector>

// Wrapping regex_t lets the header declare an opaque type without exposing <regex.h>.
struct platform_regex {
  regex_t re;
};

namespace {

// Maps a platform error code to its constant's name; any code not listed, including success,
// becomes "code N".
std::string error_name(int code) {
  switch (code) {
  case REG_BADPAT:
    return "REG_BADPAT";
  case REG_ECOLLATE:
    return "REG_ECOLLATE";
  case REG_ECTYPE:
    return "REG_ECTYPE";
  case REG_EESCAPE:
    return "REG_EESCAPE";
  case REG_ESUBREG:
    return "REG_ESUBREG";
  case REG_EBRACK:
    return "REG_EBRACK";
  case REG_EPAREN:
    return "REG_EPAREN";
  case REG_EBRACE:
    return "REG_EBRACE";
  case REG_BADBR:
    return "REG_BADBR";
  case REG_ERANGE:
    return "REG_ERANGE";
  case REG_ESPACE:
    return "REG_ESPACE";
  case REG_BADRPT:
    return "REG_BADRPT";
  case REG_EEND:
    return "REG_EEND";
  case REG_ESIZE:
    return "REG_ESIZE";
  default:
    return "code " + std::to_string(code);
  }
}

} // namespace

platform_regex *platform_regex_compile(const std::string &pattern, int cflags,
                                       std::string *error) {
  // The oracle's flag bits are translated one by one, since the platform's values need not equal
  // them.
  int flags = ((cflags & ORACLE_EXTENDED) ? REG_EXTENDED : 0) |
              ((cflags & ORACLE_ICASE) ? REG_ICASE : 0) |
              ((cflags & ORACLE_NEWLINE) ? REG_NEWLINE : 0) |
              ((cflags & ORACLE_NOSUB) ? REG_NOSUB : 0);
  platform_regex *re = new platform_regex;
  int code = regcomp(&re->re, pattern.c_str(), flags);
  // *error is written only on failure, and the half-built object is deleted so the caller gets
  // null and nothing to free.
  if (code != 0) {
    *error = error_name(code);
    delete re;
    return nullptr;
  }
  return re;
}

bool platform_regex_match(const platform_regex *re, const char *subject, int eflags,
                          int *start, int *end) {
  // Only the two oracle match bits are honoured; any other bits in eflags are dropped.
  int flags = ((eflags & ORACLE_NOTBOL) ? REG_NOTBOL : 0) |
              ((eflags & ORACLE_NOTEOL) ? REG_NOTEOL : 0);
  regmatch_t m[1];
  if (regexec(&re->re, subject, 1, m, flags) != 0)
    return false;
  *start = m[0].rm_so;
  *end = m[0].rm_eo;
  return true;
}

bool platform_regex_match_groups(const platform_regex *re, const char *subject,
                                 int eflags, int *offsets, int count) {
  int flags = ((eflags & ORACLE_NOTBOL) ? REG_NOTBOL : 0) |
              ((eflags & ORACLE_NOTEOL) ? REG_NOTEOL : 0);
  // One slot per requested register: slot 0 is the whole match, slots 1 to count - 1 the groups.
  std::vector<regmatch_t> m(static_cast<size_t>(count));
  if (regexec(&re->re, subject, m.size(), m.data(), flags) != 0)
    return false;
  // Each slot becomes a start/end pair, so offsets must hold 2 * count ints; a group that took no
  // part keeps the platform's -1.
  for (int i = 0; i < count; i++) {
    offsets[2 * i] = m[i].rm_so;
    offsets[2 * i + 1] = m[i].rm_eo;
  }
  return true;
}

void platform_regex_free(platform_regex *re) {
  // The platform's compiled state is released before the wrapper that holds it.
  regfree(&re->re);
  delete re;
}
