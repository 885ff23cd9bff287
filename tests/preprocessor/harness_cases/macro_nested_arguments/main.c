#define g(y) [y]
#define m(x) x #x
#define r(x) #x x
#define p(a, b) a ## b <a>
#define two(a, b) a | b
#define v(a, ...) a __VA_OPT__(: __VA_ARGS__) #__VA_ARGS__
#define call(f, x) f(x)
// An argument read out of the argument around it is used again after the
// calls inside it are expanded: stringified, pasted, or expanded once more.
m(m(g(a)))
r(r(g(b)))
m(p(q, g(d)))
two(m(g(e)), r(g(f)))
v(m(g(h)), two(g(i), g(j)), g())
call(m, call(g, call(r, k)))
m(g(l) _Pragma("in an argument") g(n))
