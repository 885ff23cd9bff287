/*
 * Includes c.h before defining FIRST, so c.h sees it undefined.
 */
#include "c.h"
#define FIRST 1
first
