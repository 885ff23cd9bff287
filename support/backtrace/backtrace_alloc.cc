// The backtrace reader's allocator: whole pages from mmap, recycled
// through a short free list, and growable vectors on top of it.
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "support/backtrace/backtrace_internal.h"
#include "support/pool_poison.h"

// Written into a free block itself.
struct backtrace_freelist_entry {
  // Links the free blocks with the newest at the head; add_to_freelist pushes there and
  // backtrace_alloc takes the first entry that is large enough.
  backtrace_freelist_entry *next;
  // Counts the whole block, header included; add_to_freelist leaks any block smaller than this
  // header.
  size_t size;
};

// Once the list holds this many entries, a new block is kept only by evicting a smaller one.
static const size_t freelist_max = 16;
// backtrace_free unmaps a block only from this size up, and only when both its address and its
// size are page-aligned.
static const size_t unmap_min = 65536;

// Rounds up to a multiple of 8 so split-off remainders stay 8-aligned: 13 becomes 16, and 16 stays
// 16.
static size_t round8(size_t size) { return (size + 7) & ~static_cast<size_t>(7); }

static bool take_lock(backtrace_state *state) {
  if (!state->threaded)
    return true;
  // A single exchange, not a spin: true only if the lock was free. Callers cope with failure by
  // skipping the free list.
  return __atomic_exchange_n(&state->lock_alloc, 1, __ATOMIC_ACQUIRE) == 0;
}

static void drop_lock(backtrace_state *state) {
  if (state->threaded)
    __atomic_store_n(&state->lock_alloc, 0, __ATOMIC_RELEASE);
}

// The list stays short: a full list drops its smallest entry (leaked) for
// a larger block, and blocks too small to hold an entry are leaked. The
// block comes poisoned; only an entry's header is made readable again.
static void add_to_freelist(backtrace_state *state, void *addr, size_t size) {
  if (size < sizeof(backtrace_freelist_entry))
    return;
  size_t count = 0;
  // Points at the link that refers to the smallest entry, so that entry can be unlinked without a
  // previous-node pointer.
  backtrace_freelist_entry **smallest = nullptr;
  for (backtrace_freelist_entry **pp = &state->freelist; *pp; pp = &(*pp)->next) {
    ++count;
    if (!smallest || (*pp)->size < (*smallest)->size)
      smallest = pp;
  }
  if (count >= freelist_max) {
    // A block no larger than the smallest listed one is leaked rather than displacing it.
    if (size <= (*smallest)->size)
      return;
    backtrace_freelist_entry *dropped = *smallest;
    *smallest = dropped->next;
    // The evicted header was readable while it was listed; it is poisoned again like the rest of
    // its block.
    pool_poison(dropped, sizeof *dropped);
  }
  pool_unpoison(addr, sizeof(backtrace_freelist_entry));
  backtrace_freelist_entry *entry = static_cast<backtrace_freelist_entry *>(addr);
  entry->next = state->freelist;
  entry->size = size;
  state->freelist = entry;
}

void *backtrace_alloc(backtrace_state *state, size_t size,
                      backtrace_fail_fn error_callback, void *data) {
  // If the lock is busy, the list is not searched and the request falls through to a fresh
  // mapping.
  if (take_lock(state)) {
    for (backtrace_freelist_entry **pp = &state->freelist; *pp; pp = &(*pp)->next) {
      // First fit: the first entry of at least size bytes is taken, not the closest in size.
      if ((*pp)->size < size)
        continue;
      backtrace_freelist_entry *entry = *pp;
      *pp = entry->next;
      size_t rounded = round8(size);
      // Read before the next line poisons the header, since the header's bytes become part of the
      // returned block.
      size_t entry_size = entry->size;
      pool_poison(entry, sizeof *entry);
      // The tail past the 8-rounded size goes back on the list: a 64-byte entry asked for 20 bytes
      // keeps 24 and lists the 40-byte rest.
      if (rounded < entry_size)
        add_to_freelist(state, reinterpret_cast<char *>(entry) + rounded,
                        entry_size - rounded);
      drop_lock(state);
      // Only the requested bytes are made readable, not the rounding slack.
      pool_unpoison(entry, size);
      return entry;
    }
    drop_lock(state);
  }

  size_t pagesize = getpagesize();
  // Rejects sizes whose rounding up to a whole page would wrap around.
  if (size > SIZE_MAX - pagesize) {
    if (error_callback)
      error_callback(data, "mmap", ENOMEM);
    return nullptr;
  }
  // Rounds up to whole pages, relying on pagesize being a power of two; with 4096-byte pages a
  // 100-byte request maps 4096.
  size_t asksize = (size + pagesize - 1) & ~(pagesize - 1);
  void *page =
      mmap(nullptr, asksize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    if (error_callback)
      error_callback(data, "mmap", errno);
    return nullptr;
  }
  size = round8(size);
  // The unused tail beyond the 8-rounded size goes to backtrace_free: for the 100-byte request,
  // 3992 bytes starting at offset 104.
  if (size < asksize)
    backtrace_free(state, static_cast<char *>(page) + size, asksize - size,
                   error_callback, data);
  return page;
}

