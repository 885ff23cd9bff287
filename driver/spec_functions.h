// The functions that specs call with %:name(...).
#ifndef DRIVER_SPEC_FUNCTIONS_H
#define DRIVER_SPEC_FUNCTIONS_H

// A function a spec calls with %:name(...): a word count and the words in,
// a text to expand or null out.
struct spec_function {
  const char *name;
  const char *(*func)(int argc, const char **argv);
};

// The spec functions, ended by a row with a null name.
extern const spec_function static_spec_functions[];

#endif
