// Memory blocks: requests are served from the free list when a block of a
// similar size is there, so a long run of alike requests allocates nothing.
#include "preprocessor/cpp_buff.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/symtab.h"
#include "support/alloc.h"
#include "support/pool_poison.h"

namespace {

// Smallest usable size of a new block; it also bounds how much bigger than asked a reused
// free-list block may be.
constexpr size_t MIN_BUFF_SIZE = 8000;

// The usable size is raised to at least MIN_BUFF_SIZE and rounded up to a multiple of 8, e.g. 100
// becomes 8000 and 8001 becomes 8008. The header follows the usable bytes in the same allocation,
// so base is the pointer to free and the header sits a multiple of 8 past it.
_cpp_buff *new_buff(size_t len) {
  if (len < MIN_BUFF_SIZE)
    len = MIN_BUFF_SIZE;
  len = (len + 7) & ~static_cast<size_t>(7);
  unsigned char *base = static_cast<unsigned char *>(xmalloc(len + sizeof(_cpp_buff)));
  _cpp_buff *result = reinterpret_cast<_cpp_buff *>(base + len);
  result->base = base;
  result->cur = base;
  result->limit = base + len;
  result->next = nullptr;
  return result;
}

// Size asked for when a block is outgrown: the extra bytes plus twice the room left, e.g. 50 extra
// with 100 left asks for 250, which new_buff raises to 8000.
size_t extended_size(const _cpp_buff *b, size_t min_extra) {
  return min_extra + 2 * BUFF_ROOM(b);
}

// Only the pool's head is tried. When SIZE exceeds its room, a block of at least SIZE is pushed in
// front, and the old head's leftover room is not used again. *POOL must already hold a block,
// since its room is read unconditionally.
unsigned char *pool_alloc(cpp_reader *pfile, _cpp_buff **pool, size_t size) {
  _cpp_buff *buff = *pool;
  if (size > BUFF_ROOM(buff)) {
    buff = _cpp_get_buff(pfile, size);
    buff->next = *pool;
    *pool = buff;
  }
  unsigned char *result = buff->cur;
  buff->cur += size;
  return result;
}

} // namespace

// First fit over the free list, taking a block from MIN_SIZE up to half again plus MIN_BUFF_SIZE
// (for 4000, 4000 to 14000 bytes). Walking by pointer-to-link lets the match be unlinked in place.
// A reused block restarts empty with its bytes unpoisoned, and without a match a new block is
// made.
_cpp_buff *_cpp_get_buff(cpp_reader *pfile, size_t min_size) {
  for (_cpp_buff **p = &pfile->free_buffs; *p; p = &(*p)->next) {
    size_t size = static_cast<size_t>((*p)->limit - (*p)->base);
    if (size >= min_size && size <= min_size * 3 / 2 + MIN_BUFF_SIZE) {
      _cpp_buff *result = *p;
      *p = result->next;
      result->next = nullptr;
      result->cur = result->base;
      pool_unpoison(result->base, size);
      return result;
    }
  }
  return new_buff(min_size);
}

// The headers stay readable for the free list's walk; the usable bytes
// before them are nobody's until the block is taken again.
void _cpp_release_buff(cpp_reader *pfile, _cpp_buff *chain) {
  // CHAIN must be non-null. Each block is poisoned while the walk finds the last link, so the
  // whole chain joins the front of the free list in one step.
  _cpp_buff *end = chain;
  for (;; end = end->next) {
    pool_poison(end->base, static_cast<size_t>(end->limit - end->base));
    if (!end->next)
      break;
  }
  end->next = pfile->free_buffs;
  pfile->free_buffs = chain;
}

void _cpp_extend_buff(cpp_reader *pfile, _cpp_buff **pchain, size_t min_extra) {
  _cpp_buff *old = *pchain;
  _cpp_buff *fresh = _cpp_get_buff(pfile, extended_size(old, min_extra));
  // Copies the bytes from cur to limit, which the caller may have begun writing past its committed
  // end. The new block's cur stays at base, and the old head remains second in the chain.
  memcpy(fresh->base, old->cur, BUFF_ROOM(old));
  fresh->next = old;
  *pchain = fresh;
}

