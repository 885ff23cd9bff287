// The platform's POSIX regcomp/regexec behind plain types, so that tests can
// compare the system's own engine with a different one. The platform's
// <regex.h> is seen by regex_oracle.cc alone.
#ifndef TESTS_SUPPORT_REGEX_ORACLE_H
#define TESTS_SUPPORT_REGEX_ORACLE_H

#include <string>

// Compile flags, mapped to the platform's own inside the oracle.
enum { ORACLE_EXTENDED = 1, ORACLE_ICASE = 2, ORACLE_NEWLINE = 4, ORACLE_NOSUB = 8 };
// Match flags.
enum { ORACLE_NOTBOL = 1, ORACLE_NOTEOL = 2 };

struct platform_regex;

// Null when the pattern does not compile, with *ERROR set to the name of the
// platform's error code ("REG_BADRPT", ...).
platform_regex *platform_regex_compile(const std::string &pattern, int cflags,
                                       std::string *error);
// Whether SUBJECT matches; the whole match's offsets go to *START and *END
// (left alone for a pattern compiled with ORACLE_NOSUB).
bool platform_regex_match(const platform_regex *re, const char *subject, int eflags,
                          int *start, int *end);
// As platform_regex_match, with the offsets of the whole match and of each
// of the first COUNT - 1 groups in OFFSETS (2 * COUNT of them; -1 for a group
// that took no part).
bool platform_regex_match_groups(const platform_regex *re, const char *subject,
                                 int eflags, int *offsets, int count);
void platform_regex_free(platform_regex *re);

#endif
