// Demangling of C++ symbol names mangled under the Itanium C++ ABI.
#ifndef SUPPORT_DEMANGLE_H
#define SUPPORT_DEMANGLE_H

#include <cstddef>

enum : int {
  DEMANGLE_OPT_PARAMS = 0x1,
  DEMANGLE_OPT_JAVA = 0x4,
  DEMANGLE_OPT_VERBOSE = 0x8,
  DEMANGLE_OPT_TYPES = 0x10,
  DEMANGLE_OPT_RET_POSTFIX = 0x20,
  DEMANGLE_OPT_RET_DROP = 0x40,
  DEMANGLE_OPT_NO_RECURSION_LIMIT = 0x40000,
};

// Receives the output in chunks; text[length] is always a zero byte.
typedef void (*demangle_callbackref)(const char *text, size_t length, void *opaque);

// A malloc'd demangled name, or null when the text cannot be demangled.
char *cplus_demangle_v3(const char *mangled, int options);
char *java_demangle_v3(const char *mangled);

// 1 when the whole name was delivered through the callback, else 0.
int cplus_demangle_v3_callback(const char *mangled, int options,
                               demangle_callbackref callback, void *opaque);
int java_demangle_v3_callback(const char *mangled, demangle_callbackref callback,
                              void *opaque);

// The constructor or destructor kind (1 to 5) of the mangled name, or 0.
int is_ferin_v3_mangled_ctor(const char *mangled);
int is_ferin_v3_mangled_dtor(const char *mangled);

#endif
