// When answers about the file system may be remembered: the driver creates
// no programs or directories itself, so what it found stays true until it
// runs a child, which may.
#ifndef DRIVER_LOOKUP_EPOCH_H
#define DRIVER_LOOKUP_EPOCH_H

// Changes each time the driver starts children.
unsigned lookup_epoch();
// Called before and after children run.
void note_children_run();

#endif
