// The scanner: white space, operators with digraphs, identifiers, numbers,
// ordinary literals and comments.
#include "preprocessor/lex.h"

#include <cstring>

#include "preprocessor/bidi.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/interpret_identifier.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/line_map_build.h"
#include "preprocessor/ucn.h"
#include "support/safe_ctype.h"

namespace {

// Continuation bytes already covered by the warning on their lead byte.
unsigned int skip_continuation_warnings;

bool bidi_on(cpp_reader *pfile) { return pfile->opts.bidi_warning_level & 3; }

bool bidi_escape(const unsigned char *p) {
  return *p == '\\' && (p[1] == 'u' || p[1] == 'U' || p[1] == 'N');
}

bool is_hspace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}

void process_notes_at_cur(cpp_reader *pfile, bool in_comment) {
  cpp_buffer *buffer = pfile->buffer;
  if (buffer->cur >= buffer->notes[buffer->cur_note].pos)
    _cpp_process_line_notes(pfile, in_comment);
}

location_t column_loc(cpp_reader *pfile, const unsigned char *pos) {
  if (pfile->forced_token_location)
    return pfile->forced_token_location;
  return linemap_position_for_column(
      pfile->line_table, static_cast<unsigned int>(pos - pfile->buffer->line_base) + 1);
}

// "$", a UTF-8 character or a UCN continuing (or, with FIRST, starting) an
// identifier at the current position; consumed when accepted.
bool forms_identifier_p(cpp_reader *pfile, bool first, normalize_state *nst) {
  cpp_buffer *buffer = pfile->buffer;
  if (*buffer->cur == '$') {
    if (!pfile->opts.dollar_idents)
      return false;
    buffer->cur++;
    if (pfile->opts.dollar_warning && !pfile->state.skipping) {
      pfile->opts.dollar_warning = false;
      cpp_error(pfile, LEVEL_PEDANTIC, "'$' in identifier or number");
    }
    return true;
  }
  if (!pfile->opts.ucn_identifiers)
    return false;
  const unsigned char *s = buffer->cur;
  cppchar_t c;
  if (bidi_on(pfile) && (*s == 0xe2 || bidi_escape(s)))
    bidi_check_at(pfile, s);
  if (*s >= 0xc0) {
    if (_cpp_valid_utf8(pfile, &s, buffer->rlimit, first ? 1 : 2, nst, &c)) {
      buffer->cur = s;
      return true;
    }
    return false;
  }
  if (*s == '\\' && (s[1] == 'u' || s[1] == 'U' || s[1] == 'N')) {
    s += 2;
    if (_cpp_valid_ucn(pfile, &s, buffer->rlimit, first ? 1 : 2, nst, &c, nullptr,
                       nullptr)) {
      buffer->cur = s;
      return true;
    }
  }
  return false;
}

cpp_hashnode *lookup(cpp_reader *pfile, const unsigned char *start,
                     const unsigned char *end) {
  return cpp_lookup(pfile, start, static_cast<unsigned int>(end - start));
}

// An identifier whose first byte (or first extended character) at START is
// already behind the current position.
void lex_identifier(cpp_reader *pfile, const unsigned char *start, cpp_token *result) {
  cpp_buffer *buffer = pfile->buffer;
  normalize_state nst = {0, 0, normalized_KC};
  for (;;) {
    while (ISIDNUM(*buffer->cur))
      buffer->cur++;
    if (*buffer->cur != '$' && *buffer->cur < 0x80 && *buffer->cur != '\\')
      break;
    if (!forms_identifier_p(pfile, false, &nst))
      break;
  }
  if (bidi_on(pfile))
    maybe_warn_bidi_on_close(pfile, buffer->cur);
  // The spelling keeps the escapes as written; the node has them in UTF-8,
  // so that "\u00e9" and "é" name one identifier.
  cpp_hashnode *spelling = lookup(pfile, start, buffer->cur);
  size_t len = static_cast<size_t>(buffer->cur - start);
  cpp_hashnode *node =
      memchr(start, '\\', len) ? _cpp_interpret_identifier(pfile, start, len) : spelling;
  result->type = CPP_NAME;
  result->val.node.node = node;
  result->val.node.spelling = spelling;
  if (node->flags & ID_NAMED_OPERATOR) {
    result->flags |= TF_OPERATOR_NAME;
    result->type = static_cast<unsigned char>(node->directive_index);
  }
}

