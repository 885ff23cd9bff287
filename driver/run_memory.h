// Memory that lives until the driver is finalized: blocks that several
// records share or that an expansion may still read (replaced spec texts,
// switch arguments, decoded self specs), kept reachable for the run.
#ifndef DRIVER_RUN_MEMORY_H
#define DRIVER_RUN_MEMORY_H

// Keeps BLOCK (from malloc, or null) for the run; returns it.
void *keep_for_run(void *block);
inline char *keep_for_run(char *text) {
  return static_cast<char *>(keep_for_run(static_cast<void *>(text)));
}
// Frees every kept block.
void free_run_memory();

#endif
