/* Directives among ordinary lines: macro uses, #if, an include named by a macro and a repeated
   include, indented directives, and a last line without a newline. */
#define LIMIT 3
#define HDR "part.h"
int before = LIMIT;
#if LIMIT > 2 && defined(PART_H) == 0
int taken = LIMIT;
#else
int not_taken;
#endif
#include HDR
#ifdef PART_H
int after_part = PART_VALUE;
#endif
  # define INDENTED 1
#if INDENTED
/* # not a directive */ int x = '#';
#endif
s = "#if 0";
#if __COUNTER__ == 0
#endif
#undef LIMIT
#ifndef LIMIT
int no_limit;
#endif
#include "part.h"
last line without a newline
