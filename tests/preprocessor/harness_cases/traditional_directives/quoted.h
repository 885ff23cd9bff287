/* The file name and include level inside the header, then an angled include. */
quoted __FILE__ __INCLUDE_LEVEL__
#include <angled.h>
