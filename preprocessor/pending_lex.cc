// Throwaway stand-in until core (macro use notification) and dir (bracketed
// header names) land: just enough for the token stream to link.
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"

bool _cpp_notify_macro_use(cpp_reader *, cpp_hashnode *node, location_t) {
  node->flags |= ID_USED;
  return true;
}

char *_cpp_bracket_include(cpp_reader *) { return nullptr; }
