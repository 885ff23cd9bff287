// Directives-only scanning: the raw text of each buffer is scanned just far
// enough (comments, literals, continuations) to find lines that start with
// "#" or are module control lines; everything else goes to the host as is.
#include "preprocessor/directives_only.h"

#include <cstring>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_expand.h"
#include "support/fancy_abort.h"

namespace {

bool is_idnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_';
}
bool is_idstart(unsigned char c) { return is_idnum(c) && !(c >= '0' && c <= '9'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

// PEEK is at a backslash: the position after the continuations starting
// there, or PEEK itself when it starts none.
const unsigned char *do_peek_backslash(const unsigned char *peek,
                                       const unsigned char *limit) {
  const unsigned char *probe;
  if (peek[1] == '\n')
    probe = peek + 2;
  else if (peek[1] == '\r' && peek + 2 < limit && peek[2] == '\n')
    probe = peek + 3;
  else
    return peek;
  if (probe >= limit)
    return peek;
  if (*probe == '\\')
    return do_peek_backslash(probe, limit);
  return probe;
}

const unsigned char *do_peek_next(const unsigned char *peek, const unsigned char *limit) {
  if (*peek == '\\')
    peek = do_peek_backslash(peek, limit);
  return peek;
}

// The character before PEEK, looking back over continuations; null at
// BOUND.
const unsigned char *do_peek_prev(const unsigned char *peek, const unsigned char *bound) {
  if (peek <= bound)
    return nullptr;
  unsigned char c = *--peek;
  if (c != '\n' && c != '\r')
    return peek;
  const unsigned char *probe = peek;
  if (c == '\n' && probe > bound && probe[-1] == '\r')
    probe--;
  if (probe > bound && probe[-1] == '\\')
    return do_peek_prev(probe - 1, bound);
  return peek;
}

// PEEK is just after the first character of KEYWORD: the rest must follow
// (through continuations) and end the identifier; returns the position
// after the blanks that follow, or null.
const unsigned char *do_peek_ident(const char *keyword, const unsigned char *peek,
                                   const unsigned char *limit) {
  for (const char *k = keyword + 1; *k; k++, peek++) {
    peek = do_peek_next(peek, limit);
    if (peek >= limit || *peek != static_cast<unsigned char>(*k))
      return nullptr;
  }
  peek = do_peek_next(peek, limit);
  if (peek < limit && is_idnum(*peek))
    return nullptr;
  for (;;) {
    while (peek < limit && (*peek == ' ' || *peek == '\t'))
      peek++;
    if (peek >= limit || *peek != '\\')
      return peek;
    const unsigned char *next = do_peek_backslash(peek, limit);
    if (next == peek)
      return peek;
    peek = next;
  }
}

namespace {

// Whether a line whose first character C is just before PEEK is a module
// control line.
bool do_peek_module(cpp_reader *pfile, unsigned char c, const unsigned char *peek,
                    const unsigned char *limit) {
  bool import = false;
  if (c == 'e') {
    peek = do_peek_ident("export", peek, limit);
    if (!peek || peek >= limit)
      return false;
    if (*peek == 'i') {
      peek = do_peek_ident("import", peek + 1, limit);
      import = true;
    } else if (*peek == 'm') {
      peek = do_peek_ident("module", peek + 1, limit);
    } else {
      return false;
    }
  } else if (c == 'i') {
    peek = do_peek_ident("import", peek, limit);
    import = true;
  } else if (c == '_') {
    peek = do_peek_ident("__import", peek, limit);
    import = true;
  } else if (c == 'm') {
    peek = do_peek_ident("module", peek, limit);
  } else {
    return false;
  }
  if (!peek || peek >= limit)
    return false;

  unsigned char p = *peek;
  const unsigned char *after = do_peek_next(peek + 1, limit);
  unsigned char q = after < limit ? *after : '\n';
  if (is_idstart(p)) {
    // A literal's encoding prefix is not a name.
    if ((p == 'u' || p == 'U' || p == 'L') && (q == '"' || q == '\''))
      return false;
    if (p == 'u' && q == '8') {
      const unsigned char *third = do_peek_next(after + 1, limit);
      if (third < limit && (*third == '"' || *third == '\''))
        return false;
    }
    if (p == 'R' && q == '"' && pfile->opts.raw_literals)
      return false;
    return true;
  }
  if (p == ':')
    return q != ':' && !(q == '>' && pfile->opts.digraph_tokens);
  if (import && p == '"')
    return true;
  if (import && p == '<')
    return q != '<' && q != '=' && !(q == ':' && pfile->opts.digraph_tokens);
  if (!import && p == ';')
    return true;
  return false;
}

// Whether the apostrophe at QUOTE is a digit separator: the run before it
// (letters, digits, "_", ".", apostrophes and exponent signs) is a
// preprocessing number.
bool digit_separator_p(const unsigned char *quote, const unsigned char *bound) {
  const unsigned char *first = nullptr;
  const unsigned char *peek = quote;
  while ((peek = do_peek_prev(peek, bound))) {
    unsigned char p = *peek;
    if (is_idnum(p) || p == '.' || p == '\'') {
      first = peek;
      continue;
    }
    if (p == '+' || p == '-') {
      const unsigned char *e = do_peek_prev(peek, bound);
      if (e && (*e == 'e' || *e == 'E' || *e == 'p' || *e == 'P')) {
        first = e;
        peek = e;
        continue;
      }
    }
    break;
  }
  return first && (is_digit(*first) || *first == '.');
}

// Whether the quote at QUOTE opens a raw string: "R", optionally after one
// of the prefixes L, U, u, u8, not continuing an identifier.
bool raw_string_p(const unsigned char *quote, const unsigned char *bound) {
  const unsigned char *peek = do_peek_prev(quote, bound);
  if (!peek || *peek != 'R')
    return false;
  const unsigned char *before = do_peek_prev(peek, bound);
  if (before && (*before == 'L' || *before == 'U' || *before == 'u')) {
    peek = before;
    before = do_peek_prev(peek, bound);
  } else if (before && *before == '8') {
    const unsigned char *u = do_peek_prev(before, bound);
    if (u && *u == 'u') {
      peek = u;
      before = do_peek_prev(peek, bound);
    }
  }
  return !before || !is_idnum(*before);
}

// The scan of one buffer's text.
struct scan {
  cpp_reader *pfile;
  const unsigned char *base;       // first byte not yet printed
  const unsigned char *line_start; // first byte of the current line
  const unsigned char *lwm;        // end of the last comment or literal
  const unsigned char *limit;
  unsigned int line_count;
  bool bol;

  void new_line(const unsigned char *pos) {
    _cpp_increment_line(pfile, 0);
    line_count++;
    line_start = pos;
  }
  location_t column_loc(const unsigned char *pos) const {
    return linemap_position_for_column(pfile->line_table,
                                       static_cast<unsigned int>(pos - line_start));
  }
  const unsigned char *comment(const unsigned char *pos, const unsigned char *opener);
  const unsigned char *literal(const unsigned char *pos, unsigned char quote, bool raw);
};

// POS is after the "/", OPENER at the "*" or "/" that follows it.
const unsigned char *scan::comment(const unsigned char *pos,
                                   const unsigned char *opener) {
  bool is_block = *opener == '*';
  location_t sloc = column_loc(pos);
  bool star = false;
  bool esc = false;
  pos = opener + 1;
  while (pos < limit) {
    unsigned char c = *pos++;
    switch (c) {
    case '\\':
      esc = true;
      break;
    case '\r':
      if (*pos == '\n')
        pos++;
      [[fallthrough]];
    case '\n':
      new_line(pos);
      if (!esc && !is_block) {
        bol = true;
        return pos;
      }
      if (!esc)
        star = false;
      esc = false;
      break;
    case '*':
      star = is_block;
      esc = false;
      break;
    case '/':
      if (star && !esc)
        return pos;
      star = false;
      esc = false;
      break;
    default:
      star = false;
      esc = false;
      break;
    }
  }
  if (is_block)
    cpp_error_with_line(pfile, LEVEL_ERROR, sloc, 0, "unterminated comment");
  return pos;
}

// POS is after the opening QUOTE.
const unsigned char *scan::literal(const unsigned char *pos, unsigned char quote,
                                   bool raw) {
  location_t sloc = column_loc(pos);
  const unsigned char *delim = pos;
  size_t delim_len = 0;
  if (raw) {
    // The delimiter cannot span lines.
    for (;;) {
      if (pos >= limit) {
        cpp_error_with_line(pfile, LEVEL_ERROR, sloc, 0, "unterminated literal");
        return pos;
      }
      unsigned char c = *pos++;
      if (c == '(')
        break;
      if (delim_len == 16) {
        cpp_error_with_line(pfile, LEVEL_ERROR, sloc, 0,
                            "raw string delimiter longer than %d characters", 16);
        raw = false;
        pos = delim;
        break;
      }
      if (memchr(") \\\t\v\f\n", c, 7)) {
        cpp_error_with_line(pfile, LEVEL_ERROR, sloc, 0,
                            "invalid character '%c' in raw string delimiter", c);
        raw = false;
        pos = delim;
        break;
      }
      delim_len++;
    }
  }

  unsigned int esc = 0;
  while (pos < limit) {
    unsigned char c = *pos++;
    switch (c) {
    case '\\':
      if (!raw)
        esc++;
      break;
    case '\r':
      if (*pos == '\n')
        pos++;
      [[fallthrough]];
    case '\n':
      new_line(pos);
      if (esc)
        esc--;
      break;
    case ')':
      if (raw && pos + delim_len < limit && pos[delim_len] == quote &&
          memcmp(delim, pos, delim_len) == 0)
        return pos + delim_len + 1;
      esc = 0;
      break;
    default:
      if (!raw && !(esc & 1) && c == quote)
        return pos;
      esc = 0;
      break;
    }
  }
  cpp_error_with_line(pfile, LEVEL_ERROR, sloc, 0, "unterminated literal");
  return pos;
}

} // namespace

void cpp_directive_only_process(cpp_reader *pfile, void *data, cpp_directive_only_cb cb) {
  bool module_p = pfile->opts.modules_mode;

  for (;;) {
  restart:
    if (!pfile->buffer)
      return;
    cpp_buffer *buffer = pfile->buffer;
    buffer->cur_note = buffer->notes_used = 0;
    buffer->cur = buffer->line_base = buffer->next_line;
    buffer->line_consumed = false;
    if (*buffer->rlimit != '\n' && *buffer->rlimit != '\r')
      tolvar_unreachable();

    scan s = {pfile, buffer->cur, buffer->cur, buffer->cur, buffer->rlimit, 0, true};
    const unsigned char *pos = buffer->cur;
    while (pos < s.limit) {
      unsigned char c = *pos++;
      switch (c) {
      case '\r':
        if (*pos == '\n')
          pos++;
        [[fallthrough]];
      case '\n':
        s.new_line(pos);
        s.bol = true;
        continue;

      case '\\':
        if (*pos == '\n')
          pos++;
        else if (*pos == '\r' && pos + 1 < s.limit && pos[1] == '\n')
          pos += 2;
        else
          break;
        s.new_line(pos);
        continue;

      case ' ':
      case '\t':
      case '\f':
      case '\v':
        continue;

      case '#':
        if (!s.bol)
          break;
        if (pos - 1 > s.base && !pfile->state.skipping)
          cb(pfile, CPP_DO_print, data, s.line_count, s.base,
             static_cast<size_t>(pos - 1 - s.base));
        if (pos == s.limit) {
          // A "#" ending the buffer is a null directive with no line left
          // to clean.
          s.base = pos;
          continue;
        }
        buffer->next_line = pos;
        buffer->line_consumed = true;
        if (!_cpp_get_fresh_line(pfile))
          tolvar_unreachable();
        // Columns count from the real start of the line.
        buffer->line_base -= pos - s.line_start;
        _cpp_handle_directive(pfile, s.line_start + 1 != pos);
        pfile->line_table->highest_location = pfile->line_table->highest_line;
        if (!pfile->state.skipping && pfile->buffer &&
            pfile->buffer->next_line < pfile->buffer->rlimit)
          cb(pfile, CPP_DO_location, data, pfile->line_table->highest_line);
        goto restart;

      case '/': {
        const unsigned char *peek = do_peek_next(pos, s.limit);
        if (peek >= s.limit || (*peek != '/' && *peek != '*'))
          break;
        pos = s.comment(pos, peek);
        s.lwm = pos;
        continue;
      }

      case '\'':
      case '"': {
        bool raw = false;
        if (c == '\'') {
          const unsigned char *next = do_peek_next(pos, s.limit);
          if (pfile->opts.digit_separator_quotes && next < s.limit && is_idnum(*next) &&
              digit_separator_p(pos - 1, s.lwm))
            break;
        } else {
          raw = pfile->opts.raw_literals && raw_string_p(pos - 1, s.lwm);
        }
        pos = s.literal(pos, c, raw);
        s.lwm = pos;
        break;
      }

      case 'e':
      case 'i':
      case 'm':
      case '_':
        if (!module_p || !s.bol || pfile->state.skipping ||
            !do_peek_module(pfile, c, pos, s.limit))
          break;
        {
          // A module control line: the tokenizer reads it as a deferred
          // pragma.
          pos--;
          while (pos > s.line_start && (pos[-1] == ' ' || pos[-1] == '\t'))
            pos--;
          if (pos > s.base)
            cb(pfile, CPP_DO_print, data, s.line_count, s.base,
               static_cast<size_t>(pos - s.base));
          buffer->next_line = pos;
          buffer->line_consumed = true;
          bool first = true;
          do {
            location_t spelling;
            const cpp_token *tok = cpp_get_token_with_location(pfile, &spelling);
            if (first && !pfile->state.in_deferred_pragma)
              tolvar_unreachable();
            first = false;
            cb(pfile, CPP_DO_token, data, tok, spelling);
          } while (pfile->state.in_deferred_pragma);
          if (pfile->buffer->next_line < pfile->buffer->rlimit)
            cb(pfile, CPP_DO_location, data, pfile->line_table->highest_line);
          pfile->guard_tracking = false;
          goto restart;
        }

      default:
        break;
      }
      // Anything else is text: the line has started and no guard covers
      // the file.
      s.bol = false;
      pfile->guard_tracking = false;
    }

    if (pos != s.base) {
      if (pos[-1] != '\n' && pos[-1] != '\r') {
        s.new_line(pos);
        pos++;
      }
      if (!pfile->state.skipping)
        cb(pfile, CPP_DO_print, data, s.line_count, s.base,
           static_cast<size_t>(pos - s.base));
    }
    _cpp_pop_buffer(pfile);
    // The host resumes printing the including file after the included one.
    if (pfile->buffer && !pfile->state.skipping &&
        pfile->buffer->next_line < pfile->buffer->rlimit)
      cb(pfile, CPP_DO_location, data, pfile->line_table->highest_line);
  }
}
