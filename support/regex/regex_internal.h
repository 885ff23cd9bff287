// The regular-expression engine's byte program, shared by its compiler,
// fastmap builder and matcher.
#ifndef SUPPORT_REGEX_INTERNAL_H
#define SUPPORT_REGEX_INTERNAL_H

#include "support/regex/regex.h"

#include <cstdint>
#include <cstring>

// The program starts with a two-byte count of loop slots (see OP_LOOP_MARK);
// instructions follow. Running off the end of the program is success.
constexpr size_t kProgramHeader = 2;
constexpr size_t kProgramMax = 65536;
constexpr unsigned kMaxRecordedGroups = 255;
constexpr unsigned kNoLoopSlot = 0xffff;
constexpr unsigned kRepeatUnbounded = 0xffff;

// Operands follow the opcode byte. Jump offsets are signed 32-bit values
// relative to the end of their instruction, so code can be moved or copied.
enum re_opcode : unsigned char {
  OP_EXACT,           // n (1), n translated bytes
  OP_ANY,             // flags (1): ANY_*
  OP_SET,             // 32-byte bitmap over translated bytes
  OP_WORDCHAR,        //
  OP_NOTWORDCHAR,     //
  OP_BEGLINE,         //
  OP_ENDLINE,         //
  OP_BEGBUF,          //
  OP_ENDBUF,          //
  OP_WORDBEG,         //
  OP_WORDEND,         //
  OP_WORDBOUND,       //
  OP_NOTWORDBOUND,    //
  OP_START_GROUP,     // group (1)
  OP_END_GROUP,       // group (1)
  OP_BACKREF,         // group (1)
  OP_JUMP,            // offset (4)
  OP_ON_FAILURE_JUMP, // offset (4): try the next instruction, on failure the target
  OP_LOOP_MARK,       // slot (2): remember where this iteration began
  OP_STAR_BACK,       // slot (2), offset (4): jump back, unless the iteration was empty
  OP_PLUS_BACK,       // slot (2), offset (4): as OP_STAR_BACK, keeping a way out
  OP_REPEAT,          // min (2), max (2), one single-byte instruction
  OP_PASS_CHECK,      // slot (2): fail when the pass begun at the slot's mark was empty
  OP_CLEAR_GROUPS,    // first (1), count (1): a new pass of the group around them
};

enum { ANY_NOT_NEWLINE = 1, ANY_NOT_NUL = 2 };

namespace quenn {
// Which byte values are word characters; filled by the first compilation.
extern char re_syntax_table[256];
// The buffer of xre_comp and xre_exec.
extern regex_t re_comp_buf;
} // namespace quenn

inline bool re_word_char(unsigned char c) { return quenn::re_syntax_table[c] != 0; }

