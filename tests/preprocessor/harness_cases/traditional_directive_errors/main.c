/* Faulty directives in traditional mode, some spanning lines through comments or backslashes. */
#define 3 dropped
line2
#define 4 /* a
 b */ dropped
line5
#define defined dropped
#define
line8
#undef X Y \
  Z
#ifdef X junk
#endif
#if 1 /* a
 */ +
#endif
#include ""
#pragma TOLVAR poison P
#ifdef P
#endif
line20
line21 __has_include(foo)
#line 5 \
"f.c" junk
line5
