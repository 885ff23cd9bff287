// A host for the preprocessor in tests: a reader set up from command-line
// flags, recording callbacks, and what the reader produces on OUT.
#ifndef TESTS_PREPROCESSOR_CPP_HARNESS_H
#define TESTS_PREPROCESSOR_CPP_HARNESS_H

#include <cstdio>

// 0 on success, 1 after an error or a fatal error, 2 for bad flags.
int cpp_harness_run(int argc, const char *const *argv, FILE *out);
// The -lang= name of a lang_defaults row.
const char *cpp_harness_lang_name(int row);

#endif
