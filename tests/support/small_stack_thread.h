// Runs a piece of a test on a thread with a stack of a chosen size, so that
// work which must not grow with its input on the C stack is seen to fit.
#ifndef TESTS_SUPPORT_SMALL_STACK_THREAD_H
#define TESTS_SUPPORT_SMALL_STACK_THREAD_H

#include <pthread.h>

#include <cstddef>
#include <functional>

// Runs FN on a new thread whose stack holds STACK_BYTES and waits for it;
// false when the thread could not be made.
inline bool run_with_stack(size_t stack_bytes, const std::function<void()> &fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0)
    return false;
  bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  pthread_t thread;
  auto body = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  ok = ok && pthread_create(&thread, &attr, body,
                            const_cast<std::function<void()> *>(&fn)) == 0;
  pthread_attr_destroy(&attr);
  if (ok)
    pthread_join(thread, nullptr);
  return ok;
}

#endif
