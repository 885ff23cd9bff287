#define EMPTY ""
#define BAD 0x
#define NOT_A_NAME 40 42
#define MISSING "missing.h"
// Each diagnostic stands at the directive that uses the macro, not at the
// macro's definition.

#include EMPTY
#line BAD
#line NOT_A_NAME
#include_next EMPTY
#if __has_include(MISSING)
#endif
#include MISSING
