// The count of child runs that bounds what file-system answers are kept.
#include "driver/lookup_epoch.h"

static unsigned epoch;

unsigned lookup_epoch() { return epoch; }

void note_children_run() { epoch++; }
