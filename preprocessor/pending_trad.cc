// Throwaway stand-ins until the macro layer (core), the directives (dir)
// and the built-in macros (builtin) land: just enough to drive traditional
// mode. _cpp_handle_directive here runs only #define and #undef; every
// other directive line is scanned, overlaid and read to its end.
#include <cstdlib>
#include <cstring>

#include "preprocessor/builtin_macros.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "support/alloc.h"

// One saved node value and kind, restored when macro parameters are released.
struct macro_arg_saved_data {
  cpp_hashnode *node;
  cpp_node_value value;
  unsigned int type;
};

// The context spans TEXT to TEXT+LEN, and the macro is disabled while that text is read so it
// cannot expand inside itself.
void _cpp_push_text_context(cpp_reader *pfile, cpp_hashnode *macro,
                            const unsigned char *text, size_t len) {
  cpp_context *c = static_cast<cpp_context *>(xcalloc(1, sizeof(cpp_context)));
  c->prev = pfile->context;
  pfile->context->next = c;
  c->u.trad.cur = text;
  c->u.trad.rlimit = text + len;
  c->c.macro = macro;
  c->tokens_kind = TOKENS_KIND_DIRECT;
  if (macro)
    macro->flags |= ID_DISABLED;
  pfile->context = c;
}

void _cpp_pop_context(cpp_reader *pfile) {
  cpp_context *c = pfile->context;
  cpp_hashnode *macro = c->c.macro;
  // The macro is re-enabled only when the enclosing context is not the same macro's; if context A
  // for macro M encloses context B for M, popping B leaves M disabled.
  if (macro && c->prev->c.macro != macro)
    macro->flags &= ~ID_DISABLED;
  if (c->buff)
    _cpp_release_buff(pfile, c->buff);
  pfile->context = c->prev;
  pfile->context->next = nullptr;
  free(c);
}

bool _cpp_arguments_ok(cpp_reader *pfile, cpp_macro *macro, const cpp_hashnode *node,
                       unsigned int argc) {
  // Only an exact count passes. The "defined here" note is given only when the definition's line
  // exceeds 2.
  if (argc == macro->paramc)
    return true;
  if (argc < macro->paramc)
    cpp_error(pfile, LEVEL_ERROR, "macro \"%s\" requires %u arguments, but only %u given",
              NODE_NAME(node), macro->paramc, argc);
  else
    cpp_error(pfile, LEVEL_ERROR, "macro \"%s\" passed %u arguments, but takes just %u",
              NODE_NAME(node), argc, macro->paramc);
  if (macro->line > 2)
    cpp_error_at(pfile, LEVEL_NOTE, macro->line, "macro \"%s\" defined here",
                 NODE_NAME(node));
  return false;
}

bool _cpp_save_parameter(cpp_reader *pfile, unsigned int n, cpp_hashnode *node,
                         cpp_hashnode *) {
  // A node already marked as a parameter means the same name was used twice.
  if (node->type == IDK_MACRO_PARAM) {
    cpp_error(pfile, LEVEL_ERROR, "duplicate macro parameter \"%s\"", NODE_NAME(node));
    return false;
  }
  if (pfile->macro_param_saved_count == pfile->macro_param_saved_alloc) {
    // The capacity grows from 0 to 8, then 24, then 56.
    pfile->macro_param_saved_alloc = pfile->macro_param_saved_alloc * 2 + 8;
    pfile->macro_param_saved = static_cast<macro_arg_saved_data *>(
        xrealloc(pfile->macro_param_saved,
                 pfile->macro_param_saved_alloc * sizeof(macro_arg_saved_data)));
  }
  // The node's old value and kind are saved before it is turned into parameter N; N is stored as
  // unsigned short.
  pfile->macro_param_saved[pfile->macro_param_saved_count++] = {node, node->value,
                                                                node->type};
  node->type = IDK_MACRO_PARAM;
  node->value.arg_index = static_cast<unsigned short>(n);
  return true;
}

void _cpp_unsave_parameters(cpp_reader *pfile, unsigned int n) {
  // Restores the last N saved entries newest first, so nested saves unwind in order; N must not
  // exceed the saved count. The storage is freed once the count reaches 0.
  while (n--) {
    macro_arg_saved_data &s = pfile->macro_param_saved[--pfile->macro_param_saved_count];
    s.node->type = s.type;
    s.node->value = s.value;
  }
  if (!pfile->macro_param_saved_count) {
    free(pfile->macro_param_saved);
    pfile->macro_param_saved = nullptr;
    pfile->macro_param_saved_alloc = 0;
  }
}

