// Spelling tokens. Identifiers carry UTF-8 in their nodes; outside strings
// they are spelled with UCNs so that the text reads back as the same name.
#include "preprocessor/token_spell.h"

#include <cstring>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "support/fancy_abort.h"

// clang-format off
const token_spelling token_spellings[N_TTYPES] = {
    {SK_OPERATOR, "="}, {SK_OPERATOR, "!"}, {SK_OPERATOR, ">"}, {SK_OPERATOR, "<"},
    {SK_OPERATOR, "+"}, {SK_OPERATOR, "-"}, {SK_OPERATOR, "*"}, {SK_OPERATOR, "/"},
    {SK_OPERATOR, "%"}, {SK_OPERATOR, "&"}, {SK_OPERATOR, "|"}, {SK_OPERATOR, "^"},
    {SK_OPERATOR, ">>"}, {SK_OPERATOR, "<<"}, {SK_OPERATOR, "~"}, {SK_OPERATOR, "&&"},
    {SK_OPERATOR, "||"}, {SK_OPERATOR, "?"}, {SK_OPERATOR, ":"}, {SK_OPERATOR, ","},
    {SK_OPERATOR, "("}, {SK_OPERATOR, ")"}, {SK_NONE, "EOF"}, {SK_OPERATOR, "=="},
    {SK_OPERATOR, "!="}, {SK_OPERATOR, ">="}, {SK_OPERATOR, "<="}, {SK_OPERATOR, "<=>"},
    {SK_OPERATOR, "+="}, {SK_OPERATOR, "-="}, {SK_OPERATOR, "*="}, {SK_OPERATOR, "/="},
    {SK_OPERATOR, "%="}, {SK_OPERATOR, "&="}, {SK_OPERATOR, "|="}, {SK_OPERATOR, "^="},
    {SK_OPERATOR, ">>="}, {SK_OPERATOR, "<<="}, {SK_OPERATOR, "#"}, {SK_OPERATOR, "##"},
    {SK_OPERATOR, "["}, {SK_OPERATOR, "]"}, {SK_OPERATOR, "{"}, {SK_OPERATOR, "}"},
    {SK_OPERATOR, ";"}, {SK_OPERATOR, "..."}, {SK_OPERATOR, "++"}, {SK_OPERATOR, "--"},
    {SK_OPERATOR, "->"}, {SK_OPERATOR, "."}, {SK_OPERATOR, "::"}, {SK_OPERATOR, "->*"},
    {SK_OPERATOR, ".*"}, {SK_OPERATOR, "@"},
    {SK_IDENT, "NAME"}, {SK_IDENT, "AT_NAME"},
    {SK_LITERAL, "NUMBER"}, {SK_LITERAL, "CHAR"}, {SK_LITERAL, "WCHAR"},
    {SK_LITERAL, "CHAR16"}, {SK_LITERAL, "CHAR32"}, {SK_LITERAL, "UTF8CHAR"},
    {SK_LITERAL, "OTHER"}, {SK_LITERAL, "STRING"}, {SK_LITERAL, "WSTRING"},
    {SK_LITERAL, "STRING16"}, {SK_LITERAL, "STRING32"}, {SK_LITERAL, "UTF8STRING"},
    {SK_LITERAL, "OBJC_STRING"}, {SK_LITERAL, "HEADER_NAME"}, {SK_LITERAL, "UNEVAL_STRING"},
    {SK_LITERAL, "CHAR_USERDEF"}, {SK_LITERAL, "WCHAR_USERDEF"},
    {SK_LITERAL, "CHAR16_USERDEF"}, {SK_LITERAL, "CHAR32_USERDEF"},
    {SK_LITERAL, "UTF8CHAR_USERDEF"}, {SK_LITERAL, "STRING_USERDEF"},
    {SK_LITERAL, "WSTRING_USERDEF"}, {SK_LITERAL, "STRING16_USERDEF"},
    {SK_LITERAL, "STRING32_USERDEF"}, {SK_LITERAL, "UTF8STRING_USERDEF"},
    {SK_LITERAL, "COMMENT"},
    {SK_NONE, "MACRO_ARG"}, {SK_NONE, "PRAGMA"}, {SK_NONE, "PRAGMA_EOL"}, {SK_NONE, "PADDING"},
};
// clang-format on

const char *const digraph_spellings[6] = {"%:", "%:%:", "<:", ":>", "<%", "%>"};

namespace {

// Digraph tokens index the six-entry digraph table by their distance from CPP_HASH, whose order
// follows the "#", "##", "[", "]", "{", "}" entries of the main table; "<:" is entry 2. Unlike
// cpp_type2name, this trusts the flag without checking the type's range.
const char *operator_text(const cpp_token *token) {
  if (token->flags & TF_DIGRAPH_FORM)
    return digraph_spellings[token->type - CPP_HASH];
  return token_spellings[token->type].name;
}

// Returns the end of what was written so that callers can keep appending or report where the
// spelling stops.
unsigned char *copy_bytes(unsigned char *buffer, const void *text, size_t len) {
  memcpy(buffer, text, len);
  return buffer + len;
}

} // namespace

