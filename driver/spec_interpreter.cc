// The spec-language interpreter. Stub: expansion comes with its own stage;
// only the argument buffers that start-up allocates exist.
#include "driver/spec_interpreter.h"

#include "support/vec.h"

static vec<const char *> argbuf;
static vec<const char *> at_file_argbuf;

void alloc_args() {
  argbuf.release();
  argbuf.create(10);
  at_file_argbuf.release();
  at_file_argbuf.create(10);
}
