// The handlers of the directive table and what they share across files.
#ifndef PREPROCESSOR_DIRECTIVE_HANDLERS_H
#define PREPROCESSOR_DIRECTIVE_HANDLERS_H

#include "preprocessor/directives.h"

struct cpp_macro;

// Includes, line control, #ident and the diagnostic directives.
void do_include(cpp_reader *pfile);
void do_include_next(cpp_reader *pfile);
void do_import(cpp_reader *pfile);
void do_line(cpp_reader *pfile);
void do_linemarker(cpp_reader *pfile);
void do_ident(cpp_reader *pfile);
void do_error(cpp_reader *pfile);
void do_warning(cpp_reader *pfile);

// Conditionals, definitions and assertions.
void do_if(cpp_reader *pfile);
void do_ifdef(cpp_reader *pfile);
void do_ifndef(cpp_reader *pfile);
void do_elif(cpp_reader *pfile);
void do_elifdef(cpp_reader *pfile);
void do_elifndef(cpp_reader *pfile);
void do_else(cpp_reader *pfile);
void do_endif(cpp_reader *pfile);
void do_define(cpp_reader *pfile);
void do_undef(cpp_reader *pfile);
void do_assert(cpp_reader *pfile);
void do_unassert(cpp_reader *pfile);

// The macro name of #define, #undef, #ifdef and the like; null after an
// error.
cpp_hashnode *lex_macro_node(cpp_reader *pfile, bool is_def_or_undef);
void push_conditional(cpp_reader *pfile, bool skip, int type, const cpp_hashnode *cmacro);

// A predicate and its optional answer for directive TYPE (T_IF inside
// #if); the "#PREDICATE" node, or null after an error. The answer is built
// in the aligned pool, uncommitted.
cpp_hashnode *parse_assertion(cpp_reader *pfile, int type, cpp_macro **answer_ptr);
// The link pointing at NODE's answer equal to CANDIDATE, or the final null
// link.
cpp_macro **find_answer(cpp_hashnode *node, const cpp_macro *candidate);

#endif