// A preprocessing number whose first byte is just behind the current
// position.
void lex_number(cpp_reader *pfile, cpp_token *result) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *base = buffer->cur - 1;
  const bool seps = pfile->opts.digit_separator_quotes;
  const bool ext = pfile->opts.ext_pp_numbers;
  normalize_state nst = {0, 0, normalized_KC};
  for (;;) {
    const unsigned char *cur = buffer->cur;
    for (;;) {
      unsigned char c = *cur;
      if (ISIDNUM(c) || (c == '.' && cur[-1] != '\'')) {
        cur++;
      } else if (c == '\'' && seps) {
        // Separators at the end are not part of the number.
        const unsigned char *p = cur;
        while (*p == '\'')
          p++;
        if (!ISIDNUM(*p))
          break;
        if (p - cur > 1)
          cpp_error_with_line(pfile, LEVEL_ERROR, pfile->line_table->highest_line,
                              static_cast<unsigned int>(cur - buffer->line_base) + 2,
                              "adjacent digit separators");
        cur = p;
      } else if ((c == '+' || c == '-') &&
                 (cur[-1] == 'e' || cur[-1] == 'E' ||
                  (ext && (cur[-1] == 'p' || cur[-1] == 'P'))) &&
                 cur[-2] != '\'') {
        cur++;
      } else {
        break;
      }
    }
    buffer->cur = cur;
    if (!forms_identifier_p(pfile, false, &nst))
      break;
  }
  unsigned int len = static_cast<unsigned int>(buffer->cur - base);
  result->type = CPP_NUMBER;
  result->val.str.len = len;
  result->val.str.text = cpp_alloc_token_string(pfile, base, len);
}

// Where the raw string's recognizer stands.
struct raw_state {
  enum { DELIM, BODY, TO_QUOTE } phase = DELIM;
  unsigned char delim[17];
  unsigned int delim_len = 0;
  int match = -1; // delimiter characters matched after ")", or -1
};

// Feeds one original character of a raw string; true when it ends it.
bool raw_feed(cpp_reader *pfile, raw_state &st, unsigned char c, cpp_ttype &type) {
  switch (st.phase) {
  case raw_state::DELIM:
    if (c == '(') {
      st.delim[st.delim_len] = '"';
      st.phase = raw_state::BODY;
      return false;
    }
    if (c == '\n')
      cpp_error(pfile, LEVEL_ERROR, "invalid new-line in raw string delimiter");
    else if (st.delim_len == 16)
      cpp_error(pfile, LEVEL_ERROR, "raw string delimiter longer than 16 characters");
    else if (c < '!' || c > '~' || c == '$' || c == '(' || c == ')' || c == '\\' ||
             c == '@' || c == '`')
      cpp_error(pfile, LEVEL_ERROR, "invalid character '%c' in raw string delimiter", c);
    else {
      st.delim[st.delim_len++] = c;
      return false;
    }
    type = CPP_OTHER;
    st.phase = raw_state::TO_QUOTE;
    return c == '"';
  case raw_state::TO_QUOTE:
    return c == '"';
  case raw_state::BODY:
    if (st.match >= 0) {
      if (c == st.delim[st.match]) {
        if (static_cast<unsigned int>(st.match) == st.delim_len)
          return true;
        st.match++;
        return false;
      }
      st.match = -1;
    }
    if (c == ')')
      st.match = 0;
    return false;
  }
  return false;
}

