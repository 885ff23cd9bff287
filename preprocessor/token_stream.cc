// The token stream over the scanner: pushed-back tokens, directives and
// module control lines at the start of a line, look-ahead through macro
// contexts, and skipped tokens.
#include "preprocessor/token_stream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives.h"
#include "preprocessor/lex.h"
#include "preprocessor/locations/line_map.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_run.h"
#include "preprocessor/token_spell.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

namespace {

bool module_keyword_p(const cpp_token *token) {
  return token->type == CPP_NAME && (token->val.node.node->flags & ID_MODULE);
}

// A user macro that takes no arguments, or a built-in one: it would expand
// a module keyword that must stay a keyword.
void check_keyword_macro(cpp_reader *pfile, cpp_token *token) {
  token->flags |= TF_NO_EXPAND;
  cpp_hashnode *node = token->val.node.node;
  if (cpp_macro_p(node) && !(node->flags & ID_CONDITIONAL) &&
      _cpp_notify_macro_use(pfile, node, token->src_loc) &&
      !(cpp_user_macro_p(node) && macro_fun_like(node->value.macro)))
    cpp_error_with_line(pfile, LEVEL_ERROR, token->src_loc, 0,
                        "module control-line \"%s\" cannot be an object-like macro",
                        NODE_NAME(node));
}

// RESULT starts a line with a module keyword: a C++20 module control line
// becomes a pragma-like stream whose keywords are the host's nodes.
void maybe_module_directive(cpp_reader *pfile, cpp_token *result) {
  cpp_hashnode *(*const nodes)[2] = pfile->spec_nodes.n_modules;
  cpp_hashnode *node = result->val.node.node;
  cpp_token *keyword = result;
  cpp_token *peek = result;
  unsigned int backup = 0;
  unsigned int header_count = 0;
  bool control = false;

  pfile->state.in_deferred_pragma = true;
  pfile->state.pragma_allow_expansion = true;
  pfile->directive_line = result->src_loc;
  pfile->state.save_comments = false;

  if (node == nodes[0][0]) {
    peek = _cpp_lex_direct(pfile);
    backup++;
    keyword = peek;
    node = module_keyword_p(peek) ? peek->val.node.node : nullptr;
  }
  if (node == nodes[3][0])
    header_count = backup + 2 + 16;
  else if (node == nodes[2][0])
    header_count = backup + 2 + (pfile->opts.preprocessed_input ? 16 : 0);

  if (node && (header_count || node == nodes[1][0])) {
    if (header_count)
      pfile->state.angled_headers = true;
    peek = _cpp_lex_direct(pfile);
    backup++;
    control = peek->type == CPP_NAME || peek->type == CPP_COLON;
    if (header_count)
      control = control || peek->type == CPP_LESS || peek->type == CPP_HEADER_NAME ||
                (peek->type == CPP_STRING && peek->val.str.text[0] != 'R');
    else
      control = control || peek->type == CPP_SEMICOLON;
  }

  if (control) {
    if (pfile->opts.preprocessed_input) {
      // The line's end gives the counter back.
      pfile->state.pragma_allow_expansion = false;
      pfile->state.prevent_expansion++;
    }
    if (!header_count &&
        linemap_included_from_linemap(pfile->line_table,
                                      LINEMAPS_LAST_ORDINARY_MAP(pfile->line_table)))
      cpp_error_with_line(pfile, LEVEL_ERROR, keyword->src_loc, 0,
                          "module control-line cannot be in included file");
    if (keyword != result) {
      check_keyword_macro(pfile, result);
      result->val.node.node = nodes[0][1];
    }
    check_keyword_macro(pfile, keyword);
    keyword->val.node.node = header_count ? nodes[2][1] : nodes[1][1];
    pfile->state_header_countdown = static_cast<unsigned char>(header_count);
  } else {
    pfile->state.save_comments = !pfile->opts.drop_comments;
    pfile->state.in_deferred_pragma = false;
    pfile->state.angled_headers = false;
  }

  if (backup) {
    _cpp_backup_tokens_direct(pfile, backup);
    // The line ended: its PRAGMA_EOL is dropped, and the slot is lexed over
    // once the tokens before it are delivered again.
    if (peek->type == CPP_PRAGMA_EOL)
      pfile->lookaheads--;
  }
}

} // namespace

