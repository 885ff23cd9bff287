/* Parameter names inside literals, and a function-like name used without arguments. */
#define str(x) "x is a string" 'x'
#define fn(a) a
#define obj "x"
fn fn(1) str(2)
