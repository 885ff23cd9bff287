/* Under C90: an empty argument, a variadic macro, and a body glued to its name. */
#define f(a) [a]
#define anon(...) x
#define ws+1
f() f(1)
