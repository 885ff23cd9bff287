// Tokens back to text: the spelling table, spelling into buffers and
// streams, token equality and the token value's valid member.
#ifndef PREPROCESSOR_TOKEN_SPELL_H
#define PREPROCESSOR_TOKEN_SPELL_H

#include <cstdio>

#include "preprocessor/cpp_token.h"

struct cpp_reader;
struct cpp_hashnode;

enum spelling_kind { SK_OPERATOR, SK_IDENT, SK_LITERAL, SK_NONE };

struct token_spelling {
  spelling_kind category;
  const char *name;
};

extern const token_spelling token_spellings[N_TTYPES];
// The digraph forms of "#" to "}", indexed by type minus CPP_HASH.
extern const char *const digraph_spellings[6];

inline spelling_kind TOKEN_SPELL(const cpp_token *token) {
  return token_spellings[token->type].category;
}

// An upper bound of the spelling's length.
unsigned int cpp_token_len(const cpp_token *token);
// Writes the spelling, without a NUL, and returns its end; FOR_STRING keeps
// identifiers as written instead of spelling UTF-8 as UCNs.
unsigned char *cpp_spell_token(cpp_reader *pfile, const cpp_token *token,
                               unsigned char *buffer, bool for_string);
// The spelling, NUL-terminated in the unaligned pool.
unsigned char *cpp_token_as_text(cpp_reader *pfile, const cpp_token *token);
const char *cpp_type2name(cpp_ttype type, unsigned char flags);
void cpp_output_token(const cpp_token *token, FILE *fp);
// The node's name with every non-ASCII UTF-8 sequence as "\UXXXXXXXX".
unsigned char *_cpp_spell_ident_ucns(unsigned char *buffer, cpp_hashnode *node);
// Writes the sequence at NAME as a UCN; returns the bytes consumed.
int utf8_to_ucn(unsigned char *buffer, const unsigned char *name);
bool _cpp_equiv_tokens(const cpp_token *a, const cpp_token *b);
cpp_token_fld_kind cpp_token_val_index(const cpp_token *token);
// TOKEN is a NAME spelled STR.
bool cpp_ideq(const cpp_token *token, const char *str);
void cpp_force_token_locations(cpp_reader *pfile, location_t loc);
void cpp_stop_forcing_token_locations(cpp_reader *pfile);
cpp_comment_table *cpp_get_comments(cpp_reader *pfile);

#endif
