// The sanitizer table and the parsers of sanitizer and call-used-register
// arguments.
#include "options/sanitizer_options.h"

#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/edit_distance.h"

// Fills one table row. sizeof name - 1 is the length of the literal without its NUL, which
// find_sanitizer compares before the bytes.
#define SANITIZER_OPT(name, flags, recover, trap)                                        \
  { name, flags, sizeof name - 1, recover, trap }

// Rows are searched in this order, and the row with a null name ends every walk.
const sanitizer_opt_info sanitizer_opts[] = {
    SANITIZER_OPT("address", 0x3, true, false),
    SANITIZER_OPT("hwaddress", 0x30000000, true, false),
    SANITIZER_OPT("kernel-address", 0x5, true, false),
    SANITIZER_OPT("kernel-hwaddress", 0x50000000, true, false),
    SANITIZER_OPT("pointer-compare", 0x4000000, true, false),
    SANITIZER_OPT("pointer-subtract", 0x8000000, true, false),
    SANITIZER_OPT("thread", 0x8, false, false),
    SANITIZER_OPT("leak", 0x10, false, false),
    SANITIZER_OPT("shift", 0x60, true, true),
    SANITIZER_OPT("shift-base", 0x20, true, true),
    SANITIZER_OPT("shift-exponent", 0x40, true, true),
    SANITIZER_OPT("integer-divide-by-zero", 0x80, true, true),
    SANITIZER_OPT("undefined", 0x37e7fe0, true, true),
    SANITIZER_OPT("unreachable", 0x100, false, true),
    SANITIZER_OPT("vla-bound", 0x200, true, true),
    SANITIZER_OPT("return", 0x800, false, true),
    SANITIZER_OPT("null", 0x400, true, true),
    SANITIZER_OPT("signed-integer-overflow", 0x1000, true, true),
    SANITIZER_OPT("bool", 0x2000, true, true),
    SANITIZER_OPT("enum", 0x4000, true, true),
    SANITIZER_OPT("float-divide-by-zero", 0x8000, true, true),
    SANITIZER_OPT("float-cast-overflow", 0x10000, true, true),
    SANITIZER_OPT("bounds", 0x20000, true, true),
    SANITIZER_OPT("bounds-strict", 0x820000, true, true),
    SANITIZER_OPT("alignment", 0x40000, true, true),
    SANITIZER_OPT("nonnull-attribute", 0x80000, true, true),
    SANITIZER_OPT("returns-nonnull-attribute", 0x100000, true, true),
    SANITIZER_OPT("object-size", 0x200000, true, true),
    SANITIZER_OPT("vptr", 0x400000, true, false),
    SANITIZER_OPT("pointer-overflow", 0x1000000, true, true),
    SANITIZER_OPT("builtin", 0x2000000, true, true),
    SANITIZER_OPT("shadow-call-stack", 0x80000000, false, false),
    SANITIZER_OPT("all", 0xffffffff, true, true),
    {nullptr, 0, 0, false, false},
};

// clang-format off
const zero_call_used_regs_opt_info zero_call_used_regs_opts[] = {
    {"skip", 0x1},
    {"used-gpr-arg", 0x1e},
    {"used-gpr", 0x16},
    {"used-arg", 0x1a},
    {"used", 0x12},
    {"all-gpr-arg", 0x1c},
    {"all-gpr", 0x14},
    {"all-arg", 0x18},
    {"all", 0x10},
    {"leafy-gpr-arg", 0x3c},
    {"leafy-gpr", 0x34},
    {"leafy-arg", 0x38},
    {"leafy", 0x30},
    {nullptr, 0},
};
// clang-format on

namespace {

// The flag of the "all" entry, compared against to single that entry out.
constexpr unsigned SANITIZE_ALL = 0xffffffff;
// What "all" and "undefined" enable where not every sanitizer can recover
// or trap.
constexpr unsigned RECOVER_ALL = 0x7ffff6e7;
constexpr unsigned RECOVER_UNDEFINED = 0x37e76e0;
constexpr unsigned TRAP_ALL = 0x3ffffe0;

// Needs both the length and the bytes to match, so "shift" never matches "shift-base".
const sanitizer_opt_info *find_sanitizer(const char *p, size_t len) {
  for (const sanitizer_opt_info *s = sanitizer_opts; s->name != nullptr; s++)
    if (s->len == len && memcmp(s->name, p, len) == 0)
      return s;
  return nullptr;
}

// The closest name to the LEN bytes at P among those that make sense here.
const char *suggest_sanitizer(const char *p, size_t len, int code, int value) {
  auto_vec<const char *> candidates;
  for (const sanitizer_opt_info *s = sanitizer_opts; s->name != nullptr; s++) {
    // When enabling, names that this option would refuse are not suggested; when disabling, every
    // name is offered.
    if (value != 0) {
      if (code == OPT_fsanitize_eq && s->flag == SANITIZE_ALL)
        continue;
      if (code == OPT_fsanitize_recover_eq && !s->can_recover)
        continue;
      if (code == OPT_fsanitize_trap_eq && !s->can_trap)
        continue;
    }
    candidates.safe_push(s->name);
  }
  // A NUL-terminated copy of the item, for the distance search.
  char *item = xstrndup(p, len);
  const char *hint = find_closest_string(item, &candidates);
  free(item);
  return hint;
}

} // namespace