cpp_token *_cpp_lex_token(cpp_reader *pfile) {
  for (;;) {
    if (pfile->cur_token == pfile->cur_run->limit) {
      pfile->cur_run = next_tokenrun(pfile->cur_run);
      pfile->cur_token = pfile->cur_run->base;
    }
    if (pfile->cur_token < pfile->cur_run->base ||
        pfile->cur_token >= pfile->cur_run->limit)
      fancy_abort(__FILE__, __LINE__, __func__);

    cpp_token *result;
    if (pfile->lookaheads) {
      pfile->lookaheads--;
      result = pfile->cur_token++;
    } else {
      result = _cpp_lex_direct(pfile);
    }

    if (result->flags & TF_LINE_START) {
      // Before the opening parenthesis of macro arguments a directive
      // cannot interrupt: the "#" is an ordinary token there.
      if (result->type == CPP_HASH && pfile->state.parsing_args != 1) {
        if (_cpp_handle_directive(pfile, result->flags & TF_WHITE_BEFORE)) {
          if (pfile->directive_result.type == CPP_PADDING)
            continue;
          result = &pfile->directive_result;
        }
      } else if (!pfile->state.in_deferred_pragma && module_keyword_p(result) &&
                 !pfile->state.skipping && !pfile->state.parsing_args &&
                 // The check lexes past the keyword; with tokens after it
                 // already pushed back (a peek), it ran when they were lexed.
                 !pfile->lookaheads) {
        maybe_module_directive(pfile, result);
      }
      if (pfile->cb.line_change && !pfile->state.skipping)
        pfile->cb.line_change(pfile, result, pfile->state.parsing_args);
    }

    if (pfile->state.in_directive || pfile->state.in_deferred_pragma)
      return result;
    pfile->guard_tracking = false;
    if (!pfile->state.skipping || result->type == CPP_EOF)
      return result;
  }
}

void _cpp_backup_tokens_direct(cpp_reader *pfile, unsigned int count) {
  pfile->lookaheads += count;
  while (count--) {
    pfile->cur_token--;
    if (pfile->cur_token == pfile->cur_run->base && pfile->cur_run->prev) {
      pfile->cur_run = pfile->cur_run->prev;
      pfile->cur_token = pfile->cur_run->limit;
    }
  }
}

unsigned int _cpp_remaining_tokens_num_in_context(cpp_context *context) {
  switch (context->tokens_kind) {
  case TOKENS_KIND_DIRECT:
    return static_cast<unsigned int>(context->u.iso.last.token -
                                     context->u.iso.first.token);
  case TOKENS_KIND_INDIRECT:
  case TOKENS_KIND_EXTENDED:
    return static_cast<unsigned int>(context->u.iso.last.ptoken -
                                     context->u.iso.first.ptoken);
  }
  fancy_abort(__FILE__, __LINE__, __func__);
}

namespace {

const cpp_token *context_token_at(cpp_context *context, unsigned int index) {
  switch (context->tokens_kind) {
  case TOKENS_KIND_DIRECT:
    return &context->u.iso.first.token[index];
  case TOKENS_KIND_INDIRECT:
  case TOKENS_KIND_EXTENDED:
    return context->u.iso.first.ptoken[index];
  }
  fancy_abort(__FILE__, __LINE__, __func__);
}

} // namespace

void cpp_backup_tokens(cpp_reader *pfile, unsigned int count) {
  cpp_context *context = pfile->context;
  if (!context || !context->prev) {
    _cpp_backup_tokens_direct(pfile, count);
    return;
  }
  // A macro context can give back only the token it just delivered.
  if (count != 1)
    fancy_abort(__FILE__, __LINE__, __func__);
  switch (context->tokens_kind) {
  case TOKENS_KIND_DIRECT:
    context->u.iso.first.token--;
    return;
  case TOKENS_KIND_INDIRECT:
    context->u.iso.first.ptoken--;
    return;
  case TOKENS_KIND_EXTENDED: {
    context->u.iso.first.ptoken--;
    macro_context *m = context->c.mc;
    if (!m)
      fancy_abort(__FILE__, __LINE__, __func__);
    if (m->virt_locs)
      m->cur_virt_loc--;
    return;
  }
  }
  fancy_abort(__FILE__, __LINE__, __func__);
}

