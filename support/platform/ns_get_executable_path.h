// The path of the running program as the macOS loader reports it.
#ifndef SUPPORT_NS_GET_EXECUTABLE_PATH_H
#define SUPPORT_NS_GET_EXECUTABLE_PATH_H

#include <cstdint>

// Copies the path into buf and returns 0 when *bufsize is large enough;
// else stores the size needed in *bufsize and returns -1. The macOS C
// library provides it; ns_get_executable_path_other.cc elsewhere.
extern "C" int _NSGetExecutablePath(char *buf, uint32_t *bufsize);

#endif