unsigned parse_sanitizer_options(const char *p, location_t loc, int code, unsigned flags,
                                 int value, bool complain) {
  for (;;) {
    const char *comma = strchr(p, ',');
    // An item runs to the next comma or to the end of the string; empty items, as in
    // "address,,leak", are skipped.
    size_t len = comma != nullptr ? size_t(comma - p) : strlen(p);
    if (len != 0) {
      const sanitizer_opt_info *s = find_sanitizer(p, len);
      if (s != nullptr && value != 0) {
        if (s->flag == SANITIZE_ALL && code == OPT_fsanitize_eq) {
          if (complain)
            error_at(loc, "%<-fsanitize=all%> option is not valid");
        } else if (s->flag == SANITIZE_ALL && code == OPT_fsanitize_recover_eq) {
          // For -fsanitize-recover=all and -fsanitize-trap=all, only the fixed recoverable or
          // trappable set is added, not every bit of "all".
          flags |= RECOVER_ALL;
        } else if (s->flag == SANITIZE_ALL && code == OPT_fsanitize_trap_eq) {
          flags |= TRAP_ALL;
        } else if (code == OPT_fsanitize_recover_eq &&
                   strcmp(s->name, "undefined") == 0) {
          // -fsanitize-recover=undefined adds RECOVER_UNDEFINED in place of the undefined row's
          // own flag.
          flags |= RECOVER_UNDEFINED;
        } else if (code == OPT_fsanitize_trap_eq && strcmp(s->name, "vptr") == 0) {
          // "vptr" reports an error under -fsanitize-trap= and adds no flag.
          error_at(loc, "%<-fsanitize-trap=%s%> is not supported", s->name);
        } else {
          flags |= s->flag;
        }
      } else if (s != nullptr) {
        // Disabling clears the row's bits, whatever the option code.
        flags &= ~s->flag;
        // Clearing kernel-address must not take user-space address with it.
        if (flags & (SANITIZE_USER_ADDRESS | SANITIZE_KERNEL_ADDRESS))
          flags |= SANITIZE_ADDRESS;
      } else if (complain) {
        // The suffix rebuilds the option name in the message, for example -fno-sanitize-recover=.
        const char *suffix = code == OPT_fsanitize_recover_eq ? "-recover"
                             : code == OPT_fsanitize_trap_eq  ? "-trap"
                                                              : "";
        const char *hint = suggest_sanitizer(p, len, code, value);
        if (hint != nullptr)
          error_at(loc,
                   "unrecognized argument to %<-f%ssanitize%s=%> option: %q.*s; did you "
                   "mean %qs?",
                   value ? "" : "no-", suffix, int(len), p, hint);
        else
          error_at(loc, "unrecognized argument to %<-f%ssanitize%s=%> option: %q.*s",
                   value ? "" : "no-", suffix, int(len), p);
      }
    }
    // The last item has been handled; the flags accumulated from all items are returned.
    if (comma == nullptr)
      return flags;
    p = comma + 1;
  }
}

unsigned parse_no_sanitize_attribute(char *value) {
  unsigned flags = 0;
  // Splits on commas like parse_sanitizer_options, but an unknown item only warns. An empty item
  // matches no row, so it warns as well.
  for (char *p = value;;) {
    char *comma = strchr(p, ',');
    size_t len = comma != nullptr ? size_t(comma - p) : strlen(p);
    const sanitizer_opt_info *s = find_sanitizer(p, len);
    if (s != nullptr) {
      flags |= s->flag;
      // The attribute also switches off the checks that -fsanitize=undefined
      // leaves out.
      if (strcmp(s->name, "undefined") == 0)
        flags |= 0x818000;
    } else {
      char *name = xstrndup(p, len);
      warning(OPT_Wattributes, "%qs attribute directive ignored", name);
      free(name);
    }
    if (comma == nullptr)
      return flags;
    p = comma + 1;
  }
}

// The whole argument must match a name exactly; the first match in table order is taken.
unsigned parse_zero_call_used_regs_options(const char *arg) {
  for (const zero_call_used_regs_opt_info *z = zero_call_used_regs_opts;
       z->name != nullptr; z++)
    if (strcmp(arg, z->name) == 0)
      return z->flag;
  // An unknown argument reports an error and yields 0, which no entry of the table uses.
  error("unrecognized argument to %<-fzero-call-used-regs=%>: %qs", arg);
  return 0;
}
