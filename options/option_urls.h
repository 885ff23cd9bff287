// Documentation URL suffixes of the options.
#ifndef OPTIONS_OPTION_URLS_H
#define OPTIONS_OPTION_URLS_H

#include <cstddef>

// One row with documentation: the main, D and Fortran manual suffixes.
struct cl_option_url {
  unsigned short option_index;
  const char *main_suffix;
  const char *d_suffix;
  const char *fortran_suffix;
};

extern const cl_option_url cl_option_urls[];
extern const unsigned cl_option_urls_count;

// The table's suffix for OPTION_INDEX under LANG_MASK, or null.
const char *get_opt_url_suffix(size_t option_index, unsigned lang_mask);

// The table's suffix (not owned) or, for a Fortran-only option, a built one
// from xmalloc with *OWNED set; null when there is none.
const char *get_option_url_suffix(size_t option_index, unsigned lang_mask, bool *owned);

#endif
