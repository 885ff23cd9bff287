// Object stacks: set-up, chunk growth, freeing and the queries over chunks.
#include "support/obstack.h"

#include <cstdio>
#include <cstdlib>

#include "support/alloc.h"
#include "support/fancy_abort.h"

namespace {

const size_t default_chunk_size = 4072;
const size_t default_alignment = 8;

[[noreturn]] void print_and_abort() {
  fprintf(stderr, "%s\n", "memory exhausted");
  exit(1);
}

// The first address after the chunk's header that is a multiple of the
// alignment.
char *first_object(const obstack *h, obstack_block *chunk) {
  char *after_header = reinterpret_cast<char *>(chunk) + sizeof(obstack_block);
  return after_header +
         ((0 - reinterpret_cast<uintptr_t>(after_header)) & h->alignment_mask);
}

[[noreturn]] void fail_allocation(obstack *h) {
  h->alloc_failed = 1;
  quenn::obstack_alloc_failed_handler();
  // The handler must not return: there is no chunk to go on with.
  tolvar_unreachable();
}

obstack_block *call_chunkfun(obstack *h, size_t size) {
  void *block =
      h->use_extra_arg ? h->chunkfun.extra(h->extra_arg, size) : h->chunkfun.plain(size);
  if (block == nullptr)
    fail_allocation(h);
  return static_cast<obstack_block *>(block);
}

void call_freefun(obstack *h, obstack_block *block) {
  if (h->use_extra_arg)
    h->freefun.extra(h->extra_arg, block);
  else
    h->freefun.plain(block);
}

bool chunk_holds(const obstack_block *chunk, const void *obj) {
  uintptr_t at = reinterpret_cast<uintptr_t>(obj);
  return reinterpret_cast<uintptr_t>(chunk) < at &&
         at <= reinterpret_cast<uintptr_t>(chunk->limit);
}

// TAKE_CHUNK false leaves the obstack without a chunk, as freeing it whole
// does: the first object that needs room takes one.
int begin_common(obstack *h, size_t size, size_t alignment, bool take_chunk) {
  if (alignment == 0)
    alignment = default_alignment;
  tolvar_assert((alignment & (alignment - 1)) == 0);
  if (size == 0)
    size = default_chunk_size;
  h->chunk_size = size;
  h->alignment_mask = alignment - 1;
  h->maybe_empty_object = 0;
  h->alloc_failed = 0;
  if (!take_chunk) {
    h->chunk = nullptr;
    h->object_base = h->next_free = h->chunk_limit = nullptr;
    return 1;
  }
  // A chunk too small for its header and the alignment padding would put
  // the first object past its end.
  size_t minimum = sizeof(obstack_block) + h->alignment_mask;
  if (size < minimum)
    size = minimum;
  obstack_block *chunk = call_chunkfun(h, size);
  h->chunk = chunk;
  h->object_base = h->next_free = first_object(h, chunk);
  h->chunk_limit = chunk->limit = reinterpret_cast<char *>(chunk) + size;
  chunk->prev = nullptr;
  return 1;
}

// With allocation functions that take no extra argument.
int begin_plain(obstack *h, size_t size, size_t alignment, void *(*chunkfun)(size_t),
                void (*freefun)(void *), bool take_chunk) {
  h->chunkfun.plain = chunkfun;
  h->freefun.plain = freefun;
  h->extra_arg = nullptr;
  h->use_extra_arg = 0;
  return begin_common(h, size, alignment, take_chunk);
}

} // namespace

namespace quenn {

void (*obstack_alloc_failed_handler)(void) = print_and_abort;

int _obstack_begin(obstack *h, size_t size, size_t alignment, void *(*chunkfun)(size_t),
                   void (*freefun)(void *)) {
  return begin_plain(h, size, alignment, chunkfun, freefun, true);
}

int _obstack_begin_1(obstack *h, size_t size, size_t alignment,
                     void *(*chunkfun)(void *, size_t), void (*freefun)(void *, void *),
                     void *arg) {
  h->chunkfun.extra = chunkfun;
  h->freefun.extra = freefun;
  h->extra_arg = arg;
  h->use_extra_arg = 1;
  return begin_common(h, size, alignment, true);
}

// The new chunk gets an eighth of the object and 100 bytes beyond what is
// needed, so that growing one large object costs amortised constant time;
// the 100 bytes also cover the header.
void _obstack_newchunk(obstack *h, size_t length) {
  size_t obj_size = static_cast<size_t>(h->next_free - h->object_base);
  size_t sum1, sum2, headroom;
  if (__builtin_add_overflow(obj_size, length, &sum1) ||
      __builtin_add_overflow(sum1, h->alignment_mask, &sum2) ||
      __builtin_add_overflow(obj_size / 8 + 100, sum2, &headroom))
    fail_allocation(h);
  size_t new_size = h->chunk_size;
  if (new_size < headroom)
    new_size = headroom;

  obstack_block *old_chunk = h->chunk;
  obstack_block *new_chunk = call_chunkfun(h, new_size);
  h->chunk = new_chunk;
  new_chunk->prev = old_chunk;
  new_chunk->limit = h->chunk_limit = reinterpret_cast<char *>(new_chunk) + new_size;

  char *object = first_object(h, new_chunk);
  if (obj_size != 0)
    memcpy(object, h->object_base, obj_size);

  // The old chunk held nothing but the object that just moved out of it.
  if (old_chunk != nullptr && !h->maybe_empty_object &&
      h->object_base == first_object(h, old_chunk)) {
    new_chunk->prev = old_chunk->prev;
    call_freefun(h, old_chunk);
  }
  h->object_base = object;
  h->next_free = object + obj_size;
  h->maybe_empty_object = 0;
}

void _obstack_free(obstack *h, void *obj) {
  obstack_block *chunk = h->chunk;
  while (chunk != nullptr && !chunk_holds(chunk, obj)) {
    obstack_block *prev = chunk->prev;
    call_freefun(h, chunk);
    chunk = prev;
    // obj may be an empty object at the start of the chunk it lands in.
    h->maybe_empty_object = 1;
  }
  if (chunk != nullptr) {
    h->object_base = h->next_free = static_cast<char *>(obj);
    h->chunk_limit = chunk->limit;
    h->chunk = chunk;
  } else if (obj != nullptr) {
    abort();
  } else {
    h->chunk = nullptr;
    h->object_base = h->next_free = h->chunk_limit = nullptr;
  }
}

bool _obstack_allocated_p(const obstack *h, const void *obj) {
  for (const obstack_block *chunk = h->chunk; chunk != nullptr; chunk = chunk->prev)
    if (chunk_holds(chunk, obj))
      return true;
  return false;
}

size_t _obstack_memory_used(const obstack *h) {
  size_t total = 0;
  for (const obstack_block *chunk = h->chunk; chunk != nullptr; chunk = chunk->prev)
    total += static_cast<size_t>(chunk->limit - reinterpret_cast<const char *>(chunk));
  return total;
}

} // namespace quenn

int obstack_specify_allocation_lazily(obstack *h, size_t size, size_t alignment,
                                      void *(*chunkfun)(size_t),
                                      void (*freefun)(void *)) {
  return begin_plain(h, size, alignment, chunkfun, freefun, false);
}

int obstack_init(obstack *h) { return quenn::_obstack_begin(h, 0, 0, xmalloc, free); }

int obstack_begin(obstack *h, size_t size) {
  return quenn::_obstack_begin(h, size, 0, xmalloc, free);
}
