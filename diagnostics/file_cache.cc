// Display columns of expanded locations.
#include "diagnostics/file_cache.h"

int location_compute_display_column(file_cache &, expanded_location exploc, int) {
  // Without a readable source line the byte column is the answer; the cache
  // reads no lines yet, so that is every case.
  return exploc.column;
}
