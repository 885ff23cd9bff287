// The process environment as the platform hands it to posix_spawn.
#ifndef SUPPORT_NS_GET_ENVIRON_H
#define SUPPORT_NS_GET_ENVIRON_H

// The address of the environment pointer; the macOS C library provides it,
// other platforms get it from ns_get_environ_other.cc.
extern "C" char ***_NSGetEnviron(void);

#endif
