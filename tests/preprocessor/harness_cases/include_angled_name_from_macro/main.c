/* An angled header name built by a function-like macro for #include. */
#define HEADER(x) <x.h>

#include HEADER(angled)
