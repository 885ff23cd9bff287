// Descriptor checks and stream opening without per-call stream locking.
#ifndef SUPPORT_FD_UTILS_H
#define SUPPORT_FD_UTILS_H

#include <cstdio>

// Whether fd is an open descriptor.
bool is_valid_fd(int fd);

// Streams here take no per-call lock that could be turned off: these keep
// the call sites of systems where that pays, and do nothing.
void unlock_stream(FILE *stream);
void unlock_std_streams();

FILE *fopen_unlocked(const char *path, const char *mode);
FILE *fdopen_unlocked(int fd, const char *mode);
FILE *freopen_unlocked(const char *path, const char *mode, FILE *stream);

#endif
