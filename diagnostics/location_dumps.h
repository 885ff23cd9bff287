// Debugging dumps of the global line table: allocation statistics and every
// location with the source line it stands for.
#ifndef DIAGNOSTICS_LOCATION_DUMPS_H
#define DIAGNOSTICS_LOCATION_DUMPS_H

#include <cstdio>

// On standard error.
void dump_line_table_statistics();
// Source lines come through the global context's file cache.
void dump_location_info(FILE *stream);

#endif
