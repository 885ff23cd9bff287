// The backtrace reader's files: opening, closing and read-only views.
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/backtrace/backtrace_internal.h"

int backtrace_open(const char *filename, backtrace_fail_fn error_callback, void *data,
                   int *does_not_exist) {
  // When does_not_exist is given, ENOENT and EACCES are not reported and are only flagged, so the
  // caller can try another path. Otherwise error_callback receives the filename and errno.
  if (does_not_exist)
    *does_not_exist = 0;
  int descriptor = open(filename, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (does_not_exist && (errno == ENOENT || errno == EACCES))
      *does_not_exist = 1;
    else
      error_callback(data, filename, errno);
    return -1;
  }
  // Older kernels ignore O_CLOEXEC.
  fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
}

int backtrace_close(int descriptor, backtrace_fail_fn error_callback, void *data) {
  if (close(descriptor) < 0) {
    error_callback(data, "close", errno);
    return 0;
  }
  return 1;
}

int backtrace_get_view(backtrace_state *state, int descriptor, off_t offset,
                       uint64_t size, backtrace_fail_fn error_callback, void *data,
                       backtrace_view *view) {
  // mmap needs a page-aligned offset, so the mapping starts at the page boundary and data points
  // inpage bytes in. With pagesize 4096, offset 5000 and size 100: inpage is 904, pageoff is 4096,
  // and len rounds 1004 up to 4096.
  uint64_t pagesize = getpagesize();
  uint32_t inpage = static_cast<uint64_t>(offset) % pagesize;
  off_t pageoff = offset - inpage;
  // Keeps the rounding below from overflowing size_t.
  if (size > SIZE_MAX - pagesize - inpage) {
    error_callback(data, "mmap", ENOMEM);
    return 0;
  }
  // Masking rounds correctly only when pagesize is a power of two.
  size_t len = (size + inpage + pagesize - 1) & ~(pagesize - 1);
  void *map = mmap(nullptr, len, PROT_READ, MAP_PRIVATE, descriptor, pageoff);
  if (map == MAP_FAILED) {
    error_callback(data, "mmap", errno);
    return 0;
  }
  view->data = static_cast<char *>(map) + inpage;
  view->base = map;
  view->len = len;
  return 1;
}

void backtrace_release_view(backtrace_state *state, backtrace_view *view,
                            backtrace_fail_fn error_callback, void *data) {
  // Unmaps through base and len, the whole page-aligned mapping, not through data.
  if (munmap(view->base, view->len) < 0)
    error_callback(data, "munmap", errno);
}
