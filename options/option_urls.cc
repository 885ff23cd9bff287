// Documentation URL suffixes: the generated table and the Fortran fallback.
#include "options/option_urls.h"

#include "options/option_table.h"
#include "support/alloc.h"

// Language bits of D, Fortran, and the C family that keeps an option out of
// the Fortran fallback.
static constexpr unsigned LANG_D = 0x20;
// Used below together with LANG_C_AND_FORTRAN.
static constexpr unsigned LANG_FORTRAN = 0x40;
static constexpr unsigned LANG_C_AND_FORTRAN = 0x58;

static const cl_option_url *find_url_row(size_t option_index) {
  size_t low = 0, high = cl_option_urls_count;
  // A lower-bound search: it stops at the first row whose index is not below OPTION_INDEX, so the
  // table must be sorted by option_index.
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (cl_option_urls[middle].option_index < option_index)
      low = middle + 1;
    else
      high = middle;
  }
  if (low < cl_option_urls_count && cl_option_urls[low].option_index == option_index)
    return &cl_option_urls[low];
  return nullptr;
}

const char *get_opt_url_suffix(size_t option_index, unsigned lang_mask) {
  const cl_option_url *row = find_url_row(option_index);
  if (!row)
    return nullptr;
  // D's suffix is tried before Fortran's, so a mask with both languages gets the D suffix when it
  // exists. A missing suffix falls back to main_suffix, which may itself be null.
  if ((lang_mask & LANG_D) && row->d_suffix)
    return row->d_suffix;
  if ((lang_mask & LANG_FORTRAN) && row->fortran_suffix)
    return row->fortran_suffix;
  return row->main_suffix;
}

const char *get_option_url_suffix(size_t option_index, unsigned lang_mask, bool *owned) {
  *owned = false;
  if (const char *suffix = get_opt_url_suffix(option_index, lang_mask))
    return suffix;
  // An index past the option table has no row to inspect.
  if (option_index >= cl_options_count)
    return nullptr;
  const cl_option &option = cl_options[option_index];
  // Only an option whose bits under LANG_C_AND_FORTRAN equal LANG_FORTRAN alone gets a built
  // suffix; an option that is also marked for a C-family language gets null.
  if ((option.option_flags & LANG_C_AND_FORTRAN) != LANG_FORTRAN)
    return nullptr;
  *owned = true;
  // The option text keeps its leading '-', which follows "#index"; the caller must free this
  // string.
  return xasprintf("ostrel/Error-and-Warning-Options.html#index%s", option.option_text);
}
