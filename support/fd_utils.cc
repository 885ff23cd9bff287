// Descriptor checks and plain stream opening.
#include "support/fd_utils.h"

#include <fcntl.h>

// fcntl fails on a descriptor that is not open; F_GETFD only reads the descriptor flags and
// changes nothing.
bool is_valid_fd(int fd) { return fcntl(fd, F_GETFD) >= 0; }

void unlock_stream(FILE *) {}

void unlock_std_streams() {}

FILE *fopen_unlocked(const char *path, const char *mode) { return fopen(path, mode); }

FILE *fdopen_unlocked(int fd, const char *mode) { return fdopen(fd, mode); }

FILE *freopen_unlocked(const char *path, const char *mode, FILE *stream) {
  return freopen(path, mode, stream);
}
