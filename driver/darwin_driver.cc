// The macOS start-up edits of the decoded command line. Stub: -arch,
// deployment targets and the system root from SDKROOT come with their own
// stage; until then the command line is left as it is.
#include "driver/darwin_driver.h"

void darwin_driver_init(unsigned *decoded_options_count,
                        cl_decoded_option **decoded_options) {
  (void)decoded_options_count;
  (void)decoded_options;
}
