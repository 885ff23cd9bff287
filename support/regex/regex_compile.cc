// Regular-expression compiler: parses a pattern in the syntax its bits
// select and builds the byte program the matcher runs.
#include "support/regex/regex_internal.h"

#include <cctype>
#include <cstdlib>

namespace quenn {
char re_syntax_table[256];
} // namespace quenn

namespace {

bool syntax_table_ready = false;

void init_syntax_table() {
  if (syntax_table_ready)
    return;
  for (int c = 0; c < 256; c++)
    quenn::re_syntax_table[c] = isalnum(c) || c == '_';
  syntax_table_ready = true;
}

constexpr long kNone = -1;

// An open group: what the enclosing level must get back when it closes.
struct group_entry {
  size_t begalt;
  long fixup_alt_jump;
  size_t group_start;
  size_t regnum;
  bool prefix_nullable;
  bool alt_nullable;
};

enum loop_kind { LOOP_NONE, LOOP_STAR, LOOP_PLUS };

struct compiler {
  const unsigned char *p;
  const unsigned char *pend;
  reg_syntax_t syntax;
  regex_t *buf;

  // Where the current alternative's code begins.
  size_t begalt;
  // Start of the last repeatable atom, or kNone.
  long laststart;
  // The OP_EXACT that further literal bytes may join, or kNone.
  long pending_exact;
  // The newest jump ending an alternative, to be aimed past the group.
  long fixup_alt_jump;
  // Just after the pattern start, an open group or an alternation.
  bool context_start;
  // Whether the last atom is a whole loop, and which.
  loop_kind last_loop;
  // The recorded groups inside the last atom, when it is a group: a new
  // pass of a repetition of it clears them.
  unsigned last_inner_first;
  unsigned last_inner_count;

  // Whether the alternative so far, before its last atom, can match empty;
  // whether that atom can; whether an earlier alternative of this level can.
  bool prefix_nullable;
  bool last_nullable;
  bool alt_nullable;

  group_entry *stack;
  size_t stack_size;
  size_t stack_alloc;

