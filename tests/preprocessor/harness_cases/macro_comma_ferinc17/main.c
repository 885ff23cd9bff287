/* The , ## __VA_ARGS__ form with absent, empty, single and multiple variable arguments. */
#define e(fmt, ...) f(fmt, ## __VA_ARGS__)
#define e0(...) f(x, ## __VA_ARGS__)
e(1) e(1,) e(1, 2) e(1, 2, 3)
e0() e0(1) e0(,)
