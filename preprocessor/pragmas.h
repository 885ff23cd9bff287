// Pragmas: the registry, the library's own pragmas, deferred pragmas and the
// _Pragma operator.
#ifndef PREPROCESSOR_PRAGMAS_H
#define PREPROCESSOR_PRAGMAS_H

#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_token;

typedef void (*pragma_cb)(cpp_reader *);

void cpp_register_pragma(cpp_reader *pfile, const char *space, const char *name,
                         pragma_cb handler, bool allow_expansion);
void cpp_register_deferred_pragma(cpp_reader *pfile, const char *space, const char *name,
                                  unsigned int ident, bool allow_expansion,
                                  bool allow_name_expansion);
void _cpp_init_internal_pragmas(cpp_reader *pfile);
// The #pragma handler.
void do_pragma(cpp_reader *pfile);
// Registry names across a replacement of the identifier table.
char **_cpp_save_pragma_names(cpp_reader *pfile);
void _cpp_restore_pragma_names(cpp_reader *pfile, char **saved);
// The _Pragma operator at EXPANSION_LOC; true when its tokens were pushed.
bool _cpp_do__Pragma(cpp_reader *pfile, location_t expansion_loc);
// Frees the registry and the pushed macros.
void _cpp_free_pragmas(cpp_reader *pfile);

#endif
