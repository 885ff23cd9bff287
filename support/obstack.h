// Object stacks: variable-size objects grown at the top of large chunks and
// freed in bulk back to an earlier object.
#ifndef SUPPORT_OBSTACK_H
#define SUPPORT_OBSTACK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Header at the start of every chunk; objects follow it, aligned.
struct obstack_block {
  char *limit;         // address just after the chunk
  obstack_block *prev; // older chunk, null for the first
};

struct obstack {
  size_t chunk_size; // preferred size of a new chunk
  obstack_block *chunk;
  char *object_base; // start of the growing object
  char *next_free;   // first byte after the growing object
  char *chunk_limit; // end of the current chunk
  union {
    size_t i;
    void *p;
  } temp;
  size_t alignment_mask;
  union {
    void *(*plain)(size_t);
    void *(*extra)(void *, size_t);
  } chunkfun;
  union {
    void (*plain)(void *);
    void (*extra)(void *, void *);
  } freefun;
  void *extra_arg;
  unsigned use_extra_arg : 1;
  // The current chunk may hold a finished empty object at its start, so it
  // must stay when the growing object moves to a new chunk.
  unsigned maybe_empty_object : 1;
  unsigned alloc_failed : 1;
};

// These names are also exported by the C library; keeping ours in a
// namespace makes sure the program never binds to the library's versions.
namespace quenn {

int _obstack_begin(obstack *h, size_t size, size_t alignment, void *(*chunkfun)(size_t),
                   void (*freefun)(void *));
int _obstack_begin_1(obstack *h, size_t size, size_t alignment,
                     void *(*chunkfun)(void *, size_t), void (*freefun)(void *, void *),
                     void *arg);
// Moves the growing object to a new chunk with room for length more bytes.
void _obstack_newchunk(obstack *h, size_t length);
void _obstack_free(obstack *h, void *obj);
bool _obstack_allocated_p(const obstack *h, const void *obj);
size_t _obstack_memory_used(const obstack *h);

// Called when no chunk can be had; it must not return.
extern void (*obstack_alloc_failed_handler)(void);

} // namespace quenn

// Set-up with xmalloc and free as chunk functions; 0 means the default size.
int obstack_init(obstack *h);
int obstack_begin(obstack *h, size_t size);

inline int obstack_specify_allocation(obstack *h, size_t size, size_t alignment,
                                      void *(*chunkfun)(size_t),
                                      void (*freefun)(void *)) {
  return quenn::_obstack_begin(h, size, alignment, chunkfun, freefun);
}

// As obstack_specify_allocation, but the first chunk is taken only when an
// object first needs room, so an obstack that a run never uses costs it no
// memory (and no page touched at start-up). Until then the pointers are
// null: an empty object finished before that is null, and freeing back to
// it frees every chunk taken since.
int obstack_specify_allocation_lazily(obstack *h, size_t size, size_t alignment,
                                      void *(*chunkfun)(size_t), void (*freefun)(void *));

inline int obstack_specify_allocation_with_arg(obstack *h, size_t size, size_t alignment,
                                               void *(*chunkfun)(void *, size_t),
                                               void (*freefun)(void *, void *),
                                               void *arg) {
  return quenn::_obstack_begin_1(h, size, alignment, chunkfun, freefun, arg);
}

inline void *obstack_base(const obstack *h) { return h->object_base; }
inline void *obstack_next_free(const obstack *h) { return h->next_free; }
inline size_t obstack_chunk_size(const obstack *h) { return h->chunk_size; }
inline size_t obstack_object_size(const obstack *h) {
  return static_cast<size_t>(h->next_free - h->object_base);
}
inline size_t obstack_room(const obstack *h) {
  return static_cast<size_t>(h->chunk_limit - h->next_free);
}
inline size_t obstack_memory_used(const obstack *h) {
  return quenn::_obstack_memory_used(h);
}

inline void obstack_blank(obstack *h, size_t n) {
  if (obstack_room(h) < n)
    quenn::_obstack_newchunk(h, n);
  h->next_free += n;
}

inline void obstack_grow(obstack *h, const void *data, size_t n) {
  if (obstack_room(h) < n)
    quenn::_obstack_newchunk(h, n);
  if (n != 0)
    memcpy(h->next_free, data, n);
  h->next_free += n;
}

inline void obstack_grow0(obstack *h, const void *data, size_t n) {
  if (obstack_room(h) < n + 1)
    quenn::_obstack_newchunk(h, n + 1);
  if (n != 0)
    memcpy(h->next_free, data, n);
  h->next_free += n;
  *h->next_free++ = '\0';
}

inline void obstack_1grow(obstack *h, char c) {
  if (h->next_free == h->chunk_limit)
    quenn::_obstack_newchunk(h, 1);
  *h->next_free++ = c;
}

inline void *obstack_finish(obstack *h) {
  void *value = h->object_base;
  if (h->next_free == h->object_base)
    h->maybe_empty_object = 1;
  // Round up to the alignment, but never past the chunk: the next object
  // then finds no room and moves to a new chunk.
  size_t pad = (0 - reinterpret_cast<uintptr_t>(h->next_free)) & h->alignment_mask;
  if (pad > obstack_room(h))
    h->next_free = h->chunk_limit;
  else
    h->next_free += pad;
  h->object_base = h->next_free;
  return value;
}

inline void *obstack_alloc(obstack *h, size_t n) {
  obstack_blank(h, n);
  return obstack_finish(h);
}

inline void *obstack_copy(obstack *h, const void *data, size_t n) {
  obstack_grow(h, data, n);
  return obstack_finish(h);
}

inline void *obstack_copy0(obstack *h, const void *data, size_t n) {
  obstack_grow0(h, data, n);
  return obstack_finish(h);
}

// Frees obj and everything allocated after it; null frees the whole obstack.
inline void obstack_free(obstack *h, void *obj) {
  uintptr_t at = reinterpret_cast<uintptr_t>(obj);
  if (reinterpret_cast<uintptr_t>(h->chunk) < at &&
      at < reinterpret_cast<uintptr_t>(h->chunk_limit))
    h->object_base = h->next_free = static_cast<char *>(obj);
  else
    quenn::_obstack_free(h, obj);
}

#endif
