#define g() 1
#define one(a) [a]
#define two(a, b) [a|b]
#define v(a, ...) <a|__VA_ARGS__>
g() g(1) g( )
one() one(1, 2) one((1, 2))
two(1) two(1, 2, 3) two(,)
v(1) v(1, 2, 3) v()
one
(nested, (parens)) one
one(
  1
)
two(1, 2
