/* Pastes with empty operands in each position, where the empty arguments act as placemarkers. */
#define p3(a, x, y, b) a x ## y ## b
#define p2(x, y) x ## y
#define cat3(a, b, c) a ## b ## c
p3(a, , , b) p3(a, 1, , b) p3(a, , 2, b) p3(a, 1, 2, b)
p2(, ) p2(x, ) p2(, y) cat3(, , ) cat3(1, , 3) cat3(, 2, ) cat3(, , 3)
#define e(fmt, X, ...) f(fmt, X ## __VA_ARGS__)
e(1, ) e(1, , 2) e(1, x, 2)
#define lead(x) x ## + x ## x
lead() lead(+)