void backtrace_free(backtrace_state *state, void *addr, size_t size,
                    backtrace_fail_fn error_callback, void *data) {
  size_t pagesize = getpagesize();
  // Only large, page-aligned blocks such as whole mappings are unmapped; a failed munmap falls
  // through to the free list.
  if (size >= unmap_min && (reinterpret_cast<uintptr_t>(addr) & (pagesize - 1)) == 0 &&
      (size & (pagesize - 1)) == 0) {
    // A later mapping at the same address must not find it poisoned.
    pool_unpoison(addr, size);
    if (munmap(addr, size) == 0)
      return;
  }
  // Whether listed or leaked, the block is nobody's now.
  pool_poison(addr, size);
  // Under contention the block is leaked rather than waited for.
  if (!take_lock(state))
    return;
  add_to_freelist(state, addr, size);
  drop_lock(state);
}

void *backtrace_vector_grow(backtrace_state *state, size_t size,
                            backtrace_fail_fn error_callback, void *data,
                            backtrace_vector *vec) {
  // New space is taken only when the request exceeds the spare capacity alc; otherwise the bytes
  // come from the current block.
  if (size > vec->alc) {
    size_t pagesize = getpagesize();
    // Caps both sizes so the growth arithmetic below cannot overflow.
    if (size > SIZE_MAX / 32 || vec->size > SIZE_MAX / 4) {
      error_callback(data, "mmap", ENOMEM);
      return nullptr;
    }
    size_t alc;
    // An empty vector starts at 16 times the request. Under a page, the new total doubles but
    // stops at one page; past that it doubles and rounds up to whole pages. With 4096-byte pages,
    // 3000 plus 100 gives 4096 and 5000 plus 100 gives 12288.
    if (vec->size == 0) {
      alc = 16 * size;
    } else {
      alc = vec->size + size;
      if (alc < pagesize) {
        alc *= 2;
        if (alc > pagesize)
          alc = pagesize;
      } else {
        alc *= 2;
        alc = (alc + pagesize - 1) & ~(pagesize - 1);
      }
    }
    void *base = backtrace_alloc(state, alc, error_callback, data);
    if (!base)
      return nullptr;
    if (vec->size > 0) {
      memcpy(base, vec->base, vec->size);
      // The old block's full extent is its used bytes plus its spare capacity.
      backtrace_free(state, vec->base, vec->size + vec->alc, error_callback, data);
    }
    vec->base = base;
    // alc counts only the spare bytes after the copied contents.
    vec->alc = alc - vec->size;
  }
  void *ret = static_cast<char *>(vec->base) + vec->size;
  vec->size += size;
  vec->alc -= size;
  return ret;
}

void *backtrace_vector_finish(backtrace_state *state, backtrace_vector *vec,
                              backtrace_fail_fn error_callback, void *data) {
  void *ret = vec->base;
  // base moves past the returned contents and alc is kept, so the next grow continues in the
  // remaining spare space of the same block.
  vec->base = static_cast<char *>(vec->base) + vec->size;
  vec->size = 0;
  return ret;
}

int backtrace_vector_release(backtrace_state *state, backtrace_vector *vec,
                             backtrace_fail_fn error_callback, void *data) {
  // Keeps the contents plus the padding to an 8-byte boundary and frees the rest: size 20 with alc
  // 100 keeps 24 bytes and frees 96.
  size_t aligned = round8(vec->size);
  size_t padding = aligned - vec->size;
  if (vec->alc > padding)
    backtrace_free(state, static_cast<char *>(vec->base) + aligned, vec->alc - padding,
                   error_callback, data);
  vec->alc = 0;
  if (vec->size == 0)
    vec->base = nullptr;
  return 1;
}
