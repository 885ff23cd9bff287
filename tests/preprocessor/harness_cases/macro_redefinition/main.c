/* Redefinitions that vary spacing, parameters or parameter count, including standard-reserved
   names, then uses. */
#define A 1+2
#define A  1+2
/* Whitespace now separates the tokens, which makes this replacement list differ from the earlier
   ones. */
#define A 1 + 2
#define f(a,b) a##b
#define f(a,b) a##b
#define f(a,b) a ## b
#define f(b,a) a ## b
#define f(a,b,c) a ## b
#define OBJ_LIKE (1-1)
#define OBJ_LIKE /* white space */ (1-1) /* other */
#define OBJ_LIKE (0)
#define OBJ_LIKE (1 - 1)
#define __STDC_VERSION__ 201710L
#define __STDC_LIMIT_MACROS 1
#define __STDC_LIMIT_MACROS 1
#define __STDC_LIMIT_MACROS 2
#define __STDC_MINE 1
#define __STDC_MINE 1
#define __LINE__ 12
#undef A
#define A 3
A f(x, y)
