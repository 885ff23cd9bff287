/*
 * Includes itself twice with no guard, then emits its include level.
 */
#include "twice.h"
#include "twice.h"
int level __INCLUDE_LEVEL__;
