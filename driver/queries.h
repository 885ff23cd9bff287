// The configuration report of -v, also written into crash reports.
#ifndef DRIVER_QUERIES_H
#define DRIVER_QUERIES_H

#include <cstdio>

void print_configuration(FILE *f);

#endif
