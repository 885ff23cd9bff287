// The current directory, as the user's shell names it where possible.
#ifndef SUPPORT_GETPWD_H
#define SUPPORT_GETPWD_H

// Computed once: PWD when it is absolute and names ".", else getcwd. On
// failure null with errno set, and the same failure on every later call.
const char *getpwd();

#endif
