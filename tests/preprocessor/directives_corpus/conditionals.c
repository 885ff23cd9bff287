/* Conditional groups, definitions and skipped text. */
#define ON
#undef OFF
#ifdef ON
/* ON was defined empty just above, so this group is taken; both clang's output and ours must keep
   on_taken and drop on_else. */
on_taken
#else
on_else
#endif
#ifndef ON
not_taken
#elif 1
elif_taken
#endif
#if 0
# if 1
   nested_in_skipped
# else
   nested_else
# endif
#bogus directive in skipped text
#error not reached
#include "not_there.h"
#elif defined ON
  #if !defined OFF
    defined_chain
  #elif 1
    never
  #endif
#else
  last_else
#endif
#if 0
#elif 0
#elif 1
third
#elif 1
fourth
#else
fifth
#endif
#ifdef OFF
off
#elifdef ON
elifdef_taken
#elifndef ON
elifndef_after_taken
#endif
#if 0
#elifndef OFF
elifndef_taken
#elifdef
#endif
#define LATE
#ifdef LATE
late
#endif
#undef LATE
#ifdef LATE
gone
#endif
#if defined(ON) /* comment */
a /* comment */ b
#endif
#
# /* a null directive */
# 40 "renamed.c"
#line 7
end ; 1.0e+3 'c' "s"
