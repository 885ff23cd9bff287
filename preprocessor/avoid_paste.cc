// Paste avoidance: decided from the first token's type and the first
// character of the second token's spelling.
#include "preprocessor/avoid_paste.h"

#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/token_spell.h"
#include "support/safe_ctype.h"

namespace {

// A NUMBER that would run into a preceding identifier: its digits would
// continue the name (one starting with "." would not).
bool joins_name(const cpp_token *token) {
  return !token->val.str.len || token->val.str.text[0] != '.';
}

bool userdef_type(int type) {
  return type >= CPP_CHAR_USERDEF && type <= CPP_UTF8STRING_USERDEF;
}

// A string or character literal, with or without a suffix: a name right
// after it would become its suffix, or run into the one it has.
bool quoted_type(int type) {
  return (type >= CPP_STRING && type <= CPP_UTF8STRING) ||
         (type >= CPP_CHAR && type <= CPP_UTF8CHAR) || userdef_type(type);
}

// A literal spelled with a prefix (L"s", u8'c'): the prefix would join a
// name or a number before it.
bool prefixed_literal(const cpp_token *token) {
  if (token_spellings[token->type].category != SK_LITERAL || !token->val.str.len)
    return false;
  unsigned char first = token->val.str.text[0];
  return ISALPHA(first) || first == '_';
}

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
    // ".*" is one token in C++, as "->*" is.
    return c == '.' || c == '%' || c == '*' || b == CPP_NUMBER;
  case CPP_HASH:
    return c == '#' || c == '%';
  case CPP_LESS_EQ:
    return c == '>';
  case CPP_NAME:
  case CPP_PRAGMA:
    return b == CPP_NAME || b == CPP_CHAR || b == CPP_STRING || b == CPP_CHAR_USERDEF ||
           b == CPP_STRING_USERDEF || prefixed_literal(token2) ||
           (b == CPP_NUMBER && joins_name(token2));
  case CPP_NUMBER:
    return b == CPP_NAME || b == CPP_NUMBER || b == CPP_CHAR || b == CPP_CHAR_USERDEF ||
           prefixed_literal(token2) || c == '.' || c == '+' || c == '-';
  case CPP_OTHER:
    if (token1->val.str.len && token1->val.str.text[0] == '\\' && b == CPP_NAME)
      return true;
    return pfile->opts.objc_mode && token1->val.str.len &&
           token1->val.str.text[0] == '@' && (b == CPP_NAME || b == CPP_STRING);
  default:
    if (quoted_type(a)) {
      if (pfile->opts.ud_suffixes && b == CPP_NAME)
        return true;
      if (userdef_type(a) && b == CPP_NUMBER && joins_name(token2))
        return true;
      return prefixed_literal(token2);
    }
    return false;
  }
}
