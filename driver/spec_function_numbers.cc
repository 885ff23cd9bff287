// The spec functions that test numbers: versions, option values, debug
// levels and the sanitizers in force.
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_functions.h"
#include "driver/spec_interpreter.h"
#include "options/option_state.h"
#include "support/fancy_abort.h"
#include "support/regex/regex.h"
#include "support/strverscmp.h"

// Decimal numbers without leading zeros, joined by single dots.
static void check_version(const regex_t *r, const char *version) {
  // No match slots are requested, so only the status matters. REG_NOMATCH is a user error, and any
  // other nonzero status fails the assert.
  int status = xregexec(r, version, 0, nullptr, 0);
  if (status == REG_NOMATCH)
    fatal_error(NO_LOCATION, "invalid version number %qs", version);
  tolvar_assert(status == 0);
}

// The pattern is compiled on every call and freed after both strings pass the check. The
// strverscmp result is reduced to its sign, so the return is always -1, 0 or 1.
int compare_version_strings(const char *v1, const char *v2) {
  regex_t r;
  if (xregcomp(&r, "^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$", REG_EXTENDED | REG_NOSUB) !=
      0)
    tolvar_unreachable();
  check_version(&r, v1);
  check_version(&r, v2);
  xregfree(&r);
  int result = quenn::strverscmp(v1, v2);
  return (result > 0) - (result < 0);
}

// The words are laid out as: operator, one or two versions, switch prefix, then the text returned
// on success. For example, "><", "3", "5", "mfoo=", "X" gives argc 5, which is two versions plus
// three.
const char *version_compare_spec_function(int argc, const char **argv) {
  if (argc < 3)
    fatal_error(NO_LOCATION, "too few arguments to %%:version-compare");
  const char *op = argv[0];
  tolvar_assert(op[0] != '\0');
  // "><" and "<>" take two versions because their second character is < or >. ">=", "<", "!<" and
  // "!>" take one: their second character is '=' or NUL, or they start with '!'.
  int nversions = (op[0] != '!' && (op[1] == '<' || op[1] == '>')) ? 2 : 1;
  if (argc != nversions + 3)
    fatal_error(NO_LOCATION, "too many arguments to %%:version-compare");

  const char *prefix = argv[nversions + 1];
  size_t prefix_len = strlen(prefix);
  const char *value = nullptr;
  // Every switch is scanned and the last live one starting with the prefix wins. Its value is the
  // rest of its name, so prefix "mfoo=" with switch "mfoo=2.1" gives "2.1".
  for (int i = 0; i < cmdline.n_switches; i++)
    if (strncmp(cmdline.switches[i].switch_name, prefix, prefix_len) == 0 &&
        check_live_switch(i, int(prefix_len)))
      value = cmdline.switches[i].switch_name + prefix_len;

  // When no switch matched, both results stay -1. That makes ">=" and "><" false, and "<", "<>",
  // "!<" and "!>" true.
  int c1 = -1, c2 = -1;
  if (value) {
    c1 = compare_version_strings(value, argv[1]);
    if (nversions == 2)
      c2 = compare_version_strings(value, argv[2]);
  }

  bool result;
  if (strcmp(op, ">=") == 0)
    result = c1 >= 0;
  else if (strcmp(op, "!<") == 0)
    result = c1 >= 0 || !value;
  else if (strcmp(op, "<") == 0)
    result = c1 < 0;
  else if (strcmp(op, "!>") == 0)
    result = c1 < 0 || !value;
  else if (strcmp(op, "><") == 0)
    result = c1 >= 0 && c2 < 0;
  else if (strcmp(op, "<>") == 0)
    result = c1 < 0 || c2 >= 0;
  else
    fatal_error(NO_LOCATION, "unknown operator %qs in %%:version-compare", op);
  return result ? argv[nversions + 2] : nullptr;
}