// The bound lets callers size a buffer before spelling. An identifier byte can grow to a ten-byte
// UCN, so a three-byte name reserves 30. Six covers every operator text in the two tables here,
// the longest being "%:%:" at four.
unsigned int cpp_token_len(const cpp_token *token) {
  switch (TOKEN_SPELL(token)) {
  case SK_IDENT:
    return NODE_LEN(token->val.node.node) * 10;
  case SK_LITERAL:
    return token->val.str.len;
  default:
    return 6;
  }
}

// The lead byte sets the sequence length and keeps its payload bits. For "é" (C3 A9), c starts as
// 0x03 and becomes 0xE9, the output is "\U000000e9", and the result is 2. A lead byte from 0x80 to
// 0xBF is taken as one byte and left unmasked.
int utf8_to_ucn(unsigned char *buffer, const unsigned char *name) {
  unsigned int c = name[0];
  int len = 1;
  if (c >= 0xf0) {
    c &= 0x07;
    len = 4;
  } else if (c >= 0xe0) {
    c &= 0x0f;
    len = 3;
  } else if (c >= 0xc0) {
    c &= 0x1f;
    len = 2;
  }
  for (int i = 1; i < len; i++) {
    // A byte that is not a 10xxxxxx continuation aborts, so malformed UTF-8 in a node never yields
    // a partial escape.
    if ((name[i] & 0xc0) != 0x80)
      fancy_abort(__FILE__, __LINE__, __func__);
    c = (c << 6) | (name[i] & 0x3f);
  }
  static const char hex[] = "0123456789abcdef";
  *buffer++ = '\\';
  *buffer++ = 'U';
  // Eight hex digits from the top nibble down, so every escape is exactly ten bytes, matching the
  // caller's fixed advance and cpp_token_len's bound.
  for (int shift = 28; shift >= 0; shift -= 4)
    *buffer++ = static_cast<unsigned char>(hex[(c >> shift) & 0xf]);
  return len;
}

unsigned char *_cpp_spell_ident_ucns(unsigned char *buffer, cpp_hashnode *node) {
  const unsigned char *name = NODE_NAME(node);
  for (size_t i = 0; i < NODE_LEN(node);) {
    if (name[i] & 0x80) {
      // The index moves by the bytes consumed, while the output always moves by ten.
      i += static_cast<size_t>(utf8_to_ucn(buffer, name + i));
      buffer += 10;
    } else {
      *buffer++ = name[i++];
    }
  }
  return buffer;
}

unsigned char *cpp_spell_token(cpp_reader *pfile, const cpp_token *token,
                               unsigned char *buffer, bool for_string) {
  switch (TOKEN_SPELL(token)) {
  case SK_OPERATOR:
    // A named operator is spelled through its spelling node, so an alternative keyword spelling is
    // written back rather than the symbol.
    if (token->flags & TF_OPERATOR_NAME) {
      cpp_hashnode *node = token->val.node.spelling;
      return copy_bytes(buffer, NODE_NAME(node), NODE_LEN(node));
    } else {
      const char *text = operator_text(token);
      return copy_bytes(buffer, text, strlen(text));
    }
  case SK_IDENT:
    // Inside a string the spelling node's raw UTF-8 is kept. Elsewhere the node's name is escaped
    // so that re-lexing gives the same identifier.
    if (for_string)
      return copy_bytes(buffer, NODE_NAME(token->val.node.spelling),
                        NODE_LEN(token->val.node.spelling));
    return _cpp_spell_ident_ucns(buffer, token->val.node.node);
  case SK_LITERAL:
    return copy_bytes(buffer, token->val.str.text, token->val.str.len);
  case SK_NONE:
    cpp_error(pfile, LEVEL_INTERNAL, "unspellable token %s",
              token_spellings[token->type].name);
    break;
  }
  return buffer;
}

unsigned char *cpp_token_as_text(cpp_reader *pfile, const cpp_token *token) {
  // One extra byte holds the NUL, and cpp_token_len guarantees the spelling fits in the rest.
  unsigned int len = cpp_token_len(token) + 1;
  unsigned char *start = _cpp_unaligned_alloc(pfile, len);
  unsigned char *end = cpp_spell_token(pfile, token, start, false);
  *end = '\0';
  return start;
}

const char *cpp_type2name(cpp_ttype type, unsigned char flags) {
  // The type is range-checked here because callers may pass any type with the flag set.
  if ((flags & TF_DIGRAPH_FORM) && type >= CPP_HASH && type <= CPP_CLOSE_BRACE)
    return digraph_spellings[type - CPP_HASH];
  if (flags & TF_OPERATOR_NAME)
    return cpp_named_operator2name(type);
  return token_spellings[type].name;
}

