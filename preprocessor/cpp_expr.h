// #if expression evaluation.
#ifndef PREPROCESSOR_CPP_EXPR_H
#define PREPROCESSOR_CPP_EXPR_H

struct cpp_reader;
struct op;

// Evaluates the rest of the directive line; IS_IF chooses "#if" or "#elif"
// in messages.
bool _cpp_parse_expr(cpp_reader *pfile, bool is_if);
// Grows the operator stack; returns the first new entry.
op *_cpp_expand_op_stack(cpp_reader *pfile);

#endif
