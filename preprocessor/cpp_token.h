// The token record, its types and flags.
#ifndef PREPROCESSOR_CPP_TOKEN_H
#define PREPROCESSOR_CPP_TOKEN_H

#include "preprocessor/locations/line_map.h"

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

struct cpp_hashnode;

enum cpp_token_flags : unsigned short {
  TF_WHITE_BEFORE = 0x0001,
  TF_DIGRAPH_FORM = 0x0002,
  TF_STRINGIFY = 0x0004,
  TF_PASTE_NEXT = 0x0008,
  TF_OPERATOR_NAME = 0x0010,
  TF_FALLTHROUGH_BEFORE = 0x0020,
  TF_COLON_COLON = 0x0080,
  TF_HASH_DIGRAPH = 0x0100,
  TF_HASH_WHITE = 0x0200,
  TF_NO_EXPAND = 0x0400,
  TF_FROM_PRAGMA_OP = 0x0800,
  TF_LINE_START = 0x1000
};

// An identifier: its node and the node of the name exactly as written.
struct cpp_identifier {
  cpp_hashnode *node;
  cpp_hashnode *spelling;
};

// A parameter of a macro definition, numbered from 1.
struct cpp_macro_arg {
  unsigned int arg_no;
  cpp_hashnode *spelling;
};

struct cpp_token;

// Which member of a token's value is valid (cpp_token_val_index).
enum cpp_token_fld_kind {
  CPP_TOKEN_FLD_NODE,
  CPP_TOKEN_FLD_SOURCE,
  CPP_TOKEN_FLD_STR,
  CPP_TOKEN_FLD_ARG_NO,
  CPP_TOKEN_FLD_TOKEN_NO,
  CPP_TOKEN_FLD_PRAGMA,
  CPP_TOKEN_FLD_NONE
};

struct cpp_token {
  location_t src_loc;
  unsigned char type;
  unsigned short flags;
  union {
    cpp_identifier node;
    const cpp_token *source; // padding: whose white space it stands for
    cpp_string str;
    cpp_macro_arg macro_arg;
    unsigned int token_no; // a kept "##"
    unsigned int pragma;
  } val;
};

// The comments kept while lexing, with their delimiters.
struct cpp_comment {
  char *comment;
  location_t sloc;
};
struct cpp_comment_table {
  cpp_comment *entries;
  int count;
  int allocated;
};

#endif
