// The ad-hoc location table: a caret joined with a range, client data or a
// discriminator, deduplicated through a hash index, or by binary search in
// the run of entries added in caret order.
#ifndef PREPROCESSOR_LINE_MAP_ADHOC_H
#define PREPROCESSOR_LINE_MAP_ADHOC_H

#include "preprocessor/locations/line_map.h"

// A fresh hash table over the entry array, e.g. after the array was restored.
void rebuild_location_adhoc_htab(line_maps *set);

#endif
