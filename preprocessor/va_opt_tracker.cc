// The __VA_OPT__ tracker shared by macro definitions and argument
// substitution.
#include "preprocessor/va_opt_tracker.h"

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/macro_expand.h"

namespace {

// The verdict: the group is kept when the fully expanded variable argument
// has a token other than PADDING.
va_opt_verdict decide(cpp_reader *pfile, macro_arg *va_arg) {
  // The argument is expanded fully first. An argument made only of padding, such as an empty one,
  // counts as absent, so the group is dropped.
  expand_arg(pfile, va_arg);
  for (unsigned int i = 0; i < va_arg->expanded_count; i++)
    if (va_arg->expanded[i]->type != CPP_PADDING)
      return VAOPT_INCLUDE_GROUP;
  return VAOPT_DROP_GROUP;
}

} // namespace

va_opt_action va_opt_update(cpp_reader *pfile, va_opt_tracker *t,
                            const cpp_token *token) {
  // A __VA_OPT__ at any state above 0 sits inside another group, and that is an error.
  if (token->type == CPP_NAME && token->val.node.node == pfile->spec_nodes.n__VA_OPT__) {
    if (t->state > 0) {
      cpp_error_at(pfile, LEVEL_ERROR, token->src_loc,
                   "__VA_OPT__ may not appear in a __VA_OPT__");
      return VAOPT_ERROR;
    }
    t->state = 1;
    t->loc = token->src_loc;
    // Recorded so that the caller can tell whether the group was written as # __VA_OPT__.
    t->stringify = (token->flags & TF_STRINGIFY) != 0;
    t->last_was_paste = false;
    return VAOPT_BEGIN;
  }
  if (t->state == 1) {
    if (token->type != CPP_OPEN_PAREN) {
      cpp_error_at(pfile, LEVEL_ERROR, t->loc,
                   "__VA_OPT__ must be followed by an open parenthesis");
      t->state = 0;
      return VAOPT_ERROR;
    }
    t->state = 2;
    // The verdict is computed at most once per tracker, at the first group's "(" during
    // substitution. Later groups reuse it.
    if (t->va_arg && t->verdict == VAOPT_UNKNOWN)
      t->verdict = decide(pfile, t->va_arg);
    return VAOPT_DROP;
  }
  if (t->state == 0)
    return VAOPT_INCLUDE;
  // State 2 means this is the first token inside the group, so a "##" here begins the group.
  if (t->state == 2) {
    if (token->type == CPP_PASTE) {
      cpp_error_at(pfile, LEVEL_ERROR, token->src_loc,
                   "'##' cannot appear at either end of __VA_OPT__");
      return VAOPT_ERROR;
    }
    t->state = 3;
  }
  // The previous token's paste flag is kept so that the closing ")" can reject a "##" just before
  // it.
  bool was_paste = t->last_was_paste;
  t->last_was_paste = token->type == CPP_PASTE;
  // Above 2, the state counts nesting. For example, in __VA_OPT__(a(b)) the state goes 1, 2, 3 at
  // a, 4 at "(", 3 at the inner ")", and then 2 at the final ")", which resets it to 0 and ends
  // the group.
  if (token->type == CPP_OPEN_PAREN) {
    t->state++;
  } else if (token->type == CPP_CLOSE_PAREN && --t->state == 2) {
    t->state = 0;
    if (was_paste) {
      cpp_error_at(pfile, LEVEL_ERROR, token->src_loc,
                   "'##' cannot appear at either end of __VA_OPT__");
      return VAOPT_ERROR;
    }
    return VAOPT_END;
  }
  return t->verdict == VAOPT_INCLUDE_GROUP ? VAOPT_INCLUDE : VAOPT_DROP;
}

bool va_opt_completed(cpp_reader *pfile, const va_opt_tracker *t) {
  // Any nonzero state, even 1 with no "(" seen, means the replacement ended inside a group.
  if (t->state != 0) {
    cpp_error_at(pfile, LEVEL_ERROR, t->loc, "unterminated __VA_OPT__");
    return false;
  }
  return true;
}
