// Debug formats and levels.
#include "options/debug_options.h"

#include <cerrno>
#include <string>

#include "diagnostics/diagnostic_core.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// Indexed by bit position: position 1 (DWARF2_DEBUG, value 2) is "dwarf-2" and position 4
// (BTF_DEBUG, 16) is "btf". Position 5 (BTF_WITH_CORE_DEBUG) has no name.
const char *const debug_type_names[] = {"none", "dwarf-2", "vms", "ctf", "btf"};

unsigned debug_set_to_format(unsigned bits) {
  if (bits == 0)
    return 0;
  // Requires at most one bit. ctz gives its position, e.g. CTF_DEBUG 8 yields 3.
  tolvar_assert((bits & (bits - 1)) == 0);
  unsigned position = unsigned(__builtin_ctz(bits));
  tolvar_assert(position <= 5);
  return position;
}

unsigned debug_set_count(unsigned bits) { return unsigned(__builtin_popcount(bits)); }

char *debug_set_names(unsigned bits) {
  if (bits == 0)
    return xstrdup(debug_type_names[0]);
  std::string names;
  // Position 0 is never a format bit, so the scan starts at 1. For example, bits 2|8 give "dwarf-2
  // ctf"; the caller frees the result.
  for (unsigned position = 1; position < 32; position++) {
    if (!(bits & (1u << position)))
      continue;
    tolvar_assert(position < sizeof debug_type_names / sizeof debug_type_names[0]);
    if (!names.empty())
      names += ' ';
    names += debug_type_names[position];
  }
  return xstrdup(names.c_str());
}

bool dwarf_debuginfo_p(const tolvar_options *opts) {
  return (opts->write_symbols & DWARF2_DEBUG) != 0;
}
bool btf_debuginfo_p() { return (global_options.write_symbols & BTF_DEBUG) != 0; }
bool btf_with_core_debuginfo_p() {
  return (global_options.write_symbols & BTF_WITH_CORE_DEBUG) != 0;
}
bool ctf_debuginfo_p() { return (global_options.write_symbols & CTF_DEBUG) != 0; }
bool dwarf_based_debuginfo_p() {
  // Tests only the CTF and BTF bits; DWARF2_DEBUG alone makes it false.
  return (global_options.write_symbols & (CTF_DEBUG | BTF_DEBUG)) != 0;
}

namespace {

// Whether the formats in BITS are all within ALLOWED and there is one.
bool only_formats(unsigned bits, unsigned allowed) {
  return bits != 0 && (bits & ~allowed) == 0;
}

} // namespace

void set_debug_level(unsigned type, int extended, const char *arg, tolvar_options *opts,
                     tolvar_options *opts_set, location_t loc) {
  (void)extended;
  // Plain -g picks DWARF-2 when nothing is selected, or adds it to a CTF/BTF selection. An
  // existing DWARF-only selection stays as it is.
  if (type == NO_DEBUG) {
    if (opts->write_symbols == NO_DEBUG) {
      opts->write_symbols = DWARF2_DEBUG;
    } else if (opts->write_symbols & (CTF_DEBUG | BTF_DEBUG)) {
      opts->write_symbols |= DWARF2_DEBUG;
      opts_set->write_symbols |= DWARF2_DEBUG;
    }
  } else if ((type == DWARF2_DEBUG || type == CTF_DEBUG) &&
             only_formats(opts->write_symbols, DWARF2_DEBUG | CTF_DEBUG)) {
    // DWARF goes with CTF or BTF; any other pair conflicts.
    opts->write_symbols |= type;
    opts_set->write_symbols |= type;
  } else if ((type == DWARF2_DEBUG || type == BTF_DEBUG) &&
             only_formats(opts->write_symbols, DWARF2_DEBUG | BTF_DEBUG)) {
    opts->write_symbols |= type;
    opts_set->write_symbols |= type;
  } else {
    // Only a prior explicit, non-empty and different selection is an error. For example, -gctf
    // then -gbtf: write_symbols 8 is not within DWARF2|BTF, so this errors and then replaces the
    // selection with 16.
    if (opts_set->write_symbols != NO_DEBUG && opts->write_symbols != NO_DEBUG &&
        type != opts->write_symbols)
      error_at(loc, "debug format %qs conflicts with prior selection",
               debug_type_names[debug_set_to_format(type)]);
    opts->write_symbols = type;
    opts_set->write_symbols = type;
  }

  // BTF has no levels; any level text is rejected.
  if (type == BTF_DEBUG) {
    if (arg[0] != '\0')
      error_at(loc, "unrecognized btf debug output level %qs", arg);
    return;
  }

  // A bare format keeps a higher earlier level: -g3 then -g stays at 3, while CTF always resets to
  // 2.
  if (arg[0] == '\0') {
    if (type == CTF_DEBUG)
      opts->ctf_debug_info_level = 2;
    else if (opts->debug_info_level < 2)
      opts->debug_info_level = 2;
    return;
  }
  int err;
  // integral_argument gives -1 for non-numeric text. So "x" is unrecognised, while "5" or an
  // overflowing value (ERANGE) is too high.
  int64_t level = integral_argument(arg, &err, false);
  if (level == -1 && err != ERANGE)
    error_at(loc, "unrecognized debug output level %qs", arg);
  else if (err == ERANGE || level > 3)
    error_at(loc, "debug output level %qs is too high", arg);
  else if (type == CTF_DEBUG)
    opts->ctf_debug_info_level = int(level);
  else
    opts->debug_info_level = int(level);
}
