#define r r
#define h(x) h(x)
#define g(a, b) [a|b]
#define bad(a
r
h(1)
g(1)
g(1,
2
