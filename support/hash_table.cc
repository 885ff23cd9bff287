// The out-of-line parts of the hash table template.
#include "support/hash_table.h"

#include <cstdio>

unsigned int hash_table_higher_prime_index(unsigned long n) {
  // A result of PRIME_TAB_SIZE means that n is above every prime in the table.
  unsigned int low = prime_tab_lower_bound(n);
  tolvar_assert(low != PRIME_TAB_SIZE);
  return low;
}

void hashtab_chk_error() {
  fprintf(stderr, "hash table checking failed: equal operator returns true for a pair "
                  "of values with a different hash value\n");
  // Aborts after the message, so this never returns, as its declaration requires.
  tolvar_unreachable();
}
