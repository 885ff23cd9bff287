// Stand-ins for the directive and macro layers, which are not built yet:
// file changes go straight to the line table, and a definition keeps its
// text only. The real directives replace this file.
#ifndef PREPROCESSOR_DIRECTIVES_SEAM_H
#define PREPROCESSOR_DIRECTIVES_SEAM_H

#include "preprocessor/line_map.h"

struct cpp_reader;
struct cpp_hashnode;
struct cpp_token;

// A definition as its text, "NAME VALUE".
struct cpp_macro {
  char *seam_text;
};

void _cpp_do_file_change(cpp_reader *pfile, lc_reason reason, const char *to_file,
                         linenum_type to_line, unsigned int sysp);
// STR is a name, a blank and a value.
void _cpp_define_builtin(cpp_reader *pfile, const char *str);
// STR is a name, or a name, "=" and a value (1 when absent).
void cpp_define(cpp_reader *pfile, const char *str);
void cpp_undef(cpp_reader *pfile, const char *name);
// "NAME VALUE" of a user macro, else null.
const char *cpp_macro_definition(cpp_reader *pfile, cpp_hashnode *node);
// Frees the definitions the stand-in made.
void _cpp_free_seam_macros(cpp_reader *pfile);
// No directive is run yet: 0, the "#" stays a token.
int _cpp_handle_directive(cpp_reader *pfile, bool indented);
// Without macro expansion, the next token is the lexer's.
const cpp_token *cpp_get_token(cpp_reader *pfile);

#endif
