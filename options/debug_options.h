// Debug formats and levels: the -g family's settings and their queries.
#ifndef OPTIONS_DEBUG_OPTIONS_H
#define OPTIONS_DEBUG_OPTIONS_H

#include "preprocessor/locations/line_map.h"

struct tolvar_options;

// write_symbols bits.
constexpr unsigned NO_DEBUG = 0;
constexpr unsigned DWARF2_DEBUG = 2;
constexpr unsigned VMS_DEBUG = 4;
constexpr unsigned CTF_DEBUG = 8;
constexpr unsigned BTF_DEBUG = 16;
constexpr unsigned BTF_WITH_CORE_DEBUG = 32;

// Display names by bit position.
extern const char *const debug_type_names[];

// The bit position of the single format in BITS; 0 for none.
unsigned debug_set_to_format(unsigned bits);
unsigned debug_set_count(unsigned bits);
// The names of the formats in BITS joined by blanks, or "none"; a string
// from xmalloc.
char *debug_set_names(unsigned bits);

bool dwarf_debuginfo_p(const tolvar_options *opts);
bool btf_debuginfo_p();
bool btf_with_core_debuginfo_p();
bool ctf_debuginfo_p();
bool dwarf_based_debuginfo_p();

// Selects format TYPE (NO_DEBUG: the default one) at the level ARG names.
void set_debug_level(unsigned type, int extended, const char *arg, tolvar_options *opts,
                     tolvar_options *opts_set, location_t loc);

#endif
