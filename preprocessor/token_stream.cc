// The token stream. Macro contexts and the directive layer come later:
// until then every token is the lexer's and "#" lines stay tokens.
#include "preprocessor/token_stream.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives_seam.h"
#include "preprocessor/lex.h"
#include "preprocessor/token_spell.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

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
      if (result->type == CPP_HASH && pfile->state.parsing_args != 1) {
        if (_cpp_handle_directive(pfile, result->flags & TF_WHITE_BEFORE))
          continue;
      }
      if (pfile->cb.line_change && !pfile->state.skipping)
        pfile->cb.line_change(pfile, result, pfile->state.parsing_args);
    }

    if (pfile->state.in_directive)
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

void cpp_backup_tokens(cpp_reader *pfile, unsigned int count) {
  _cpp_backup_tokens_direct(pfile, count);
}

const cpp_token *cpp_peek_token(cpp_reader *pfile, int index) {
  pfile->keep_tokens++;
  void (*line_change)(cpp_reader *, const cpp_token *, int) = pfile->cb.line_change;
  pfile->cb.line_change = nullptr;
  unsigned int count = 0;
  const cpp_token *peek;
  do {
    peek = _cpp_lex_token(pfile);
    count++;
  } while (index-- && peek->type != CPP_EOF && peek->type != CPP_PRAGMA);
  _cpp_backup_tokens_direct(pfile, count);
  pfile->keep_tokens--;
  pfile->cb.line_change = line_change;
  return peek;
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
