/* Quoted and bracketed includes, nesting, guards and #include_next. */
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
after
