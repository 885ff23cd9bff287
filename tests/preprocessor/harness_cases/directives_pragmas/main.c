/* Pragmas, assertions and #elifdef through the host. */
#define X 1
#pragma push_macro("X")
#undef X
/* Defining X anew after #undef leaves the pushed definition of 1 on the stack for the pop below. */
#define X 2
/* Expands to 2; after the first pop_macro, X is back to 1. */
X
#pragma pop_macro("X")
X
#pragma pop_macro("X")
X
#define ID(a) a
ID(_Pragma("push_macro(\"X\")"))
#undef X
X
ID(_Pragma("pop_macro(\"X\")"))
X
#pragma TOLVAR poison P
P
#pragma once
#pragma TOLVAR system_header
#pragma TOLVAR warning "look \"here\""
_Pragma("TOLVAR error \"stop\"") after_pragma
#pragma TOLVAR error 42
_Pragma(1)
#include "once.h"
#include "once.h"
#assert machine(vax)
#if #machine(vax) && #machine && !#machine(pdp)
asserted
#endif
#assert machine( vax)
#assert machine
#unassert machine
#if #machine
still_asserted
#endif
#if 1
first
#elifdef X
#endif
#if 0
#elifndef NOT_DEFINED
elifndef_taken
#endif
last