// A raw string from BASE; the current position is after its opening quote.
// Line cleaning is undone inside it, and it may run over several lines.
void lex_raw_string(cpp_reader *pfile, cpp_token *token, const unsigned char *base,
                    cpp_ttype type) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *cur = buffer->cur;
  const unsigned char *start = base; // first byte not yet in the accumulator
  lit_accum accum;
  raw_state st;
  unsigned int note = buffer->cur_note;
  // Notes inside the prefix were handled with the token's start.
  while (buffer->notes[note].pos < cur)
    note++;
  bool done = false;
  while (!done) {
    // Undo the notes at this position.
    bool restored = false;
    while (buffer->notes[note].pos <= cur && buffer->notes[note].type != '\n') {
      line_note *n = &buffer->notes[note];
      unsigned char put[4];
      unsigned int len = 0;
      bool skip_converted = false;
      if (n->type == '\\' || n->type == ' ') {
        put[len++] = '\\';
        if (n->type == ' ')
          put[len++] = ' ';
        put[len++] = '\n';
        note++;
      } else if (n->type == 0) {
        note++;
        continue;
      } else {
        unsigned int tri = n->type;
        n->type = 0;
        note++;
        if (!pfile->opts.trigraph_seqs)
          continue;
        put[len++] = '?';
        put[len++] = '?';
        put[len++] = static_cast<unsigned char>(tri);
        line_note *next = &buffer->notes[note];
        if (tri == '/' && next->pos == n->pos &&
            (next->type == '\\' || next->type == ' ')) {
          // "??/" joined the lines: the converted backslash is gone.
          if (next->type == ' ')
            put[len++] = ' ';
          put[len++] = '\n';
          note++;
        } else {
          skip_converted = true;
        }
      }
      accum.append(pfile, start, static_cast<size_t>(cur - start));
      accum.append(pfile, put, len);
      if (skip_converted)
        cur++;
      start = cur;
      restored = true;
      for (unsigned int i = 0; i < len && !done; i++)
        done = raw_feed(pfile, st, put[i], type);
      if (done)
        break;
    }
    if (done)
      break;
    if (restored)
      continue;
    unsigned char c = *cur;
    if (c == 0xe2 && bidi_on(pfile)) {
      const unsigned char *next = bidi_check_at(pfile, cur);
      if (next != cur + 1) {
        // A whole character, neither ")" nor a quote.
        st.match = -1;
        cur = next;
        continue;
      }
    }
    if (c != '\n') {
      cur++;
      done = raw_feed(pfile, st, c, type);
      continue;
    }
    // A context never outlives its line.
    if (bidi_on(pfile))
      maybe_warn_bidi_on_close(pfile, cur);
    // The end of a logical line.
    if (st.phase == raw_state::DELIM)
      raw_feed(pfile, st, c, type);
    if (pfile->state.in_directive ||
        (pfile->state.parsing_args && buffer->next_line >= buffer->rlimit)) {
      cpp_error_with_line(pfile, LEVEL_ERROR, token->src_loc, 0,
                          "unterminated raw string");
      type = CPP_OTHER;
      break;
    }
    accum.append(pfile, start, static_cast<size_t>(cur + 1 - start));
    if (buffer->notes[note].type == '\n')
      buffer->notes[note].type = 0;
    // The sentinel after the newline stops the note scan.
    buffer->cur = cur;
    _cpp_process_line_notes(pfile, false);
    buffer->cur = cur + 1;
    if (buffer->cur < buffer->rlimit)
      _cpp_increment_line(pfile, 0);
    buffer->line_consumed = true;
    if (!_cpp_get_fresh_line(pfile)) {
      token->type = CPP_EOF;
      token->src_loc = pfile->line_table->highest_line;
      token->flags = TF_LINE_START;
      if (accum.first)
        _cpp_release_buff(pfile, accum.first);
      cpp_error_with_line(pfile, LEVEL_ERROR, token->src_loc, 0,
                          "unterminated raw string");
      if (pfile->buffer && !pfile->buffer->prev)
        _cpp_pop_buffer(pfile);
      return;
    }
    buffer = pfile->buffer;
    cur = start = buffer->cur;
    note = buffer->cur_note;
  }
  if (bidi_on(pfile))
    maybe_warn_bidi_on_close(pfile, cur);
  buffer->cur = cur;
  if (accum.first) {
    accum.create_literal2(pfile, token, start, static_cast<unsigned int>(cur - start),
                          nullptr, 0, type);
    _cpp_release_buff(pfile, accum.first);
  } else {
    unsigned int len = static_cast<unsigned int>(cur - start);
    token->type = static_cast<unsigned char>(type);
    token->val.str.len = len;
    token->val.str.text = cpp_alloc_token_string(pfile, start, len);
  }
}

