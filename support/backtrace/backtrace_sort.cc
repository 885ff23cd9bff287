// The backtrace reader's sort: a quicksort that allocates nothing.
#include "support/backtrace/backtrace_internal.h"

static void swap_bytes(char *a, char *b, size_t size) {
  for (size_t i = 0; i < size; i++) {
    char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

void backtrace_qsort(void *basearg, size_t count, size_t size,
                     int (*compar)(const void *, const void *)) {
  char *base = static_cast<char *>(basearg);
  // Recursing only into the smaller side bounds the stack depth.
  while (count > 1) {
    // The middle element is moved to the front and serves as the pivot.
    swap_bytes(base, base + (count / 2) * size, size);
    size_t mid = 0;
    for (size_t i = 1; i < count; i++) {
      // An element below the pivot is packed into slots 1..mid.
      if (compar(base, base + i * size) > 0) {
        ++mid;
        if (i != mid)
          swap_bytes(base + mid * size, base + i * size, size);
      }
    }
    // This puts the pivot in slot mid, its final place.
    if (mid > 0)
      swap_bytes(base, base + mid * size, size);
    // Recurses into the smaller side and loops on the larger. With count 10 and mid 3, it recurses
    // on 3 elements and loops on the 6 after the pivot.
    if (2 * mid < count) {
      backtrace_qsort(base, mid, size, compar);
      base += (mid + 1) * size;
      count -= mid + 1;
    } else {
      backtrace_qsort(base + (mid + 1) * size, count - (mid + 1), size, compar);
      count = mid;
    }
  }
}
