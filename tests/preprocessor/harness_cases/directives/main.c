/* Directives through the host: includes, guards, line control and the
   diagnostics of the directive layer. */
#include "guarded.h"
#include "guarded.h"
#include <sys.h>
first
#line 100 "renamed.c"
at_100
#line 50
at_50
# 7 "main.c"
back_at_7
#ifdef NOT_DEFINED
hidden
#elif !defined NOT_DEFINED
shown
#else
#error not reached
#endif
#ident "version 1"
#sccs "version 2"
#include_next <sys.h>
#warning a  warning "text"
#error an error
#unknown directive
#if 1
#else
#else
#endif trailing
#endif
last
