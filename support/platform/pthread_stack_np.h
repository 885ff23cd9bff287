// The stack of a thread as the macOS C library reports it: the address it
// starts at (its highest; it grows down) and its size in bytes. The macOS C
// library provides both; pthread_stack_np_other.cc elsewhere.
#ifndef SUPPORT_PTHREAD_STACK_NP_H
#define SUPPORT_PTHREAD_STACK_NP_H

#include <cstddef>
#include <pthread.h>

// Null and 0 when the stack cannot be found.
extern "C" void *pthread_get_stackaddr_np(pthread_t thread);
extern "C" size_t pthread_get_stacksize_np(pthread_t thread);

#endif
