// Throwaway stand-in until the directive layer and macro definitions and
// expansion land: just enough of them to drive pragmas and directives-only
// scanning (#pragma and #include "FILE"; other lines stay tokens).
#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"

// Holds only the name, which check_eol_1 prints in its extra-tokens warning.
struct directive {
  const char *name;
};

static const directive pending_directives[] = {
    {"define"}, {"undef"}, {"include"}, {"pragma"}};

const directive *_cpp_directive_entry(unsigned int number) {
  return number == 13 ? &pending_directives[3] : nullptr;
}

// True when the token just lexed in the current run is CPP_EOF, so the line end has already been
// read; the base check keeps cur_token[-1] inside the run.
static bool last_was_eof(cpp_reader *pfile) {
  return pfile->cur_token > pfile->cur_run->base && pfile->cur_token[-1].type == CPP_EOF;
}

void start_directive(cpp_reader *pfile) {
  pfile->state.in_directive = 1;
  pfile->state.save_comments = false;
  pfile->directive_result.type = CPP_PADDING;
  pfile->directive_line = pfile->line_table->highest_line;
}

// Skips nothing when the line end was already read, so that end is not lexed a second time.
void skip_rest_of_line(cpp_reader *pfile) {
  if (!last_was_eof(pfile))
    while (_cpp_lex_token(pfile)->type != CPP_EOF)
      ;
}

void end_directive(cpp_reader *pfile, int skip_line) {
  if (!pfile->state.in_deferred_pragma && skip_line) {
    skip_rest_of_line(pfile);
    if (!pfile->keep_tokens) {
      pfile->cur_run = &pfile->base_run;
      pfile->cur_token = pfile->base_run.base;
    }
  }
  pfile->state.in_directive = 0;
  pfile->state.angled_headers = false;
  pfile->directive = nullptr;
}

// Only one more token is read: a non-EOF token triggers the pedwarning; EXPAND picks
// macro-expanded or raw lexing.
void check_eol_1(cpp_reader *pfile, bool expand, cpp_warning_reason reason) {
  if (last_was_eof(pfile))
    return;
  const cpp_token *tok = expand ? cpp_get_token(pfile) : _cpp_lex_token(pfile);
  if (tok->type != CPP_EOF)
    cpp_pedwarning(pfile, reason, "extra tokens at end of #%s directive",
                   pfile->directive ? pfile->directive->name : "");
}

void check_eol(cpp_reader *pfile, bool expand) {
  check_eol_1(pfile, expand, REASON_NONE);
}

// Stores the name, a space and the rest of the line as heap text; for "#define X 1" that text is
// "X 1". Any old definition is freed first.
bool _cpp_create_definition(cpp_reader *pfile, cpp_hashnode *node, location_t loc) {
  unsigned char *rest = cpp_output_line_to_string(pfile, nullptr);
  std::string text = std::string(reinterpret_cast<const char *>(NODE_NAME(node))) + " " +
                     reinterpret_cast<char *>(rest);
  free(rest);
  _cpp_free_definition(node);
  cpp_macro *macro = static_cast<cpp_macro *>(xcalloc(1, sizeof(cpp_macro)));
  macro->flags = cmk_traditional;
  macro->line = loc;
  macro->exp.text = reinterpret_cast<unsigned char *>(xstrdup(text.c_str()));
  node->type = IDK_USER_MACRO;
  node->value.macro = macro;
  return true;
}

void _cpp_free_definition(cpp_hashnode *node) {
  if (cpp_user_macro_p(node) && node->value.macro) {
    free(const_cast<unsigned char *>(node->value.macro->exp.text));
    free(node->value.macro);
  }
  node->type = IDK_NONE;
  node->value.macro = nullptr;
}

int _cpp_warn_if_unused_macro(cpp_reader *, cpp_hashnode *, void *) { return 1; }

// Spellings are joined with no spaces up to '>'; reaching the line end first gives null.
char *_cpp_bracket_include(cpp_reader *pfile) {
  std::string name;
  for (const cpp_token *t = _cpp_lex_token(pfile); t->type != CPP_GREATER;
       t = _cpp_lex_token(pfile)) {
    if (t->type == CPP_EOF)
      return nullptr;
    name += reinterpret_cast<char *>(cpp_token_as_text(pfile, t));
  }
  return xstrdup(name.c_str());
}

// The base context becomes the current one if none is set yet, so a pushed context always has a
// prev to return to.
void _cpp_push_token_context(cpp_reader *pfile, cpp_hashnode *macro,
                             const cpp_token *first, unsigned int count) {
  if (!pfile->context)
    pfile->context = &pfile->base_context;
  cpp_context *ctx = static_cast<cpp_context *>(xcalloc(1, sizeof(cpp_context)));
  ctx->prev = pfile->context;
  pfile->context->next = ctx;
  pfile->context = ctx;
  ctx->c.macro = macro;
  ctx->tokens_kind = TOKENS_KIND_DIRECT;
  ctx->u.iso.first.token = first;
  ctx->u.iso.last.token = first + count;
}

void _cpp_pop_context(cpp_reader *pfile) {
  cpp_context *ctx = pfile->context;
  if (ctx->buff)
    _cpp_release_buff(pfile, ctx->buff);
  pfile->context = ctx->prev;
  pfile->context->next = nullptr;
  free(ctx);
}

bool _cpp_handle_directive(cpp_reader *pfile, bool) {
  start_directive(pfile);
  const cpp_token *dname = _cpp_lex_token(pfile);
  std::string name = dname->type == CPP_NAME
                         ? reinterpret_cast<const char *>(NODE_NAME(dname->val.node.node))
                         : "";
  if (name == "pragma") {
    pfile->directive = &pending_directives[3];
    do_pragma(pfile);
  } else if (name == "include") {
    pfile->directive = &pending_directives[2];
    pfile->state.in_directive = 2;
    const cpp_token *t = _cpp_lex_token(pfile);
    if (t->type == CPP_STRING) {
      // Drops the first and last characters of the string, its quotes: "a.h" of length 5 becomes
      // a.h. The line is skipped before the file is stacked, so it is consumed while still in the
      // current buffer.
      std::string fname(reinterpret_cast<const char *>(t->val.str.text) + 1,
                        t->val.str.len - 2);
      skip_rest_of_line(pfile);
      _cpp_stack_include(pfile, fname.c_str(), 0, IT_INCLUDE, t->src_loc);
    }
  } else if (dname->type != CPP_EOF) {
    // Other lines stay tokens.
    cpp_backup_tokens(pfile, 1);
    // Passing 0 keeps the backed-up name token from being skipped, and false tells the caller the
    // line was not taken as a directive.
    end_directive(pfile, 0);
    return false;
  }
  end_directive(pfile, 1);
  return true;
}
