/* Direct, mutual and argument-borne self-reference, and names split from their parenthesis. */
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
#define f2(x) <x>
#define g2 f2 + 1
#define h2 f2
g2 h2 (2) h2
#define fl(x) x
fl
(1) fl
