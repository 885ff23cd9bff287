// How deep recursive work may go on the calling thread's stack.
#ifndef SUPPORT_STACK_FLOOR_H
#define SUPPORT_STACK_FLOOR_H

#include <cstddef>
#include <cstdint>

// The lowest address the calling thread's frames may reach and still leave
// MARGIN bytes of stack for the calls made below the last check; 0 (no
// floor) when the stack cannot be found.
uintptr_t stack_floor(size_t margin);

// True when the caller's frame lies below FLOOR.
inline bool stack_below(uintptr_t floor) {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

#endif