_cpp_buff *_cpp_append_extend_buff(cpp_reader *pfile, _cpp_buff *block,
                                   size_t min_extra) {
  _cpp_buff *fresh = _cpp_get_buff(pfile, extended_size(block, min_extra));
  memcpy(fresh->base, block->cur, BUFF_ROOM(block));
  block->next = fresh;
  return fresh;
}

// The header lives inside its block's allocation, so next is read before base is freed.
void _cpp_free_buff(_cpp_buff *chain) {
  while (chain) {
    _cpp_buff *next = chain->next;
    free(chain->base);
    chain = next;
  }
}

// Bases come from the allocator and block sizes are multiples of 8, so results stay 8-aligned only
// while every request is a multiple of 8.
unsigned char *_cpp_aligned_alloc(cpp_reader *pfile, size_t size) {
  return pool_alloc(pfile, &pfile->a_buff, size);
}

unsigned char *_cpp_unaligned_alloc(cpp_reader *pfile, size_t size) {
  return pool_alloc(pfile, &pfile->u_buff, size);
}

// The bytes were built at cur without being claimed. With a make_string hook they are copied out
// and cur stays put, so the pool space is reused; otherwise cur advances and they stay in the
// pool.
void *_cpp_commit_buff(cpp_reader *pfile, size_t size) {
  unsigned char *start = pfile->a_buff->cur;
  if (pfile->hash_table->make_string) {
    void *copy = pfile->hash_table->make_string(size);
    memcpy(copy, start, size);
    return copy;
  }
  pfile->a_buff->cur += size;
  return start;
}

unsigned char *cpp_alloc_token_string(cpp_reader *pfile, const unsigned char *text,
                                      unsigned int len) {
  unsigned char *dest = _cpp_unaligned_alloc(pfile, len + 1);
  memcpy(dest, text, len);
  dest[len] = '\0';
  return dest;
}

// accum counts the bytes stored across first..last. With 10 bytes of room and 25 to add, 10 fill
// the old block and 15 go to a new block sized for 15, since the room left is then 0 and nothing
// is copied across.
void lit_accum::append(cpp_reader *pfile, const unsigned char *text, size_t len) {
  if (!last) {
    first = last = _cpp_get_buff(pfile, len);
  } else if (len > BUFF_ROOM(last)) {
    size_t room = BUFF_ROOM(last);
    memcpy(last->cur, text, room);
    last->cur += room;
    text += room;
    len -= room;
    accum += room;
    last = _cpp_append_extend_buff(pfile, last, len);
  }
  memcpy(last->cur, text, len);
  last->cur += len;
  accum += len;
}

void lit_accum::read_begin(cpp_reader *pfile) {
  if (!last)
    first = last = _cpp_get_buff(pfile, 4);
  else if (BUFF_ROOM(last) < 4)
    last = _cpp_append_extend_buff(pfile, last, 4);
  rpos = last->cur;
}

void lit_accum::create_literal2(cpp_reader *pfile, cpp_token *token,
                                const unsigned char *text1, unsigned int len1,
                                const unsigned char *text2, unsigned int len2,
                                cpp_ttype type) {
  // The spelling is each block's used bytes from first to last, then TEXT1 and TEXT2, so its
  // length relies on accum matching those used bytes; one more byte holds the NUL.
  size_t total = accum + len1 + len2;
  unsigned char *dest = _cpp_unaligned_alloc(pfile, total + 1);
  token->type = static_cast<unsigned char>(type);
  token->val.str.len = static_cast<unsigned int>(total);
  token->val.str.text = dest;
  for (_cpp_buff *b = first; b; b = b->next) {
    size_t n = static_cast<size_t>(b->cur - b->base);
    memcpy(dest, b->base, n);
    dest += n;
    // Blocks after last are not part of the literal.
    if (b == last)
      break;
  }
  memcpy(dest, text1, len1);
  dest += len1;
  if (len2)
    memcpy(dest, text2, len2);
  dest += len2;
  *dest = '\0';
}
