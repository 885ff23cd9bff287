// Stand-ins for #define, #undef and the file-change notice.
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

void _cpp_do_file_change(cpp_reader *pfile, lc_reason reason, const char *to_file,
                         linenum_type to_line, unsigned int sysp) {
  const line_map *map = linemap_add(pfile->line_table, reason, sysp, to_file, to_line);
  const line_map_ordinary *ord = map ? linemap_check_ordinary(map) : nullptr;
  if (ord)
    linemap_line_start(pfile->line_table, ord->to_line, 127);
  if (pfile->cb.file_change)
    pfile->cb.file_change(pfile, ord);
}

static void free_definition(cpp_hashnode *node) {
  if (cpp_user_macro_p(node) && node->value.macro) {
    free(const_cast<unsigned char *>(node->value.macro->exp.text));
    free(node->value.macro);
  }
  node->type = IDK_NONE;
  node->value.macro = nullptr;
}

void _cpp_define_builtin(cpp_reader *pfile, const char *str) {
  size_t name_len = strcspn(str, " ");
  cpp_hashnode *node = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(str),
                                  static_cast<unsigned int>(name_len));
  free_definition(node);
  cpp_macro *macro = static_cast<cpp_macro *>(xcalloc(1, sizeof(cpp_macro)));
  macro->flags = cmk_traditional;
  macro->exp.text = reinterpret_cast<unsigned char *>(xstrdup(str));
  node->type = IDK_USER_MACRO;
  node->value.macro = macro;
  if (pfile->cb.define)
    pfile->cb.define(pfile, pfile->line_table ? pfile->line_table->highest_line : 0,
                     node);
}

void cpp_define(cpp_reader *pfile, const char *str) {
  std::string text(str);
  size_t eq = text.find('=');
  if (eq == std::string::npos)
    text += " 1";
  else
    text[eq] = ' ';
  _cpp_define_builtin(pfile, text.c_str());
}

void cpp_undef(cpp_reader *pfile, const char *name) {
  cpp_hashnode *node = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                                  static_cast<unsigned int>(strlen(name)));
  if (pfile->cb.undef)
    pfile->cb.undef(pfile, pfile->line_table ? pfile->line_table->highest_line : 0, node);
  if (cpp_user_macro_p(node))
    free_definition(node);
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
