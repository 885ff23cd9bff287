// The fastmap: which (translated) bytes can start a match, so that a search
// skips other start positions without entering the matcher.
#include "support/regex_internal.h"

#include <cstdlib>

namespace {

void mark(char *fastmap, const unsigned char *translate, unsigned raw) {
  fastmap[translate ? translate[raw] : raw] = 1;
}

// Marks the bytes the single-byte instruction at PC accepts.
void mark_single_byte(char *fastmap, const unsigned char *translate,
                      const unsigned char *pc) {
  switch (pc[0]) {
  case OP_EXACT:
    fastmap[pc[2]] = 1;
    break;
  case OP_ANY:
    for (unsigned c = 0; c < 256; c++) {
      if ((c == '\n' && (pc[1] & ANY_NOT_NEWLINE)) || (c == 0 && (pc[1] & ANY_NOT_NUL)))
        continue;
      mark(fastmap, translate, c);
    }
    break;
  case OP_SET:
    for (unsigned c = 0; c < 256; c++)
      if (set_has(pc + 1, c))
        fastmap[c] = 1;
    break;
  case OP_WORDCHAR:
  case OP_NOTWORDCHAR:
    for (unsigned c = 0; c < 256; c++)
      if (re_word_char(static_cast<unsigned char>(c)) == (pc[0] == OP_WORDCHAR))
        mark(fastmap, translate, c);
    break;
  default:
    break;
  }
}

} // namespace

// Walks every path from the program start to its first consuming
// instruction. A path that reaches the end without consuming, or a back
// reference (whose text is unknown), makes the pattern able to match empty.
int xre_compile_fastmap(regex_t *buffer) {
  char *fastmap = buffer->fastmap;
  if (!fastmap)
    return 0;
  const unsigned char *prog = buffer->program;
  size_t used = buffer->used;
  memset(fastmap, 0, 256);
  buffer->can_be_null = 0;
  if (used < kProgramHeader)
    return -2;
  // Each program byte is pushed at most once, so USED entries suffice.
  size_t *work = static_cast<size_t *>(malloc(used * sizeof(size_t)));
  unsigned char *seen = static_cast<unsigned char *>(calloc(used + 1, 1));
  if (!work || !seen) {
    free(work);
    free(seen);
    return -2;
  }
  size_t top = 0;
  work[top++] = kProgramHeader;
  seen[kProgramHeader] = 1;
  auto follow = [&](size_t pc) {
    if (!seen[pc]) {
      seen[pc] = 1;
      work[top++] = pc;
    }
  };
  while (top > 0) {
    size_t pc = work[--top];
    if (pc >= used) {
      buffer->can_be_null = 1;
      continue;
    }
    const unsigned char *op = prog + pc;
    size_t next = pc + re_op_size(op);
    switch (op[0]) {
    case OP_EXACT:
    case OP_ANY:
    case OP_SET:
    case OP_WORDCHAR:
    case OP_NOTWORDCHAR:
      mark_single_byte(fastmap, buffer->translate, op);
      break;
    case OP_REPEAT:
      mark_single_byte(fastmap, buffer->translate, op + 5);
      if (read_u16(op + 1) == 0)
        follow(next);
      break;
    case OP_BACKREF:
      memset(fastmap, 1, 256);
      buffer->can_be_null = 1;
      top = 0;
      break;
    case OP_JUMP:
      follow(next + read_s32(op + 1));
      break;
    case OP_ON_FAILURE_JUMP:
      follow(next + read_s32(op + 1));
      follow(next);
      break;
    case OP_STAR_BACK:
    case OP_PLUS_BACK:
      follow(next + read_s32(op + 3));
      follow(next);
      break;
    default:
      // Anchors, word assertions, group marks and loop marks consume nothing.
      follow(next);
      break;
    }
  }
  free(work);
  free(seen);
  buffer->fastmap_accurate = 1;
  return 0;
}
