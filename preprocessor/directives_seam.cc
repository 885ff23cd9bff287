// Stand-ins for macro definitions and token delivery.
#include "preprocessor/directives_seam.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/line_map_build.h"
#include "preprocessor/symtab.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"

static void free_definition(cpp_hashnode *node) {
  if (cpp_user_macro_p(node) && node->value.macro) {
    free(const_cast<unsigned char *>(node->value.macro->exp.text));
    free(node->value.macro);
  }
  node->type = IDK_NONE;
  node->value.macro = nullptr;
}

const unsigned char *cpp_macro_definition(cpp_reader *, cpp_hashnode *node) {
  return cpp_user_macro_p(node) && node->value.macro ? node->value.macro->exp.text
                                                     : nullptr;
}

static int free_one(cpp_reader *, hashnode h, const void *) {
  free_definition(reinterpret_cast<cpp_hashnode *>(h));
  return 1;
}

void _cpp_free_seam_macros(cpp_reader *pfile) {
  if (pfile->hash_table)
    ht_forall(pfile->hash_table, free_one, nullptr);
}

const cpp_token *cpp_get_token(cpp_reader *pfile) { return _cpp_lex_token(pfile); }

const cpp_token *cpp_get_token_with_location(cpp_reader *pfile, location_t *loc) {
  const cpp_token *token = _cpp_lex_token(pfile);
  if (loc)
    *loc = token->src_loc;
  return token;
}
