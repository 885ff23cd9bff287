#define OBJ 42
#define FN(a, b) <a|b>
#define ANGLED <angled.h>
/* Traditional mode substitutes x inside the quotes, so QUOTE(quoted.h) names quoted.h. */
#define QUOTE(x) "x"
#define SUM(a, b) (a + b)
OBJ FN(1, 2) FN(OBJ, FN(3, 4))
#undef OBJ
OBJ
#if defined(FN) && !defined OBJ && SUM(1, 2) == 4
#error not taken
#elif defined SUM && SUM(__LINE__, 1) == 12 && __INCLUDE_LEVEL__ == 0
elif taken
#else
#error not taken either
#endif
#ifdef FN
ifdef taken
#endif
#ifndef FN
#error not taken
#endif
#assert machine(vax)
#if #machine(vax) && !#machine(pdp)
assertion true
#endif
#unassert machine
#if #machine
#error no answers left
#endif
#include ANGLED
#include QUOTE(quoted.h)
back __LINE__ __FILE__
#line 100 "renamed.c"
__LINE__ __FILE__
#define LINE 200
#line LINE
__LINE__ __FILE__
#pragma unknown OBJ
#pragma TOLVAR warning "from a pragma"
#warning OBJ is not expanded
#error FN(1, 2) is not expanded either
#ident "id"
#
# 300 "marked.c"
__LINE__ __FILE__
