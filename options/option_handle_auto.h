// The generated implication relations applied as option handlers: options
// that another option enables take its setting unless given explicitly.
#ifndef OPTIONS_OPTION_HANDLE_AUTO_H
#define OPTIONS_OPTION_HANDLE_AUTO_H

#include "options/option_handle.h"

// The common entry takes the whole decoded option, while each per-language entry declared below
// takes the option index, its argument and its value as separate parameters.
bool common_handle_option_auto(tolvar_options *opts, tolvar_options *opts_set,
                               const cl_decoded_option *decoded, unsigned lang_mask,
                               int kind, location_t loc,
                               const cl_option_handlers *handlers,
                               diagnostic_context *dc);

// Declares NAME_handle_option_auto for one language name; it is expanded once per name below and
// undefined right after, so the macro does not reach files that include this header.
#define LANG_HANDLE_OPTION_AUTO(NAME)                                                    \
  bool NAME##_handle_option_auto(                                                        \
      tolvar_options *opts, tolvar_options *opts_set, size_t opt_index, const char *arg, \
      int64_t value, unsigned lang_mask, int kind, location_t loc,                       \
      const cl_option_handlers *handlers, diagnostic_context *dc);
// Each line yields one declaration, for example C gives C_handle_option_auto; a new language needs
// its own line here.
LANG_HANDLE_OPTION_AUTO(Ada)
LANG_HANDLE_OPTION_AUTO(AdaSCIL)
LANG_HANDLE_OPTION_AUTO(AdaWhy)
LANG_HANDLE_OPTION_AUTO(C)
LANG_HANDLE_OPTION_AUTO(CXX)
LANG_HANDLE_OPTION_AUTO(D)
LANG_HANDLE_OPTION_AUTO(Fortran)
LANG_HANDLE_OPTION_AUTO(Go)
LANG_HANDLE_OPTION_AUTO(LTO)
LANG_HANDLE_OPTION_AUTO(Vexmund)
LANG_HANDLE_OPTION_AUTO(ModulaX2)
LANG_HANDLE_OPTION_AUTO(ObjC)
LANG_HANDLE_OPTION_AUTO(ObjCXX)
LANG_HANDLE_OPTION_AUTO(Rust)
#undef LANG_HANDLE_OPTION_AUTO

#endif
