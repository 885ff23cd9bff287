// The C++ personality of vemmix. Stub: its header languages and standard
// library come with the personalities' stage.
#include "driver/personality.h"

int lang_specific_extra_outfiles = 0;

void lang_specific_driver(cl_decoded_option **options, unsigned *count,
                          int *added_libraries) {
  (void)options;
  (void)count;
  (void)added_libraries;
}

int lang_specific_pre_link() { return 0; }