cpp_macro *_cpp_new_macro(cpp_reader *pfile, cpp_macro_kind kind, void *place) {
  cpp_macro *macro = static_cast<cpp_macro *>(place);
  // The storage at PLACE is zeroed, and the definition's line is taken from directive_line.
  memset(macro, 0, sizeof *macro);
  macro->line = pfile->directive_line;
  macro->flags = static_cast<unsigned char>(kind);
  return macro;
}

// __LINE__ gives "42"; the operand built-ins read "(" ... ")" and give 0.
const unsigned char *_cpp_builtin_macro_text(cpp_reader *pfile, cpp_hashnode *node,
                                             location_t) {
  // Built-in values 11 to 15 read tokens up to the first ')' or the line end and give "0"; with
  // nested parentheses the read stops at the inner ')'.
  if (node->value.builtin >= 11 && node->value.builtin <= 15) {
    for (;;) {
      const cpp_token *t = _cpp_lex_token(pfile);
      if (t->type == CPP_EOF || t->type == CPP_CLOSE_PAREN)
        break;
    }
    return reinterpret_cast<const unsigned char *>("0");
  }
  return reinterpret_cast<const unsigned char *>("42");
}

// The seam frees definitions with free(): it gets heap copies.
static void install(cpp_reader *pfile, cpp_hashnode *node, cpp_macro *macro) {
  // Replacing a definition warns when the expansion or the parameter count differs, then frees the
  // old one.
  if (cpp_user_macro_p(node) && node->value.macro) {
    cpp_macro *old = node->value.macro;
    if (_cpp_expansions_different_trad(old, macro) || old->paramc != macro->paramc)
      cpp_pedwarning_with_line(pfile, REASON_NONE, macro->line, 0, "\"%s\" redefined",
                               NODE_NAME(node));
    free(const_cast<unsigned char *>(old->exp.text));
    free(old);
  }
  // The macro and its text are copied to the heap, so the caller's storage is not kept. With no
  // parameters the byte after count is copied as well.
  cpp_macro *copy = static_cast<cpp_macro *>(xmalloc(sizeof(cpp_macro)));
  *copy = *macro;
  unsigned char *text = static_cast<unsigned char *>(xmalloc(macro->count + 1));
  memcpy(text, macro->exp.text, macro->count + (macro->paramc ? 0 : 1));
  copy->exp.text = text;
  node->type = IDK_USER_MACRO;
  node->value.macro = copy;
}

bool _cpp_handle_directive(cpp_reader *pfile, bool) {
  // Outside traditional mode nothing is handled, and false is returned.
  if (!pfile->opts.traditional_mode)
    return false;
  pfile->state.in_directive = 1;
  pfile->directive_line = pfile->line_table->highest_line;
  const cpp_token *name = _cpp_lex_token(pfile);
  const char *dname = name->type == CPP_NAME
                          ? reinterpret_cast<const char *>(NODE_NAME(name->val.node.node))
                          : "";
  if (strcmp(dname, "define") == 0 || strcmp(dname, "undef") == 0) {
    const cpp_token *macro_name = _cpp_lex_token(pfile);
    if (macro_name->type == CPP_NAME) {
      cpp_hashnode *node = macro_name->val.node.node;
      // Only "define" and "undef" reach this point, so the first letter is enough to tell them
      // apart.
      if (dname[0] == 'd') {
        if (cpp_macro *macro = _cpp_create_trad_definition(pfile))
          install(pfile, node, macro);
      } else if (cpp_user_macro_p(node)) {
        free(const_cast<unsigned char *>(node->value.macro->exp.text));
        free(node->value.macro);
        node->type = IDK_NONE;
        node->value.macro = nullptr;
      }
    }
  }
  // Every line but #define, including #undef, is scanned out, overlaid, lexed to its end, and the
  // overlay is then removed.
  if (strcmp(dname, "define") != 0) {
    _cpp_scan_out_logical_line(pfile, nullptr, false);
    _cpp_overlay_buffer(pfile, pfile->out.base,
                        static_cast<size_t>(pfile->out.cur - pfile->out.base));
    while (_cpp_lex_token(pfile)->type != CPP_EOF) {
    }
    _cpp_remove_overlay(pfile);
  }
  // Every line handled in traditional mode returns true.
  pfile->state.in_directive = 0;
  return true;
}
