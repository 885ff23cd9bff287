// A check that fails for any n but 0; the exit test expects it on line 5.
#include "support/fancy_abort.h"

void failing_check(int n) { tolvar_assert(n == 0); }
