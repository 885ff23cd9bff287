/* Three __COUNTER__ uses, then __LINE__ inside, within and after a multi-line macro call. */
__COUNTER__ __COUNTER__ __COUNTER__
#define f(x) x __LINE__
f(a
__LINE__
)
__LINE__
