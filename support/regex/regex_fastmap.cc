// The fastmap: which (translated) bytes can start a match, so that a search
// skips other start positions without entering the matcher.
#include "support/regex/regex_internal.h"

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

// Walks every path from FROM to its first consuming instruction. A path that
// reaches the end without consuming, or a back reference (whose text is
// unknown), makes the walk's result true: what follows FROM can match empty.
bool re_first_bytes(const unsigned char *prog, size_t used,
                    const unsigned char *translate, size_t from, char *map,
                    first_bytes_scratch &scratch, size_t *firsts, size_t *nfirsts) {
  uint32_t stamp = ++scratch.stamp;
  size_t *work = scratch.work;
  size_t top = 0;
  bool nullable = false;
  auto follow = [&](size_t pc) {
    if (scratch.seen[pc] != stamp) {
      scratch.seen[pc] = stamp;
      work[top++] = pc;
    }
  };
  follow(from);
  while (top > 0) {
    size_t pc = work[--top];
    if (pc >= used) {
      nullable = true;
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
      mark_single_byte(map, translate, op);
      if (firsts)
        firsts[(*nfirsts)++] = pc;
      break;
    case OP_REPEAT:
      mark_single_byte(map, translate, op + 5);
      if (firsts)
        firsts[(*nfirsts)++] = pc;
      if (read_u16(op + 1) == 0)
        follow(next);
      break;
    case OP_BACKREF:
      memset(map, 1, 256);
      if (firsts)
        *nfirsts = 0;
      return true;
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
  return nullable;
}

bool re_first_bytes_scratch(size_t used, first_bytes_scratch *scratch) {
  // Each program byte is pushed at most once, so USED entries suffice.
  scratch->work = static_cast<size_t *>(malloc((used + 1) * sizeof(size_t)));
  scratch->seen = static_cast<uint32_t *>(calloc(used + 1, sizeof(uint32_t)));
  scratch->stamp = 0;
  if (scratch->work && scratch->seen)
    return true;
  re_free_first_bytes_scratch(scratch);
  return false;
}

void re_free_first_bytes_scratch(first_bytes_scratch *scratch) {
  free(scratch->work);
  free(scratch->seen);
  scratch->work = nullptr;
  scratch->seen = nullptr;
}

int xre_compile_fastmap(regex_t *buffer) {
  char *fastmap = buffer->fastmap;
  if (!fastmap)
    return 0;
  memset(fastmap, 0, 256);
  buffer->can_be_null = 0;
  if (buffer->used < kProgramHeader)
    return -2;
  first_bytes_scratch scratch;
  if (!re_first_bytes_scratch(buffer->used, &scratch))
    return -2;
  buffer->can_be_null =
      re_first_bytes(buffer->program, buffer->used, buffer->translate, kProgramHeader,
                     fastmap, scratch, nullptr, nullptr);
  re_free_first_bytes_scratch(&scratch);
  buffer->fastmap_accurate = 1;
  return 0;
}
