// The macOS environment accessor for platforms whose C library lacks it.
#include "support/platform/ns_get_environ.h"

#include <unistd.h>

extern "C" char ***_NSGetEnviron(void) { return &environ; }
