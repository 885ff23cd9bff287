// Merge sort over sorting networks, for any element size, with an optional
// stable mode.
//
// Small runs are sorted by fixed compare-exchange networks that permute
// element pointers, and only then move the data; longer runs are split in
// halves and merged. Compare-exchanges and merge steps select by masks
// rather than branching on the comparator's answer.
#include "support/sort.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/alloc.h"

void (*tolvar_sort_heap_scratch_hook)(size_t bytes) = nullptr;

namespace {

struct sort_ctx {
  qsort_cmp_fn *cmp;
  char *out;   // where the current network writes
  size_t n;    // element count of the current network
  size_t size; // element size
  size_t nlim; // longest run sorted by a network: 5, or 3 when stable

  int compare(const char *a, const char *b) const { return cmp(a, b); }
};

struct sort_r_ctx {
  void *data;
  qsort_r_cmp_fn *cmp;
  char *out;
  size_t n;
  size_t size;
  size_t nlim;

  int compare(const char *a, const char *b) const { return cmp(a, b, data); }
};

// All ones when the comparator answered "less", else all zeros.
inline uintptr_t less_mask(int result) {
  return -static_cast<uintptr_t>(static_cast<unsigned>(result) >>
                                 (sizeof(int) * CHAR_BIT - 1));
}

inline char *select(uintptr_t mask, char *when_set, char *when_clear) {
  return reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(when_set) & mask) |
                                  (reinterpret_cast<uintptr_t>(when_clear) & ~mask));
}

// Orders e[i] and e[j] so that e[j] is not less than e[i]; equal elements
// stay where they are.
template <typename Ctx> inline void cmp_exchange(char **e, int i, int j, const Ctx *c) {
  char *a = e[i], *b = e[j];
  uintptr_t m = less_mask(c->compare(b, a));
  e[i] = select(m, b, a);
  e[j] = select(m, a, b);
}

// Copies the elements that e points to, in that order, to c->out. The
// output may be the very array the pointers refer to, so every element is
// read before any is written (a piece at a time for large elements).
template <typename Ctx> void place(char *const *e, const Ctx *c, bool same_array) {
  size_t n = c->n, size = c->size;
  if (size == 8) {
    uint64_t w[5];
    for (size_t k = 0; k < n; k++)
      memcpy(&w[k], e[k], 8);
    for (size_t k = 0; k < n; k++)
      memcpy(c->out + k * 8, &w[k], 8);
  } else if (size == 4) {
    uint32_t w[5];
    for (size_t k = 0; k < n; k++)
      memcpy(&w[k], e[k], 4);
    for (size_t k = 0; k < n; k++)
      memcpy(c->out + k * 4, &w[k], 4);
  } else if (!same_array) {
    for (size_t k = 0; k < n; k++)
      memcpy(c->out + k * size, e[k], size);
  } else {
    const size_t piece = 64;
    char buf[5 * piece];
    for (size_t off = 0; off < size; off += piece) {
      size_t len = size - off < piece ? size - off : piece;
      for (size_t k = 0; k < n; k++)
        memcpy(buf + k * piece, e[k] + off, len);
      for (size_t k = 0; k < n; k++)
        memcpy(c->out + k * size + off, buf + k * piece, len);
    }
  }
}

// Sorts c->n (at most 5) elements starting at in into c->out. The 2- and
// 3-element networks exchange only neighbours and so keep equal elements in
// order; the 4- and 5-element ones do not.
template <typename Ctx> void netsort(char *in, Ctx *c) {
  char *e[5];
  for (size_t k = 0; k < c->n; k++)
    e[k] = in + k * c->size;
  switch (c->n) {
  case 5:
    cmp_exchange(e, 0, 1, c);
    cmp_exchange(e, 3, 4, c);
    cmp_exchange(e, 2, 4, c);
    cmp_exchange(e, 2, 3, c);
    cmp_exchange(e, 0, 3, c);
    cmp_exchange(e, 1, 4, c);
    cmp_exchange(e, 0, 2, c);
    cmp_exchange(e, 1, 3, c);
    cmp_exchange(e, 1, 2, c);
    break;
  case 4:
    cmp_exchange(e, 0, 1, c);
    cmp_exchange(e, 2, 3, c);
    cmp_exchange(e, 0, 2, c);
    cmp_exchange(e, 1, 3, c);
    cmp_exchange(e, 1, 2, c);
    break;
  case 3:
    cmp_exchange(e, 0, 1, c);
    cmp_exchange(e, 1, 2, c);
    cmp_exchange(e, 0, 1, c);
    break;
  case 2:
    cmp_exchange(e, 0, 1, c);
    break;
  default:
    break;
  }
  place(e, c, in == c->out);
}