void cpp_output_token(const cpp_token *token, FILE *fp) {
  switch (TOKEN_SPELL(token)) {
  case SK_OPERATOR:
    if (token->flags & TF_OPERATOR_NAME) {
      cpp_hashnode *node = token->val.node.spelling;
      fwrite(NODE_NAME(node), 1, NODE_LEN(node), fp);
    } else {
      fputs(operator_text(token), fp);
    }
    break;
  // Mirrors _cpp_spell_ident_ucns but writes straight to the stream, using a ten-byte scratch
  // buffer for each escape.
  case SK_IDENT: {
    cpp_hashnode *node = token->val.node.node;
    const unsigned char *name = NODE_NAME(node);
    unsigned char ucn[10];
    // Runs of plain characters go out in one call each.
    for (size_t i = 0; i < NODE_LEN(node);) {
      if (name[i] & 0x80) {
        i += static_cast<size_t>(utf8_to_ucn(ucn, name + i));
        fwrite(ucn, 1, sizeof ucn, fp);
      } else {
        size_t run = i + 1;
        while (run < NODE_LEN(node) && !(name[run] & 0x80))
          run++;
        fwrite(name + i, 1, run - i, fp);
        i = run;
      }
    }
    break;
  }
  case SK_LITERAL:
    // Header names are framed with double quotes on output; the stored text is written between
    // them unchanged.
    if (token->type == CPP_HEADER_NAME)
      putc('"', fp);
    fwrite(token->val.str.text, 1, token->val.str.len, fp);
    if (token->type == CPP_HEADER_NAME)
      putc('"', fp);
    break;
  case SK_NONE:
    break;
  }
}

bool _cpp_equiv_tokens(const cpp_token *a, const cpp_token *b) {
  // Flags take part in equality, so the same spelling with different whitespace or digraph flags
  // counts as different.
  if (a->type != b->type || a->flags != b->flags)
    return false;
  switch (TOKEN_SPELL(a)) {
  case SK_OPERATOR:
    // Among operators only "##" carries a value, its token number, and every other operator of
    // equal type and flags is equivalent.
    return a->type != CPP_PASTE || a->val.token_no == b->val.token_no;
  case SK_IDENT:
    // Identifiers compare by node address and by spelling node, so one name spelled differently,
    // for example through a UCN, is still distinct.
    return a->val.node.node == b->val.node.node &&
           a->val.node.spelling == b->val.node.spelling;
  case SK_LITERAL:
    return a->val.str.len == b->val.str.len &&
           !memcmp(a->val.str.text, b->val.str.text, a->val.str.len);
  case SK_NONE:
    if (a->type == CPP_MACRO_ARG)
      return a->val.macro_arg.arg_no == b->val.macro_arg.arg_no &&
             a->val.macro_arg.spelling == b->val.macro_arg.spelling;
    // Other valueless kinds, such as padding or EOF, are equal once type and flags match.
    return true;
  }
  return false;
}

// Names the union member of the token value that holds meaning, mirroring the cases
// _cpp_equiv_tokens and the spelling code read.
cpp_token_fld_kind cpp_token_val_index(const cpp_token *token) {
  switch (TOKEN_SPELL(token)) {
  case SK_IDENT:
    return CPP_TOKEN_FLD_NODE;
  case SK_LITERAL:
    return CPP_TOKEN_FLD_STR;
  case SK_OPERATOR:
    if (token->flags & TF_OPERATOR_NAME)
      return CPP_TOKEN_FLD_NODE;
    if (token->type == CPP_PASTE)
      return CPP_TOKEN_FLD_TOKEN_NO;
    return CPP_TOKEN_FLD_NONE;
  case SK_NONE:
    if (token->type == CPP_MACRO_ARG)
      return CPP_TOKEN_FLD_ARG_NO;
    if (token->type == CPP_PADDING)
      return CPP_TOKEN_FLD_SOURCE;
    if (token->type == CPP_PRAGMA)
      return CPP_TOKEN_FLD_PRAGMA;
    return CPP_TOKEN_FLD_NONE;
  }
  return CPP_TOKEN_FLD_NONE;
}

bool cpp_ideq(const cpp_token *token, const char *str) {
  if (token->type != CPP_NAME)
    return false;
  cpp_hashnode *node = token->val.node.node;
  // The length test comes first, so a name that merely begins with STR never matches.
  return strlen(str) == NODE_LEN(node) && !memcmp(NODE_NAME(node), str, NODE_LEN(node));
}

void cpp_force_token_locations(cpp_reader *pfile, location_t loc) {
  // While this is set, lexed tokens take LOC. The value 0 is what cpp_stop_forcing_token_locations
  // stores to turn forcing off.
  pfile->forced_token_location = loc;
}

void cpp_stop_forcing_token_locations(cpp_reader *pfile) {
  pfile->forced_token_location = 0;
}

// Returns the reader's own table rather than a copy, so later lexing changes what the caller sees.
cpp_comment_table *cpp_get_comments(cpp_reader *pfile) { return &pfile->comments; }
