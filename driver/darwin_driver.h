// The macOS start-up edits of the decoded command line.
#ifndef DRIVER_DARWIN_DRIVER_H
#define DRIVER_DARWIN_DRIVER_H

struct cl_decoded_option;

// Edits the decoded command line in place: -arch checked and removed, the
// deployment target normalised or derived, the system root and
// -nodefaultexport added. The array may move (it grows with xrealloc); the
// added texts live on opts_obstack.
void darwin_driver_init(unsigned *decoded_options_count,
                        cl_decoded_option **decoded_options);

// How many options the last darwin_driver_init appended at the end of the
// array: the platform's, not the user's.
extern unsigned darwin_appended_options;

// TEXT itself when it is a valid deployment target as written, a new
// normalised string when it needs rewriting, null when it is invalid.
const char *validate_macosx_version_min(const char *text);

#endif
