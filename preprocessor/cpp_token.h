// The token record and its types, as far as the literal and number
// interpreters read them.
#ifndef PREPROCESSOR_CPP_TOKEN_H
#define PREPROCESSOR_CPP_TOKEN_H

#include "preprocessor/line_map.h"

// ORDER TOKEN: the order is an interface (literal and operator ranges).
enum cpp_ttype {
  CPP_EQ,
  CPP_NOT,
  CPP_GREATER,
  CPP_LESS,
  CPP_PLUS,
  CPP_MINUS,
  CPP_MULT,
  CPP_DIV,
  CPP_MOD,
  CPP_AND,
  CPP_OR,
  CPP_XOR,
  CPP_RSHIFT,
  CPP_LSHIFT,
  CPP_COMPL,
  CPP_AND_AND,
  CPP_OR_OR,
  CPP_QUERY,
  CPP_COLON,
  CPP_COMMA,
  CPP_OPEN_PAREN,
  CPP_CLOSE_PAREN,
  CPP_EOF,
  CPP_EQ_EQ,
  CPP_NOT_EQ,
  CPP_GREATER_EQ,
  CPP_LESS_EQ,
  CPP_SPACESHIP,
  CPP_PLUS_EQ,
  CPP_MINUS_EQ,
  CPP_MULT_EQ,
  CPP_DIV_EQ,
  CPP_MOD_EQ,
  CPP_AND_EQ,
  CPP_OR_EQ,
  CPP_XOR_EQ,
  CPP_RSHIFT_EQ,
  CPP_LSHIFT_EQ,
  CPP_HASH,
  CPP_PASTE,
  CPP_OPEN_SQUARE,
  CPP_CLOSE_SQUARE,
  CPP_OPEN_BRACE,
  CPP_CLOSE_BRACE,
  CPP_SEMICOLON,
  CPP_ELLIPSIS,
  CPP_PLUS_PLUS,
  CPP_MINUS_MINUS,
  CPP_DEREF,
  CPP_DOT,
  CPP_SCOPE,
  CPP_DEREF_STAR,
  CPP_DOT_STAR,
  CPP_ATSIGN,
  CPP_NAME,
  CPP_AT_NAME,
  CPP_NUMBER,
  CPP_CHAR,
  CPP_WCHAR,
  CPP_CHAR16,
  CPP_CHAR32,
  CPP_UTF8CHAR,
  CPP_OTHER,
  CPP_STRING,
  CPP_WSTRING,
  CPP_STRING16,
  CPP_STRING32,
  CPP_UTF8STRING,
  CPP_OBJC_STRING,
  CPP_HEADER_NAME,
  CPP_UNEVAL_STRING,
  CPP_CHAR_USERDEF,
  CPP_WCHAR_USERDEF,
  CPP_CHAR16_USERDEF,
  CPP_CHAR32_USERDEF,
  CPP_UTF8CHAR_USERDEF,
  CPP_STRING_USERDEF,
  CPP_WSTRING_USERDEF,
  CPP_STRING16_USERDEF,
  CPP_STRING32_USERDEF,
  CPP_UTF8STRING_USERDEF,
  CPP_COMMENT,
  CPP_MACRO_ARG,
  CPP_PRAGMA,
  CPP_PRAGMA_EOL,
  CPP_PADDING,
  N_TTYPES
};

// The spelling of a literal-category token: LEN bytes, NUL-terminated.
struct cpp_string {
  unsigned int len;
  const unsigned char *text;
};

struct cpp_token {
  location_t src_loc;
  unsigned char type;
  unsigned short flags;
  union {
    cpp_string str;
  } val;
};

#endif
