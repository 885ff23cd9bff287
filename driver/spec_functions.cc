// The spec functions. Stub: the table is empty until the functions exist.
#include "driver/spec_functions.h"

const spec_function static_spec_functions[] = {{nullptr, nullptr}};
