// The scanner: white space, operators with digraphs, identifiers, numbers,
// ordinary literals and comments.
#include "preprocessor/lex.h"

#include <cstring>

#include <cstdlib>

#include "preprocessor/bidi.h"
#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/fallthrough_comment.h"
#include "preprocessor/interpret_identifier.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/rich_location.h"
#include "preprocessor/numbers.h"
#include "preprocessor/symtab.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/ucn.h"
#include "support/alloc.h"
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

// A well-formed UTF-8 character at P: its length, else 0.
size_t valid_utf8_len(cpp_reader *pfile, const unsigned char *p) {
  const unsigned char *q = p;
  size_t left = static_cast<size_t>(pfile->buffer->rlimit + 1 - p);
  cppchar_t c;
  if (one_utf8_to_cppchar(&q, &left, &c) != 0 || c > 0x10ffff)
    return 0;
  return static_cast<size_t>(q - p);
}

// Bidirectional checks and invalid UTF-8 at P (a byte from 0x80 or a
// backslash) inside a literal or comment: where scanning goes on, or P
// itself when the byte is an ordinary one there.
const unsigned char *check_extended_char(cpp_reader *pfile, const unsigned char *p) {
  if (bidi_on(pfile) && (*p == 0xe2 || bidi_escape(p))) {
    const unsigned char *next = bidi_check_at(pfile, p);
    if (next != p + 1)
      return next;
  }
  if (*p < 0x80 || !pfile->opts.invalid_utf8_warning)
    return p;
  if (size_t n = valid_utf8_len(pfile, p))
    return p + n;
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *saved = buffer->cur;
  buffer->cur = p;
  const unsigned char *next = _cpp_warn_invalid_utf8(pfile);
  buffer->cur = saved;
  return next;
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

bool may_extend_identifier(unsigned char c) { return c == '$' || c == '\\' || c >= 0x80; }

// An identifier that begins at START; the current position is just after
// its first byte unless STARTS_UCN. Plain ASCII names are hashed while they
// are scanned, so that the lookup needs no second pass.
cpp_hashnode *lex_identifier(cpp_reader *pfile, const unsigned char *start,
                             bool starts_ucn, normalize_state *nst,
                             cpp_hashnode **spelling) {
  cpp_buffer *buffer = pfile->buffer;
  if (!starts_ucn) {
    const unsigned char *cur = buffer->cur;
    unsigned int hash = static_cast<unsigned int>(*start) - 113u;
    while (ISIDNUM(*cur)) {
      hash = hash * 67 + static_cast<unsigned int>(*cur) - 113u;
      cur++;
    }
    buffer->cur = cur;
    nst->last_starter = cur[-1];
    nst->last_class = 0;
    if (!may_extend_identifier(*cur) || !forms_identifier_p(pfile, false, nst)) {
      unsigned int len = static_cast<unsigned int>(cur - start);
      auto *node = reinterpret_cast<cpp_hashnode *>(
          ht_lookup_with_hash(pfile->hash_table, start, len, hash + len, HT_ALLOC));
      *spelling = node;
      return node;
    }
  }
  for (;;) {
    while (ISIDNUM(*buffer->cur)) {
      nst->last_starter = *buffer->cur++;
      nst->last_class = 0;
    }
    if (!may_extend_identifier(*buffer->cur) || !forms_identifier_p(pfile, false, nst))
      break;
  }
  if (bidi_on(pfile))
    maybe_warn_bidi_on_close(pfile, buffer->cur);
  // The spelling keeps the escapes as written; the node has them in UTF-8,
  // so that "\u00e9" and "é" name one identifier.
  *spelling = lookup(pfile, start, buffer->cur);
  size_t len = static_cast<size_t>(buffer->cur - start);
  return memchr(start, '\\', len) ? _cpp_interpret_identifier(pfile, start, len)
                                  : *spelling;
}

struct scan_id_result {
  cpp_hashnode *node = nullptr;
  cpp_hashnode *spelling = nullptr;
  normalize_state nst = {0, 0, normalized_KC};
};

// An identifier at the current position, or nothing.
scan_id_result scan_cur_identifier(cpp_reader *pfile) {
  scan_id_result r;
  const unsigned char *cur = pfile->buffer->cur;
  if (ISIDST(*cur)) {
    pfile->buffer->cur++;
    r.node = lex_identifier(pfile, cur, false, &r.nst, &r.spelling);
  } else if (may_extend_identifier(*cur) && forms_identifier_p(pfile, true, &r.nst)) {
    r.node = lex_identifier(pfile, cur, true, &r.nst, &r.spelling);
  }
  return r;
}

void warn_about_normalization(cpp_reader *pfile, const cpp_token *token,
                              const normalize_state *nst, bool identifier) {
  if (nst->norm_level <= pfile->opts.normalize_warning_level || pfile->state.skipping)
    return;
  cpp_buffer *buffer = pfile->buffer;
  location_t loc = token->src_loc;
  if (loc >= 2 && token->type != CPP_EOF &&
      (buffer->cur < buffer->notes[buffer->cur_note].pos || pfile->overlaid_buffer)) {
    location_t end = linemap_position_for_column(
        pfile->line_table, static_cast<unsigned int>(buffer->cur - buffer->line_base));
    loc = pfile->line_table->make_location(loc, loc, end);
  }
  rich_location richloc(pfile->line_table, loc);
  unsigned char *buf = static_cast<unsigned char *>(xmalloc(cpp_token_len(token)));
  int len = static_cast<int>(cpp_spell_token(pfile, token, buf, false) - buf);
  if (nst->norm_level == normalized_C)
    cpp_warning_at(pfile, REASON_NORMALIZED, &richloc, "`%.*s' is not in NFKC", len, buf);
  else if (identifier &&
           (pfile->opts.c11_identifier_chars || pfile->opts.xid_identifier_chars))
    cpp_pedwarning_at(pfile, REASON_NORMALIZED, &richloc, "`%.*s' is not in NFC", len,
                      buf);
  else
    cpp_warning_at(pfile, REASON_NORMALIZED, &richloc, "`%.*s' is not in NFC", len, buf);
  free(buf);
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
    if (!may_extend_identifier(*cur) || !forms_identifier_p(pfile, false, &nst))
      break;
  }
  unsigned int len = static_cast<unsigned int>(buffer->cur - base);
  result->type = CPP_NUMBER;
  result->val.str.len = len;
  result->val.str.text = cpp_alloc_token_string(pfile, base, len);
  warn_about_normalization(pfile, result, &nst, false);
}