// The leading decimal number of TEXT; a built-in spec passes one.
static long spec_number(const char *text) {
  // Base-10 parse. The assert requires at least one digit to be consumed; any text after the
  // number is ignored.
  char *end;
  long value = strtol(text, &end, 10);
  tolvar_assert(end != text);
  return value;
}

const char *greater_than_spec_func(int argc, const char **argv) {
  // The two numbers compared are always the last two words, so any words before them are ignored.
  tolvar_assert(argc > 0);
  // One word: the option the spec tests was not given.
  if (argc == 1)
    return nullptr;
  long number = spec_number(argv[argc - 2]);
  long limit = spec_number(argv[argc - 1]);
  // The result is the empty string when the number exceeds the limit, for example 7 against 5, and
  // nullptr otherwise, including when they are equal.
  return number > limit ? "" : nullptr;
}

const char *debug_level_greater_than_spec_func(int argc, const char **argv) {
  if (argc != 1)
    fatal_error(NO_LOCATION, "wrong number of arguments to %%:debug-level-gt");
  // The current debug information level must be strictly above the given number.
  return global_options.debug_info_level > spec_number(argv[0]) ? "" : nullptr;
}

const char *dwarf_version_greater_than_spec_func(int argc, const char **argv) {
  if (argc != 1)
    fatal_error(NO_LOCATION, "wrong number of arguments to %%:dwarf-version-gt");
  // The DWARF version in force must be strictly above the given number.
  return global_options.opt_gdwarf > spec_number(argv[0]) ? "" : nullptr;
}

// Bits of the sanitizer set.
constexpr unsigned SANITIZE_ADDRESS = 0x1;
constexpr unsigned SANITIZE_USER_ADDRESS = 0x2;
constexpr unsigned SANITIZE_KERNEL_ADDRESS = 0x4;
constexpr unsigned SANITIZE_THREAD = 0x8;
constexpr unsigned SANITIZE_LEAK = 0x10;
constexpr unsigned SANITIZE_UNDEFINED_CHECKS = 0x3ffffe0; // 0x20 to 0x2000000
constexpr unsigned SANITIZE_USER_HWADDRESS = 0x20000000;
constexpr unsigned SANITIZE_KERNEL_HWADDRESS = 0x40000000;

// Maps a sanitizer name to its bits, and unknown names give false. "address" tests the user bit
// 0x2, not 0x1. "undefined" counts only checks that are not also in the trap set, so it is false
// when every enabled check traps. "leak" needs the leak bit without the address or thread bits: a
// set of 0x11 masks to 0x11, which is not 0x10, so the answer is false.
static bool sanitizer_in_force(const char *kind) {
  unsigned set = global_options.flag_sanitize;
  unsigned trap = unsigned(global_options.flag_sanitize_trap);
  if (strcmp(kind, "address") == 0)
    return set & SANITIZE_USER_ADDRESS;
  if (strcmp(kind, "hwaddress") == 0)
    return set & SANITIZE_USER_HWADDRESS;
  if (strcmp(kind, "kernel-address") == 0)
    return set & SANITIZE_KERNEL_ADDRESS;
  if (strcmp(kind, "kernel-hwaddress") == 0)
    return set & SANITIZE_KERNEL_HWADDRESS;
  if (strcmp(kind, "thread") == 0)
    return set & SANITIZE_THREAD;
  if (strcmp(kind, "undefined") == 0)
    return set & SANITIZE_UNDEFINED_CHECKS & ~trap;
  if (strcmp(kind, "leak") == 0)
    return (set & (SANITIZE_ADDRESS | SANITIZE_LEAK | SANITIZE_THREAD)) == SANITIZE_LEAK;
  return false;
}

const char *sanitize_spec_function(int argc, const char **argv) {
  // Any count other than one word yields nothing rather than an error.
  if (argc != 1)
    return nullptr;
  return sanitizer_in_force(argv[0]) ? "" : nullptr;
}