// An ordinary string or character literal (or header name) from BASE, whose
// opening delimiter is just behind the current position.
void lex_string(cpp_reader *pfile, cpp_token *token, const unsigned char *base) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *cur = buffer->cur;
  unsigned char terminator = cur[-1];
  cpp_ttype type;
  if (terminator == '"')
    type = *base == 'L'   ? CPP_WSTRING
           : *base == 'U' ? CPP_STRING32
           : *base == 'u' ? (base[1] == '8' ? CPP_UTF8STRING : CPP_STRING16)
                          : CPP_STRING;
  else if (terminator == '\'')
    type = *base == 'L'   ? CPP_WCHAR
           : *base == 'U' ? CPP_CHAR32
           : *base == 'u' ? (base[1] == '8' ? CPP_UTF8CHAR : CPP_CHAR16)
                          : CPP_CHAR;
  else {
    terminator = '>';
    type = CPP_HEADER_NAME;
  }
  if (terminator == '"' && cur - 2 >= base && cur[-2] == 'R') {
    lex_raw_string(pfile, token, base, type);
    return;
  }
  bool saw_nul = false;
  for (;;) {
    unsigned char c = *cur++;
    if (bidi_on(pfile) && (c == 0xe2 || bidi_escape(cur - 1))) {
      const unsigned char *next = bidi_check_at(pfile, cur - 1);
      if (next != cur) {
        cur = next;
        continue;
      }
    }
    if (c == '\\' && !pfile->state.angled_headers && *cur != '\n') {
      cur++;
    } else if (c == terminator) {
      if (bidi_on(pfile))
        maybe_warn_bidi_on_close(pfile, cur);
      break;
    } else if (c == '\n') {
      cur--;
      // A context never outlives its line.
      if (bidi_on(pfile))
        maybe_warn_bidi_on_close(pfile, cur);
      if (type == CPP_HEADER_NAME) {
        // No ">" on the line: the token is the operator "<".
        token->type = CPP_LESS;
        return;
      }
      if (saw_nul && !pfile->state.skipping)
        cpp_error(pfile, LEVEL_WARNING, "null character(s) preserved in literal");
      if (pfile->opts.language != ASM)
        cpp_error_with_line(pfile, LEVEL_PEDANTIC, token->src_loc, 0,
                            "missing terminating %c character", terminator);
      type = CPP_OTHER;
      break;
    } else if (c == '\0') {
      saw_nul = true;
    }
  }
  if (saw_nul && type != CPP_OTHER && !pfile->state.skipping)
    cpp_error(pfile, LEVEL_WARNING, "null character(s) preserved in literal");
  buffer->cur = cur;
  if (type == CPP_HEADER_NAME)
    base++;
  unsigned int len = static_cast<unsigned int>(cur - base) - (type == CPP_HEADER_NAME);
  token->type = static_cast<unsigned char>(type);
  token->val.str.len = len;
  token->val.str.text = cpp_alloc_token_string(pfile, base, len);
}

// The length of a literal prefix (L, u, U, u8, and with raw literals R, LR,
// uR, UR, u8R) directly before a quote or apostrophe, else 0.
unsigned int literal_prefix(cpp_reader *pfile, const unsigned char *p) {
  const cpp_options &o = pfile->opts;
  unsigned char c = *p;
  if (c == 'R' && o.raw_literals && p[1] == '"')
    return 1;
  if (c == 'L' || ((c == 'u' || c == 'U') && o.unicode_literals)) {
    if (p[1] == '"' || p[1] == '\'')
      return 1;
    if (c == 'u' && p[1] == '8' && (p[2] == '"' || (p[2] == '\'' && o.u8_char_literals)))
      return 2;
    unsigned int n = c == 'u' && p[1] == '8' ? 2 : 1;
    if (o.raw_literals && p[n] == 'R' && p[n + 1] == '"')
      return n + 1;
  }
  return 0;
}

