// The stack floor of the calling thread.
#include "support/stack_floor.h"

#include "support/platform/pthread_stack_np.h"

uintptr_t stack_floor(size_t margin) {
  // Finding the main thread's stack may read the process's memory map: once
  // per thread is enough, since a thread's stack does not move.
  static thread_local bool known;
  static thread_local uintptr_t low;
  if (!known) {
    pthread_t self = pthread_self();
    uintptr_t start = reinterpret_cast<uintptr_t>(pthread_get_stackaddr_np(self));
    size_t size = pthread_get_stacksize_np(self);
    low = start != 0 && size != 0 && size <= start ? start - size : 0;
    known = true;
  }
  if (low == 0)
    return 0;
  return low + margin;
}
