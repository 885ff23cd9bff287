// The -freport-bug reproduction of a compiler proper's internal error.
#ifndef DRIVER_CRASH_REPORT_H
#define DRIVER_CRASH_REPORT_H

// Reruns the crashed command ARGV (null-terminated, program path first)
// and, when the crash repeats identically, writes a report file with the
// configuration, the crash messages, the command line and the preprocessed
// source.
void try_generate_repro(const char *const *argv);

// Whether the two files have the same bytes; false when either cannot be
// read.
bool files_equal_p(const char *a, const char *b);

#endif
