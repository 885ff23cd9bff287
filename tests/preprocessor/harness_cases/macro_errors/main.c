/* Malformed definitions, then pastes, stringizing of odd spellings, and uses of the names defined
   above. */
#define e(a) #b
#define x(a) ## a
#define y2(a) a ##
#define k(a,a) a
#define m(a
#define n(,)
#define n2(a b)
#define n3(a,)
#define n4(a...b)
#define z(...) __VA_OPT__ x
#define w(...) __VA_OPT__(
#define v(...) __VA_OPT__(__VA_OPT__())
#define u(...) __VA_OPT__(## x)
#define u2(...) __VA_OPT__(x ##)
#define hash(a) a #
#define cat(a, b) a ## b
#define s(x) #x
/* Of these pastes, += and -> form tokens; . . and / / do not. */
cat(., .) cat(/, /) cat(+, =) cat(x, ) cat(, y) cat(-, >)
s(\) s(\\) s(a  "b\n"  'c') s(   spaced    out   ) s(
  line  ) s(u8"x" L'y')
#define defined_ok 1
e x y2 k m n z w v u u2 hash defined_ok
