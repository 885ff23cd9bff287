// Throwaway stand-ins until the macro layer (core), #if evaluation (expr),
// pragmas (pragma) and traditional mode (trad) land. Definitions are kept
// as text the way directives_seam.cc keeps them, so its clean-up and
// cpp_macro_definition work on them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_expr.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "support/alloc.h"

// Throwaway stand-in until core lands: an object-like macro whose text is
// "NAME" and the rest of the line.
bool _cpp_create_definition(cpp_reader *pfile, cpp_hashnode *node, location_t loc) {
  std::string text(reinterpret_cast<const char *>(NODE_NAME(node)), NODE_LEN(node));
  bool first = true;
  for (;;) {
    const cpp_token *token = _cpp_lex_token(pfile);
    if (token->type == CPP_EOF)
      break;
    if (first || (token->flags & TF_WHITE_BEFORE))
      text += ' ';
    first = false;
    text += reinterpret_cast<const char *>(cpp_token_as_text(pfile, token));
  }
  _cpp_free_definition(node);
  cpp_macro *macro = static_cast<cpp_macro *>(xcalloc(1, sizeof(cpp_macro)));
  macro->flags = cmk_traditional;
  macro->line = loc;
  macro->exp.text = reinterpret_cast<unsigned char *>(xstrdup(text.c_str()));
  node->type = IDK_USER_MACRO;
  node->value.macro = macro;
  if (text.compare(0, 7, "__STDC_") == 0)
    node->flags |= ID_WARN;
  return true;
}

// Throwaway stand-in until core lands.
void _cpp_free_definition(cpp_hashnode *node) {
  if (cpp_user_macro_p(node) && node->value.macro) {
    free(const_cast<unsigned char *>(node->value.macro->exp.text));
    free(node->value.macro);
  }
  node->type = IDK_NONE;
  node->value.macro = nullptr;
  node->flags &= ~(ID_DISABLED | ID_USED);
}

// Throwaway stand-in until core lands.
cpp_macro *_cpp_new_macro(cpp_reader *pfile, cpp_macro_kind kind, void *place) {
  cpp_macro *macro = static_cast<cpp_macro *>(place);
  memset(macro, 0, sizeof *macro);
  macro->line = pfile->directive_line;
  macro->flags = kind;
  return macro;
}

// Throwaway stand-in until core lands.
bool _cpp_notify_macro_use(cpp_reader *, cpp_hashnode *node, location_t) {
  node->flags |= ID_USED;
  return true;
}

// Throwaway stand-in until core lands.
int _cpp_warn_if_unused_macro(cpp_reader *, cpp_hashnode *, void *) { return 1; }

// Throwaway stand-in until core lands.
void _cpp_pop_context(cpp_reader *pfile) { pfile->context = pfile->context->prev; }

// Throwaway stand-in until expr lands: a number, "defined NAME",
// "defined(NAME)", "#PRED(ANSWER)", each possibly after "!".
static long stand_in_operand(cpp_reader *pfile, const cpp_token *token,
                             const cpp_hashnode **cmacro) {
  if (token->type == CPP_NOT) {
    long v = stand_in_operand(pfile, cpp_get_token(pfile), cmacro);
    return !v;
  }
  if (token->type == CPP_NUMBER)
    return strtol(reinterpret_cast<const char *>(token->val.str.text), nullptr, 0);
  if (token->type == CPP_HASH) {
    unsigned int value = 0;
    _cpp_test_assertion(pfile, &value);
    return value;
  }
  if (token->type == CPP_NAME && token->val.node.node == pfile->spec_nodes.n_defined) {
    const cpp_token *name = _cpp_lex_token(pfile);
    bool paren = name->type == CPP_OPEN_PAREN;
    if (paren)
      name = _cpp_lex_token(pfile);
    if (name->type != CPP_NAME)
      return 0;
    if (paren)
      _cpp_lex_token(pfile);
    *cmacro = name->val.node.node;
    return cpp_macro_p(name->val.node.node);
  }
  return 0;
}

// Throwaway stand-in until expr lands.
bool _cpp_parse_expr(cpp_reader *pfile, bool) {
  pfile->mi_ind_cmacro = nullptr;
  const cpp_token *first = cpp_get_token(pfile);
  const cpp_hashnode *cmacro = nullptr;
  long value = stand_in_operand(pfile, first, &cmacro);
  if (first->type == CPP_NOT && cmacro)
    pfile->mi_ind_cmacro = cmacro;
  skip_rest_of_line(pfile);
  return value != 0;
}

// Throwaway stand-in until pragma lands: the line is dropped.
void do_pragma(cpp_reader *) {}

// Throwaway stand-ins until trad lands: the rest of the line is copied to
// the output and lexed from there.
bool _cpp_scan_out_logical_line(cpp_reader *pfile, cpp_macro *, bool) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *end = buffer->cur;
  while (*end != '\n')
    end++;
  size_t len = static_cast<size_t>(end - buffer->cur);
  free(pfile->out.base);
  pfile->out.base = static_cast<unsigned char *>(xmalloc(len + 1));
  memcpy(pfile->out.base, buffer->cur, len);
  pfile->out.base[len] = '\n';
  pfile->out.cur = pfile->out.base + len;
  pfile->out.limit = pfile->out.cur + 1;
  buffer->cur = end;
  return true;
}

void _cpp_overlay_buffer(cpp_reader *pfile, const unsigned char *start, size_t len) {
  cpp_buffer *buffer = pfile->buffer;
  pfile->overlaid_buffer = buffer;
  pfile->saved_cur = buffer->cur;
  pfile->saved_rlimit = buffer->rlimit;
  pfile->saved_line_base = buffer->line_base;
  buffer->line_consumed = false;
  buffer->cur = start;
  buffer->line_base = start;
  buffer->rlimit = start + len;
}

void _cpp_remove_overlay(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->overlaid_buffer;
  buffer->cur = pfile->saved_cur;
  buffer->rlimit = pfile->saved_rlimit;
  buffer->line_base = pfile->saved_line_base;
  buffer->line_consumed = true;
  pfile->buffer = buffer;
}
