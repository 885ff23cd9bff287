/* Quoted and bracketed includes, nesting, guards, #include_next and
   names that macros give. */
#include "local.h"
#include <sys1.h>
#include "local.h"
#ifndef GUARDED_H
#include "guarded.h"
#endif
#include "guarded.h"
  #  include <n.h>
#if 0
#include <missing.h>
#endif
#define SYS2 <sys2.h>
#define LOCAL "local.h"
#define GLUED(x) <x.h>
#include SYS2
#include LOCAL
#include GLUED(sys1)
after
