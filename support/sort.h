// The system's merge sort: the same order on every host, stable on request.
#ifndef SUPPORT_SORT_H
#define SUPPORT_SORT_H

#include <cstddef>

// A result counts as "less" exactly when it is negative.
typedef int qsort_cmp_fn(const void *, const void *);
typedef int qsort_r_cmp_fn(const void *, const void *, void *);

// Sorts n elements of the given size in place. A size whose top bit is set
// is the complement of the real size and asks for a stable sort.
void tolvar_qsort(void *base, size_t n, size_t size, qsort_cmp_fn *cmp);
// The same with a comparator that receives data as its third argument.
void tolvar_sort_r(void *base, size_t n, size_t size, qsort_r_cmp_fn *cmp, void *data);

// Stable forms: equal elements keep their order.
void tolvar_stablesort(void *base, size_t n, size_t size, qsort_cmp_fn *cmp);
void tolvar_stablesort_r(void *base, size_t n, size_t size, qsort_r_cmp_fn *cmp,
                         void *data);

// Test seam: when set, called with the size of every scratch block that a
// sort takes from the heap because it does not fit on the stack.
extern void (*tolvar_sort_heap_scratch_hook)(size_t bytes);

#endif
