// #if and #elif expressions: an operator-precedence parser over the
// macro-expanded rest of the line, with an explicit operator stack and
// arithmetic on cpp_num at the target's intmax_t width.
#include "preprocessor/cpp_expr.h"

#include <cstdlib>

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_num.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/interpret_string.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/numbers.h"
#include "preprocessor/token_spell.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// One entry of the operator stack: an operator and the value of the
// operand to its right. The bottom entry is the end-of-expression marker,
// whose value is the whole expression's.
struct op {
  // The operator's token, null for the bottom marker; used to spell the operator in messages.
  const cpp_token *token;
  cpp_num value;
  location_t loc;
  // Where the current value came from, which the sign-change warnings point at.
  location_t value_loc;
  // Index into optab; unary plus and minus get their own codes, so this may differ from the
  // token's type.
  int op;
};

namespace {

// optab flags: no left operand, left-associative, operands checked for a
// change of sign on promotion.
const unsigned char NO_L_OPERAND = 1;
const unsigned char LEFT_ASSOC = 2;
const unsigned char CHECK_PROMOTION = 4;

// A higher prio binds tighter: 16 for unary operators, down to 1 for "(" and 0 for ")" and the
// end.
struct operator_entry {
  unsigned char prio;
  unsigned char flags;
};

// Indexed by operator code: the token types up to CPP_LESS_EQ, then the
// unary plus and minus.
const operator_entry optab[] = {
    {0, 0},                             // =
    {16, NO_L_OPERAND},                 // !
    {12, LEFT_ASSOC | CHECK_PROMOTION}, // >
    {12, LEFT_ASSOC | CHECK_PROMOTION}, // <
    {14, LEFT_ASSOC | CHECK_PROMOTION}, // +
    {14, LEFT_ASSOC | CHECK_PROMOTION}, // -
    {15, LEFT_ASSOC | CHECK_PROMOTION}, // *
    {15, LEFT_ASSOC | CHECK_PROMOTION}, // /
    {15, LEFT_ASSOC | CHECK_PROMOTION}, // %
    {9, LEFT_ASSOC | CHECK_PROMOTION},  // &
    {7, LEFT_ASSOC | CHECK_PROMOTION},  // |
    {8, LEFT_ASSOC | CHECK_PROMOTION},  // ^
    {13, LEFT_ASSOC},                   // >>
    {13, LEFT_ASSOC},                   // <<
    {16, NO_L_OPERAND},                 // ~
    {6, LEFT_ASSOC},                    // &&
    {5, LEFT_ASSOC},                    // ||
    {4, 0},                             // ?
    {4, LEFT_ASSOC | CHECK_PROMOTION},  // :
    {4, LEFT_ASSOC},                    // ,
    {1, NO_L_OPERAND},                  // (
    {0, 0},                             // )
    {0, 0},                             // end of expression
    {11, LEFT_ASSOC},                   // ==
    {11, LEFT_ASSOC},                   // !=
    {12, LEFT_ASSOC | CHECK_PROMOTION}, // >=
    {12, LEFT_ASSOC | CHECK_PROMOTION}, // <=
    {16, NO_L_OPERAND},                 // unary +
    {16, NO_L_OPERAND},                 // unary -
};
// Codes index optab directly, so the table must hold exactly one entry for each code up to
// CPP_UMINUS.
static_assert(sizeof optab / sizeof optab[0] == CPP_UMINUS + 1, "one entry per code");

const char *directive_name(bool is_if) { return is_if ? "#if" : "#elif"; }

const char *token_text(cpp_reader *pfile, const cpp_token *token) {
  return reinterpret_cast<const char *>(cpp_token_as_text(pfile, token));
}

// upper is 0, so this builds a nonnegative value that fits in lower, such as 0 or 1 for a truth
// value.
cpp_num make_value(cpp_num_part lower, bool unsigned_value) {
  cpp_num num;
  num.upper = 0;
  num.lower = lower;
  num.unsigned_value = unsigned_value;
  num.overflowed = false;
  return num;
}

// The next token that is not padding.
const cpp_token *next_token(cpp_reader *pfile, location_t *loc) {
  const cpp_token *token;
  do
    token = cpp_get_token_with_location(pfile, loc);
  while (token->type == CPP_PADDING);
  return token;
}

// The operand of "defined", with expansion suspended; false after an
// error.
bool parse_defined(cpp_reader *pfile, cpp_num *result) {
  // A macro context below the base one delivered the "defined".
  bool from_macro = pfile->context && pfile->context->prev;
  cpp_hashnode *node = nullptr;
  bool paren = false;
  location_t loc;

  // Stops the name after "defined" from being macro-expanded; the count is restored before any
  // return.
  pfile->state.prevent_expansion++;
  const cpp_token *token = next_token(pfile, &loc);
  if (token->type == CPP_OPEN_PAREN) {
    paren = true;
    token = next_token(pfile, &loc);
  }
  if (token->type == CPP_NAME) {
    node = token->val.node.node;
    // "defined X" and "defined ( X )" are both accepted; a missing ')' drops the node, so the
    // result is an error.
    if (paren && next_token(pfile, &loc)->type != CPP_CLOSE_PAREN) {
      cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0, "missing ')' after \"defined\"");
      node = nullptr;
    }
  } else {
    cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                        "operator \"defined\" requires an identifier");
    if (token->flags & TF_OPERATOR_NAME)
      cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                          "(\"%s\" is an alternative token for \"%s\" in C++)",
                          token_text(pfile, token),
                          cpp_type2name(static_cast<cpp_ttype>(token->type), 0));
  }
  pfile->state.prevent_expansion--;
  if (!node)
    return false;

  if (from_macro && pfile->opts.expansion_to_defined_warning)
    cpp_pedwarning_with_line(pfile, REASON_EXPANSION_TO_DEFINED, loc, 0,
                             "this use of \"defined\" may not be portable");

  // Defined means a macro not marked ID_CONDITIONAL. If the first use's notification fails, it
  // counts as undefined.
  bool defined = cpp_macro_p(node) && !(node->flags & ID_CONDITIONAL);
  if (defined && !(node->flags & ID_USED) && !_cpp_notify_macro_use(pfile, node, loc))
    defined = false;
  if (defined && cpp_user_macro_p(node) && node->value.macro)
    node->value.macro->flags |= MACRO_USED;
  // "#if !defined X" may guard the file; _cpp_parse_expr decides.
  pfile->mi_ind_cmacro = node;
  *result = make_value(defined, false);
  return true;
}

