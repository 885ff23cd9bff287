// The recorded command line and the producer string built from it.
#ifndef OPTIONS_PRODUCER_STRING_H
#define OPTIONS_PRODUCER_STRING_H

struct cl_decoded_option;

// The original texts of the options worth recording, joined by blanks; a
// string from xmalloc.
char *gen_command_line_string(const cl_decoded_option *options, unsigned count);

// LANGUAGE, the version number and the recorded command line, joined by
// blanks; a string from xmalloc.
char *gen_producer_string(const char *language, const cl_decoded_option *options,
                          unsigned count);

#endif
