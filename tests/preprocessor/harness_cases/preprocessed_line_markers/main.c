/*
 * Line markers naming files, entry to and return from a system header, then a macro.
 */
# 1 "orig.c"
# 1 "/some/dir//"
# 1 "<built-in>"
# 1 "orig.c"
int a;
# 1 "sys.h" 1 3 4
int b;
# 3 "orig.c" 2

int c;
#define X 1
X