void skip_line_comment(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->buffer;
  location_t before = pfile->line_table->highest_line;
  if (bidi_on(pfile)) {
    while (*buffer->cur != '\n')
      buffer->cur = *buffer->cur == 0xe2 || bidi_escape(buffer->cur)
                        ? bidi_check_at(pfile, buffer->cur)
                        : buffer->cur + 1;
    maybe_warn_bidi_on_close(pfile, buffer->cur);
  }
  while (*buffer->cur != '\n')
    buffer->cur++;
  _cpp_process_line_notes(pfile, true);
  if (pfile->line_table->highest_line != before && pfile->opts.comment_warning)
    cpp_warning(pfile, REASON_COMMENT, "multi-line comment");
}

// "//" starts a comment; false when it is a division here.
bool line_comment_allowed(cpp_reader *pfile) {
  const cpp_options &o = pfile->opts;
  cpp_buffer *buffer = pfile->buffer;
  if (o.traditional_mode)
    return false;
  if (buffer->sysp || buffer->cxx_comment_warned)
    return true;
  if (o.language == FERINC89 && o.pedantic_mode) {
    cpp_error(pfile, LEVEL_PEDANTIC, "C++ style comments are not allowed in ISO C90");
  } else if (o.c90_c99_compat_warning > 0 && !o.cplusplus_lang) {
    cpp_warning(pfile, REASON_C90_C99_COMPAT,
                "C++ style comments are incompatible with C90");
  } else if (o.language == STDC89 || o.language == STDC94) {
    if (buffer->cur[1] == '*' || pfile->state.in_directive || pfile->state.skipping)
      return false;
    cpp_error(pfile, LEVEL_ERROR, "C++ style comments are not allowed in ISO C90");
  } else {
    return true;
  }
  cpp_error(pfile, LEVEL_NOTE, "(this will be reported only once per input file)");
  buffer->cxx_comment_warned = true;
  return true;
}

} // namespace

const unsigned char *_cpp_warn_invalid_utf8(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *p = buffer->cur;
  auto cont = [](unsigned char b) { return b >= 0x80 && b <= 0xbf; };
  int len = 3;
  if (p[0] < 0xc0 || !cont(p[1]))
    len = 1;
  else if (!cont(p[2]))
    len = 2;
  else if (cont(p[3]))
    len = 4;
  static const char *const msgs[] = {
      "invalid UTF-8 character <%x>", "invalid UTF-8 character <%x><%x>",
      "invalid UTF-8 character <%x><%x><%x>", "invalid UTF-8 character <%x><%x><%x><%x>"};
  // Bytes past the sequence are passed but not printed.
  unsigned int b[4] = {p[0], len > 1 ? p[1] : 0u, len > 2 ? p[2] : 0u,
                       len > 3 ? p[3] : 0u};
  location_t line = pfile->line_table->highest_line;
  unsigned int col = static_cast<unsigned int>(p - buffer->line_base);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-extra-args"
  if (pfile->opts.pedantic_mode && pfile->opts.invalid_utf8_warning == 2)
    cpp_error_with_line(pfile, LEVEL_PEDANTIC, line, col, msgs[len - 1], b[0], b[1], b[2],
                        b[3]);
  else
    cpp_warning_with_line(pfile, REASON_INVALID_UTF8, line, col, msgs[len - 1], b[0],
                          b[1], b[2], b[3]);
#pragma clang diagnostic pop
  return p + len;
}

