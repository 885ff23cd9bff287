// The macOS start-up edits of the decoded command line.
#ifndef DRIVER_DARWIN_DRIVER_H
#define DRIVER_DARWIN_DRIVER_H

struct cl_decoded_option;

void darwin_driver_init(unsigned *decoded_options_count,
                        cl_decoded_option **decoded_options);

#endif
