// The preprocessor's test host as a program (tests run it on fixtures).
#include "tests/preprocessor/cpp_harness.h"

int main(int argc, char **argv) { return cpp_harness_run(argc, argv, stdout); }