bool _cpp_skip_block_comment(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *cur = buffer->cur + 1;
  if (*cur == '/')
    cur++;
  for (;;) {
    unsigned char c = *cur++;
    if (bidi_on(pfile) && (c == 0xe2 || bidi_escape(cur - 1))) {
      cur = bidi_check_at(pfile, cur - 1);
      continue;
    }
    if (c == '/') {
      if (cur[-2] == '*')
        break;
      if (*cur == '*' && cur[1] != '/' && pfile->opts.comment_warning) {
        buffer->cur = cur;
        cpp_warning_with_line(pfile, REASON_COMMENT, pfile->line_table->highest_line,
                              static_cast<unsigned int>(cur - buffer->line_base),
                              "\"/*\" within comment");
      }
    } else if (c == '\n') {
      buffer->cur = cur - 1;
      if (bidi_on(pfile))
        maybe_warn_bidi_on_close(pfile, buffer->cur);
      _cpp_process_line_notes(pfile, true);
      if (buffer->next_line >= buffer->rlimit)
        return true;
      _cpp_clean_line(pfile);
      const unsigned char *end = buffer->cur;
      while (*end != '\n')
        end++;
      _cpp_increment_line(pfile, static_cast<unsigned int>(end - buffer->cur));
      cur = buffer->cur;
    }
  }
  buffer->cur = cur;
  if (bidi_on(pfile))
    maybe_warn_bidi_on_close(pfile, cur);
  _cpp_process_line_notes(pfile, true);
  return false;
}

