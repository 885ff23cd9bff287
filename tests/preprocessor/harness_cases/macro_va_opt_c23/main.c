/* __VA_OPT__ with present, absent and empty-expanding variable arguments, and stringized with a
   paste inside. */
#define F(...) f(0 __VA_OPT__(,) __VA_ARGS__)
#define G(X, ...) f(0, X __VA_OPT__(,) __VA_ARGS__)
#define SDEF(sname, ...) S sname __VA_OPT__(= { __VA_ARGS__ })
#define EMP
F(a, b, c)
F()
F(EMP)
G(a, b, c)
G(a, )
G(a)
SDEF(foo);
SDEF(bar, 1, 2);
#define o(...) a __VA_OPT__(b) c
o() o(1)
#define q(x, ...) #__VA_OPT__(x ## x)
q(y, 1) q(y)
