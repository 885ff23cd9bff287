// Sanitizer names and their bits, the call-used-register choices, and the
// parsers of their arguments.
#ifndef OPTIONS_SANITIZER_OPTIONS_H
#define OPTIONS_SANITIZER_OPTIONS_H

#include <cstddef>

#include "preprocessor/locations/line_map.h"

struct sanitizer_opt_info {
  const char *name; // null ends the table
  unsigned flag;
  size_t len;
  bool can_recover;
  bool can_trap;
};

extern const sanitizer_opt_info sanitizer_opts[];

struct zero_call_used_regs_opt_info {
  const char *name; // null ends the table
  unsigned flag;
};

extern const zero_call_used_regs_opt_info zero_call_used_regs_opts[];

// Sanitizer bits with a meaning of their own.
constexpr unsigned SANITIZE_ADDRESS = 0x1;
constexpr unsigned SANITIZE_USER_ADDRESS = 0x2;
constexpr unsigned SANITIZE_KERNEL_ADDRESS = 0x4;
constexpr unsigned SANITIZE_THREAD = 0x8;
constexpr unsigned SANITIZE_LEAK = 0x10;
constexpr unsigned SANITIZE_HWADDRESS = 0x10000000;
constexpr unsigned SANITIZE_USER_HWADDRESS = 0x20000000;
constexpr unsigned SANITIZE_KERNEL_HWADDRESS = 0x40000000;

// The bits after applying the comma list P of option CODE ("-fsanitize=",
// "-fsanitize-recover=" or "-fsanitize-trap=") in its positive (VALUE) or
// negative form to FLAGS; bad items are reported when COMPLAIN.
unsigned parse_sanitizer_options(const char *p, location_t loc, int code, unsigned flags,
                                 int value, bool complain);

unsigned parse_no_sanitize_attribute(char *value);

// The value of the choice named ARG, or 0 after an error.
unsigned parse_zero_call_used_regs_options(const char *arg);

#endif
