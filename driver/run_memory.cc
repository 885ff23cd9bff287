// The blocks kept for the run.
#include "driver/run_memory.h"

#include <cstdlib>

#include "support/vec.h"

static vec<void *> kept;

void *keep_for_run(void *block) {
  if (block)
    kept.safe_push(block);
  return block;
}

void free_run_memory() {
  for (void *block : kept)
    free(block);
  kept.release();
}