// An ASCII identifier at P that names a macro.
bool is_macro_at(cpp_reader *pfile, const unsigned char *p) {
  if (!ISIDST(*p))
    return false;
  const unsigned char *end = p + 1;
  while (ISIDNUM(*end))
    end++;
  auto *node = reinterpret_cast<cpp_hashnode *>(
      ht_lookup(pfile->hash_table, p, static_cast<size_t>(end - p), HT_NO_INSERT));
  return node && cpp_macro_p(node);
}

// True when the identifier NODE, written at SUFFIX right after a literal,
// must stay a separate token: a macro such as a format-string macro, unless
// the name has the single "_" of suffixes reserved for users.
bool maybe_ignore_udl_macro_suffix(cpp_reader *pfile, location_t loc,
                                   const unsigned char *suffix, cpp_hashnode *node) {
  if ((suffix[0] == '_' && suffix[1] != '_') || !cpp_macro_p(node))
    return false;
  if (pfile->opts.literal_suffix_warning && !pfile->state.skipping)
    cpp_warning_with_line(pfile, REASON_LITERAL_SUFFIX, loc, 0,
                          "invalid suffix on literal; C++11 requires a space between "
                          "literal and string macro");
  return true;
}

bool char_type_p(cpp_ttype type) {
  return type == CPP_CHAR || type == CPP_WCHAR || type == CPP_CHAR16 ||
         type == CPP_CHAR32 || type == CPP_UTF8CHAR;
}

