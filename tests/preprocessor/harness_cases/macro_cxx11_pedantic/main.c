/* Variadics, a body with no space after the macro name, and empty and missing arguments. */
#define an(...) __VA_ARGS__
#define nv(x...) x
#define ws+1
#define va(a, ...) a
#define e(a) [a]
#define two(a, b) a b
an(1) nv(2) ws va(3)
e()
two(1)
