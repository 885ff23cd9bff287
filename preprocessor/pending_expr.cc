// Throwaway stand-in until the directives (assertions) and macro expansion
// (use notification) land: just enough for #if evaluation to link and run.
#include <cstdint>

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"

// Throwaway stand-in until dir lands: no predicate has answers.
bool _cpp_test_assertion(cpp_reader *pfile, unsigned int *value) {
  *value = 0;
  const cpp_token *token = cpp_get_token(pfile);
  if (token->type != CPP_NAME) {
    cpp_error(pfile, LEVEL_ERROR, "assertion without predicate");
    return true;
  }
  return false;
}

// Throwaway stand-in until core lands.
bool _cpp_notify_macro_use(cpp_reader *, cpp_hashnode *node, location_t) {
  node->flags |= ID_USED;
  return true;
}
