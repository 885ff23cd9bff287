/*
 * Includes twice.inc, then declares a variable of the main file.
 */
#include "twice.inc"
int in_main;