namespace {

// Whether TOKEN is the one the current source handed out last, so that
// backing up gives it back: the lexer's slot before its next one, in the
// same run, or the token before a macro context's cursor. A context whose
// cursor is still at its start handed out nothing, whatever lies before it.
bool handed_out_last_p(const cpp_reader *pfile, const cpp_token *token) {
  const cpp_context *c = pfile->context;
  if (!c->prev)
    return pfile->cur_token != pfile->cur_run->base && pfile->cur_token - 1 == token;
  switch (c->tokens_kind) {
  case TOKENS_KIND_DIRECT:
    return c->u.iso.first.token != c->u.iso.start.token &&
           c->u.iso.first.token - 1 == token;
  case TOKENS_KIND_INDIRECT:
  case TOKENS_KIND_EXTENDED:
    return c->u.iso.first.ptoken != c->u.iso.start.ptoken &&
           c->u.iso.first.ptoken[-1] == token;
  }
  return false;
}

// Whether TOKEN is the next one to be read, found without lexing: in the
// first context with tokens left, or else among the lexer's look-ahead.
bool next_without_lexing_p(const cpp_reader *pfile, const cpp_token *token) {
  for (cpp_context *c = pfile->context; c->prev; c = c->prev)
    if (_cpp_remaining_tokens_num_in_context(c))
      return context_token_at(c, 0) == token;
  if (!pfile->lookaheads)
    return false;
  const cpp_token *slot = pfile->cur_token;
  if (slot == pfile->cur_run->limit)
    slot = pfile->cur_run->next ? pfile->cur_run->next->base : nullptr;
  return slot == token;
}

} // namespace

void cpp_give_back_token(cpp_reader *pfile, const cpp_token *token, location_t loc) {
  // Taken from the source that is current, it goes back there: the lexer
  // sees a "#" at the start of a line as a directive again.
  if (handed_out_last_p(pfile, token)) {
    cpp_backup_tokens(pfile, 1);
    return;
  }
  // An EOF that cpp_get_token_no_padding only peeked was never taken.
  if (token->type == CPP_EOF && next_without_lexing_p(pfile, token))
    return;
  // From a context that has since been popped, or below one pushed since
  // (a function-like macro's name without arguments is read from below
  // the padding pushed after it): a context of its own, read at LOC.
  if (pfile->track_macro_expansion && loc)
    push_token_at(pfile, nullptr, token, loc);
  else
    _cpp_push_token_context(pfile, nullptr, token, 1);
}

const cpp_token *cpp_peek_token(cpp_reader *pfile, int index) {
  unsigned int n = static_cast<unsigned int>(index);
  // The tokens still waiting in macro expansions come first.
  for (cpp_context *c = pfile->context; c && c->prev; c = c->prev) {
    unsigned int left = _cpp_remaining_tokens_num_in_context(c);
    if (n < left)
      return context_token_at(c, n);
    n -= left;
  }

  pfile->keep_tokens++;
  void (*line_change)(cpp_reader *, const cpp_token *, int) = pfile->cb.line_change;
  pfile->cb.line_change = nullptr;
  unsigned int count = 0;
  const cpp_token *peek;
  for (;;) {
    peek = _cpp_lex_token(pfile);
    count++;
    if (peek->type == CPP_EOF)
      break;
    if (peek->type == CPP_PRAGMA) {
      // A directive's result lives in one reader field: keep a copy among
      // the pushed-back tokens.
      if (peek == &pfile->directive_result) {
        if (pfile->cur_token == pfile->cur_run->limit) {
          pfile->cur_run = next_tokenrun(pfile->cur_run);
          pfile->cur_token = pfile->cur_run->base;
        }
        *pfile->cur_token = pfile->directive_result;
        peek = pfile->cur_token++;
      }
      break;
    }
    if (n-- == 0)
      break;
  }
  _cpp_backup_tokens_direct(pfile, count);
  pfile->keep_tokens--;
  pfile->cb.line_change = line_change;
  return peek;
}