// The value of an operand token; false after an error.
bool eval_token(cpp_reader *pfile, const cpp_token *token, location_t loc,
                cpp_num *result) {
  size_t precision = pfile->opts.arith_bits;
  *result = make_value(0, false);
  switch (token->type) {
  case CPP_NUMBER: {
    unsigned int type = cpp_classify_number(pfile, token, nullptr, loc);
    if (type & NK_USER_SUFFIX) {
      cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                          "user-defined literal in preprocessor expression");
      return false;
    }
    switch (type & NK_CATEGORY) {
    case NK_FLOAT:
      cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                          "floating constant in preprocessor expression");
      return false;
    case NK_INTEGER:
      if (type & NK_IMAGINARY) {
        cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                            "imaginary number in preprocessor expression");
        return false;
      }
      *result = cpp_interpret_integer(pfile, token, type);
      return true;
    default:
      // The classification reported it; it counts as 0.
      return true;
    }
  }

  case CPP_CHAR:
  case CPP_WCHAR:
  case CPP_CHAR16:
  case CPP_CHAR32:
  case CPP_UTF8CHAR: {
    unsigned int chars_seen;
    int unsignedp;
    cppchar_t cc = cpp_interpret_charconst(pfile, token, &chars_seen, &unsignedp);
    *result = make_value(cc, unsignedp != 0);
    // A signed character constant with bit 31 set is negative: every bit of lower above bit 31 and
    // all of upper are set, then trimmed to the arithmetic width, so 0xFFFFFF80 stays -128 at full
    // width.
    if (!unsignedp && static_cast<int32_t>(cc) < 0) {
      result->lower |= ~cpp_num_part(0xffffffff);
      result->upper = ~cpp_num_part(0);
      *result = num_trim(*result, precision);
    }
    return true;
  }

  case CPP_NAME: {
    cpp_hashnode *node = token->val.node.node;
    if (node == pfile->spec_nodes.n_defined)
      return parse_defined(pfile, result);
    // With true_false_in_if, "true" is 1 and "false" keeps the 0 already set.
    if (pfile->opts.true_false_in_if && node == pfile->spec_nodes.n_true) {
      result->lower = 1;
      return true;
    }
    if (pfile->opts.true_false_in_if && node == pfile->spec_nodes.n_false)
      return true;
    // Any other identifier that reaches here is 0, and the warning is given only where the operand
    // is evaluated.
    if (pfile->opts.undef_warning && pfile->unevaluated_depth == 0)
      cpp_warning_with_line(pfile, REASON_UNDEF, loc, 0,
                            "\"%s\" is not defined, evaluates to 0", NODE_NAME(node));
    return true;
  }

  case CPP_HASH: {
    // The extension warnings are given only outside skipped groups.
    if (!pfile->state.skipping) {
      if (pfile->opts.pedantic_mode)
        cpp_pedwarning_with_line(pfile, REASON_PEDANTIC, loc, 0,
                                 "assertions are a TOLVAR extension");
      else if (pfile->opts.deprecated_warning)
        cpp_warning_with_line(pfile, REASON_DEPRECATED, loc, 0,
                              "assertions are a deprecated extension");
    }
    unsigned int value;
    // A true result from the assertion test means an error.
    if (_cpp_test_assertion(pfile, &value))
      return false;
    result->lower = value;
    return true;
  }

  default:
    // parse_expr calls this only for the token types handled above.
    tolvar_unreachable();
  }
}

