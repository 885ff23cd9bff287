// The diagnostics' cache of source files, read for quoting and columns.
#ifndef DIAGNOSTICS_FILE_CACHE_H
#define DIAGNOSTICS_FILE_CACHE_H

#include "preprocessor/line_map.h"

// Holds no files yet: no program of the system quotes source, and the
// reader comes with source quoting.
class file_cache {
public:
  file_cache() {}
  file_cache(const file_cache &) = delete;
  file_cache &operator=(const file_cache &) = delete;
};

// The display column of the expanded location under the tab stop.
int location_compute_display_column(file_cache &fc, expanded_location exploc,
                                    int tabstop);

#endif
