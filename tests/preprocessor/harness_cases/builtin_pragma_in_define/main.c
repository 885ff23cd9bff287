/* _Pragma inside macro bodies, a stringified argument as its text, and defined applied to _Pragma. */
#define P _Pragma("TOLVAR poison y") x
#define Q(a) _Pragma(#a) a
#if defined _Pragma
defined
#endif
P
y
Q(TOLVAR poison z) z