  size_t nsub;
  unsigned loop_slots;
  // Groups 1-9 still open: a back reference to them stands for its digit.
  bool group_open[10];
};

bool has(const compiler &c, reg_syntax_t bit) { return (c.syntax & bit) != 0; }

unsigned char translated(const compiler &c, unsigned char ch) {
  return c.buf->translate ? c.buf->translate[ch] : ch;
}

reg_errcode_t reserve(compiler &c, size_t extra) {
  regex_t *b = c.buf;
  size_t need = b->used + extra;
  if (need > kProgramMax)
    return REG_ESIZE;
  if (need <= b->allocated && b->program)
    return REG_NOERROR;
  size_t n = b->allocated ? b->allocated : 32;
  while (n < need)
    n *= 2;
  if (n > kProgramMax)
    n = kProgramMax;
  void *grown = realloc(b->program, n);
  if (!grown)
    return REG_ESPACE;
  b->program = static_cast<unsigned char *>(grown);
  b->allocated = n;
  return REG_NOERROR;
}

reg_errcode_t emit(compiler &c, const unsigned char *bytes, size_t n) {
  if (reg_errcode_t e = reserve(c, n))
    return e;
  memcpy(c.buf->program + c.buf->used, bytes, n);
  c.buf->used += n;
  return REG_NOERROR;
}

reg_errcode_t insert(compiler &c, size_t at, const unsigned char *bytes, size_t n) {
  if (reg_errcode_t e = reserve(c, n))
    return e;
  unsigned char *prog = c.buf->program;
  memmove(prog + at + n, prog + at, c.buf->used - at);
  memcpy(prog + at, bytes, n);
  c.buf->used += n;
  return REG_NOERROR;
}

// Aims the jump instruction at AT to TARGET.
void set_jump(unsigned char *prog, size_t at, size_t target) {
  size_t end = at + re_op_size(prog + at);
  size_t operand =
      (prog[at] == OP_STAR_BACK || prog[at] == OP_PLUS_BACK) ? at + 3 : at + 1;
  write_s32(prog + operand,
            static_cast<int32_t>(static_cast<long>(target) - static_cast<long>(end)));
}

// Aims every pending alternative-ending jump of this level at the end.
void aim_alternative_jumps(compiler &c) {
  for (long at = c.fixup_alt_jump; at != kNone;) {
    long previous = read_s32(c.buf->program + at + 1);
    set_jump(c.buf->program, static_cast<size_t>(at), c.buf->used);
    at = previous;
  }
  c.fixup_alt_jump = kNone;
}

void begin_atom(compiler &c, bool nullable) {
  c.prefix_nullable = c.prefix_nullable && c.last_nullable;
  c.last_nullable = nullable;
  c.pending_exact = kNone;
  c.last_loop = LOOP_NONE;
  c.last_inner_count = 0;
}

reg_errcode_t zero_width(compiler &c, re_opcode op) {
  begin_atom(c, true);
  c.laststart = kNone;
  unsigned char b = op;
  return emit(c, &b, 1);
}

// Whether a repetition operator comes next: a literal before one must stay
// an atom of its own.
bool repetition_follows(const compiler &c) {
  const unsigned char *p = c.p;
  if (p == c.pend)
    return false;
  bool escaped_next = p + 1 < c.pend && p[0] == '\\';
  if (p[0] == '*')
    return true;
  if (!has(c, RE_LIMITED_OPS)) {
    if (!has(c, RE_BK_PLUS_QM) && (p[0] == '+' || p[0] == '?'))
      return true;
    if (has(c, RE_BK_PLUS_QM) && escaped_next && (p[1] == '+' || p[1] == '?'))
      return true;
  }
  if (has(c, RE_INTERVALS)) {
    if (has(c, RE_NO_BK_BRACES) ? p[0] == '{' : escaped_next && p[1] == '{')
      return true;
  }
  return false;
}

reg_errcode_t literal(compiler &c, unsigned char ch) {
  unsigned char t = translated(c, ch);
  regex_t *b = c.buf;
  if (c.pending_exact != kNone && b->program[c.pending_exact + 1] < 255 &&
      !repetition_follows(c)) {
    if (reg_errcode_t e = emit(c, &t, 1))
      return e;
    b->program[c.pending_exact + 1]++;
    return REG_NOERROR;
  }
  begin_atom(c, false);
  c.laststart = c.pending_exact = static_cast<long>(b->used);
  unsigned char code[3] = {OP_EXACT, 1, t};
  return emit(c, code, 3);
}

reg_errcode_t new_loop_slot(compiler &c, unsigned *slot) {
  if (c.loop_slots >= kNoLoopSlot)
    return REG_ESIZE;
  *slot = c.loop_slots++;
  return REG_NOERROR;
}

// FRAG (from START to the end) repeated any number of times. A loop whose
// body can match empty checks that each iteration moved on.
reg_errcode_t emit_star(compiler &c, size_t start, bool body_nullable) {
  unsigned slot = kNoLoopSlot;
  unsigned char head[8] = {OP_ON_FAILURE_JUMP, 0, 0, 0, 0, OP_LOOP_MARK, 0, 0};
  size_t head_len = 5;
  if (body_nullable) {
    if (reg_errcode_t e = new_loop_slot(c, &slot))
      return e;
    write_u16(head + 6, slot);
    head_len = 8;
  }
  if (reg_errcode_t e = insert(c, start, head, head_len))
    return e;
  unsigned char back[7] = {OP_STAR_BACK};
  write_u16(back + 1, slot);
  size_t back_at = c.buf->used;
  if (reg_errcode_t e = emit(c, back, 7))
    return e;
  set_jump(c.buf->program, back_at, start);
  set_jump(c.buf->program, start, c.buf->used);
  return REG_NOERROR;
}

reg_errcode_t emit_plus(compiler &c, size_t start, bool body_nullable) {
  unsigned slot = kNoLoopSlot;
  if (body_nullable) {
    if (reg_errcode_t e = new_loop_slot(c, &slot))
      return e;
    unsigned char mark[3] = {OP_LOOP_MARK};
    write_u16(mark + 1, slot);
    if (reg_errcode_t e = insert(c, start, mark, 3))
      return e;
  }
  unsigned char back[7] = {OP_PLUS_BACK};
  write_u16(back + 1, slot);
  size_t back_at = c.buf->used;
  if (reg_errcode_t e = emit(c, back, 7))
    return e;
  set_jump(c.buf->program, back_at, start);
  return REG_NOERROR;
}

// Bounded repetition of a fragment that is not a single byte: MIN copies,
// then either a loop or MAX - MIN nested optional copies. As in a loop, an
// optional pass after an earlier one may not match empty: when the body
// can, such a copy is marked at its start and checked at its end.
reg_errcode_t emit_copies(compiler &c, size_t start, unsigned min, unsigned max,
                          bool body_nullable) {
  regex_t *b = c.buf;
  size_t len = b->used - start;
  bool checked = body_nullable && max != kRepeatUnbounded && max > 1;
  size_t size = max == kRepeatUnbounded
                    ? (min - 1) * len + len + 7 + (body_nullable ? 3 : 0)
                    : min * len + (max - min) * (len + 5 + (checked ? 6 : 0)) -
                          (checked && min == 0 ? 6 : 0);
  if (start + size > kProgramMax)
    return REG_ESIZE;
  unsigned slot = kNoLoopSlot;
  if (checked) {
    if (reg_errcode_t e = new_loop_slot(c, &slot))
      return e;
  }
  unsigned char *frag = static_cast<unsigned char *>(malloc(len));
  if (!frag)
    return REG_ESPACE;
  memcpy(frag, b->program + start, len);
  b->used = start;
  reg_errcode_t e = reserve(c, size);
  unsigned copies = max == kRepeatUnbounded ? min - 1 : min;
  for (unsigned i = 0; !e && i < copies; i++)
    e = emit(c, frag, len);
  if (!e && max == kRepeatUnbounded) {
    size_t loop_start = b->used;
    e = emit(c, frag, len);
    if (!e)
      e = emit_plus(c, loop_start, body_nullable);
  } else if (!e) {
    size_t first_option = b->used;
    unsigned char jump[5] = {OP_ON_FAILURE_JUMP};
    unsigned char mark[3] = {OP_LOOP_MARK};
    unsigned char check[3] = {OP_PASS_CHECK};
    write_u16(mark + 1, slot);
    write_u16(check + 1, slot);
    // The first pass of all may match empty.
    auto check_pass = [&](unsigned i) { return checked && i > 0; };
    for (unsigned i = min; !e && i < max; i++) {
      e = emit(c, jump, 5);
      if (!e && check_pass(i))
        e = emit(c, mark, 3);
      if (!e)
        e = emit(c, frag, len);
      if (!e && check_pass(i))
        e = emit(c, check, 3);
    }
    size_t at = first_option;
    for (unsigned i = min; !e && i < max; i++) {
      set_jump(b->program, at, b->used);
      at += 5 + len + (check_pass(i) ? 6 : 0);
    }
  }
  free(frag);
  return e;
}

// Applies {MIN,MAX} (MAX kRepeatUnbounded for none) to the last atom.
reg_errcode_t apply_repeat(compiler &c, unsigned min, unsigned max) {
  c.pending_exact = kNone;
  size_t start = static_cast<size_t>(c.laststart);
  regex_t *b = c.buf;
  size_t len = b->used - start;
  bool body_nullable = c.last_nullable;
  c.last_nullable = body_nullable || min == 0;
  loop_kind loop = c.last_loop;
  c.last_loop = LOOP_NONE;
  if (max == 0) {
    b->used = start;
    return REG_NOERROR;
  }
  if (len == 0 || (min == 1 && max == 1)) {
    c.last_loop = loop;
    return REG_NOERROR;
  }
  if (is_single_byte_op(b->program + start) && re_op_size(b->program + start) == len) {
    unsigned char head[5] = {OP_REPEAT};
    write_u16(head + 1, min);
    write_u16(head + 3, max);
    return insert(c, start, head, 5);
  }
  // Repeating "x*" gives "x*" again, and repeating "x+" at least once or
  // possibly never gives "x+" or "x*": nested loops would only multiply the
  // ways to backtrack.
  unsigned char *op = b->program + start;
  if (op[0] == OP_REPEAT && re_op_size(op) == len &&
      read_u16(op + 3) == kRepeatUnbounded) {
    unsigned inner_min = read_u16(op + 1);
    if (inner_min == 0)
      return REG_NOERROR;
    if (inner_min == 1 && min <= 1) {
      write_u16(op + 1, min);
      return REG_NOERROR;
    }
  }
  // Likewise "(x*)*" is "x*", "(x+)+" is "x+" and "(x+)*" is "(x+)?".
  if (loop == LOOP_STAR || (loop == LOOP_PLUS && min == 1)) {
    c.last_loop = loop;
    return REG_NOERROR;
  }
  if (loop == LOOP_PLUS && min == 0)
    max = 1;
  // Each pass starts with the groups inside the repeated one unset, so that
  // they report what they matched in the last pass or nothing.
  if (c.last_inner_count > 0 && max > 1) {
    unsigned char clear[3] = {OP_CLEAR_GROUPS,
                              static_cast<unsigned char>(c.last_inner_first),
                              static_cast<unsigned char>(c.last_inner_count)};
    if (reg_errcode_t e = insert(c, start, clear, 3))
      return e;
  }
  if (max == kRepeatUnbounded && min == 0) {
    c.last_loop = LOOP_STAR;
    return emit_star(c, start, body_nullable);
  }
  if (max == kRepeatUnbounded && min == 1) {
    c.last_loop = LOOP_PLUS;
    return emit_plus(c, start, body_nullable);
  }
  if (min == 0 && max == 1) {
    unsigned char jump[5] = {OP_ON_FAILURE_JUMP};
    if (reg_errcode_t e = insert(c, start, jump, 5))
      return e;
    set_jump(b->program, start, b->used);
    return REG_NOERROR;
  }
  return emit_copies(c, start, min, max, body_nullable);
}

// A repetition operator OP ("*", "+", "?" or "{") with nothing before it:
// an error, an ordinary character, or (context-independent operators)
// nothing at all. Returns true when it was handled here.
bool repetition_without_atom(compiler &c, unsigned char op, reg_errcode_t *result) {
  if (c.laststart != kNone)
    return false;
  if (has(c, RE_CONTEXT_INVALID_OPS))
    *result = REG_BADRPT;
  else if (!has(c, RE_CONTEXT_INDEP_OPS))
    *result = literal(c, op);
  else
    return false;
  return true;
}

reg_errcode_t repetition(compiler &c, unsigned char op) {
  reg_errcode_t result;
  if (repetition_without_atom(c, op, &result))
    return result;
  if (c.laststart == kNone)
    return REG_NOERROR;
  switch (op) {
  case '*':
    return apply_repeat(c, 0, kRepeatUnbounded);
  case '+':
    return apply_repeat(c, 1, kRepeatUnbounded);
  default:
    return apply_repeat(c, 0, 1);
  }
}

// Reads a bound; TOO_BIG is set past RE_DUP_MAX. Returns -1 when there are
// no digits.
long read_bound(compiler &c, bool *too_big) {
  long n = -1;
  while (c.p < c.pend && *c.p >= '0' && *c.p <= '9') {
    n = (n < 0 ? 0 : n) * 10 + (*c.p++ - '0');
    if (n > RE_DUP_MAX) {
      *too_big = true;
      n = RE_DUP_MAX + 1;
    }
  }
  return n;
}

// C.P is just past the opening brace.
reg_errcode_t interval(compiler &c) {
  reg_errcode_t result;
  if (repetition_without_atom(c, '{', &result))
    return result;
  bool too_big = false;
  long min = read_bound(c, &too_big);
  long max = min;
  if (c.p == c.pend)
    return REG_EBRACE;
  if (*c.p == ',') {
    c.p++;
    max = read_bound(c, &too_big);
    if (max < 0)
      max = kRepeatUnbounded;
  }
  if (has(c, RE_NO_BK_BRACES)) {
    if (c.p == c.pend)
      return REG_EBRACE;
    if (*c.p++ != '}')
      return REG_BADBR;
  } else {
    if (c.p == c.pend || (c.p[0] == '\\' && c.p + 1 == c.pend))
      return REG_EBRACE;
    if (c.p[0] != '\\' || c.p[1] != '}')
      return REG_BADBR;
    c.p += 2;
  }
  if (min < 0 || too_big || (max != kRepeatUnbounded && max < min))
    return REG_BADBR;
  if (c.laststart == kNone)
    return REG_NOERROR;
  return apply_repeat(c, static_cast<unsigned>(min), static_cast<unsigned>(max));
}

reg_errcode_t open_group(compiler &c) {
  if (c.stack_size == c.stack_alloc) {
    size_t n = c.stack_alloc ? c.stack_alloc * 2 : 32;
    void *grown = realloc(c.stack, n * sizeof(group_entry));
    if (!grown)
      return REG_ESPACE;
    c.stack = static_cast<group_entry *>(grown);
    c.stack_alloc = n;
  }
  size_t regnum = ++c.nsub;
  c.stack[c.stack_size++] = {c.begalt,
                             c.fixup_alt_jump,
                             c.buf->used,
                             regnum,
                             c.prefix_nullable && c.last_nullable,
                             c.alt_nullable};
  if (regnum <= kMaxRecordedGroups) {
    unsigned char code[2] = {OP_START_GROUP, static_cast<unsigned char>(regnum)};
    if (reg_errcode_t e = emit(c, code, 2))
      return e;
  }
  if (regnum < 10)
    c.group_open[regnum] = true;
  c.begalt = c.buf->used;
  c.fixup_alt_jump = kNone;
  c.laststart = kNone;
  c.pending_exact = kNone;
  c.context_start = true;
  c.prefix_nullable = c.last_nullable = true;
  c.alt_nullable = false;
  return REG_NOERROR;
}

reg_errcode_t close_group(compiler &c) {
  if (c.stack_size == 0)
    return has(c, RE_UNMATCHED_RIGHT_PAREN_ORD) ? literal(c, ')') : REG_ERPAREN;
  aim_alternative_jumps(c);
  bool group_nullable = c.alt_nullable || (c.prefix_nullable && c.last_nullable);
  group_entry g = c.stack[--c.stack_size];
  if (g.regnum <= kMaxRecordedGroups) {
    unsigned char code[2] = {OP_END_GROUP, static_cast<unsigned char>(g.regnum)};
    if (reg_errcode_t e = emit(c, code, 2))
      return e;
  }
  if (g.regnum < 10)
    c.group_open[g.regnum] = false;
  size_t last_recorded = c.nsub < kMaxRecordedGroups ? c.nsub : kMaxRecordedGroups;
  c.last_inner_first = static_cast<unsigned>(g.regnum + 1);
  c.last_inner_count =
      last_recorded > g.regnum ? static_cast<unsigned>(last_recorded - g.regnum) : 0;
  c.begalt = g.begalt;
  c.fixup_alt_jump = g.fixup_alt_jump;
  c.laststart = static_cast<long>(g.group_start);
  c.pending_exact = kNone;
  c.last_loop = LOOP_NONE;
  c.prefix_nullable = g.prefix_nullable;
  c.last_nullable = group_nullable;
  c.alt_nullable = g.alt_nullable;
  return REG_NOERROR;
}

// The alternative so far is tried first; on failure, what follows. Each
// alternative ends with a jump that is aimed past the group when it closes;
// until then the jumps form a list through their operands, newest first.
reg_errcode_t alternation(compiler &c) {
  c.alt_nullable = c.alt_nullable || (c.prefix_nullable && c.last_nullable);
  unsigned char jump[5] = {OP_ON_FAILURE_JUMP};
  if (reg_errcode_t e = insert(c, c.begalt, jump, 5))
    return e;
  regex_t *b = c.buf;
  jump[0] = OP_JUMP;
  write_s32(jump + 1, static_cast<int32_t>(c.fixup_alt_jump));
  c.fixup_alt_jump = static_cast<long>(b->used);
  if (reg_errcode_t e = emit(c, jump, 5))
    return e;
  set_jump(b->program, c.begalt, b->used);
  c.begalt = b->used;
  c.laststart = kNone;
  c.pending_exact = kNone;
  c.context_start = true;
  c.prefix_nullable = c.last_nullable = true;
  return REG_NOERROR;
}

reg_errcode_t back_reference(compiler &c, unsigned char digit) {
  unsigned n = digit - '0';
  if (n > c.nsub)
    return REG_ESUBREG;
  if (c.group_open[n])
    return literal(c, digit);
  begin_atom(c, true);
  c.laststart = static_cast<long>(c.buf->used);
  unsigned char code[2] = {OP_BACKREF, static_cast<unsigned char>(n)};
  return emit(c, code, 2);
}

reg_errcode_t single_byte_atom(compiler &c, const unsigned char *code, size_t n) {
  begin_atom(c, false);
  c.laststart = static_cast<long>(c.buf->used);
  return emit(c, code, n);
}

// Whether a "$" here ends its context: the pattern, a group or an
// alternative.
bool at_context_end(const compiler &c) {
  const unsigned char *p = c.p;
  if (p == c.pend)
    return true;
  bool escaped_next = p + 1 < c.pend && p[0] == '\\';
  if (has(c, RE_NO_BK_PARENS) ? p[0] == ')' : escaped_next && p[1] == ')')
    return true;
  if (!has(c, RE_LIMITED_OPS) &&
      (has(c, RE_NO_BK_VBAR) ? p[0] == '|' : escaped_next && p[1] == '|'))
    return true;
  return has(c, RE_NEWLINE_ALT) && p[0] == '\n';
}

// ---- Bracket expressions ----

enum element_kind { ELEM_BYTE, ELEM_COLLATING, ELEM_EQUIVALENCE, ELEM_CLASS };

struct bracket_element {
  element_kind kind;
  unsigned char byte;
  int (*is_member)(int);
};

struct class_name {
  const char *name;
  int (*is_member)(int);
};

const class_name kClasses[] = {
    {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
    {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
    {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
};

// Finds DELIM followed by "]" from C.P; returns its position or null.
const unsigned char *find_bracket_close(const compiler &c, unsigned char delim) {
  for (const unsigned char *q = c.p; q + 1 < c.pend; q++)
    if (q[0] == delim && q[1] == ']')
      return q;
  return nullptr;
}

// C.P is at the element's first byte, which exists.
reg_errcode_t bracket_element_at(compiler &c, bracket_element *e) {
  unsigned char ch = *c.p++;
  e->kind = ELEM_BYTE;
  e->byte = ch;
  if (ch == '\\' && has(c, RE_BACKSLASH_ESCAPE_IN_LISTS)) {
    if (c.p == c.pend)
      return REG_EBRACK;
    e->byte = *c.p++;
    return REG_NOERROR;
  }
  if (ch != '[' || c.p == c.pend)
    return REG_NOERROR;
  unsigned char delim = *c.p;
  if (!(delim == '.' || delim == '=' || (delim == ':' && has(c, RE_CHAR_CLASSES))))
    return REG_NOERROR;
  c.p++;
  const unsigned char *close = find_bracket_close(c, delim);
  if (!close)
    return REG_EBRACK;
  size_t len = static_cast<size_t>(close - c.p);
  const unsigned char *name = c.p;
  c.p = close + 2;
  if (delim == ':') {
    for (const class_name &k : kClasses) {
      if (strlen(k.name) == len && memcmp(k.name, name, len) == 0) {
        e->kind = ELEM_CLASS;
        e->is_member = k.is_member;
        return REG_NOERROR;
      }
    }
    return REG_ECTYPE;
  }
  if (len != 1)
    return REG_ECOLLATE;
  e->kind = delim == '.' ? ELEM_COLLATING : ELEM_EQUIVALENCE;
  e->byte = name[0];
  return REG_NOERROR;
}

reg_errcode_t bracket(compiler &c) {
  unsigned char set[32] = {};
  bool negate = false;
  if (c.p < c.pend && *c.p == '^') {
    negate = true;
    c.p++;
  }
  for (bool first = true;; first = false) {
    if (c.p == c.pend)
      return REG_EBRACK;
    if (*c.p == ']' && !first) {
      c.p++;
      break;
    }
    bool bare_hyphen = *c.p == '-';
    bracket_element lo;
    if (reg_errcode_t e = bracket_element_at(c, &lo))
      return e;
    if (c.p == c.pend)
      return REG_EBRACK;
    bool range = c.p[0] == '-' && c.p + 1 < c.pend && c.p[1] != ']';
    // A hyphen neither first, last nor a range end is not an element.
    if (bare_hyphen && lo.kind == ELEM_BYTE && !first && *c.p != ']' && !range)
      return REG_ERANGE;
    if (!range) {
      if (lo.kind == ELEM_CLASS) {
        for (int ch = 0; ch < 256; ch++)
          if (lo.is_member(ch))
            set_add(set, translated(c, static_cast<unsigned char>(ch)));
      } else {
        set_add(set, translated(c, lo.byte));
      }
      continue;
    }
    c.p++;
    bracket_element hi;
    if (reg_errcode_t e = bracket_element_at(c, &hi))
      return e;
    if (lo.kind == ELEM_CLASS || lo.kind == ELEM_EQUIVALENCE || hi.kind == ELEM_CLASS ||
        hi.kind == ELEM_EQUIVALENCE)
      return REG_ERANGE;
    // The start byte counts as signed: from 128 up the range is empty.
    unsigned from = translated(c, lo.byte);
    unsigned to = translated(c, hi.byte);
    if (from >= 128 || to < from) {
      if (has(c, RE_NO_EMPTY_RANGES))
        return REG_ERANGE;
      continue;
    }
    for (unsigned ch = from; ch <= to; ch++)
      set_add(set, ch);
  }
  if (negate) {
    for (unsigned char &byte : set)
      byte = static_cast<unsigned char>(~byte);
    if (has(c, RE_HAT_LISTS_NOT_NEWLINE)) {
      unsigned nl = translated(c, '\n');
      set[nl >> 3] &= static_cast<unsigned char>(~(1u << (nl & 7)));
    }
  }
  unsigned char code[33] = {OP_SET};
  memcpy(code + 1, set, 32);
  return single_byte_atom(c, code, 33);
}

// ---- The main loop ----

reg_errcode_t escaped(compiler &c) {
  if (c.p == c.pend)
    return REG_EESCAPE;
  unsigned char ch = *c.p++;
  switch (ch) {
  case '(':
    return has(c, RE_NO_BK_PARENS) ? literal(c, ch) : open_group(c);
  case ')':
    return has(c, RE_NO_BK_PARENS) ? literal(c, ch) : close_group(c);
  case '|':
    return has(c, RE_NO_BK_VBAR) || has(c, RE_LIMITED_OPS) ? literal(c, ch)
                                                           : alternation(c);
  case '{':
    return has(c, RE_INTERVALS) && !has(c, RE_NO_BK_BRACES) ? interval(c)
                                                            : literal(c, ch);
  case '+':
  case '?':
    return has(c, RE_BK_PLUS_QM) && !has(c, RE_LIMITED_OPS) ? repetition(c, ch)
                                                            : literal(c, ch);
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7':
  case '8':
  case '9':
    return has(c, RE_NO_BK_REFS) ? literal(c, ch) : back_reference(c, ch);
  case 'w': {
    unsigned char op = OP_WORDCHAR;
    return single_byte_atom(c, &op, 1);
  }
  case 'W': {
    unsigned char op = OP_NOTWORDCHAR;
    return single_byte_atom(c, &op, 1);
  }
  case '<':
    return zero_width(c, OP_WORDBEG);
  case '>':
    return zero_width(c, OP_WORDEND);
  case 'b':
    return zero_width(c, OP_WORDBOUND);
  case 'B':
    return zero_width(c, OP_NOTWORDBOUND);
  case '`':
    return zero_width(c, OP_BEGBUF);
  case '\'':
    return zero_width(c, OP_ENDBUF);
  default:
    return literal(c, ch);
  }
}

reg_errcode_t token(compiler &c, bool context_start) {
  unsigned char ch = *c.p++;
  switch (ch) {
  case '^':
    if (context_start || has(c, RE_CONTEXT_INDEP_ANCHORS))
      return zero_width(c, OP_BEGLINE);
    return literal(c, ch);
  case '$':
    if (has(c, RE_CONTEXT_INDEP_ANCHORS) || at_context_end(c))
      return zero_width(c, OP_ENDLINE);
    return literal(c, ch);
  case '*':
    return repetition(c, ch);
  case '+':
  case '?':
    if (has(c, RE_BK_PLUS_QM) || has(c, RE_LIMITED_OPS))
      return literal(c, ch);
    return repetition(c, ch);
  case '{':
    return has(c, RE_INTERVALS) && has(c, RE_NO_BK_BRACES) ? interval(c) : literal(c, ch);
  case '(':
    return has(c, RE_NO_BK_PARENS) ? open_group(c) : literal(c, ch);
  case ')':
    return has(c, RE_NO_BK_PARENS) ? close_group(c) : literal(c, ch);
  case '|':
    return has(c, RE_NO_BK_VBAR) && !has(c, RE_LIMITED_OPS) ? alternation(c)
                                                            : literal(c, ch);
  case '\n':
    return has(c, RE_NEWLINE_ALT) ? alternation(c) : literal(c, ch);
  case '.': {
    unsigned char code[2] = {OP_ANY, 0};
    if (!has(c, RE_DOT_NEWLINE))
      code[1] |= ANY_NOT_NEWLINE;
    if (has(c, RE_DOT_NOT_NULL))
      code[1] |= ANY_NOT_NUL;
    return single_byte_atom(c, code, 2);
  }
  case '[':
    return bracket(c);
  case '\\':
    return escaped(c);
  default:
    return literal(c, ch);
  }
}

reg_errcode_t compile(compiler &c) {
  if (reg_errcode_t e = reserve(c, kProgramHeader))
    return e;
  c.buf->used = kProgramHeader;
  c.begalt = kProgramHeader;
  c.context_start = true;
  while (c.p < c.pend) {
    bool context_start = c.context_start;
    c.context_start = false;
    if (reg_errcode_t e = token(c, context_start))
      return e;
  }
  if (c.stack_size > 0)
    return REG_EPAREN;
  aim_alternative_jumps(c);
  write_u16(c.buf->program, c.loop_slots);
  return REG_NOERROR;
}

} // namespace

reg_errcode_t re_compile_internal(const char *pattern, size_t size, reg_syntax_t syntax,
                                  regex_t *buffer) {
  init_syntax_table();
  compiler c = {};
  c.p = reinterpret_cast<const unsigned char *>(pattern);
  c.pend = c.p + size;
  c.syntax = syntax;
  c.buf = buffer;
  c.laststart = c.pending_exact = c.fixup_alt_jump = kNone;
  c.prefix_nullable = c.last_nullable = true;
  buffer->used = 0;
  buffer->syntax = syntax;
  buffer->fastmap_accurate = 0;
  buffer->can_be_null = 0;
  buffer->not_bol = buffer->not_eol = 0;
  reg_errcode_t e = compile(c);
  free(c.stack);
  buffer->re_nsub = c.nsub;
  if (e)
    buffer->used = 0;
  return e;
}