const cpp_token *_cpp_module_header_token(cpp_reader *pfile, const cpp_token *token) {
  unsigned int countdown = pfile->state_header_countdown;
  if (!countdown || pfile->state.parsing_args || token->type == CPP_COMMENT ||
      token->type == CPP_PADDING)
    return token;
  pfile->state_header_countdown = static_cast<unsigned char>(countdown - 1);
  if ((countdown & 15) != 1)
    return token;
  pfile->state.angled_headers = false;
  pfile->state_header_countdown = 0;

  std::string name;
  bool angle = true;
  if (token->type == CPP_HEADER_NAME) {
    name.assign(reinterpret_cast<const char *>(token->val.str.text), token->val.str.len);
  } else if (token->type == CPP_STRING && token->val.str.text[0] != 'R') {
    // Between the quotes.
    name.assign(reinterpret_cast<const char *>(token->val.str.text) + 1,
                token->val.str.len - 2);
    angle = false;
  } else if (token->type == CPP_LESS) {
    char *glued = _cpp_bracket_include(pfile);
    if (!glued)
      return token;
    name = glued;
    free(glued);
  } else {
    return token;
  }

  std::string path = name;
  if (!(countdown & 16)) {
    const char *found = _cpp_find_header_unit(pfile, name.c_str(), angle, token->src_loc);
    path = found ? found : "";
  }
  if (!path.empty() && path[0] != '/' && path.compare(0, 2, "./") != 0)
    path.insert(0, "./");

  cpp_token *header = _cpp_temp_token(pfile);
  header->src_loc = token->src_loc;
  header->flags = token->flags;
  header->type = CPP_HEADER_NAME;
  header->val.str.len = static_cast<unsigned int>(path.size());
  header->val.str.text = cpp_alloc_token_string(
      pfile, reinterpret_cast<const unsigned char *>(path.data()), header->val.str.len);
  return header;
}

void cpp_output_line(cpp_reader *pfile, FILE *fp) {
  const cpp_token *token = cpp_get_token(pfile);
  bool first = true;
  while (token->type != CPP_EOF) {
    if (!first && (token->flags & TF_WHITE_BEFORE))
      putc(' ', fp);
    cpp_output_token(token, fp);
    first = false;
    token = cpp_get_token(pfile);
  }
  if (!first && (token->flags & TF_WHITE_BEFORE))
    putc(' ', fp);
  putc('\n', fp);
}

unsigned char *cpp_output_line_to_string(cpp_reader *pfile,
                                         const unsigned char *directive_name) {
  size_t name_len =
      directive_name ? strlen(reinterpret_cast<const char *>(directive_name)) : 0;
  size_t capacity = name_len + 120;
  size_t len = 0;
  unsigned char *result = static_cast<unsigned char *>(xmalloc(capacity));
  if (directive_name) {
    len = static_cast<size_t>(sprintf(reinterpret_cast<char *>(result), "#%s ",
                                      reinterpret_cast<const char *>(directive_name)));
  }
  const cpp_token *token = cpp_get_token(pfile);
  bool first = true;
  while (token->type != CPP_EOF) {
    size_t needed = len + cpp_token_len(token) + 2;
    if (needed > capacity) {
      capacity = capacity * 2 > needed ? capacity * 2 : needed;
      result = static_cast<unsigned char *>(xrealloc(result, capacity));
    }
    if (!first && (token->flags & TF_WHITE_BEFORE))
      result[len++] = ' ';
    len =
        static_cast<size_t>(cpp_spell_token(pfile, token, result + len, false) - result);
    first = false;
    token = cpp_get_token(pfile);
  }
  result[len] = '\0';
  return result;
}
