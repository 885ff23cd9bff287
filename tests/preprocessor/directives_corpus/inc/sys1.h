/*
 * A bracketed header that nests a second bracketed include before its token.
 */
#include <sys2.h>
sys1
