/* Directives between a macro name and its parenthesis, and inside its arguments. */
#define f(x) [x]
#define g(x) <x>
f
#define X 1
(X)
g(a
#define Y 2
Y)
Y