// Warns when exactly one operand of TOP is unsigned and the other negative.
void check_promotion(cpp_reader *pfile, const op *top) {
  size_t precision = pfile->opts.arith_bits;
  // Only mixed signedness can change a sign, e.g. in "-1 < 1u" the left operand -1 is warned
  // about.
  if (top->value.unsigned_value == top[-1].value.unsigned_value)
    return;
  if (top->value.unsigned_value) {
    if (!num_positive(top[-1].value, precision))
      cpp_warning_with_line(pfile, REASON_NONE, top[-1].value_loc, 0,
                            "the left operand of \"%s\" changes sign when promoted",
                            token_text(pfile, top->token));
  } else if (!num_positive(top->value, precision)) {
    cpp_warning_with_line(pfile, REASON_NONE, top->value_loc, 0,
                          "the right operand of \"%s\" changes sign when promoted",
                          token_text(pfile, top->token));
  }
}

// Reduces the stack while its top binds tighter than OP, read at LOC;
// returns the new top, or null after an error.
op *reduce(cpp_reader *pfile, op *top, int new_op, location_t loc) {
  // A left-associative operator lowers its priority by one, so an equal-priority top is reduced
  // first: in "a - b - c", "a - b" is done before the second "-" is pushed. "?" is not lowered, so
  // nested conditionals group to the right. The end marker, at 0, reduces everything down to the
  // bottom entry.
  unsigned int prio =
      optab[new_op].prio - ((optab[new_op].flags & LEFT_ASSOC) != 0 ? 1 : 0);
  while (prio < optab[top->op].prio) {
    if (pfile->opts.sign_change_warning && (optab[top->op].flags & CHECK_PROMOTION))
      check_promotion(pfile, top);

    switch (top->op) {
    case CPP_UPLUS:
    case CPP_UMINUS:
    case CPP_NOT:
    case CPP_COMPL:
      // A unary operator's result becomes the operand slot of the entry beneath it, located at the
      // operator.
      top[-1].value = num_unary_op(pfile, top->value, top->op);
      top[-1].value_loc = top->loc;
      break;

    case CPP_PLUS:
    case CPP_MINUS:
    case CPP_RSHIFT:
    case CPP_LSHIFT:
    case CPP_COMMA:
      // The left operand is in the entry beneath, the right in this one.
      top[-1].value = num_binary_op(pfile, top[-1].value, top->value, top->op);
      break;

    case CPP_GREATER:
    case CPP_LESS:
    case CPP_GREATER_EQ:
    case CPP_LESS_EQ:
      top[-1].value = num_inequality_op(pfile, top[-1].value, top->value, top->op);
      break;

    case CPP_EQ_EQ:
    case CPP_NOT_EQ:
      top[-1].value = num_equality_op(pfile, top[-1].value, top->value, top->op);
      break;

    case CPP_AND:
    case CPP_OR:
    case CPP_XOR:
      top[-1].value = num_bitwise_op(pfile, top[-1].value, top->value, top->op);
      break;

    case CPP_MULT:
      top[-1].value = num_mul(pfile, top[-1].value, top->value);
      break;

    case CPP_DIV:
    case CPP_MOD: {
      // The division reports a zero divisor only where it is evaluated.
      bool failed = pfile->unevaluated_depth == 0 && num_zerop(top->value);
      top[-1].value = num_div_op(pfile, top[-1].value, top->value, top->op, top->loc);
      if (failed)
        return nullptr;
      break;
    }

    case CPP_OR_OR: {
      bool left = !num_zerop(top[-1].value);
      // parse_expr raised unevaluated_depth when the left side was nonzero; the same test lowers
      // it here, and the result is a signed 0 or 1.
      pfile->unevaluated_depth -= left;
      top[-1].value = make_value(left || !num_zerop(top->value), false);
      break;
    }

    case CPP_AND_AND: {
      bool left = !num_zerop(top[-1].value);
      // The mirror of "||": the depth was raised when the left side was zero.
      pfile->unevaluated_depth -= !left;
      top[-1].value = make_value(left && !num_zerop(top->value), false);
      break;
    }

    case CPP_OPEN_PAREN:
      // Only ")" may close a "(": its inner value passes to the entry beneath, and reduction stops
      // there.
      if (new_op != CPP_CLOSE_PAREN) {
        cpp_error_with_line(pfile, LEVEL_ERROR, top->loc, 0, "missing ')' in expression");
        return nullptr;
      }
      top[-1].value = top->value;
      top[-1].value_loc = top->value_loc;
      return top - 1;

    case CPP_COLON: {
      // The condition sits below the "?", the middle value in it.
      op *cond = top - 2;
      bool unsignedp = top[-1].value.unsigned_value || top->value.unsigned_value;
      bool taken = !num_zerop(cond->value);
      // A true condition raised the depth at ":" and is undone here. A false one raised it at "?"
      // and lowered it at ":", so nothing is owed.
      pfile->unevaluated_depth -= taken;
      cond->value = taken ? top[-1].value : top->value;
      cond->value.unsigned_value = unsignedp;
      cond->value_loc = taken ? top[-1].value_loc : top->value_loc;
      // Both "?" and ":" are popped at once; continue skips the single pop and the overflow check
      // below.
      top -= 2;
      continue;
    }

    case CPP_QUERY:
      // A ":" completes it; it is not reduced.
      if (new_op == CPP_COLON)
        return top;
      cpp_error_with_line(pfile, LEVEL_ERROR, top->loc, 0, "'?' without following ':'");
      return nullptr;

    default:
      cpp_error_with_line(pfile, LEVEL_INTERNAL, top->loc, 0, "impossible operator '%u'",
                          static_cast<unsigned int>(top->op));
      return nullptr;
    }

    // Pops the reduced operator. Overflow is reported only for evaluated parts, at the popped
    // operator.
    top--;
    if (top->value.overflowed && pfile->unevaluated_depth == 0)
      cpp_pedwarning_with_line(pfile, REASON_PEDANTIC, top[1].loc, 0,
                               "integer overflow in preprocessor expression");
  }

  // Reaching the bottom with a ")" means no "(" was open to match it.
  if (new_op == CPP_CLOSE_PAREN) {
    cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0, "missing '(' in expression");
    return nullptr;
  }
  return top;
}