cpp_token *_cpp_lex_direct(cpp_reader *pfile) {
  // A long line fills the current run; the lexer goes on in the next.
  if (pfile->cur_token == pfile->cur_run->limit) {
    pfile->cur_run = next_tokenrun(pfile->cur_run);
    pfile->cur_token = pfile->cur_run->base;
  }
  cpp_token *result = pfile->cur_token++;
  result->flags = 0;
  if (!pfile->buffer) {
    result->type = CPP_EOF;
    result->src_loc = pfile->line_table->highest_line;
    return result;
  }
fresh_line:
  if (pfile->buffer->line_consumed) {
    if (!_cpp_get_fresh_line(pfile)) {
      result->type = CPP_EOF;
      if (!pfile->state.in_directive && !pfile->state.parsing_args) {
        result->src_loc = pfile->line_table->highest_line;
        result->flags = TF_LINE_START;
        if (!pfile->buffer->prev)
          _cpp_pop_buffer(pfile);
      }
      return result;
    }
    if (!pfile->keep_tokens) {
      pfile->cur_run = &pfile->base_run;
      result = pfile->base_run.base;
      pfile->cur_token = result + 1;
    }
    result->flags = TF_LINE_START;
    if (pfile->state.parsing_args == 2)
      result->flags |= TF_WHITE_BEFORE;
  }
  cpp_buffer *buffer = pfile->buffer;

skip_white:
  process_notes_at_cur(pfile, false);
  const unsigned char *start = buffer->cur;
  unsigned char c = *buffer->cur++;
  result->src_loc = column_loc(pfile, start);

  switch (c) {
  case ' ':
  case '\t':
  case '\f':
  case '\v':
  case '\0': {
    bool saw_nul = false;
    buffer->cur--;
    while (is_hspace(*buffer->cur)) {
      unsigned char w = *buffer->cur++;
      if (w == '\0')
        saw_nul = true;
      else if ((w == '\f' || w == '\v') && pfile->state.in_directive &&
               pfile->opts.pedantic_mode)
        cpp_error(pfile, LEVEL_PEDANTIC, "%s in preprocessing directive",
                  w == '\f' ? "form feed" : "vertical tab");
    }
    if (saw_nul)
      cpp_error(pfile, LEVEL_WARNING, "null character(s) ignored");
    result->flags |= TF_WHITE_BEFORE;
    goto skip_white;
  }

  case '\n':
    if (buffer->cur < buffer->rlimit ||
        (pfile->state.in_directive == 2 && !pfile->opts.traditional_mode))
      _cpp_increment_line(pfile, 0);
    buffer->line_consumed = true;
    goto fresh_line;

  case '"':
  case '\'':
    lex_string(pfile, result, start);
    break;

  case '/':
    if (*buffer->cur == '*') {
      if (_cpp_skip_block_comment(pfile))
        cpp_error(pfile, LEVEL_ERROR, "unterminated comment");
      result->flags |= TF_WHITE_BEFORE;
      goto skip_white;
    }
    if (*buffer->cur == '/' && line_comment_allowed(pfile)) {
      skip_line_comment(pfile);
      result->flags |= TF_WHITE_BEFORE;
      goto skip_white;
    }
    result->type = CPP_DIV;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_DIV_EQ;
    }
    break;

  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7':
  case '8':
  case '9':
    lex_number(pfile, result);
    break;

  case '.':
    if (ISDIGIT(*buffer->cur)) {
      lex_number(pfile, result);
    } else if (buffer->cur[0] == '.' && buffer->cur[1] == '.') {
      buffer->cur += 2;
      result->type = CPP_ELLIPSIS;
    } else if (*buffer->cur == '*' && pfile->opts.cplusplus_lang) {
      buffer->cur++;
      result->type = CPP_DOT_STAR;
    } else {
      result->type = CPP_DOT;
    }
    break;

  case '<':
    if (pfile->state.angled_headers) {
      lex_string(pfile, result, start);
      if (result->type != CPP_LESS)
        break;
    }
    result->type = CPP_LESS;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_LESS_EQ;
      if (*buffer->cur == '>' && pfile->opts.cplusplus_lang &&
          pfile->opts.language >= FERINCXX20 && pfile->opts.language != ASM) {
        buffer->cur++;
        result->type = CPP_SPACESHIP;
      }
    } else if (*buffer->cur == '<') {
      buffer->cur++;
      result->type = CPP_LSHIFT;
      if (*buffer->cur == '=') {
        buffer->cur++;
        result->type = CPP_LSHIFT_EQ;
      }
    } else if (pfile->opts.digraph_tokens) {
      if (*buffer->cur == ':') {
        // C++11: "<::" is "<" and "::" unless ":" or ">" follows.
        if (pfile->opts.cplusplus_lang && pfile->opts.language != FERINCXX &&
            pfile->opts.language != CXX98 && buffer->cur[1] == ':' &&
            buffer->cur[2] != ':' && buffer->cur[2] != '>')
          break;
        buffer->cur++;
        result->flags |= TF_DIGRAPH_FORM;
        result->type = CPP_OPEN_SQUARE;
      } else if (*buffer->cur == '%') {
        buffer->cur++;
        result->flags |= TF_DIGRAPH_FORM;
        result->type = CPP_OPEN_BRACE;
      }
    }
    break;

  case '>':
    result->type = CPP_GREATER;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_GREATER_EQ;
    } else if (*buffer->cur == '>') {
      buffer->cur++;
      result->type = CPP_RSHIFT;
      if (*buffer->cur == '=') {
        buffer->cur++;
        result->type = CPP_RSHIFT_EQ;
      }
    }
    break;

  case '%':
    result->type = CPP_MOD;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_MOD_EQ;
    } else if (pfile->opts.digraph_tokens) {
      if (*buffer->cur == ':') {
        buffer->cur++;
        result->flags |= TF_DIGRAPH_FORM;
        result->type = CPP_HASH;
        if (buffer->cur[0] == '%' && buffer->cur[1] == ':') {
          buffer->cur += 2;
          result->type = CPP_PASTE;
        }
        result->val.token_no = 0;
      } else if (*buffer->cur == '>') {
        buffer->cur++;
        result->flags |= TF_DIGRAPH_FORM;
        result->type = CPP_CLOSE_BRACE;
      }
    }
    break;

  case '+':
    result->type = CPP_PLUS;
    if (*buffer->cur == '+') {
      buffer->cur++;
      result->type = CPP_PLUS_PLUS;
    } else if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_PLUS_EQ;
    }
    break;

  case '-':
    result->type = CPP_MINUS;
    if (*buffer->cur == '>') {
      buffer->cur++;
      result->type = CPP_DEREF;
      if (*buffer->cur == '*' && pfile->opts.cplusplus_lang) {
        buffer->cur++;
        result->type = CPP_DEREF_STAR;
      }
    } else if (*buffer->cur == '-') {
      buffer->cur++;
      result->type = CPP_MINUS_MINUS;
    } else if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_MINUS_EQ;
    }
    break;

  case '&':
    result->type = CPP_AND;
    if (*buffer->cur == '&') {
      buffer->cur++;
      result->type = CPP_AND_AND;
    } else if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_AND_EQ;
    }
    break;

  case '|':
    result->type = CPP_OR;
    if (*buffer->cur == '|') {
      buffer->cur++;
      result->type = CPP_OR_OR;
    } else if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_OR_EQ;
    }
    break;

  case ':':
    result->type = CPP_COLON;
    if (*buffer->cur == ':') {
      if (pfile->opts.scope_token) {
        buffer->cur++;
        result->type = CPP_SCOPE;
      } else {
        result->flags |= TF_COLON_COLON;
      }
    } else if (*buffer->cur == '>' && pfile->opts.digraph_tokens) {
      buffer->cur++;
      result->flags |= TF_DIGRAPH_FORM;
      result->type = CPP_CLOSE_SQUARE;
    }
    break;

  case '*':
    result->type = CPP_MULT;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_MULT_EQ;
    }
    break;
  case '=':
    result->type = CPP_EQ;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_EQ_EQ;
    }
    break;
  case '!':
    result->type = CPP_NOT;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_NOT_EQ;
    }
    break;
  case '^':
    result->type = CPP_XOR;
    if (*buffer->cur == '=') {
      buffer->cur++;
      result->type = CPP_XOR_EQ;
    }
    break;
  case '#':
    result->type = CPP_HASH;
    if (*buffer->cur == '#') {
      buffer->cur++;
      result->type = CPP_PASTE;
    }
    result->val.token_no = 0;
    break;

  case '?':
    result->type = CPP_QUERY;
    break;
  case '~':
    result->type = CPP_COMPL;
    break;
  case ',':
    result->type = CPP_COMMA;
    break;
  case '(':
    result->type = CPP_OPEN_PAREN;
    break;
  case ')':
    result->type = CPP_CLOSE_PAREN;
    break;
  case '[':
    result->type = CPP_OPEN_SQUARE;
    break;
  case ']':
    result->type = CPP_CLOSE_SQUARE;
    break;
  case '{':
    result->type = CPP_OPEN_BRACE;
    break;
  case '}':
    result->type = CPP_CLOSE_BRACE;
    break;
  case ';':
    result->type = CPP_SEMICOLON;
    break;
  case '@':
    result->type = CPP_ATSIGN;
    break;

  default:
    if (ISIDST(c)) {
      if (unsigned int n = literal_prefix(pfile, start)) {
        buffer->cur = start + n + 1;
        lex_string(pfile, result, start);
      } else {
        lex_identifier(pfile, start, result);
      }
      break;
    }
    buffer->cur--;
    {
      normalize_state nst = {0, 0, normalized_KC};
      if (forms_identifier_p(pfile, true, &nst)) {
        lex_identifier(pfile, start, result);
        break;
      }
    }
    buffer->cur++;
    {
      // One byte, or a whole well-formed UTF-8 sequence.
      const unsigned char *end = buffer->cur;
      bool bad = false;
      if (c >= 0xc0) {
        // The line's newline stops the check before the end of the text.
        int n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        int i = 1;
        while (i < n && (start[i] & 0xc0) == 0x80)
          i++;
        if (i == n && c < 0xf8) {
          end = start + n;
          bad = c >= 0xf4 && (c > 0xf4 || start[1] >= 0x90); // above U+10FFFF
        } else {
          bad = true;
        }
      } else if (c >= 0x80) {
        bad = !skip_continuation_warnings;
        if (skip_continuation_warnings)
          skip_continuation_warnings--;
      }
      if (bad && pfile->opts.invalid_utf8_warning) {
        buffer->cur = start;
        const unsigned char *after = _cpp_warn_invalid_utf8(pfile);
        if (c >= 0xc0 && end == start + 1)
          skip_continuation_warnings = static_cast<unsigned int>(after - start - 1);
      }
      buffer->cur = end;
      result->type = CPP_OTHER;
      result->val.str.len = static_cast<unsigned int>(end - start);
      result->val.str.text = cpp_alloc_token_string(pfile, start, result->val.str.len);
    }
    break;
  }
  return result;
}
