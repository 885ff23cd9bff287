#define r r + 1
r
#define x (4 + y)
#define y (2 * x)
x y
#define f(a) a + f(a)
f(f(1))
#define g g
#define id(a) a
id(g) id(id(g))
#define AA BB
#define BB AA
AA BB
