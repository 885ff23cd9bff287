// Throwaway stand-ins until the directives (helper dir), built-in macros
// (helper builtin) and traditional mode (helper trad) land: #define and
// #undef lines are run, every other directive line is dropped, built-ins
// stay names, and traditional definitions are refused.
#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/builtin_macros.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/symtab.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "support/alloc.h"

namespace {

// Reads and discards tokens until the CPP_EOF that ends the line; both callers set in_directive
// first, so the loop stops at the end of the directive line.
void skip_to_eol(cpp_reader *pfile) {
  while (_cpp_lex_token(pfile)->type != CPP_EOF)
    ;
}

// The directive whose name was just read, for "define" and "undef".
void run_define_or_undef(cpp_reader *pfile, const cpp_token *dname) {
  // Only a name can be a directive name; anything else returns at once and leaves the caller's
  // skip_to_eol to drop the line.
  if (dname->type != CPP_NAME)
    return;
  // Any directive other than these two is ignored here, and its tokens are dropped by the caller.
  bool define = cpp_ideq(dname, "define"), undef = cpp_ideq(dname, "undef");
  if (!define && !undef)
    return;
  // The macro name is lexed, not expanded, so a name that is already a macro is seen as itself.
  const cpp_token *name = _cpp_lex_token(pfile);
  if (name->type != CPP_NAME)
    return;
  cpp_hashnode *node = name->val.node.node;
  if (define) {
    // The define callback runs only when the definition succeeds, and it gets the directive_line
    // the caller recorded.
    if (_cpp_create_definition(pfile, node, name->src_loc) && pfile->cb.define)
      pfile->cb.define(pfile, pfile->directive_line, node);
  } else if (cpp_macro_p(node)) {
    // The unused-macro check must come before the free, because afterwards the node is no longer a
    // macro.
    if (pfile->opts.unused_macros_warning)
      _cpp_warn_if_unused_macro(pfile, node, nullptr);
    _cpp_free_definition(node);
  }
}

// Runs TEXT as the line of a #define or #undef.
void run_directive_text(cpp_reader *pfile, const char *directive,
                        const std::string &text) {
  size_t len = text.size();
  // The text is copied with a trailing newline, but the pushed length excludes it; the copy is
  // handed to the buffer as to_free rather than freed here.
  unsigned char *buf = static_cast<unsigned char *>(xmalloc(len + 1));
  memcpy(buf, text.data(), len);
  buf[len] = '\n';
  cpp_buffer *b = cpp_push_buffer(pfile, buf, len, true);
  b->to_free = buf;
  // Before the main file there is no line to put the tokens on.
  location_t saved_forced = pfile->forced_token_location;
  // With no ordinary line map yet, every token is forced to PREDEFINED_LOCATION; the caller's
  // forced location is put back once the line has run.
  if (!LINEMAPS_LAST_ORDINARY_MAP(pfile->line_table))
    pfile->forced_token_location = PREDEFINED_LOCATION;
  pfile->state.in_directive = 1;
  // The counter is incremented rather than set, so the matching decrement leaves any outer
  // suppression as it was.
  pfile->state.prevent_expansion++;
  pfile->directive_line = pfile->line_table->highest_line;
  _cpp_clean_line(pfile);
  // A synthetic name token lets run_define_or_undef treat this text exactly like a lexed "#define"
  // or "#undef" line.
  cpp_token dname;
  dname.type = CPP_NAME;
  dname.flags = 0;
  dname.val.node.node = dname.val.node.spelling =
      cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(directive),
                 static_cast<unsigned int>(strlen(directive)));
  run_define_or_undef(pfile, &dname);
  // Leftover tokens are dropped so the buffer is popped only after its whole line has been read.
  skip_to_eol(pfile);
  pfile->state.prevent_expansion--;
  pfile->state.in_directive = 0;
  pfile->forced_token_location = saved_forced;
  _cpp_pop_buffer(pfile);
}

} // namespace

// Clears argument parsing and expansion suppression while the line is lexed, then restores both;
// it returns true even for dropped lines, so every directive line counts as handled.
bool _cpp_handle_directive(cpp_reader *pfile, bool) {
  unsigned char was_parsing_args = pfile->state.parsing_args;
  unsigned char saved_prevent = pfile->state.prevent_expansion;
  pfile->state.parsing_args = 0;
  pfile->state.prevent_expansion = 0;
  pfile->state.in_directive = 1;
  pfile->directive_line = pfile->line_table->highest_line;
  run_define_or_undef(pfile, _cpp_lex_token(pfile));
  skip_to_eol(pfile);
  pfile->state.in_directive = 0;
  pfile->state.parsing_args = was_parsing_args;
  pfile->state.prevent_expansion = saved_prevent;
  return true;
}

void _cpp_define_builtin(cpp_reader *pfile, const char *str) {
  run_directive_text(pfile, "define", str);
}

// "FOO" becomes the line "FOO 1"; "A=b=c" has only its first '=' replaced, giving "A b=c".
void cpp_define(cpp_reader *pfile, const char *str) {
  std::string text(str);
  size_t eq = text.find('=');
  if (eq == std::string::npos)
    text += " 1";
  else
    text[eq] = ' ';
  run_directive_text(pfile, "define", text);
}

void cpp_undef(cpp_reader *pfile, const char *name) {
  run_directive_text(pfile, "undef", name);
}

// Always 0, for every built-in.
int builtin_macro(cpp_reader *, cpp_hashnode *, location_t, location_t) { return 0; }

cpp_macro *_cpp_create_trad_definition(cpp_reader *pfile) {
  cpp_error(pfile, LEVEL_ERROR, "traditional definitions are not built yet");
  return nullptr;
}
// Every pair counts as different, the length is 0, and the copy writes nothing and returns DEST
// unchanged.
bool _cpp_expansions_different_trad(const cpp_macro *, const cpp_macro *) { return true; }
size_t _cpp_replacement_text_len(const cpp_macro *) { return 0; }
unsigned char *_cpp_copy_replacement_text(const cpp_macro *, unsigned char *dest) {
  return dest;
}
bool _cpp_read_logical_line_trad(cpp_reader *) { return false; }
