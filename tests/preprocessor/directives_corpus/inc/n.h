/*
 * Continues the bracket search past this directory, then yields first_n.
 */
#include_next <n.h>
first_n