// The suffix of a literal that ends at the current position: true when one
// was taken (the position is then after it, *SUFFIX its identifier), with
// TYPE made user-defined.
bool lex_literal_suffix(cpp_reader *pfile, const cpp_token *token, cpp_ttype &type,
                        normalize_state *nst, cpp_hashnode **suffix) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *end = buffer->cur;
  if (!pfile->opts.ud_suffixes) {
    if (pfile->opts.cxx11_compat_warning && !pfile->state.skipping &&
        is_macro_at(pfile, end))
      cpp_warning_with_line(pfile, REASON_CXX11_COMPAT, token->src_loc, 0,
                            "C++11 requires a space between string literal and macro");
    return false;
  }
  scan_id_result r = scan_cur_identifier(pfile);
  if (!r.node)
    return false;
  if (maybe_ignore_udl_macro_suffix(pfile, token->src_loc, end, r.node)) {
    buffer->cur = end;
    return false;
  }
  type = char_type_p(type) ? cpp_userdef_char_add_type(type)
                           : cpp_userdef_string_add_type(type);
  *nst = r.nst;
  *suffix = r.node;
  return true;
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
    if (c >= 0x80 && st.phase != raw_state::DELIM && pfile->opts.invalid_utf8_warning) {
      const unsigned char *next = check_extended_char(pfile, cur);
      if (next == cur)
        next = cur + 1;
      // A note inside the character is undone at its place.
      if (buffer->notes[note].pos > cur && buffer->notes[note].pos < next)
        next = buffer->notes[note].pos;
      st.match = -1;
      cur = next;
      continue;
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
  normalize_state suffix_nst;
  cpp_hashnode *suffix = nullptr;
  bool suffixed =
      type != CPP_OTHER && lex_literal_suffix(pfile, token, type, &suffix_nst, &suffix);
  // A suffix is written as its identifier's name, however it was spelled.
  accum.create_literal2(pfile, token, start, static_cast<unsigned int>(cur - start),
                        suffixed ? NODE_NAME(suffix) : nullptr,
                        suffixed ? NODE_LEN(suffix) : 0, type);
  if (accum.first)
    _cpp_release_buff(pfile, accum.first);
  if (suffixed)
    warn_about_normalization(pfile, token, &suffix_nst, true);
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
    if (c >= 0x80 || c == '\\') {
      const unsigned char *next = check_extended_char(pfile, cur - 1);
      if (next != cur - 1) {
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
  normalize_state suffix_nst;
  cpp_hashnode *suffix = nullptr;
  bool suffixed = type != CPP_OTHER && type != CPP_HEADER_NAME &&
                  lex_literal_suffix(pfile, token, type, &suffix_nst, &suffix);
  if (type == CPP_HEADER_NAME)
    base++;
  unsigned int len = static_cast<unsigned int>(cur - base) - (type == CPP_HEADER_NAME);
  if (suffixed) {
    // A suffix is written as its identifier's name, however it was spelled.
    lit_accum none;
    none.create_literal2(pfile, token, base, len, NODE_NAME(suffix), NODE_LEN(suffix),
                         type);
  } else {
    token->type = static_cast<unsigned char>(type);
    token->val.str.len = len;
    token->val.str.text = cpp_alloc_token_string(pfile, base, len);
  }
  if (suffixed)
    warn_about_normalization(pfile, token, &suffix_nst, true);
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
  if (bidi_on(pfile) || pfile->opts.invalid_utf8_warning) {
    while (*buffer->cur != '\n') {
      const unsigned char *p = buffer->cur;
      const unsigned char *next = p;
      if (*p >= 0x80 || *p == '\\')
        next = check_extended_char(pfile, p);
      buffer->cur = next != p ? next : p + 1;
    }
    if (bidi_on(pfile))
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
  if (buffer->sysp)
    return true;
  // Reported once per buffer; strict C90 still decides each "//" after that.
  bool warned = buffer->cxx_comment_warned;
  if (o.language == FERINC89 && o.pedantic_mode && !warned) {
    cpp_error(pfile, LEVEL_PEDANTIC, "C++ style comments are not allowed in ISO C90");
  } else if (o.c90_c99_compat_warning > 0 && !o.cplusplus_lang && !warned) {
    cpp_warning(pfile, REASON_C90_C99_COMPAT,
                "C++ style comments are incompatible with C90");
  } else if (o.language == STDC89 || o.language == STDC94) {
    if (buffer->cur[1] == '*' || pfile->state.in_directive || pfile->state.skipping)
      return false;
    if (warned)
      return true;
    cpp_error(pfile, LEVEL_ERROR, "C++ style comments are not allowed in ISO C90");
  } else {
    return true;
  }
  cpp_error(pfile, LEVEL_NOTE, "(this will be reported only once per input file)");
  buffer->cxx_comment_warned = true;
  return true;
}

void end_deferred_pragma(cpp_reader *pfile) {
  pfile->state.in_deferred_pragma = false;
  if (!pfile->state.pragma_allow_expansion)
    pfile->state.prevent_expansion--;
  // A module control line stopped keeping comments; the lines after it
  // keep them as the option says.
  pfile->state.save_comments = !pfile->opts.drop_comments;
}

void identifier_token(cpp_reader *pfile, cpp_token *result, const unsigned char *start,
                      bool starts_ucn, bool fallthrough) {
  normalize_state nst = {0, 0, normalized_KC};
  cpp_hashnode *spelling;
  cpp_hashnode *node = lex_identifier(pfile, start, starts_ucn, &nst, &spelling);
  result->type = CPP_NAME;
  result->val.node.node = node;
  result->val.node.spelling = spelling;
  if ((node->flags & ID_DIAGNOSE) && !pfile->state.skipping)
    identifier_diagnostics_on_lex(pfile, node);
  warn_about_normalization(pfile, result, &nst, true);
  if (node->flags & ID_NAMED_OPERATOR) {
    result->flags |= TF_OPERATOR_NAME;
    result->type = static_cast<unsigned char>(node->directive_index);
  }
  if (fallthrough)
    result->flags |= TF_FALLTHROUGH_BEFORE;
}

// A kept comment of LEN bytes at FROM becomes TOKEN and joins the comment
// table. A line comment inside a directive or macro arguments is made a
// block comment, so that it cannot swallow what follows it on one line.
void save_comment(cpp_reader *pfile, cpp_token *token, const unsigned char *from,
                  unsigned int len, bool line_comment) {
  bool convert = line_comment && (pfile->state.in_directive || pfile->state.parsing_args);
  unsigned int clen = len + (convert ? 2 : 0);
  unsigned char *text = _cpp_unaligned_alloc(pfile, clen + 1);
  memcpy(text, from, len);
  if (convert) {
    text[1] = '*';
    text[clen - 2] = '*';
    text[clen - 1] = '/';
    // A "*/" (or "/*") inside must not end (or nest) the new comment.
    for (unsigned int i = 2; i < clen - 2; i++)
      if (text[i] == '/' && (text[i - 1] == '*' || text[i + 1] == '*'))
        text[i] = '|';
  }
  text[clen] = '\0';
  token->type = CPP_COMMENT;
  token->val.str.len = clen;
  token->val.str.text = text;

  cpp_comment_table &table = pfile->comments;
  if (table.count == table.allocated) {
    table.allocated = table.allocated ? table.allocated * 2 : 256;
    table.entries = static_cast<cpp_comment *>(xrealloc(
        table.entries, static_cast<size_t>(table.allocated) * sizeof(cpp_comment)));
  }
  char *copy = static_cast<char *>(xmalloc(clen + 1));
  memcpy(copy, text, clen + 1);
  table.entries[table.count].comment = copy;
  table.entries[table.count].sloc = token->src_loc;
  table.count++;
}

} // namespace

void identifier_diagnostics_on_lex(cpp_reader *pfile, cpp_hashnode *node) {
  const cpp_options &o = pfile->opts;
  if ((node->flags & ID_POISONED) && !pfile->state.poisoned_ok) {
    cpp_error(pfile, LEVEL_ERROR, "attempt to use poisoned \"%s\"", NODE_NAME(node));
    auto *extra = reinterpret_cast<cpp_hashnode_extra *>(ht_lookup(
        pfile->extra_hash_table, NODE_NAME(node), NODE_LEN(node), HT_NO_INSERT));
    if (extra && extra->poisoned_loc)
      cpp_error_at(pfile, LEVEL_NOTE, extra->poisoned_loc, "poisoned here");
  }
  if (node == pfile->spec_nodes.n__VA_ARGS__ && !pfile->state.va_args_ok) {
    if (o.cplusplus_lang)
      cpp_pedwarning(pfile, REASON_PEDANTIC,
                     "__VA_ARGS__ can only appear in the expansion of a C++11 variadic "
                     "macro");
    else
      cpp_pedwarning(pfile, REASON_PEDANTIC,
                     "__VA_ARGS__ can only appear in the expansion of a C99 variadic "
                     "macro");
  }
  if (node == pfile->spec_nodes.n__VA_OPT__) {
    if (o.pedantic_mode && !o.va_opt_allowed) {
      // System headers may use it in any language.
      if (!(pfile->buffer && pfile->buffer->sysp))
        cpp_pedwarning(pfile, REASON_PEDANTIC,
                       o.cplusplus_lang ? "__VA_OPT__ is not available until C++20"
                                        : "__VA_OPT__ is not available until C23");
    } else if (!pfile->state.va_args_ok) {
      cpp_pedwarning(pfile, REASON_PEDANTIC,
                     "__VA_OPT__ can only appear in the expansion of a C++20 variadic "
                     "macro");
    }
  }
  if ((node->flags & ID_WARN_OPERATOR) && !o.cplusplus_lang)
    cpp_warning(pfile, REASON_OPERATOR_NAMES,
                "identifier \"%s\" is a special operator name in C++", NODE_NAME(node));
}

cpp_hashnode *_cpp_lex_identifier(cpp_reader *pfile, const char *name) {
  const unsigned char *start = reinterpret_cast<const unsigned char *>(name);
  const unsigned char *end = start;
  while (ISIDNUM(*end))
    end++;
  cpp_hashnode *node = lookup(pfile, start, end);
  if ((node->flags & ID_DIAGNOSE) && !pfile->state.skipping)
    identifier_diagnostics_on_lex(pfile, node);
  return node;
}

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

namespace {

// Skips a block comment. With PIECES, a comment that spans lines keeps its
// earlier lines there (cleaning the next line leaves a gap after a line
// that lost backslash-newlines), and *PIECE_START is where its last line's
// text begins.
bool skip_block_comment(cpp_reader *pfile, lit_accum *pieces,
                        const unsigned char **piece_start) {
  cpp_buffer *buffer = pfile->buffer;
  const unsigned char *cur = buffer->cur + 1;
  if (*cur == '/')
    cur++;
  for (;;) {
    unsigned char c = *cur++;
    if (c >= 0x80 || c == '\\') {
      const unsigned char *next = check_extended_char(pfile, cur - 1);
      if (next != cur - 1)
        cur = next;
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
      // An overlay (a traditional-mode directive's text) is one line: the
      // buffer's next line lies elsewhere.
      if (pfile->overlaid_buffer == buffer || buffer->next_line >= buffer->rlimit)
        return true;
      if (pieces)
        pieces->append(pfile, *piece_start, static_cast<size_t>(cur - *piece_start));
      _cpp_clean_line(pfile);
      const unsigned char *end = buffer->cur;
      while (*end != '\n')
        end++;
      _cpp_increment_line(pfile, static_cast<unsigned int>(end - buffer->cur));
      cur = buffer->cur;
      if (pieces)
        *piece_start = cur;
    }
  }
  buffer->cur = cur;
  if (bidi_on(pfile))
    maybe_warn_bidi_on_close(pfile, cur);
  _cpp_process_line_notes(pfile, true);
  return false;
}

} // namespace

bool _cpp_skip_block_comment(cpp_reader *pfile) {
  return skip_block_comment(pfile, nullptr, nullptr);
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
  // Set by fall-through comments; survives white space and new lines of
  // the same buffer.
  bool fallthrough = false;
  bool lexed_newline = false;
  cpp_buffer *buffer = pfile->buffer;
fresh_line:
  if (pfile->buffer->line_consumed) {
    if (pfile->state.in_deferred_pragma) {
      result->type = CPP_PRAGMA_EOL;
      result->src_loc = pfile->line_table->highest_line;
      end_deferred_pragma(pfile);
      return result;
    }
    if (!_cpp_get_fresh_line(pfile)) {
      result->type = CPP_EOF;
      if (pfile->state.in_directive || pfile->state.parsing_args) {
        // Keeps the location of the newline that ended the line.
        if (!lexed_newline)
          result->src_loc = pfile->line_table->highest_line;
      } else {
        result->src_loc = pfile->line_table->highest_line;
        result->flags = TF_LINE_START;
        if (!pfile->buffer->prev)
          _cpp_pop_buffer(pfile);
      }
      return result;
    }
    if (buffer != pfile->buffer)
      fallthrough = false;
    if (!pfile->keep_tokens) {
      pfile->cur_run = &pfile->base_run;
      result = pfile->base_run.base;
      pfile->cur_token = result + 1;
    }
    result->flags = TF_LINE_START;
    if (pfile->state.parsing_args == 2)
      result->flags |= TF_WHITE_BEFORE;
  }
  buffer = pfile->buffer;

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
    lexed_newline = true;
    if (pfile->state.in_deferred_pragma) {
      result->type = CPP_PRAGMA_EOL;
      result->flags &= static_cast<unsigned short>(~TF_WHITE_BEFORE);
      end_deferred_pragma(pfile);
      return result;
    }
    goto fresh_line;

  case '"':
  case '\'':
    lex_string(pfile, result, start);
    break;

  case '/':
    if (*buffer->cur == '*' || (*buffer->cur == '/' && line_comment_allowed(pfile))) {
      bool block = *buffer->cur == '*';
      lit_accum pieces;
      const unsigned char *piece_start = start;
      if (!block) {
        skip_line_comment(pfile);
      } else if (skip_block_comment(pfile,
                                    pfile->state.save_comments || pfile->cb.comment ||
                                            pfile->opts.fallthrough_level
                                        ? &pieces
                                        : nullptr,
                                    &piece_start)) {
        cpp_error(pfile, LEVEL_ERROR, "unterminated comment");
      }
      const unsigned char *text = start;
      size_t len = static_cast<size_t>(buffer->cur - start);
      if (pieces.first) {
        pieces.create_literal2(pfile, result, piece_start,
                               static_cast<unsigned int>(buffer->cur - piece_start),
                               nullptr, 0, CPP_COMMENT);
        _cpp_release_buff(pfile, pieces.first);
        text = result->val.str.text;
        len = result->val.str.len;
      }
      // The comment's own text, without its delimiters.
      size_t inner = len - 2;
      if (block && len >= 4 && text[len - 1] == '/' && text[len - 2] == '*')
        inner -= 2;
      if (pfile->opts.fallthrough_level &&
          fallthrough_comment_p(text + 2, inner, pfile->opts.fallthrough_level))
        fallthrough = true;
      if (pfile->cb.comment)
        pfile->cb.comment(pfile, result->src_loc, text, len);
      if (!pfile->state.save_comments) {
        result->flags |= TF_WHITE_BEFORE;
        goto skip_white;
      }
      save_comment(pfile, result, text, static_cast<unsigned int>(len), !block);
      if (fallthrough)
        result->flags |= TF_FALLTHROUGH_BEFORE;
      break;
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
        identifier_token(pfile, result, start, false, fallthrough);
      }
      break;
    }
    buffer->cur--;
    {
      normalize_state nst = {0, 0, normalized_KC};
      if (forms_identifier_p(pfile, true, &nst)) {
        identifier_token(pfile, result, start, true, fallthrough);
        break;
      }
    }
    buffer->cur++;
    {
      // One byte, or a whole well-formed UTF-8 sequence.
      const unsigned char *end = buffer->cur;
      bool bad = false;
      if (c >= 0xc0) {
        // The line's newline stops the decoding before the end of the text.
        const unsigned char *q = start;
        size_t left = static_cast<size_t>(buffer->rlimit + 1 - start);
        cppchar_t cp;
        if (one_utf8_to_cppchar(&q, &left, &cp) == 0) {
          end = q;
          bad = cp > 0x10ffff;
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

  // The location covers the whole spelling.
  if (result->src_loc >= 2 && result->type != CPP_EOF) {
    buffer = pfile->buffer;
    // Only the notes inside the token: one right after it belongs to the
    // next token's line.
    const unsigned char *last = buffer->cur - 1;
    if (!pfile->overlaid_buffer && last >= buffer->notes[buffer->cur_note].pos) {
      buffer->cur = last;
      _cpp_process_line_notes(pfile, false);
      buffer->cur = last + 1;
    }
    location_t finish = linemap_position_for_column(
        pfile->line_table, static_cast<unsigned int>(buffer->cur - buffer->line_base));
    result->src_loc =
        pfile->line_table->make_location(result->src_loc, result->src_loc, finish);
  }
  return result;
}
