// The C personality of tolvar: a C compilation needs nothing beyond the
// link spec, so every hook leaves the command line as it is.
#include "driver/personality.h"

int lang_specific_extra_outfiles = 0;

void lang_specific_driver(cl_decoded_option **options, unsigned *count,
                          int *added_libraries) {
  (void)options;
  (void)count;
  (void)added_libraries;
}

int lang_specific_pre_link() { return 0; }
