// The growth rule shared by every vector.
#include "support/vec.h"

#include <cstdint>

// Doubling while small keeps the first reallocations cheap; x1.5 beyond 16
// elements wastes less on long vectors while appends stay amortised constant.
unsigned vec_prefix::calculate_allocation_1(unsigned allocated, unsigned desired) {
  // Growing a block that still has room would be a caller's mistake.
  tolvar_assert(allocated < desired && desired <= max_allocated);
  uint64_t n;
  if (allocated == 0)
    n = 4;
  else if (allocated < 16)
    n = uint64_t{allocated} * 2;
  else
    n = uint64_t{allocated} * 3 / 2;
  if (n < desired)
    n = desired;
  if (n > max_allocated)
    n = max_allocated;
  return static_cast<unsigned>(n);
}
