// Traditional-mode preprocessing: each logical line is copied as text to the
// output buffer with macro names replaced by their replacement text, and
// directives are run by the ordinary directive code over an overlay of the
// scanned text.
#include "preprocessor/traditional.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/builtin_macros.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/lex.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/macro_expand.h"
#include "support/alloc.h"

namespace {

typedef unsigned char uchar;

// A function-like macro's replacement is a run of blocks: the text length
// (u32), the number of the parameter that follows the text (u16, 0 after
// the last block), the text, padding to a multiple of 8.
constexpr size_t BLOCK_HEADER_LEN = 6;

size_t block_len(size_t text_len) {
  return (BLOCK_HEADER_LEN + text_len + 7) & ~size_t(7);
}

unsigned int block_text_len(const uchar *b) {
  unsigned int len;
  memcpy(&len, b, sizeof len);
  return len;
}

unsigned short block_arg_index(const uchar *b) {
  unsigned short index;
  memcpy(&index, b + 4, sizeof index);
  return index;
}

const uchar *block_text(const uchar *b) { return b + BLOCK_HEADER_LEN; }

// What the scanner of one line is in the middle of.
enum ls {
  ls_none,          // nothing
  ls_fun_open,      // after a function-like macro's name
  ls_fun_close,     // collecting its arguments
  ls_defined,       // after "defined" in #if
  ls_defined_close, // inside "defined("
  ls_hash,          // after "#" in #if
  ls_predicate,     // after an assertion's predicate
  ls_answer         // inside its answer
};

// The pending call of a function-like macro; offsets are into the output.
struct fun_macro {
  _cpp_buff *buff; // holds ARGS
  size_t *args;    // argument starts; args[i + 1] - 1 ends argument i
  cpp_hashnode *node;
  location_t line;
  size_t offset; // where the macro's name starts
  unsigned int paramc;
  unsigned int argc; // commas seen so far
};

bool is_nvspace(uchar c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}

bool is_space(uchar c) { return is_nvspace(c) || c == '\n' || c == '\r'; }

bool is_idstart(uchar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_idchar(const cpp_reader *pfile, uchar c) {
  return is_idstart(c) || (c >= '0' && c <= '9') ||
         (c == '$' && pfile->opts.dollar_idents);
}

// The built-ins that take a parenthesised operand: the __has_ queries,
// __has_feature and __has_extension too, whose host callback reads the
// operand through the lexer as the others' does.
bool builtin_takes_args(const cpp_hashnode *node) {
  return cpp_builtin_macro_p(node) && node->value.builtin >= 11 &&
         node->value.builtin <= 17;
}

bool takes_args(const cpp_hashnode *node) {
  if (cpp_user_macro_p(node))
    return node->value.macro && macro_fun_like(node->value.macro);
  return builtin_takes_args(node);
}

// Room for N more bytes of output, and for the newline that ends an
// overlay's text.
void check_output_buffer(cpp_reader *pfile, size_t n) {
  if (n + 3 <= static_cast<size_t>(pfile->out.limit - pfile->out.cur))
    return;
  size_t used = static_cast<size_t>(pfile->out.cur - pfile->out.base);
  size_t size = (n + used + 3) * 3 / 2;
  pfile->out.base = static_cast<uchar *>(xrealloc(pfile->out.base, size));
  pfile->out.limit = pfile->out.base + size;
  pfile->out.cur = pfile->out.base + used;
}

// The bytes from CUR to the end of its line (text ends in a newline).
size_t line_room(const uchar *cur) {
  const uchar *end = cur;
  while (*end != '\n')
    end++;
  return static_cast<size_t>(end - cur);
}

// Appends LEN bytes of TEXT to the output.
void append(cpp_reader *pfile, const uchar *text, size_t len) {
  check_output_buffer(pfile, len + 2);
  memcpy(pfile->out.cur, text, len);
  pfile->out.cur += len;
}

// Skips the comment whose "*" is at CUR in the buffer's line, copying it to
// the output line by line: a line that cleaning shortened leaves bytes of
// its raw text before the next line. Returns whether it is unterminated.
bool skip_and_copy_comment(cpp_reader *pfile, const uchar *cur) {
  cpp_buffer *buffer = pfile->buffer;
  const uchar *start = cur - 1;
  buffer->cur = cur;
  for (;;) {
    // The skip stops at the end of this line.
    const uchar *next_line = buffer->next_line;
    buffer->next_line = buffer->rlimit;
    bool unterminated = _cpp_skip_block_comment(pfile);
    buffer->next_line = next_line;
    append(pfile, start, static_cast<size_t>(buffer->cur - start));
    if (!unterminated || next_line >= buffer->rlimit)
      return unterminated;
    *pfile->out.cur++ = '\n';
    _cpp_clean_line(pfile);
    _cpp_increment_line(pfile, static_cast<unsigned int>(line_room(buffer->cur)));
    // The skip starts after the byte it is given: the previous line's end.
    start = buffer->cur;
    buffer->cur = start - 1;
  }
}

// CUR is at the "*" of a comment whose "/" would be the next output byte.
// Returns the position after the comment.
const uchar *copy_comment(cpp_reader *pfile, const uchar *cur, bool in_define) {
  const uchar *start = cur - 1;
  location_t src_line = pfile->line_table->highest_line;
  bool blank = pfile->state.in_directive && !in_define;
  bool copy = !blank &&
              (in_define ? !pfile->opts.drop_macro_comments : !pfile->opts.drop_comments);
  bool unterminated;
  if (pfile->context->prev) {
    // A replacement text holds one line: the comment ends with it.
    unterminated = true;
    for (cur++; *cur != '\n'; cur++)
      if (cur[0] == '*' && cur[1] == '/') {
        cur += 2;
        unterminated = false;
        break;
      }
    if (copy)
      append(pfile, start, static_cast<size_t>(cur - start));
  } else if (copy) {
    unterminated = skip_and_copy_comment(pfile, cur);
    cur = pfile->buffer->cur;
  } else {
    pfile->buffer->cur = cur;
    unterminated = _cpp_skip_block_comment(pfile);
    cur = pfile->buffer->cur;
  }
  if (unterminated)
    cpp_error_with_line(pfile, LEVEL_ERROR, src_line, 0, "unterminated comment");

  if (blank) {
    // The directive's own parsing sees white space.
    *pfile->out.cur++ = ' ';
  } else if (copy && unterminated) {
    *pfile->out.cur++ = '*';
    *pfile->out.cur++ = '/';
  }
  return cur;
}

// Copies blanks (and with SKIP_COMMENTS comments) to the output; returns
// the first other position.
const uchar *skip_whitespace(cpp_reader *pfile, const uchar *cur, bool skip_comments) {
  for (;;) {
    uchar c = *cur;
    if (is_nvspace(c)) {
      *pfile->out.cur++ = c;
      cur++;
    } else if (c == '/' && cur[1] == '*' && skip_comments) {
      cur = copy_comment(pfile, cur + 1, false);
      check_output_buffer(pfile, line_room(cur));
    } else {
      return cur;
    }
  }
}

// Copies the identifier at *PCUR to the output, moves *PCUR past it and
// returns its node.
cpp_hashnode *lex_identifier(cpp_reader *pfile, const uchar **pcur) {
  const uchar *cur = *pcur;
  uchar *out = pfile->out.cur;
  do
    *out++ = *cur++;
  while (is_idchar(pfile, *cur));
  cpp_hashnode *node =
      cpp_lookup(pfile, pfile->out.cur, static_cast<unsigned int>(out - pfile->out.cur));
  pfile->out.cur = out;
  *pcur = cur;
  return node;
}

// The parameter number (from 1) of NODE in MACRO, 0 when it is none.
unsigned int param_number(const cpp_macro *macro, const cpp_hashnode *node) {
  for (unsigned int i = 0; i < macro->paramc; i++)
    if (macro->parm.params[i] == node)
      return i + 1;
  return 0;
}

// The output so far becomes MACRO's next block, followed by parameter
// ARG_INDEX (0: the last block, which also commits the replacement).
void save_replacement_text(cpp_reader *pfile, cpp_macro *macro, unsigned int arg_index) {
  size_t len = static_cast<size_t>(pfile->out.cur - pfile->out.base);
  if (macro->paramc == 0) {
    uchar *exp = _cpp_unaligned_alloc(pfile, len + 1);
    memcpy(exp, pfile->out.base, len);
    exp[len] = '\n';
    macro->exp.text = exp;
    macro->count = static_cast<unsigned int>(len);
    return;
  }
  size_t blen = block_len(len);
  if (BUFF_ROOM(pfile->a_buff) < macro->count + blen)
    _cpp_extend_buff(pfile, &pfile->a_buff, macro->count + blen);
  uchar *b = pfile->a_buff->cur + macro->count;
  unsigned int text_len = static_cast<unsigned int>(len);
  unsigned short index = static_cast<unsigned short>(arg_index);
  memcpy(b, &text_len, sizeof text_len);
  memcpy(b + 4, &index, sizeof index);
  memcpy(b + BLOCK_HEADER_LEN, pfile->out.base, len);
  memset(b + BLOCK_HEADER_LEN + len, 0, blen - BLOCK_HEADER_LEN - len);
  macro->count += static_cast<unsigned int>(blen);
  if (arg_index == 0)
    macro->exp.text = static_cast<uchar *>(_cpp_commit_buff(pfile, macro->count));
}

// Whether NODE, about to be expanded, is recursing; reports it when so.
bool recursive_macro(cpp_reader *pfile, cpp_hashnode *node) {
  bool recursing = node->flags & ID_DISABLED;
  // A function-like macro may legitimately appear in its own arguments:
  // only a deep nest of its expansions counts as recursion.
  if (recursing && takes_args(node)) {
    recursing = false;
    unsigned int depth = 1;
    for (const cpp_context *c = pfile->context; c->prev; c = c->prev, depth++)
      if (c->c.macro == node && depth > 20) {
        recursing = true;
        break;
      }
  }
  if (recursing)
    cpp_error(pfile, LEVEL_ERROR, "detected recursion whilst expanding macro \"%s\"",
              NODE_NAME(node));
  return recursing;
}

// Pushes NODE's text (a user macro's stored text or a built-in's value).
void push_replacement_text(cpp_reader *pfile, cpp_hashnode *node) {
  const uchar *text;
  size_t len;
  if (cpp_builtin_macro_p(node)) {
    const uchar *value = _cpp_builtin_macro_text(pfile, node, 0);
    len = value ? strlen(reinterpret_cast<const char *>(value)) : 0;
    uchar *copy = _cpp_unaligned_alloc(pfile, len + 1);
    if (len)
      memcpy(copy, value, len);
    copy[len] = '\n';
    text = copy;
  } else {
    cpp_macro *macro = node->value.macro;
    macro->flags |= MACRO_USED;
    text = macro->exp.text;
    len = macro->count;
  }
  _cpp_push_text_context(pfile, node, text, len);
}

// A function-like macro's name was just copied, starting at output OFFSET.
void maybe_start_funlike(cpp_reader *pfile, cpp_hashnode *node, size_t offset,
                         fun_macro *fmacro) {
  unsigned int n = cpp_builtin_macro_p(node) ? 1 : node->value.macro->paramc;
  if (fmacro->buff)
    _cpp_release_buff(pfile, fmacro->buff);
  fmacro->buff = _cpp_get_buff(pfile, (n + 1) * sizeof(size_t));
  fmacro->args = reinterpret_cast<size_t *>(fmacro->buff->base);
  fmacro->node = node;
  fmacro->line = pfile->line_table->highest_line;
  fmacro->offset = offset;
  fmacro->paramc = n;
  fmacro->argc = 0;
}

// Argument ARG (from 0) of the call: its text and length.
const uchar *argument(const cpp_reader *pfile, const fun_macro *fmacro, unsigned int arg,
                      size_t *len) {
  *len = fmacro->args[arg + 1] - 1 - fmacro->args[arg];
  return pfile->out.base + fmacro->args[arg];
}

// Pushes the replacement of the finished call FMACRO of a user macro.
void replace_args_and_push(cpp_reader *pfile, const fun_macro *fmacro) {
  cpp_macro *macro = fmacro->node->value.macro;
  if (macro->paramc == 0) {
    push_replacement_text(pfile, fmacro->node);
    return;
  }
  const uchar *exp = macro->exp.text, *limit = exp + macro->count;
  // Escaping inside a string literal at most doubles an argument.
  size_t len = 0;
  for (const uchar *b = exp; b < limit; b += block_len(block_text_len(b))) {
    len += block_text_len(b);
    if (unsigned int index = block_arg_index(b)) {
      size_t arg_len;
      argument(pfile, fmacro, index - 1, &arg_len);
      len += 2 * arg_len;
    }
  }
  _cpp_buff *buff = _cpp_get_buff(pfile, len + 1);
  uchar *dest = buff->base;
  unsigned int quotes = 0;
  for (const uchar *b = exp; b < limit; b += block_len(block_text_len(b))) {
    unsigned int text_len = block_text_len(b);
    const uchar *text = block_text(b);
    memcpy(dest, text, text_len);
    dest += text_len;
    for (unsigned int i = 0; i < text_len; i++)
      quotes += text[i] == '"';
    unsigned int index = block_arg_index(b);
    if (index == 0)
      break;
    size_t arg_len;
    const uchar *arg = argument(pfile, fmacro, index - 1, &arg_len);
    if (quotes & 1) {
      // The parameter stands inside a string literal of the body.
      bool in_string = false;
      for (size_t i = 0; i < arg_len; i++) {
        uchar c = arg[i];
        if (c == '"') {
          *dest++ = '\\';
          if (i == 0 || arg[i - 1] != '\\')
            in_string = !in_string;
        } else if (c == '\\' && in_string) {
          *dest++ = '\\';
        }
        *dest++ = c;
      }
    } else {
      memcpy(dest, arg, arg_len);
      dest += arg_len;
    }
  }
  *dest = '\n';
  macro->flags |= MACRO_USED;
  _cpp_push_text_context(pfile, fmacro->node, buff->base,
                         static_cast<size_t>(dest - buff->base));
  pfile->context->buff = buff;
}

// Points the current buffer at TEXT (LEN bytes and a newline) for the
// ordinary lexer, keeping its line notes out of reach.
struct buffer_state {
  const uchar *cur, *rlimit, *line_base, *next_line;
  const uchar *note_pos;
  unsigned int cur_note;
  bool line_consumed;
};

void point_buffer_at(cpp_buffer *buffer, const uchar *text, size_t len,
                     buffer_state *saved) {
  saved->cur = buffer->cur;
  saved->rlimit = buffer->rlimit;
  saved->line_base = buffer->line_base;
  saved->next_line = buffer->next_line;
  saved->line_consumed = buffer->line_consumed;
  saved->cur_note = buffer->cur_note;
  saved->note_pos = nullptr;
  buffer->cur = buffer->line_base = text;
  buffer->rlimit = buffer->next_line = text + len;
  buffer->line_consumed = false;
  // The last note is the sentinel after the line; it moves after TEXT.
  if (buffer->notes_used) {
    buffer->cur_note = buffer->notes_used - 1;
    saved->note_pos = buffer->notes[buffer->cur_note].pos;
    buffer->notes[buffer->cur_note].pos = text + len + 1;
  }
}

void restore_buffer(cpp_buffer *buffer, const buffer_state *saved) {
  buffer->cur = saved->cur;
  buffer->rlimit = saved->rlimit;
  buffer->line_base = saved->line_base;
  buffer->next_line = saved->next_line;
  buffer->line_consumed = saved->line_consumed;
  if (buffer->notes_used)
    buffer->notes[buffer->notes_used - 1].pos = saved->note_pos;
  buffer->cur_note = saved->cur_note;
}

// The finished call FMACRO of a built-in: its operand, with macros
// expanded, is read by the built-in through the ordinary lexer, and the
// value is pushed.
void expand_builtin_call(cpp_reader *pfile, const fun_macro *fmacro) {
  // The operand is scanned by recursion: too deep a nest answers 0.
  if (pfile->builtin_depth >= MAX_BUILTIN_DEPTH) {
    cpp_error(pfile, LEVEL_ERROR, "built-in macro \"%s\" nested more than %u levels deep",
              NODE_NAME(fmacro->node), MAX_BUILTIN_DEPTH);
    uchar *zero = _cpp_unaligned_alloc(pfile, 2);
    zero[0] = '0';
    zero[1] = '\n';
    _cpp_push_text_context(pfile, fmacro->node, zero, 1);
    return;
  }
  size_t arg_len;
  const uchar *arg = argument(pfile, fmacro, 0, &arg_len);
  _cpp_buff *text = _cpp_get_buff(pfile, arg_len + 3);
  text->base[0] = '(';
  memcpy(text->base + 1, arg, arg_len);
  text->base[arg_len + 1] = ')';
  text->base[arg_len + 2] = '\n';

  cpp_context *context = pfile->context;
  const auto context_range = context->u.trad;
  cpp_buffer *buffer = pfile->buffer;
  buffer_state saved;
  unsigned char in_directive = pfile->state.in_directive;
  // Marked as in a directive, the reader reports at the directive's line:
  // in text that is the call's line, not the last directive's.
  location_t directive_line = pfile->directive_line;
  if (!in_directive)
    pfile->directive_line = pfile->line_table->highest_line;
  size_t start = fmacro->offset;
  pfile->out.cur = pfile->out.base + start;

  // Macros in the operand are expanded into the output, after the name.
  point_buffer_at(buffer, text->base, arg_len + 2, &saved);
  pfile->state.in_directive = 1;
  pfile->builtin_depth++;
  _cpp_scan_out_logical_line(pfile, nullptr, true);
  pfile->builtin_depth--;
  restore_buffer(buffer, &saved);

  point_buffer_at(buffer, pfile->out.base + start,
                  static_cast<size_t>(pfile->out.cur - pfile->out.base) - start, &saved);
  // The lexer reads from the file's context, not from replacement text.
  pfile->context = &pfile->base_context;
  pfile->state.prevent_expansion++;
  const uchar *value = _cpp_builtin_macro_text(pfile, fmacro->node, fmacro->line);
  pfile->state.prevent_expansion--;
  pfile->context = context;
  restore_buffer(buffer, &saved);
  pfile->state.in_directive = in_directive;
  pfile->directive_line = directive_line;
  context->u.trad = context_range;
  pfile->out.cur = pfile->out.base + start;
  _cpp_release_buff(pfile, text);

  size_t len = value ? strlen(reinterpret_cast<const char *>(value)) : 0;
  uchar *copy = _cpp_unaligned_alloc(pfile, len + 1);
  if (len)
    memcpy(copy, value, len);
  copy[len] = '\n';
  _cpp_push_text_context(pfile, fmacro->node, copy, len);
}

// The argument count of a call that just ended; argument boundaries beyond
// the parameters are not recorded.
unsigned int finish_arguments(const cpp_reader *pfile, fun_macro *fmacro, size_t end) {
  unsigned int argc = fmacro->argc + 1;
  if (argc <= fmacro->paramc)
    fmacro->args[argc] = end;
  if (fmacro->paramc == 0 && fmacro->argc == 0) {
    const uchar *p = pfile->out.base + fmacro->args[0];
    const uchar *last = pfile->out.base + end - 1;
    while (p < last && is_nvspace(*p))
      p++;
    if (p == last)
      return 0;
  }
  return argc;
}

// The current line of the buffer ends at CUR, its newline.
void end_buffer_line(cpp_reader *pfile, const uchar *cur) {
  cpp_buffer *buffer = pfile->buffer;
  buffer->cur = cur;
  _cpp_process_line_notes(pfile, false);
  buffer->cur = cur + 1;
  buffer->line_consumed = true;
  if (buffer->cur < buffer->rlimit)
    _cpp_increment_line(pfile, 0);
}

// Whether the identifier at CUR names a directive.
bool directive_name_at(cpp_reader *pfile, const uchar *cur) {
  if (!is_idstart(*cur))
    return false;
  const uchar *end = cur;
  while (is_idchar(pfile, *end))
    end++;
  return cpp_lookup(pfile, cur, static_cast<unsigned int>(end - cur))->is_directive;
}

// Folds runs of white space outside literals into one blank; the literal
// state carries over in *QUOTE.
size_t canonicalize_text(uchar *dest, const uchar *src, size_t len, uchar *quote) {
  uchar *orig = dest;
  bool in_space = false;
  for (size_t i = 0; i < len; i++) {
    uchar c = src[i];
    if (!*quote && is_space(c)) {
      if (!in_space)
        *dest++ = ' ';
      in_space = true;
      continue;
    }
    in_space = false;
    *dest++ = c;
    if (c == '\\' && i + 1 < len) {
      *dest++ = src[++i];
    } else if (c == '"' || c == '\'') {
      if (!*quote)
        *quote = c;
      else if (*quote == c)
        *quote = 0;
    }
  }
  return static_cast<size_t>(dest - orig);
}

} // namespace

bool _cpp_scan_out_logical_line(cpp_reader *pfile, cpp_macro *macro,
                                bool builtin_macro_arg) {
  // The context the line is read from: the file's, or for a built-in's
  // operand the one holding the call.
  cpp_context *const base = pfile->context;
  cpp_buffer *buffer = pfile->buffer;
  const bool in_define = macro != nullptr;
  const bool file_line = !builtin_macro_arg && base == &pfile->base_context;
  fun_macro fmacro = {};
  unsigned int paren_depth = 0;
  uchar quote = 0;
  ls lex_state = ls_none;
  bool header_ok = pfile->state.angled_headers;
  bool result = true;
  const uchar *line_start = buffer->cur;

  base->u.trad.cur = buffer->cur;
  base->u.trad.rlimit = buffer->rlimit;
  if (!builtin_macro_arg) {
    pfile->out.cur = pfile->out.base;
    pfile->out.first_line = pfile->line_table->highest_line;
  }

  cpp_context *context;
  const uchar *cur;
  uchar *out;
new_context:
  context = pfile->context;
  cur = context->u.trad.cur;
  check_output_buffer(pfile, line_room(cur));
  out = pfile->out.cur;

  for (;;) {
    if (file_line && context == base && cur >= buffer->notes[buffer->cur_note].pos) {
      buffer->cur = cur;
      _cpp_process_line_notes(pfile, false);
    }
    uchar c = *cur++;
    *out++ = c;

    switch (c) {
    case ' ':
    case '\t':
    case '\f':
    case '\v':
    case '\0':
      continue;

    case '\n':
      out--;
      cur--;
      if (context != base) {
        // A replacement text ends: scanning goes on where it was pushed.
        _cpp_pop_context(pfile);
        pfile->out.cur = out;
        goto new_context;
      }
      if (builtin_macro_arg) {
        cur++;
        goto done;
      }
      end_buffer_line(pfile, cur);
      cur = buffer->cur;
      if ((lex_state == ls_fun_open || lex_state == ls_fun_close) &&
          !pfile->state.in_directive && buffer->next_line < buffer->rlimit) {
        _cpp_clean_line(pfile);
        cur = line_start = buffer->cur;
        if (lex_state == ls_fun_open) {
          // Only a "(" makes the name a call: otherwise the name ends its
          // line and the next line is read on its own.
          const uchar *p = cur;
          while (is_space(*p) && *p != '\n')
            p++;
          if (*p != '(' && (*p != '\n' || buffer->next_line >= buffer->rlimit))
            goto done;
        } else {
          *out++ = ' ';
        }
        pfile->out.cur = out;
        check_output_buffer(pfile, line_room(cur));
        out = pfile->out.cur;
        continue;
      }
      if (lex_state == ls_fun_close)
        cpp_error_with_line(pfile, LEVEL_ERROR, fmacro.line, 0,
                            "unterminated argument list invoking macro \"%s\"",
                            NODE_NAME(fmacro.node));
      goto done;

    case '"':
    case '\'':
      if (c == quote)
        quote = 0;
      else if (!quote)
        quote = c;
      break;

    case '\\':
      if (*cur == '\\' || *cur == '"' || *cur == '\'')
        *out++ = *cur++;
      break;

    case '/':
      if (!quote && *cur == '*') {
        size_t comment_offset = static_cast<size_t>(out - 1 - pfile->out.base);
        pfile->out.cur = out - 1;
        cur = copy_comment(pfile, cur, in_define);
        // The comment may have ended on a later line.
        check_output_buffer(pfile, line_room(cur));
        out = pfile->out.cur;
        // A newline would end the replacement text the comment goes into.
        if (in_define || lex_state == ls_fun_close)
          for (uchar *p = pfile->out.base + comment_offset; p < out; p++)
            if (*p == '\n')
              *p = ' ';
        continue;
      }
      break;

    case '<':
      if (header_ok && !quote)
        quote = '>';
      break;

    case '>':
      if (c == quote)
        quote = 0;
      break;

    case '#':
      if (out - 1 == pfile->out.base && cur - 1 == line_start && file_line &&
          !pfile->state.in_directive) {
        // A directive: the line produces no text.
        pfile->out.cur = out;
        const uchar *p = skip_whitespace(pfile, cur, true);
        if (*p == '\n') {
          end_buffer_line(pfile, p);
          result = false;
          goto directive_done;
        }
        if (pfile->opts.language != ASM || directive_name_at(pfile, p)) {
          pfile->out.cur = pfile->out.base;
          buffer->cur = p;
          _cpp_handle_directive(pfile, false);
          result = false;
          goto directive_done;
        }
        // Assembler text: the "#" and what follows stay.
        cur = p;
        out = pfile->out.cur;
      } else if (pfile->state.in_expression && !quote) {
        // An assertion.
        if (!pfile->state.in_directive)
          pfile->guard_tracking = false;
        header_ok = false;
        lex_state = ls_hash;
        continue;
      }
      break;

    case '(':
      if (!quote) {
        paren_depth++;
        if (lex_state == ls_fun_open) {
          if (recursive_macro(pfile, fmacro.node)) {
            lex_state = ls_none;
          } else {
            lex_state = ls_fun_close;
            paren_depth = 1;
            fmacro.args[0] = static_cast<size_t>(out - pfile->out.base);
          }
        } else if (lex_state == ls_predicate) {
          lex_state = ls_answer;
        } else if (lex_state == ls_defined) {
          lex_state = ls_defined_close;
        }
      }
      break;

    case ',':
      if (!quote && paren_depth == 1 && lex_state == ls_fun_close) {
        if (++fmacro.argc <= fmacro.paramc)
          fmacro.args[fmacro.argc] = static_cast<size_t>(out - pfile->out.base);
      }
      break;

    case ')':
      if (quote)
        break;
      if (lex_state == ls_fun_close && paren_depth == 1) {
        cpp_hashnode *node = fmacro.node;
        unsigned int argc =
            finish_arguments(pfile, &fmacro, static_cast<size_t>(out - pfile->out.base));
        cpp_macro one_operand = {};
        one_operand.paramc = 1;
        cpp_macro *m = cpp_builtin_macro_p(node) ? &one_operand : node->value.macro;
        paren_depth = 0;
        lex_state = ls_none;
        if (_cpp_arguments_ok(pfile, m, node, argc)) {
          context->u.trad.cur = cur;
          pfile->out.cur = pfile->out.base + fmacro.offset;
          if (cpp_builtin_macro_p(node))
            expand_builtin_call(pfile, &fmacro);
          else
            replace_args_and_push(pfile, &fmacro);
          goto new_context;
        }
        break;
      }
      if (paren_depth)
        paren_depth--;
      if (lex_state == ls_answer || lex_state == ls_defined_close)
        lex_state = ls_none;
      break;

    default:
      if (is_idstart(c) && !pfile->state.skipping && (!quote || in_define)) {
        out--;
        cur--;
        pfile->out.cur = out;
        size_t name_offset = static_cast<size_t>(out - pfile->out.base);
        cpp_hashnode *node = lex_identifier(pfile, &cur);
        out = pfile->out.cur;
        if (!pfile->state.in_directive)
          pfile->guard_tracking = false;
        header_ok = false;

        if (in_define && node->type == IDK_MACRO_PARAM) {
          if (unsigned int index = param_number(macro, node)) {
            pfile->out.cur = pfile->out.base + name_offset;
            save_replacement_text(pfile, macro, index);
            out = pfile->out.cur = pfile->out.base;
            lex_state = ls_none;
            continue;
          }
        }
        if ((lex_state == ls_none || lex_state == ls_fun_open) && cpp_macro_p(node) &&
            !pfile->state.prevent_expansion &&
            (!cpp_user_macro_p(node) || node->value.macro)) {
          if (takes_args(node)) {
            maybe_start_funlike(pfile, node, name_offset, &fmacro);
            lex_state = ls_fun_open;
            continue;
          }
          if (!recursive_macro(pfile, node)) {
            context->u.trad.cur = cur;
            pfile->out.cur = pfile->out.base + name_offset;
            push_replacement_text(pfile, node);
            goto new_context;
          }
          lex_state = ls_none;
          continue;
        }
        if (pfile->state.in_expression && node == pfile->spec_nodes.n_defined &&
            lex_state != ls_defined_close && lex_state != ls_answer)
          lex_state = ls_defined;
        else if (lex_state == ls_hash)
          lex_state = ls_predicate;
        else if (lex_state == ls_fun_open || lex_state == ls_defined ||
                 lex_state == ls_predicate)
          lex_state = ls_none;
        continue;
      }
      break;
    }

    // Any other byte.
    if (!pfile->state.in_directive)
      pfile->guard_tracking = false;
    if (lex_state == ls_none || lex_state == ls_fun_open || lex_state == ls_defined ||
        lex_state == ls_hash || lex_state == ls_predicate)
      lex_state = ls_none;
    header_ok = false;
  }

done:
  base->u.trad.cur = cur;
  if (file_line)
    buffer->cur = cur;
  pfile->out.cur = out;
  *out = '\n';
directive_done:
  if (fmacro.buff)
    _cpp_release_buff(pfile, fmacro.buff);
  return result;
}

bool _cpp_read_logical_line_trad(cpp_reader *pfile) {
  do {
    if (!pfile->buffer)
      return false;
    if (pfile->buffer->line_consumed && !_cpp_get_fresh_line(pfile)) {
      // The buffer the fresh line did not pop: the bottom one, or one that
      // ends the translation.
      _cpp_pop_buffer(pfile);
      return false;
    }
  } while (!_cpp_scan_out_logical_line(pfile, nullptr, false) || pfile->state.skipping);
  return true;
}

cpp_macro *_cpp_create_trad_definition(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->buffer;
  const uchar *cur = buffer->cur;
  pfile->out.cur = pfile->out.base;
  check_output_buffer(pfile, line_room(cur));

  // The parameters, kept here until the list is committed.
  cpp_hashnode **params = nullptr;
  unsigned int nparams = 0, alloc = 0;
  bool fun_like = *cur == '(', ok = true, reported = false;
  if (fun_like) {
    cur++;
    for (;;) {
      cur = skip_whitespace(pfile, cur, true);
      if (!is_idstart(*cur) && !(*cur == '$' && pfile->opts.dollar_idents)) {
        ok = *cur == ')' && nparams == 0;
        break;
      }
      cpp_hashnode *node = lex_identifier(pfile, &cur);
      if (!_cpp_save_parameter(pfile, nparams + 1, node, node)) {
        ok = false;
        reported = true;
        break;
      }
      if (nparams == alloc) {
        alloc = alloc * 2 + 4;
        params = static_cast<cpp_hashnode **>(xrealloc(params, alloc * sizeof *params));
      }
      params[nparams++] = node;
      cur = skip_whitespace(pfile, cur, true);
      if (*cur == ',') {
        cur++;
        continue;
      }
      ok = *cur == ')';
      break;
    }
    if (ok)
      cur++;
  }

  if (!ok) {
    if (!reported)
      cpp_error(pfile, LEVEL_ERROR, "syntax error in macro parameter list");
    // The rest of the line is read and dropped.
    buffer->cur = cur;
    pfile->state.prevent_expansion++;
    _cpp_scan_out_logical_line(pfile, nullptr, false);
    pfile->state.prevent_expansion--;
    _cpp_unsave_parameters(pfile, nparams);
    free(params);
    return nullptr;
  }

  cpp_hashnode **committed = nullptr;
  if (nparams) {
    size_t size = nparams * sizeof(cpp_hashnode *);
    if (BUFF_ROOM(pfile->a_buff) < size)
      _cpp_extend_buff(pfile, &pfile->a_buff, size);
    memcpy(pfile->a_buff->cur, params, size);
    committed = static_cast<cpp_hashnode **>(_cpp_commit_buff(pfile, size));
  }
  free(params);
  if (BUFF_ROOM(pfile->a_buff) < sizeof(cpp_macro))
    _cpp_extend_buff(pfile, &pfile->a_buff, sizeof(cpp_macro));
  _cpp_new_macro(pfile, cmk_traditional, pfile->a_buff->cur);
  cpp_macro *macro = static_cast<cpp_macro *>(_cpp_commit_buff(pfile, sizeof(cpp_macro)));
  macro->parm.params = committed;
  macro->paramc = static_cast<unsigned short>(nparams);
  macro->count = 0;
  if (fun_like)
    macro->flags |= MACRO_FUN_LIKE;

  pfile->out.cur = pfile->out.base;
  buffer->cur = skip_whitespace(pfile, cur, pfile->opts.drop_macro_comments);
  pfile->state.prevent_expansion++;
  _cpp_scan_out_logical_line(pfile, macro, false);
  pfile->state.prevent_expansion--;
  _cpp_unsave_parameters(pfile, nparams);

  uchar *out = pfile->out.cur;
  while (out > pfile->out.base && (out[-1] == ' ' || out[-1] == '\t' || out[-1] == '\n'))
    out--;
  pfile->out.cur = out;
  save_replacement_text(pfile, macro, 0);
  return macro;
}

size_t _cpp_replacement_text_len(const cpp_macro *macro) {
  if (macro->paramc == 0)
    return macro->count;
  size_t len = 0;
  const uchar *exp = macro->exp.text, *limit = exp + macro->count;
  for (const uchar *b = exp; b < limit; b += block_len(block_text_len(b))) {
    len += block_text_len(b);
    if (unsigned int index = block_arg_index(b))
      len += NODE_LEN(macro->parm.params[index - 1]);
  }
  return len;
}

uchar *_cpp_copy_replacement_text(const cpp_macro *macro, uchar *dest) {
  if (macro->paramc == 0) {
    memcpy(dest, macro->exp.text, macro->count);
    return dest + macro->count;
  }
  const uchar *exp = macro->exp.text, *limit = exp + macro->count;
  for (const uchar *b = exp; b < limit; b += block_len(block_text_len(b))) {
    unsigned int len = block_text_len(b);
    memcpy(dest, block_text(b), len);
    dest += len;
    if (unsigned int index = block_arg_index(b)) {
      const cpp_hashnode *param = macro->parm.params[index - 1];
      memcpy(dest, NODE_NAME(param), NODE_LEN(param));
      dest += NODE_LEN(param);
    }
  }
  return dest;
}

bool _cpp_expansions_different_trad(const cpp_macro *macro1, const cpp_macro *macro2) {
  if (macro1->paramc != macro2->paramc)
    return true;
  uchar *p1 = static_cast<uchar *>(xmalloc(macro1->count + macro2->count + 1));
  uchar *p2 = p1 + macro1->count;
  uchar quote1 = 0, quote2 = 0;
  bool mismatch = true;
  if (macro1->paramc > 0) {
    const uchar *b1 = macro1->exp.text, *limit1 = b1 + macro1->count;
    const uchar *b2 = macro2->exp.text, *limit2 = b2 + macro2->count;
    while (b1 < limit1 && b2 < limit2) {
      size_t len1 = canonicalize_text(p1, block_text(b1), block_text_len(b1), &quote1);
      size_t len2 = canonicalize_text(p2, block_text(b2), block_text_len(b2), &quote2);
      if (len1 != len2 || memcmp(p1, p2, len1) != 0 ||
          block_arg_index(b1) != block_arg_index(b2))
        break;
      if (block_arg_index(b1) == 0) {
        mismatch = false;
        break;
      }
      b1 += block_len(block_text_len(b1));
      b2 += block_len(block_text_len(b2));
    }
  } else {
    size_t len1 = canonicalize_text(p1, macro1->exp.text, macro1->count, &quote1);
    size_t len2 = canonicalize_text(p2, macro2->exp.text, macro2->count, &quote2);
    mismatch = len1 != len2 || memcmp(p1, p2, len1) != 0;
  }
  free(p1);
  return mismatch;
}

void _cpp_overlay_buffer(cpp_reader *pfile, const uchar *start, size_t len) {
  cpp_buffer *buffer = pfile->buffer;
  pfile->overlaid_buffer = buffer;
  pfile->saved_cur = buffer->cur;
  pfile->saved_rlimit = buffer->rlimit;
  pfile->saved_line_base = buffer->line_base;
  buffer->line_consumed = false;
  buffer->cur = buffer->line_base = start;
  buffer->rlimit = start + len;
  // The scan has moved the line table past the directive's line: its
  // tokens are placed on that line.
  pfile->forced_token_location = pfile->directive_line;
  // The line's notes were handled by the scan; its sentinel moves after the
  // overlaid text so that the lexer finds none inside it.
  if (buffer->notes_used) {
    buffer->cur_note = buffer->notes_used - 1;
    buffer->notes[buffer->cur_note].pos = start + len + 1;
  }
}

void _cpp_remove_overlay(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->overlaid_buffer;
  buffer->cur = pfile->saved_cur;
  buffer->rlimit = pfile->saved_rlimit;
  buffer->line_base = pfile->saved_line_base;
  buffer->line_consumed = true;
  pfile->overlaid_buffer = nullptr;
  pfile->forced_token_location = 0;
}
