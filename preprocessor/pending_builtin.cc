// Throwaway stand-ins until the macro-expansion layer (core), the directive
// layer (dir) and the pragma layer (pragma) land: just enough for the
// built-in macros to link and for their tests to observe what they push.
#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_args.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"

// Throwaway stand-in until core lands.
unsigned char *cpp_quote_string(unsigned char *dest, const unsigned char *src,
                                size_t len) {
  for (size_t i = 0; i < len; i++) {
    unsigned char c = src[i];
    if (c == '\n') {
      *dest++ = '\\';
      *dest++ = 'n';
      continue;
    }
    if (c == '\\' || c == '"')
      *dest++ = '\\';
    *dest++ = c;
  }
  return dest;
}

// Throwaway stand-in until core lands.
const cpp_token *cpp_get_token_no_padding(cpp_reader *pfile) {
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    if (t->type == CPP_EOF) {
      cpp_backup_tokens(pfile, 1);
      return t;
    }
    if (t->type != CPP_PADDING)
      return t;
  }
}

// Throwaway stand-in until core lands: a context freed when popped.
static cpp_context *stand_in_next_context(cpp_reader *pfile) {
  cpp_context *c = static_cast<cpp_context *>(xcalloc(1, sizeof(cpp_context)));
  c->prev = pfile->context;
  pfile->context->next = c;
  pfile->context = c;
  return c;
}

// Throwaway stand-in until core lands.
void _cpp_push_token_context(cpp_reader *pfile, cpp_hashnode *macro,
                             const cpp_token *first, unsigned int count) {
  cpp_context *c = stand_in_next_context(pfile);
  c->tokens_kind = TOKENS_KIND_DIRECT;
  c->c.macro = macro;
  c->u.iso.first.token = first;
  c->u.iso.last.token = first + count;
}

// Throwaway stand-in until core lands.
void push_extended_tokens_context(cpp_reader *pfile, cpp_hashnode *macro,
                                  _cpp_buff *token_buff, location_t *virt_locs,
                                  const cpp_token **first, unsigned int count) {
  cpp_context *c = stand_in_next_context(pfile);
  c->tokens_kind = TOKENS_KIND_EXTENDED;
  c->buff = token_buff;
  macro_context *mc = static_cast<macro_context *>(xmalloc(sizeof(macro_context)));
  mc->macro_node = macro;
  mc->virt_locs = virt_locs;
  mc->cur_virt_loc = virt_locs;
  c->c.mc = mc;
  c->u.iso.first.ptoken = first;
  c->u.iso.last.ptoken = first + count;
}

// Throwaway stand-in until core lands.
void _cpp_pop_context(cpp_reader *pfile) {
  cpp_context *c = pfile->context;
  if (c->buff)
    _cpp_release_buff(pfile, c->buff);
  if (c->tokens_kind == TOKENS_KIND_EXTENDED) {
    free(c->c.mc->virt_locs);
    free(c->c.mc);
  }
  pfile->context = c->prev;
  c->prev->next = nullptr;
  free(c);
}

// Throwaway stand-in until dir lands: the spellings up to ">".
char *_cpp_bracket_include(cpp_reader *pfile) {
  std::string name;
  for (;;) {
    const cpp_token *t = cpp_get_token(pfile);
    if (t->type == CPP_GREATER)
      break;
    if (t->type == CPP_EOF)
      return nullptr;
    if (t->type == CPP_PADDING)
      continue;
    if (!name.empty() && (t->flags & TF_WHITE_BEFORE))
      name += ' ';
    name += reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
  }
  return name.empty() ? nullptr : xstrdup(name.c_str());
}

// Throwaway stand-in until pragma lands.
bool _cpp_do__Pragma(cpp_reader *, location_t) { return false; }
