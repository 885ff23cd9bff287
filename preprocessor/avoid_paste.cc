// Paste avoidance: decided from the first token's type and the first
// character of the second token's spelling.
#include "preprocessor/avoid_paste.h"

#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/token_spell.h"
#include "support/safe_ctype.h"

namespace {

// A NUMBER that would run into a preceding identifier.
bool ident_like_number(cpp_reader *pfile, const cpp_token *token) {
  for (unsigned int i = 0; i < token->val.str.len; i++) {
    unsigned char ch = token->val.str.text[i];
    if (!ISIDNUM(ch) && !(ch == '$' && pfile->opts.dollar_idents))
      return false;
  }
  return true;
}

bool string_type(int type) { return type >= CPP_STRING && type <= CPP_UTF8STRING; }

} // namespace

bool cpp_avoid_paste(cpp_reader *pfile, const cpp_token *token1,
                     const cpp_token *token2) {
  int a = (token1->flags & TF_OPERATOR_NAME) ? CPP_NAME : token1->type;
  int b = (token2->flags & TF_OPERATOR_NAME) ? CPP_NAME : token2->type;
  int c = -1;
  if (token_spellings[b].category == SK_OPERATOR)
    c = (token2->flags & TF_DIGRAPH_FORM) ? digraph_spellings[b - CPP_HASH][0]
                                          : token_spellings[b].name[0];

  if (c == '=' && a <= CPP_LSHIFT)
    return true;

  switch (a) {
  case CPP_GREATER:
    return c == '>';
  case CPP_LESS:
    return c == '<' || c == ':' || c == '%';
  case CPP_PLUS:
    return c == '+';
  case CPP_MINUS:
    return c == '-' || c == '>';
  case CPP_DIV:
    return c == '/' || c == '*';
  case CPP_MOD:
    return c == ':' || c == '>';
  case CPP_COLON:
    return c == ':' || c == '>';
  case CPP_AND:
    return c == '&';
  case CPP_OR:
    return c == '|';
  case CPP_DEREF:
    return c == '*';
  case CPP_DOT:
    return c == '.' || c == '%' || b == CPP_NUMBER;
  case CPP_HASH:
    return c == '#' || c == '%';
  case CPP_LESS_EQ:
    return c == '>';
  case CPP_NAME:
  case CPP_PRAGMA:
    return b == CPP_NAME || b == CPP_CHAR || b == CPP_STRING ||
           (b == CPP_NUMBER && ident_like_number(pfile, token2));
  case CPP_NUMBER:
    return b == CPP_NAME || b == CPP_NUMBER || b == CPP_CHAR || c == '.' || c == '+' ||
           c == '-';
  case CPP_OTHER:
    if (token1->val.str.len && token1->val.str.text[0] == '\\' && b == CPP_NAME)
      return true;
    return pfile->opts.objc_mode && token1->val.str.len &&
           token1->val.str.text[0] == '@' && (b == CPP_NAME || b == CPP_STRING);
  default:
    if (string_type(a)) {
      if (pfile->opts.ud_suffixes && b == CPP_NAME)
        return true;
      if (token_spellings[b].category == SK_LITERAL && token2->val.str.len) {
        unsigned char first = token2->val.str.text[0];
        return ISALPHA(first) || first == '_';
      }
    }
    return false;
  }
}
