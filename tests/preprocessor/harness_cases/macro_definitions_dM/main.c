/* Definitions of varied shape: variadics, pastes, stringizing, spacing, empty bodies and digraphs. */
#define g(x...) x
#define h(...) __VA_ARGS__
#define h2(a, ...) #a
#define y(a) a ## ## a
#define p(a,b) a##b + # b
#define obj   spaced   out   tokens
#define empty
#define fn() ()
#define q(x, ...) #__VA_OPT__(x ## x)
#define dig(a) %:a a%:%:a
