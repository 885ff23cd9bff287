/*
 * Includes twice.h, then declares a variable of the main file.
 */
#include "twice.h"
int in_main;