inline unsigned read_u16(const unsigned char *p) { return p[0] | (p[1] << 8); }
inline void write_u16(unsigned char *p, unsigned v) {
  p[0] = v & 0xff;
  p[1] = (v >> 8) & 0xff;
}
inline int32_t read_s32(const unsigned char *p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void write_s32(unsigned char *p, int32_t v) { memcpy(p, &v, 4); }

inline bool set_has(const unsigned char *bitmap, unsigned c) {
  return (bitmap[c >> 3] >> (c & 7)) & 1;
}
inline void set_add(unsigned char *bitmap, unsigned c) {
  bitmap[c >> 3] |= (unsigned char)(1u << (c & 7));
}

// Whether the instruction at PC matches exactly one byte (a REPEAT body).
inline bool is_single_byte_op(const unsigned char *pc) {
  switch (pc[0]) {
  case OP_EXACT:
    return pc[1] == 1;
  case OP_ANY:
  case OP_SET:
  case OP_WORDCHAR:
  case OP_NOTWORDCHAR:
    return true;
  default:
    return false;
  }
}

// A subject as the matcher sees it: one string, or two joined.
struct re_subject {
  const unsigned char *text;
  long size; // where "$" and the end-of-subject operator match
  long stop; // no byte at or past it is matched
  const unsigned char *translate;
  bool not_bol;
  bool not_eol;
  bool newline_anchor;
};

inline unsigned char re_translated(const re_subject &s, unsigned char c) {
  return s.translate ? s.translate[c] : c;
}

// Whether the single-byte instruction at OP accepts C.
inline bool re_byte_matches(const re_subject &s, const unsigned char *op,
                            unsigned char c) {
  switch (op[0]) {
  case OP_EXACT:
    return re_translated(s, c) == op[2];
  case OP_ANY:
    return !((c == '\n' && (op[1] & ANY_NOT_NEWLINE)) ||
             (c == 0 && (op[1] & ANY_NOT_NUL)));
  case OP_SET:
    return set_has(op + 1, re_translated(s, c));
  case OP_WORDCHAR:
    return re_word_char(c);
  case OP_NOTWORDCHAR:
    return !re_word_char(c);
  default:
    return false;
  }
}

// Whether the anchor or word assertion OPCODE holds at POS.
inline bool re_assertion_holds(const re_subject &s, unsigned char opcode, long pos) {
  const unsigned char *text = s.text;
  switch (opcode) {
  case OP_BEGLINE:
    return (pos == 0 && !s.not_bol) ||
           (s.newline_anchor && pos > 0 && text[pos - 1] == '\n');
  case OP_ENDLINE:
    return (pos == s.size && !s.not_eol) ||
           (s.newline_anchor && pos < s.size && text[pos] == '\n');
  case OP_BEGBUF:
    return pos == 0;
  case OP_ENDBUF:
    return pos == s.size;
  default: {
    bool before = pos > 0 && re_word_char(text[pos - 1]);
    bool after = pos < s.size && re_word_char(text[pos]);
    if (opcode == OP_WORDBEG)
      return after && !before;
    if (opcode == OP_WORDEND)
      return before && !after;
    return (before != after) == (opcode == OP_WORDBOUND);
  }
  }
}

// Length of the instruction at PC, operands included.
inline size_t re_op_size(const unsigned char *pc) {
  switch (pc[0]) {
  case OP_EXACT:
    return 2 + pc[1];
  case OP_ANY:
  case OP_START_GROUP:
  case OP_END_GROUP:
  case OP_BACKREF:
    return 2;
  case OP_SET:
    return 33;
  case OP_JUMP:
  case OP_ON_FAILURE_JUMP:
    return 5;
  case OP_LOOP_MARK:
  case OP_PASS_CHECK:
  case OP_CLEAR_GROUPS:
    return 3;
  case OP_STAR_BACK:
  case OP_PLUS_BACK:
    return 7;
  case OP_REPEAT:
    return 5 + re_op_size(pc + 5);
  default:
    return 1;
  }
}

// Compiles PATTERN into BUFFER's program with SYNTAX, using BUFFER's
// translation table. Sets used, syntax and re_nsub; clears the fastmap's
// accuracy and the matching-time flags other than newline-anchor.
reg_errcode_t re_compile_internal(const char *pattern, size_t size, reg_syntax_t syntax,
                                  regex_t *buffer);

// Working memory for re_first_bytes, reusable across walks.
struct first_bytes_scratch {
  size_t *work;
  uint32_t *seen;
  uint32_t stamp;
};
bool re_first_bytes_scratch(size_t used, first_bytes_scratch *scratch);
void re_free_first_bytes_scratch(first_bytes_scratch *scratch);

// Marks in MAP (256 bytes, translated values) every byte with which a match
// of the program from FROM can begin. Returns whether it can also succeed
// without consuming, or begin with a back reference. With FIRSTS (room for
// USED entries), the consuming instructions reached are listed there, their
// count in *NFIRSTS (0 when a back reference was reached).
bool re_first_bytes(const unsigned char *prog, size_t used,
                    const unsigned char *translate, size_t from, char *map,
                    first_bytes_scratch &scratch, size_t *firsts, size_t *nfirsts);

// Where the leftmost-longest match of the program lies, found by running
// it as a set of threads over the subject, one pass, without registers:
// from the start positions FIRST to LAST, those that NEXT_START (given
// CONTEXT) returns, the next one at or after a position, or -1. Sets
// *START to -1 when nothing matches. Returns false for a program with
// back references or too many states, or when memory ran out.
bool re_find_reach(const unsigned char *prog, size_t used, const re_subject &subject,
                   long first, long last, long (*next_start)(const void *, long),
                   const void *context, long *start, long *end);

#endif
