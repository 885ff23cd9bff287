// The macOS stack queries for platforms whose C library lacks them, from
// the thread's attributes (for the main thread, the C library derives them
// from the stack limit and the process's memory map).
#include "support/platform/pthread_stack_np.h"

static bool stack_of(pthread_t thread, char **low, size_t *size) {
  pthread_attr_t attr;
  if (pthread_getattr_np(thread, &attr) != 0)
    return false;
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
