// Stand-ins for the directive and macro layers while they are built: file
// changes go straight to the line table, and a definition keeps its text
// only. The real directives and macro expansion replace this file.
#ifndef PREPROCESSOR_DIRECTIVES_SEAM_H
#define PREPROCESSOR_DIRECTIVES_SEAM_H

#include "preprocessor/cpp_macro.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"

// Frees the definitions the stand-in made.
void _cpp_free_seam_macros(cpp_reader *pfile);

#endif