// Word-sized elements move as single words; a size of 0 stands for "any".
template <size_t Size> inline void copy_elem(char *dst, const char *src, size_t) {
  memcpy(dst, src, Size);
}
template <> inline void copy_elem<0>(char *dst, const char *src, size_t size) {
  memcpy(dst, src, size);
}

// Merges the sorted run l (nl elements) with the sorted run r (nr elements)
// that already sits at out + nl elements. A right element goes first only
// when strictly less, which keeps the merge stable. Once the left run is
// used up the rest of the right run is already in place.
template <typename Ctx, size_t Size>
void merge(char *l, size_t nl, char *r, size_t nr, char *out, const Ctx *c) {
  size_t size = c->size;
  char *lend = l + nl * size, *rend = r + nr * size, *o = out;
  do {
    uintptr_t m = less_mask(c->compare(r, l));
    copy_elem<Size>(o, select(m, r, l), size);
    r += size & m;
    l += size & ~m;
    o += size;
  } while (l != lend && r != rend);
  if (l != lend)
    memcpy(o, l, static_cast<size_t>(lend - l));
}

// Sorts n elements from in into out. When in and out are the same array,
// tmp must hold n / 2 elements; otherwise no scratch is needed.
template <typename Ctx> void mergesort(char *in, Ctx *c, size_t n, char *out, char *tmp) {
  if (n <= c->nlim) {
    c->out = out;
    c->n = n;
    netsort(in, c);
    return;
  }
  size_t size = c->size;
  size_t nl = n / 2, nr = n - nl;
  char *rin = in + nl * size, *rout = out + nl * size;
  mergesort(rin, c, nr, rout, tmp);
  char *left;
  if (in == out) {
    // The left half moves out of the way of the merge into the scratch.
    mergesort(in, c, nl, tmp, nullptr);
    left = tmp;
  } else {
    // The right half of the input has been consumed: it is the scratch.
    mergesort(in, c, nl, in, rin);
    left = in;
  }
  if (c->compare(rout, left + (nl - 1) * size) < 0) {
    switch (size) {
    case 8:
      merge<Ctx, 8>(left, nl, rout, nr, out, c);
      break;
    case 4:
      merge<Ctx, 4>(left, nl, rout, nr, out, c);
      break;
    default:
      merge<Ctx, 0>(left, nl, rout, nr, out, c);
      break;
    }
  } else {
    memcpy(out, left, nl * size);
  }
}

template <typename Ctx> void sort_top(void *vbase, size_t n, size_t size, Ctx *c) {
  if (n < 2)
    return;
  c->nlim = 5;
  if (size > SIZE_MAX / 2) {
    size = ~size;
    c->nlim = 3;
  }
  c->size = size;
  char *base = static_cast<char *>(vbase);
  alignas(std::max_align_t) char on_stack[256];
  size_t bytes = n / 2 * size;
  char *scratch = on_stack;
  if (bytes > sizeof on_stack) {
    if (tolvar_sort_heap_scratch_hook != nullptr)
      tolvar_sort_heap_scratch_hook(bytes);
    scratch = static_cast<char *>(xmalloc(bytes));
  }
  mergesort(base, c, n, base, scratch);
  if (scratch != on_stack)
    free(scratch);
}

} // namespace

void tolvar_qsort(void *base, size_t n, size_t size, qsort_cmp_fn *cmp) {
  sort_ctx c = {cmp, nullptr, 0, 0, 0};
  sort_top(base, n, size, &c);
}

void tolvar_sort_r(void *base, size_t n, size_t size, qsort_r_cmp_fn *cmp, void *data) {
  sort_r_ctx c = {data, cmp, nullptr, 0, 0, 0};
  sort_top(base, n, size, &c);
}

void tolvar_stablesort(void *base, size_t n, size_t size, qsort_cmp_fn *cmp) {
  tolvar_qsort(base, n, ~size, cmp);
}

void tolvar_stablesort_r(void *base, size_t n, size_t size, qsort_r_cmp_fn *cmp,
                         void *data) {
  tolvar_sort_r(base, n, ~size, cmp, data);
}
