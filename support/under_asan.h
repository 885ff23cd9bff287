// Whether the code is compiled with AddressSanitizer: its frames are larger
// and its allocator is its own, which some limits and checks must know.
#ifndef SUPPORT_UNDER_ASAN_H
#define SUPPORT_UNDER_ASAN_H

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVAR_UNDER_ASAN 1
#endif
#endif
#ifndef TOLVAR_UNDER_ASAN
#define TOLVAR_UNDER_ASAN 0
#endif

#endif
