// The macOS stack queries for platforms whose C library lacks them, from
// the thread's attributes (for the main thread, the C library derives them
// from the stack limit and the process's memory map, or, where that map
// cannot be read, from where the program's stack began).
#include "support/platform/pthread_stack_np.h"

#include <cstdint>
#include <cstring>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

// The main thread's stack when the C library cannot read the memory map (no
// /proc: a chroot, a minimal container). The kernel put the program's name
// last at the top of that stack when it started the program, and the stack
// may grow from that top down to the current limit.
static bool main_stack_from_start(char **low, size_t *size) {
  const char *name = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
  struct rlimit limit;
  long page = sysconf(_SC_PAGESIZE);
  if (!name || page <= 0 || getrlimit(RLIMIT_STACK, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY)
    return false;
  uintptr_t top = reinterpret_cast<uintptr_t>(name) + strlen(name) + 1;
  top = (top + uintptr_t(page) - 1) & ~(uintptr_t(page) - 1);
  // Another thread's frames lie elsewhere: then this is not its stack.
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here >= top || top - here >= limit.rlim_cur || limit.rlim_cur >= top)
    return false;
  *low = reinterpret_cast<char *>(top - limit.rlim_cur);
  *size = limit.rlim_cur;
  return true;
}

static bool stack_of(pthread_t thread, char **low, size_t *size) {
  pthread_attr_t attr;
  if (pthread_getattr_np(thread, &attr) != 0)
    return pthread_equal(thread, pthread_self()) && main_stack_from_start(low, size);
  void *addr = nullptr;
  bool found = pthread_attr_getstack(&attr, &addr, size) == 0 && addr != nullptr;
  pthread_attr_destroy(&attr);
  *low = static_cast<char *>(addr);
  return found;
}

extern "C" void *pthread_get_stackaddr_np(pthread_t thread) {
  char *low;
  size_t size;
  return stack_of(thread, &low, &size) ? low + size : nullptr;
}

extern "C" size_t pthread_get_stacksize_np(pthread_t thread) {
  char *low;
  size_t size;
  return stack_of(thread, &low, &size) ? size : 0;
}
