/* Variadic forms, including the named x... one, under pedantic C99. */
#define v(a, ...) a
#define g(x...) x
#define anon(...) __VA_ARGS__
#define ws+1
v(1) g(2) anon() ws
