// Rows of the optimisation-level tables: which options each -O level turns
// on or off.
#ifndef OPTIONS_DEFAULT_OPTIONS_H
#define OPTIONS_DEFAULT_OPTIONS_H

#include <cstddef>

enum opt_levels : unsigned {
  OPTLEVEL_NONE,              // ends a table
  OPTLEVEL_ALL,               // always
  OPTLEVEL_O0_ONLY,           // level 0
  OPTLEVEL_O1_PLUS,           // level 1 or more
  OPTLEVEL_O1_PLUS_SPEED,     // level 1 or more, not for size, not -Og
  OPTLEVEL_O1_PLUS_NOT_DEBUG, // level 1 or more, not -Og
  OPTLEVEL_O2_PLUS,           // level 2 or more
  OPTLEVEL_O2_PLUS_SPEED,     // level 2 or more, not for size, not -Og
  OPTLEVEL_O3_PLUS,           // level 3 or more
  OPTLEVEL_O3_PLUS_AND_SIZE,  // level 3 or more, or for size
  OPTLEVEL_SIZE,              // -Os, -Oz
  OPTLEVEL_FAST,              // -Ofast
};

struct default_options {
  opt_levels levels;
  size_t opt_index;
  const char *arg;
  int value;
};

#endif
