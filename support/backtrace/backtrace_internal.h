// The backtrace reader's state record, allocator, vectors, file views and
// sort, shared by its front, its DWARF reader and its Mach-O reader.
#ifndef SUPPORT_BACKTRACE_INTERNAL_H
#define SUPPORT_BACKTRACE_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "support/backtrace/backtrace.h"

typedef int (*backtrace_fileline_fn)(backtrace_state *state, uintptr_t pc,
                                     backtrace_frame_fn callback,
                                     backtrace_fail_fn error_callback, void *data);
typedef void (*backtrace_symbol_fn)(backtrace_state *state, uintptr_t pc,
                                    backtrace_syminfo_fn callback,
                                    backtrace_fail_fn error_callback, void *data);

struct backtrace_freelist_entry;

struct backtrace_state {
  const char *filename;
  int threaded;
  backtrace_fileline_fn fileline_fn;
  void *fileline_data;
  backtrace_symbol_fn syminfo_fn;
  void *syminfo_data;
  int fileline_initialization_failed;
  int lock_alloc;
  backtrace_freelist_entry *freelist;
};

// Allocation: whole pages from the system, recycled through a free list.
void *backtrace_alloc(backtrace_state *state, size_t size,
                      backtrace_fail_fn error_callback, void *data);
void backtrace_free(backtrace_state *state, void *addr, size_t size,
                    backtrace_fail_fn error_callback, void *data);

struct backtrace_vector {
  void *base;
  size_t size; // bytes in use
  size_t alc;  // bytes allocated behind them, not yet used
};
void *backtrace_vector_grow(backtrace_state *state, size_t size,
                            backtrace_fail_fn error_callback, void *data,
                            backtrace_vector *vec);
void *backtrace_vector_finish(backtrace_state *state, backtrace_vector *vec,
                              backtrace_fail_fn error_callback, void *data);
int backtrace_vector_release(backtrace_state *state, backtrace_vector *vec,
                             backtrace_fail_fn error_callback, void *data);

// Files and read-only views of them.
int backtrace_open(const char *filename, backtrace_fail_fn error_callback, void *data,
                   int *does_not_exist);
int backtrace_close(int descriptor, backtrace_fail_fn error_callback, void *data);
struct backtrace_view {
  const void *data;
  void *base;
  size_t len;
};
int backtrace_get_view(backtrace_state *state, int descriptor, off_t offset,
                       uint64_t size, backtrace_fail_fn error_callback, void *data,
                       backtrace_view *view);
void backtrace_release_view(backtrace_state *state, backtrace_view *view,
                            backtrace_fail_fn error_callback, void *data);

// An in-place sort that never allocates; not stable.
void backtrace_qsort(void *base, size_t count, size_t size,
                     int (*compar)(const void *, const void *));

// The DWARF sections of one image, in the reader's slot order.
enum dwarf_section {
  DEBUG_INFO,
  DEBUG_LINE,
  DEBUG_ABBREV,
  DEBUG_RANGES,
  DEBUG_STR,
  DEBUG_ADDR,
  DEBUG_STR_OFFSETS,
  DEBUG_LINE_STR,
  DEBUG_RNGLISTS,
  DEBUG_MAX
};
struct dwarf_sections {
  const unsigned char *data[DEBUG_MAX];
  size_t size[DEBUG_MAX];
};

struct dwarf_data;

// Registers one image's DWARF; stores the DWARF lookup in *fileline_fn.
int backtrace_dwarf_add(backtrace_state *state, uintptr_t base_address,
                        const dwarf_sections *sections, int is_bigendian,
                        dwarf_data *fileline_altlink, backtrace_fail_fn error_callback,
                        void *data, backtrace_fileline_fn *fileline_fn,
                        dwarf_data **fileline_entry);

// Appends an item (with a `next` link) at the tail of a list; a threaded
// state appends with compare-and-swap.
template <typename T> void backtrace_list_append(T **head, T *item, int threaded) {
  T **pp = head;
  if (!threaded) {
    while (*pp)
      pp = &(*pp)->next;
    *pp = item;
    return;
  }
  for (;;) {
    T *expected = nullptr;
    while (T *next = __atomic_load_n(pp, __ATOMIC_ACQUIRE))
      pp = &next->next;
    if (__atomic_compare_exchange_n(pp, &expected, item, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST))
      return;
  }
}

// Reads the images of the running program; owns the descriptor.
int backtrace_initialize(backtrace_state *state, const char *filename, int descriptor,
                         backtrace_fail_fn error_callback, void *data,
                         backtrace_fileline_fn *fileline_fn);

#endif