// Whether TYPE can stand in an expression as an operator.
bool valid_operator(int type) { return type > CPP_EQ && type < CPP_SPACESHIP; }

// The evaluation proper; the caller tidies the reader's state.
bool parse_expr(cpp_reader *pfile, bool is_if, bool *value) {
  // The bottom entry is the end marker with priority 0, which nothing reduces.
  op *top = pfile->op_stack;
  top->op = CPP_EOF;
  top->token = nullptr;
  top->loc = 0;
  top->value = make_value(0, false);
  top->value_loc = 0;
  bool want_value = true;
  // Tokens at this level: "!", one "defined" test and the end make a
  // guard candidate.
  unsigned int lex_count = 0;
  // Set only when "!" is the first token: "!defined X" or "!defined(X)" gives exactly three tokens
  // here, because the name and parentheses are read inside parse_defined.
  bool saw_leading_not = false;

  for (;;) {
    op o;
    o.token = next_token(pfile, &o.loc);
    o.op = o.token->type;
    lex_count++;

    switch (o.op) {
    case CPP_NUMBER:
    case CPP_CHAR:
    case CPP_WCHAR:
    case CPP_CHAR16:
    case CPP_CHAR32:
    case CPP_UTF8CHAR:
    case CPP_NAME:
    case CPP_HASH:
      // Two operands in a row, as in "1 2".
      if (!want_value) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0,
                            "missing binary operator before token \"%s\"",
                            token_text(pfile, o.token));
        return false;
      }
      want_value = false;
      // The operand fills the value slot of the operator on top, and continue skips pushing a new
      // entry.
      if (!eval_token(pfile, o.token, o.loc, &top->value))
        return false;
      top->value_loc = o.loc;
      continue;

    case CPP_NOT:
      saw_leading_not = lex_count == 1;
      break;
    case CPP_PLUS:
      // A "+" or "-" where an operand is expected is unary, as in "-1" or "a - -1".
      if (want_value)
        o.op = CPP_UPLUS;
      break;
    case CPP_MINUS:
      if (want_value)
        o.op = CPP_UMINUS;
      break;
    case CPP_EOF:
      break;
    default:
      if (!valid_operator(o.op)) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0,
                            "token \"%s\" is not valid in preprocessor expressions",
                            token_text(pfile, o.token));
        return false;
      }
      break;
    }

    if (optab[o.op].flags & NO_L_OPERAND) {
      // An operator with no left operand cannot follow an operand, e.g. the "(" in "1 (2)".
      if (!want_value) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0,
                            "missing binary operator before token \"%s\"",
                            token_text(pfile, o.token));
        return false;
      }
    } else if (want_value) {
      // Reaching this branch means an operand was expected but a binary operator, ")" or the end
      // came instead. The first case is "()".
      if (o.op == CPP_CLOSE_PAREN && top->op == CPP_OPEN_PAREN) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0,
                            "missing expression between '(' and ')'");
        return false;
      }
      if (o.op == CPP_EOF && top->op == CPP_EOF) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0, "%s with no expression",
                            directive_name(is_if));
        return false;
      }
      // e.g. "1 +" at the end, or "1 + )".
      if (top->op != CPP_EOF && top->op != CPP_OPEN_PAREN) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0,
                            "operator '%s' has no right operand",
                            token_text(pfile, top->token));
        return false;
      }
      // The end of the line has no spelling: the reduction below reports
      // the "(" it leaves open.
      if (o.op != CPP_EOF) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0,
                            "operator '%s' has no left operand",
                            token_text(pfile, o.token));
        return false;
      }
    }

    // An operator without a left operand completes nothing below it.
    if (!(optab[o.op].flags & NO_L_OPERAND)) {
      // Everything that binds tighter than the new operator is computed before the operator is
      // pushed.
      top = reduce(pfile, top, o.op, o.loc);
      if (!top)
        return false;
    }

    if (o.op == CPP_EOF)
      break;

    switch (o.op) {
    // ")" is not pushed: the reduction removed its "(", and want_value stays false so an operator
    // must follow.
    case CPP_CLOSE_PAREN:
      continue;
    case CPP_OR_OR:
      // A nonzero left side makes the right side of "||" unevaluated, silencing its warnings until
      // reduce lowers the depth.
      if (!num_zerop(top->value))
        pfile->unevaluated_depth++;
      break;
    case CPP_AND_AND:
    case CPP_QUERY:
      // A zero left side makes the right side of "&&", or the middle of "?:", unevaluated.
      if (num_zerop(top->value))
        pfile->unevaluated_depth++;
      break;
    case CPP_COLON:
      // reduce returned with "?" on top, and the condition is the value beneath it.
      if (top->op != CPP_QUERY) {
        cpp_error_with_line(pfile, LEVEL_ERROR, o.loc, 0, " ':' without preceding '?'");
        return false;
      }
      // A true condition makes the last operand unevaluated. A false one ends the unevaluated
      // middle, which "?" had counted.
      if (!num_zerop(top[-1].value))
        pfile->unevaluated_depth++;
      else
        pfile->unevaluated_depth--;
      break;
    default:
      break;
    }

    want_value = true;
    // A full stack is grown. The new storage may move, so top takes the returned pointer to the
    // first new slot.
    if (++top == pfile->op_limit)
      top = _cpp_expand_op_stack(pfile);
    top->op = o.op;
    top->token = o.token;
    top->loc = o.loc;
    top->value = make_value(0, false);
    top->value_loc = o.loc;
  }

  // After the end marker's reduction, only the bottom entry may remain.
  if (top != pfile->op_stack) {
    cpp_error_with_line(pfile, LEVEL_INTERNAL, 0, 0, "unbalanced stack in %s",
                        directive_name(is_if));
    return false;
  }
  // Only "!defined X" alone keeps the node as a guard candidate.
  if (!(saw_leading_not && lex_count == 3))
    pfile->mi_ind_cmacro = nullptr;
  *value = !num_zerop(top->value);
  return true;
}

} // namespace

op *_cpp_expand_op_stack(cpp_reader *pfile) {
  size_t old_size = static_cast<size_t>(pfile->op_limit - pfile->op_stack);
  // Grows from 0 to 20, then 60, 140 and so on. The returned slot is the one just past the old
  // entries, which is where the caller's top had reached.
  size_t new_size = old_size * 2 + 20;
  pfile->op_stack = static_cast<op *>(xrealloc(pfile->op_stack, new_size * sizeof(op)));
  pfile->op_limit = pfile->op_stack + new_size;
  return pfile->op_stack + old_size;
}

bool _cpp_parse_expr(cpp_reader *pfile, bool is_if) {
  // Both the depth and the guard candidate are set up anew for each expression.
  pfile->unevaluated_depth = 0;
  pfile->mi_ind_cmacro = nullptr;
  bool value = false;
  if (!parse_expr(pfile, is_if, &value)) {
    // A failed expression is false and cannot guard the file.
    value = false;
    pfile->mi_ind_cmacro = nullptr;
  }
  // An evaluation that stopped early leaves no operand unevaluated.
  pfile->unevaluated_depth = 0;
  return value;
}
