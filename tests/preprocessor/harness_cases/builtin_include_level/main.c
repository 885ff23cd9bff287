/* __INCLUDE_LEVEL__ before and after including inc/level.h, plus the main file's __FILE__. */
__INCLUDE_LEVEL__ __FILE__
#include "inc/level.h"
__INCLUDE_LEVEL__
