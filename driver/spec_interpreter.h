// The spec-language interpreter.
#ifndef DRIVER_SPEC_INTERPRETER_H
#define DRIVER_SPEC_INTERPRETER_H

// Fresh, empty argument buffers for the next command.
void alloc_args();

#endif
