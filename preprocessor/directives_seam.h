// Stand-in for the directive layer while it is built: file changes go
// straight to the line table. The real directives replace this file.
#ifndef PREPROCESSOR_DIRECTIVES_SEAM_H
#define PREPROCESSOR_DIRECTIVES_SEAM_H

#include "preprocessor/cpp_macro.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"

#endif
