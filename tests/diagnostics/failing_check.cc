// A check that fails for any n but 0; the exit test expects it on line 6.
#include "support/fancy_abort.h"

void failing_check(int n) {
  // The line of this check is part of the expected message.
  tolvar_assert(n == 0);
}
