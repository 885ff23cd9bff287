// Pragmas: a registry of names in optional namespaces, the library's own
// pragmas, deferred pragmas handed to the host as PRAGMA tokens, and the
// _Pragma operator.
#include "preprocessor/pragmas.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/interpret_string.h"
#include "preprocessor/lex.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// One registry node: a pragma or a namespace of pragmas.
struct pragma_entry {
  // Next entry in the same chain, which is either the top-level list or one namespace's list; new
  // entries go at its head.
  pragma_entry *next;
  // Identifier node compared by pointer against a name token, so it must be looked up again
  // whenever the identifier table is replaced (see restore_registered_pragmas).
  const cpp_hashnode *pragma;
  // Set for a namespace; u.space is then the live member, and a lookup must read one more name.
  bool is_nspace;
  bool is_internal;
  bool is_deferred;
  // A pragma: its line is expanded. A namespace: the name after it is.
  bool allow_expansion;
  union {
    pragma_cb handler;
    pragma_entry *space;
    unsigned int ident;
  } u;
};

// One "#pragma push_macro", newest first.
struct pushed_macro {
  // The older push, further down the stack.
  pushed_macro *next;
  char *name;
  // Set only for a user macro; the trailing newline lets pop_definition find the end of the text.
  unsigned char *definition; // "NAME(PARAMS) REPLACEMENT\n", or null
  // Definition line of the saved macro, put back onto the recreated one.
  location_t line;
  // Copy of MACRO_SYSP taken at push time.
  unsigned int syshdr : 1;
  // Copy of MACRO_USED taken at push time, so the unused-macro state survives a push and pop.
  unsigned int used : 1;
  // No user macro existed at push time, so popping leaves the name undefined.
  unsigned int is_undef : 1;
  // A builtin was pushed; popping calls _cpp_restore_special_builtin instead of reparsing any
  // text.
  unsigned int is_builtin : 1;
};

namespace {

const unsigned char *ustr(const char *s) {
  return reinterpret_cast<const unsigned char *>(s);
}

// Hash node for a NUL-terminated name, with its length taken from strlen.
cpp_hashnode *lookup(cpp_reader *pfile, const char *name) {
  return cpp_lookup(pfile, ustr(name), static_cast<unsigned int>(strlen(name)));
}

// Linear scan of one level only, matching by node pointer; null when the name is not in this
// chain.
pragma_entry *lookup_pragma_entry(pragma_entry *chain, const cpp_hashnode *pragma) {
  while (chain && chain->pragma != pragma)
    chain = chain->next;
  return chain;
}

// Zero-filled, from the aligned pool, at the head of *CHAIN.
pragma_entry *new_pragma_entry(cpp_reader *pfile, pragma_entry **chain) {
  // Rounds the size up to a multiple of 8: a size of 36 gives (36 + 7) & ~7 = 40.
  size_t size = (sizeof(pragma_entry) + 7) & ~static_cast<size_t>(7);
  pragma_entry *entry = reinterpret_cast<pragma_entry *>(_cpp_aligned_alloc(pfile, size));
  // Zeroing leaves every flag false and the union null, so callers set only what differs.
  memset(entry, 0, sizeof *entry);
  entry->next = *chain;
  *chain = entry;
  return entry;
}

// Whether the current buffer is the main file, which is not a header
// unless it was searched for as one.
bool in_main_source_file(cpp_reader *pfile) {
  // A nonzero main_file_search means the main file was found by header search and counts as a
  // header; with no buffer the answer is false.
  return pfile->opts.main_file_search == 0 && pfile->buffer &&
         pfile->buffer->file == pfile->main_source;
}

// The text of a string token between its quotes, with the backslashes that
// escape a quote or a backslash removed, on the heap. Any encoding prefix
// (L, u, U, u8) goes with the opening quote.
char *destringize(const cpp_string *in, size_t *len) {
  // The token text includes any prefix and both quotes.
  const unsigned char *src = in->text;
  // limit points at the closing quote, so the copy stops just before it.
  const unsigned char *limit = in->text + in->len - 1;
  // Skips the prefix up to the opening quote; the increment below then steps past that quote.
  while (src < limit && *src != '"')
    src++;
  src++;
  // len + 1 bytes leave room beyond the unescaped text, which destringize_and_run relies on when
  // it overwrites the terminator with a newline.
  char *result = static_cast<char *>(xmalloc(in->len + 1));
  char *dest = result;
  while (src < limit) {
    // Only backslash-backslash and backslash-quote are unescaped: the text "a\"b" gives a"b with
    // length 3, while an escape such as \n stays as two characters.
    if (*src == '\\' && src + 1 < limit && (src[1] == '\\' || src[1] == '"'))
      src++;
    *dest++ = static_cast<char>(*src++);
  }
  *dest = '\0';
  *len = static_cast<size_t>(dest - result);
  return result;
}

// Skips CPP_PADDING tokens and returns the first token of any other type.
const cpp_token *get_token_no_padding(cpp_reader *pfile) {
  for (;;) {
    const cpp_token *result = cpp_get_token(pfile);
    if (result->type != CPP_PADDING)
      return result;
  }
}

// Only these literal kinds are accepted by _Pragma; any other token, such as a character constant,
// makes get__Pragma_string fail.
bool string_type_p(unsigned char type) {
  return type == CPP_STRING || type == CPP_WSTRING || type == CPP_STRING16 ||
         type == CPP_STRING32 || type == CPP_UTF8STRING;
}

// "(" STRING ")", unexpanded unless the caller allows it; an EOF is pushed
// back. *LAST is the location of the last token read.
const cpp_token *get__Pragma_string(cpp_reader *pfile, location_t *last) {
  // Every step stores its token's location in *last, so the caller's diagnostic points at where
  // parsing stopped.
  const cpp_token *paren = get_token_no_padding(pfile);
  *last = paren->src_loc;
  // The EOF is pushed back, so whoever reads next still sees the end of the line.
  if (paren->type == CPP_EOF)
    cpp_backup_tokens(pfile, 1);
  if (paren->type != CPP_OPEN_PAREN)
    return nullptr;
  const cpp_token *string = get_token_no_padding(pfile);
  *last = string->src_loc;
  if (string->type == CPP_EOF)
    cpp_backup_tokens(pfile, 1);
  if (!string_type_p(string->type))
    return nullptr;
  paren = get_token_no_padding(pfile);
  *last = paren->src_loc;
  if (paren->type == CPP_EOF)
    cpp_backup_tokens(pfile, 1);
  if (paren->type != CPP_CLOSE_PAREN)
    return nullptr;
  // Both parentheses have been consumed; only the string token is returned.
  return string;
}

// The macro name argument of push_macro and pop_macro, or null after the
// error (the line is then skipped).
char *pragma_macro_name(cpp_reader *pfile, const char *error) {
  location_t last;
  const cpp_token *txt = get__Pragma_string(pfile, &last);
  if (!txt) {
    // The error is reported at the last token read: for push_macro(X) without quotes, that is the
    // location of X.
    cpp_error_with_line(pfile, LEVEL_ERROR, last, 0, "%s", error);
    // Both paths check for trailing tokens after the closing parenthesis and consume the rest of
    // the line.
    check_eol(pfile, false);
    skip_rest_of_line(pfile);
    return nullptr;
  }
  size_t len;
  // The name is the string's text without its quotes; len is not needed here.
  char *name = destringize(&txt->val.str, &len);
  check_eol(pfile, false);
  skip_rest_of_line(pfile);
  return name;
}

void do_pragma_once(cpp_reader *pfile) {
  if (in_main_source_file(pfile))
    cpp_error(pfile, LEVEL_WARNING, "#pragma once in main file");
  check_eol(pfile, false);
  // Marks the current buffer's file, which for _Pragma("once") is the including file, through the
  // file that destringize_and_run copies.
  _cpp_mark_file_once_only(pfile, pfile->buffer->file);
}

void do_pragma_push_macro(cpp_reader *pfile) {
  // A null name means the error was already reported and the line skipped.
  char *name = pragma_macro_name(pfile, "invalid #pragma push_macro directive");
  if (!name)
    return;
  // The entry is pushed before the macro is inspected, so even an undefined name has an entry for
  // pop_macro to find.
  pushed_macro *c = static_cast<pushed_macro *>(xcalloc(1, sizeof(pushed_macro)));
  c->name = name;
  c->next = pfile->pushed_macros;
  pfile->pushed_macros = c;
  cpp_hashnode *node = _cpp_lex_identifier(pfile, name);
  // Only user macros yield definition text; builtins and names that are not macros give null here.
  const unsigned char *defn =
      cpp_user_macro_p(node) ? cpp_macro_definition(pfile, node) : nullptr;
  // Builtins are tested first, so a builtin is never recorded as undefined.
  if (cpp_builtin_macro_p(node)) {
    c->is_builtin = 1;
  } else if (!defn) {
    c->is_undef = 1;
  } else {
    // Copies the text with a newline and NUL appended: a definition of 5 bytes gets 7 bytes, with
    // the newline at index 5.
    size_t len = strlen(reinterpret_cast<const char *>(defn));
    c->definition = static_cast<unsigned char *>(xmalloc(len + 2));
    memcpy(c->definition, defn, len);
    c->definition[len] = '\n';
    c->definition[len + 1] = '\0';
    // Saves the definition line and the system-header and used bits, so the macro restored later
    // matches the one pushed.
    const cpp_macro *macro = node->value.macro;
    c->line = macro->line;
    c->syshdr = (macro->flags & MACRO_SYSP) != 0;
    c->used = (macro->flags & MACRO_USED) != 0;
  }
}

// Puts back the definition C saved.
void pop_definition(cpp_reader *pfile, const pushed_macro *c) {
  cpp_hashnode *node = _cpp_lex_identifier(pfile, c->name);
  // before_define runs even when the saved state is undefined, because the current definition may
  // still be removed.
  if (pfile->cb.before_define)
    pfile->cb.before_define(pfile);
  // Any current definition is removed first, with the same undef callback and unused-macro warning
  // that an #undef gives.
  if (cpp_macro_p(node)) {
    if (pfile->cb.undef)
      pfile->cb.undef(pfile, pfile->directive_line, node);
    if (pfile->opts.unused_macros_warning)
      _cpp_warn_if_unused_macro(pfile, node, nullptr);
    _cpp_free_definition(node);
  }
  if (c->is_undef)
    return;
  if (c->is_builtin) {
    _cpp_restore_special_builtin(pfile, c->name);
    return;
  }
  const unsigned char *text = c->definition;
  // The name ends at the first '(', space or newline: for "F(x) x+1\n" namelen is 1 and rest
  // begins at "(x) x+1".
  size_t namelen = strcspn(reinterpret_cast<const char *>(text), "( \n");
  cpp_hashnode *h = cpp_lookup(pfile, text, static_cast<unsigned int>(namelen));
  const unsigned char *rest = text + namelen;
  // The text saved by push always ends in the newline it added, so strchr finds it.
  const unsigned char *nl = ustr(strchr(reinterpret_cast<const char *>(rest), '\n'));
  // The text after the name, up to the newline, becomes a temporary buffer that
  // _cpp_create_definition parses as the body of a #define of h.
  cpp_buffer *nbuf = cpp_push_buffer(pfile, rest, static_cast<size_t>(nl - rest), true);
  if (!nbuf)
    tolvar_unreachable();
  _cpp_clean_line(pfile);
  // The temporary buffer is marked as a system one before parsing; the macro's own MACRO_SYSP bit
  // is set afterwards from the saved flag.
  nbuf->sysp = 1;
  if (!_cpp_create_definition(pfile, h, 0))
    tolvar_unreachable();
  _cpp_pop_buffer(pfile);
  // h names the same identifier as c->name, since the saved text begins with that name.
  cpp_macro *macro = h->value.macro;
  macro->line = c->line;
  // Clears both bits the parse may have set, then sets each one only if it was set at push time.
  macro->flags = static_cast<unsigned char>(macro->flags & ~(MACRO_SYSP | MACRO_USED));
  if (c->syshdr)
    macro->flags |= MACRO_SYSP;
  if (c->used)
    macro->flags |= MACRO_USED;
}

// The definition is null for undefined and builtin entries, and free accepts null.
void free_pushed_macro(pushed_macro *c) {
  free(c->definition);
  free(c->name);
  free(c);
}

void do_pragma_pop_macro(cpp_reader *pfile) {
  char *name = pragma_macro_name(pfile, "invalid #pragma pop_macro directive");
  if (!name)
    return;
  // The walk starts at the newest push, so the most recent push_macro of the name is popped; a pop
  // with no matching push changes nothing.
  for (pushed_macro **p = &pfile->pushed_macros; *p; p = &(*p)->next) {
    pushed_macro *c = *p;
    if (strcmp(c->name, name) == 0) {
      *p = c->next;
      pop_definition(pfile, c);
      free_pushed_macro(c);
      break;
    }
  }
  free(name);
}

void do_pragma_poison(cpp_reader *pfile) {
  // poisoned_ok lets the lexer return names that are already poisoned without an error here; it is
  // cleared after the loop.
  pfile->state.poisoned_ok = true;
  for (;;) {
    // Tokens are lexed raw, so macro names are seen as themselves and not expanded.
    const cpp_token *tok = _cpp_lex_token(pfile);
    if (tok->type == CPP_EOF)
      break;
    // Processing stops at the first non-name, and any names before it stay poisoned.
    if (tok->type != CPP_NAME) {
      cpp_error(pfile, LEVEL_ERROR, "invalid #pragma TOLVAR poison directive");
      break;
    }
    cpp_hashnode *hp = tok->val.node.node;
    // A repeated name is skipped, which keeps the location of its first poisoning.
    if (hp->flags & ID_POISONED)
      continue;
    if (cpp_macro_p(hp))
      cpp_error(pfile, LEVEL_WARNING, "poisoning existing macro \"%s\"", NODE_NAME(hp));
    // Any definition is dropped after the warning for an existing macro.
    _cpp_free_definition(hp);
    hp->flags |= ID_POISONED | ID_DIAGNOSE;
    // The poisoning location goes into the extra table under the same spelling, with an entry
    // created if needed.
    cpp_hashnode_extra *extra = reinterpret_cast<cpp_hashnode_extra *>(
        ht_lookup(pfile->extra_hash_table, NODE_NAME(hp), NODE_LEN(hp), HT_ALLOC));
    extra->poisoned_loc = tok->src_loc;
  }
  pfile->state.poisoned_ok = false;
}

void do_pragma_system_header(cpp_reader *pfile) {
  if (in_main_source_file(pfile)) {
    cpp_error(pfile, LEVEL_WARNING, "#pragma system_header ignored outside include file");
    return;
  }
  check_eol(pfile, false);
  skip_rest_of_line(pfile);
  // Called after the rest of the line is consumed.
  cpp_make_system_header(pfile, 1, 0);
}

void do_pragma_dependency(cpp_reader *pfile) {
  int angle_brackets;
  const cpp_token **comments;
  location_t location;
  char *fname =
      parse_include(pfile, "pragma dependency", &angle_brackets, &comments, &location);
  if (!fname)
    return;
  // Negative means the file was not found, positive means it is newer than the current file, and
  // zero gives no diagnostic.
  int ordering = _cpp_compare_file_date(pfile, fname, angle_brackets);
  if (ordering < 0) {
    cpp_error(pfile, LEVEL_WARNING, "cannot find source file %s", fname);
  } else if (ordering > 0) {
    cpp_error(pfile, LEVEL_WARNING, "current file is older than %s", fname);
    // Any tokens after the file name are echoed in a second warning, located at the first of them.
    const cpp_token *next = cpp_get_token(pfile);
    if (next->type != CPP_EOF) {
      location_t loc = next->src_loc;
      // The peeked token is pushed back, so cpp_output_line_to_string prints the whole rest of the
      // line, unexpanded.
      cpp_backup_tokens(pfile, 1);
      pfile->state.prevent_expansion++;
      unsigned char *text = cpp_output_line_to_string(pfile, nullptr);
      pfile->state.prevent_expansion--;
      cpp_error_with_line(pfile, LEVEL_WARNING, loc, 0, "%s", text);
      free(text);
    }
  }
  free(fname);
}

void do_pragma_warning_or_error(cpp_reader *pfile, bool error) {
  // Reads one raw token; only a narrow string literal is accepted.
  const cpp_token *tok = _cpp_lex_token(pfile);
  cpp_string str = {0, nullptr};
  // Every failure, including an interpreted string of length 1 or less, gives the same
  // invalid-directive error.
  if (tok->type != CPP_STRING ||
      !cpp_interpret_string_notranslate(pfile, &tok->val.str, 1, &str, CPP_STRING) ||
      str.len <= 1) {
    // str starts null, so the failures before interpretation free nothing.
    free(const_cast<unsigned char *>(str.text));
    cpp_error(pfile, LEVEL_ERROR, "invalid \"#pragma TOLVAR %s\" directive",
              error ? "error" : "warning");
    return;
  }
  // The message is passed to "%s", so any % signs in it are printed literally and not read as
  // format directives.
  cpp_error(pfile, error ? LEVEL_ERROR : LEVEL_WARNING, "%s", str.text);
  free(const_cast<unsigned char *>(str.text));
}

void do_pragma_warning(cpp_reader *pfile) { do_pragma_warning_or_error(pfile, false); }
void do_pragma_error(cpp_reader *pfile) { do_pragma_warning_or_error(pfile, true); }

int count_registered_pragmas(const pragma_entry *pe) {
  int ct = 0;
  for (; pe; pe = pe->next) {
    if (pe->is_nspace)
      ct += count_registered_pragmas(pe->u.space);
    ct++;
  }
  return ct;
}

// Writes names in the same order count_registered_pragmas walks, with a namespace's members before
// its own name, and returns the next free slot.
char **save_registered_pragmas(const pragma_entry *pe, char **sd) {
  for (; pe; pe = pe->next) {
    if (pe->is_nspace)
      sd = save_registered_pragmas(pe->u.space, sd);
    *sd++ = xstrndup(reinterpret_cast<const char *>(NODE_NAME(pe->pragma)),
                     NODE_LEN(pe->pragma));
  }
  return sd;
}

// Must walk entries in exactly the save order, since each name is matched by position and not by
// content.
char **restore_registered_pragmas(cpp_reader *pfile, pragma_entry *pe, char **sd) {
  for (; pe; pe = pe->next) {
    if (pe->is_nspace)
      sd = restore_registered_pragmas(pfile, pe->u.space, sd);
    // Replaces the stale node pointer with the node for the same spelling in the current table,
    // then frees the saved copy.
    pe->pragma = lookup(pfile, *sd);
    free(*sd);
    sd++;
  }
  return sd;
}

// Runs the text of a _Pragma string as a #pragma line, then pushes what it
// leaves for the token stream: a deferred pragma's tokens, or padding.
void destringize_and_run(cpp_reader *pfile, const cpp_string *in,
                         location_t expansion_loc) {
  size_t len;
  char *text = destringize(in, &len);
  // The NUL becomes a newline, so the line cleaner sees a terminated line; destringize left the
  // extra byte for this.
  text[len] = '\n';

  cpp_context *saved_context = pfile->context;
  cpp_token *saved_cur_token = pfile->cur_token;
  tokenrun *saved_cur_run = pfile->cur_run;
  pfile->context = static_cast<cpp_context *>(xcalloc(1, sizeof(cpp_context)));

  cpp_buffer *below = pfile->buffer;
  cpp_buffer *buffer = cpp_push_buffer(pfile, ustr(text), len, true);
  buffer->file = below ? below->file : nullptr;
  start_directive(pfile);
  _cpp_clean_line(pfile);
  const directive *saved_directive = pfile->directive;
  pfile->directive = _cpp_directive_entry(13);
  do_pragma(pfile);
  if (pfile->directive_result.type == CPP_PRAGMA)
    pfile->directive_result.flags |= TF_FROM_PRAGMA_OP;
  end_directive(pfile, 1);
  pfile->directive = saved_directive;

  // The deferred pragma's tokens go into a block the pushed context owns,
  // so they are released with it.
  _cpp_buff *owned = nullptr;
  const cpp_token *toks;
  unsigned int count = 1;
  if (pfile->directive_result.type == CPP_PRAGMA) {
    unsigned int maxcount = 50;
    cpp_token *collected =
        static_cast<cpp_token *>(xmalloc(maxcount * sizeof(cpp_token)));
    collected[0] = pfile->directive_result;
    collected[0].src_loc = expansion_loc;
    unsigned char type;
    do {
      if (count == maxcount) {
        // Grows by half each time it fills: 50, then 75, then 112 entries.
        maxcount = maxcount * 3 / 2;
        collected =
            static_cast<cpp_token *>(xrealloc(collected, maxcount * sizeof(cpp_token)));
      }
      collected[count] = *cpp_get_token(pfile);
      // Each token gets the _Pragma's location and TF_NO_EXPAND, so its macro names are not
      // expanded again when replayed.
      collected[count].src_loc = expansion_loc;
      collected[count].flags |= TF_NO_EXPAND;
      type = collected[count++].type;
    } while (type != CPP_PRAGMA_EOL && type != CPP_EOF);
    // count includes the leading CPP_PRAGMA token and the terminator.
    owned = _cpp_get_buff(pfile, count * sizeof(cpp_token));
    memcpy(owned->base, collected, count * sizeof(cpp_token));
    free(collected);
    toks = reinterpret_cast<const cpp_token *>(owned->base);
  } else {
    toks = &pfile->avoid_paste;
    if (pfile->cb.line_change)
      pfile->cb.line_change(pfile, pfile->cur_token, false);
  }

  // The file was only borrowed from the buffer below and is detached before the pop.
  pfile->buffer->file = nullptr;
  _cpp_pop_buffer(pfile);
  free(text);
  // The temporary context is freed and the saved state restored before pushing, so the tokens go
  // on top of the context active at the _Pragma.
  free(pfile->context);
  pfile->context = saved_context;
  pfile->cur_token = saved_cur_token;
  pfile->cur_run = saved_cur_run;

  _cpp_push_token_context(pfile, nullptr, toks, count);
  // Ownership of the copied tokens passes to the new context.
  if (owned)
    pfile->context->buff = owned;
}

} // namespace

pragma_entry *register_pragma_1(cpp_reader *pfile, const char *space, const char *name,
                                bool allow_name_expansion) {
  pragma_entry **chain = &pfile->pragmas;
  if (space) {
    cpp_hashnode *node = lookup(pfile, space);
    pragma_entry *entry = lookup_pragma_entry(*chain, node);
    if (!entry) {
      entry = new_pragma_entry(pfile, chain);
      entry->pragma = node;
      entry->is_nspace = true;
      entry->allow_expansion = allow_name_expansion;
    } else if (!entry->is_nspace) {
      cpp_error(pfile, LEVEL_INTERNAL,
                "registering \"%s\" as both a pragma and a pragma namespace",
                NODE_NAME(node));
      return nullptr;
    } else if (entry->allow_expansion != allow_name_expansion) {
      cpp_error(pfile, LEVEL_INTERNAL,
                "registering pragmas in namespace \"%s\" with mismatched name expansion",
                NODE_NAME(node));
      return nullptr;
    }
    // Names in a namespace are added to its own chain from here on.
    chain = &entry->u.space;
  } else if (allow_name_expansion) {
    cpp_error(pfile, LEVEL_INTERNAL,
              "registering pragma \"%s\" with name expansion and no namespace", name);
    return nullptr;
  }

  cpp_hashnode *node = lookup(pfile, name);
  pragma_entry *entry = lookup_pragma_entry(*chain, node);
  if (!entry) {
    entry = new_pragma_entry(pfile, chain);
    entry->pragma = node;
    // The caller fills in the kind and the handler or ident.
    return entry;
  }
  if (entry->is_nspace)
    cpp_error(pfile, LEVEL_INTERNAL,
              "registering \"%s\" as both a pragma and a pragma namespace",
              NODE_NAME(node));
  else if (space)
    cpp_error(pfile, LEVEL_INTERNAL, "#pragma %s %s is already registered", space, name);
  else
    cpp_error(pfile, LEVEL_INTERNAL, "#pragma %s is already registered", name);
  return nullptr;
}

void register_pragma_internal(cpp_reader *pfile, const char *space, const char *name,
                              pragma_cb handler) {
  pragma_entry *entry = register_pragma_1(pfile, space, name, false);
  if (!entry)
    return;
  entry->is_internal = true;
  entry->u.handler = handler;
}

void cpp_register_pragma(cpp_reader *pfile, const char *space, const char *name,
                         pragma_cb handler, bool allow_expansion) {
  if (!handler) {
    cpp_error(pfile, LEVEL_INTERNAL, "registering pragma with NULL handler");
    return;
  }
  pragma_entry *entry = register_pragma_1(pfile, space, name, false);
  if (!entry)
    return;
  entry->allow_expansion = allow_expansion;
  entry->u.handler = handler;
}

void cpp_register_deferred_pragma(cpp_reader *pfile, const char *space, const char *name,
                                  unsigned int ident, bool allow_expansion,
                                  bool allow_name_expansion) {
  pragma_entry *entry = register_pragma_1(pfile, space, name, allow_name_expansion);
  if (!entry)
    return;
  entry->is_deferred = true;
  entry->allow_expansion = allow_expansion;
  entry->u.ident = ident;
}

void _cpp_init_internal_pragmas(cpp_reader *pfile) {
  register_pragma_internal(pfile, nullptr, "once", do_pragma_once);
  register_pragma_internal(pfile, nullptr, "push_macro", do_pragma_push_macro);
  register_pragma_internal(pfile, nullptr, "pop_macro", do_pragma_pop_macro);
  register_pragma_internal(pfile, "TOLVAR", "poison", do_pragma_poison);
  register_pragma_internal(pfile, "TOLVAR", "system_header", do_pragma_system_header);
  register_pragma_internal(pfile, "TOLVAR", "dependency", do_pragma_dependency);
  register_pragma_internal(pfile, "TOLVAR", "warning", do_pragma_warning);
  register_pragma_internal(pfile, "TOLVAR", "error", do_pragma_error);
}

// Reads the first name, and a second one after a namespace, with expansion off, then either sets
// up a CPP_PRAGMA result for the host, runs a handler, or gives the names back before calling
// unknown_pragma.
void do_pragma(cpp_reader *pfile) {
  const pragma_entry *p = nullptr;
  // Number of name tokens read: 2 once the first one named a namespace.
  unsigned int count = 1;

  pfile->state.prevent_expansion++;
  location_t pragma_loc = 0;
  const cpp_token *pragma_token = cpp_get_token_with_location(pfile, &pragma_loc);
  const cpp_token *token = pragma_token;
  location_t token_loc = pragma_loc;
  cpp_token ns_token = *pragma_token;
  if (token->type == CPP_NAME) {
    p = lookup_pragma_entry(pfile->pragmas, token->val.node.node);
    if (p && p->is_nspace) {
      // A namespace with allow_expansion lets its second name come from a macro expansion.
      bool allow_name_expansion = p->allow_expansion;
      if (allow_name_expansion)
        pfile->state.prevent_expansion--;
      token = cpp_get_token_with_location(pfile, &token_loc);
      // A non-name after a namespace, or a member that is not registered, leaves p null and takes
      // the unknown path.
      p = token->type == CPP_NAME ? lookup_pragma_entry(p->u.space, token->val.node.node)
                                  : nullptr;
      if (allow_name_expansion)
        pfile->state.prevent_expansion++;
      count = 2;
    }
  }

  if (p) {
    if (p->is_deferred) {
      // The directive result becomes a CPP_PRAGMA token carrying the registered ident; the rest of
      // the line then reaches the host as tokens.
      pfile->directive_result.src_loc = pragma_loc;
      pfile->directive_result.type = CPP_PRAGMA;
      pfile->directive_result.flags = pragma_token->flags;
      pfile->directive_result.val.pragma = p->u.ident;
      pfile->state.in_deferred_pragma = true;
      pfile->state.pragma_allow_expansion = p->allow_expansion;
      if (!p->allow_expansion)
        pfile->state.prevent_expansion++;
    } else {
      if (pfile->cb.line_change)
        pfile->cb.line_change(pfile, pragma_token, false);
      if (p->allow_expansion)
        pfile->state.prevent_expansion--;
      p->u.handler(pfile);
      if (p->allow_expansion)
        pfile->state.prevent_expansion++;
    }
  } else if (pfile->cb.unknown_pragma) {
    // A context without a previous one is a base context (_Pragma starts
    // its own). The second name, read with expansion, may come after a
    // macro that expanded to nothing, not next to the first: each is given
    // back on its own.
    if (count == 1 || !pfile->context || !pfile->context->prev) {
      // Given back second name first, so the first name is read first.
      if (count == 2)
        cpp_give_back_token(pfile, token, token_loc);
      cpp_give_back_token(pfile, pragma_token, pragma_loc);
    } else {
      // Both tokens came from a macro expansion: push copies, which are
      // released with their context.
      _cpp_buff *buff = _cpp_get_buff(pfile, 2 * sizeof(cpp_token));
      cpp_token *toks = reinterpret_cast<cpp_token *>(buff->base);
      toks[0] = ns_token;
      toks[0].flags |= TF_NO_EXPAND;
      toks[1] = *token;
      toks[1].flags |= TF_NO_EXPAND | TF_WHITE_BEFORE;
      _cpp_push_token_context(pfile, nullptr, toks, 2);
      pfile->context->buff = buff;
    }
    // Called with the directive's line after the names are back in the stream.
    pfile->cb.unknown_pragma(pfile, pfile->directive_line);
  }

  // Undoes the increment made at the start.
  pfile->state.prevent_expansion--;
}

// One heap copy per registry entry, in walk order; the array goes back to
// _cpp_restore_pragma_names, which frees it.
char **_cpp_save_pragma_names(cpp_reader *pfile) {
  int ct = count_registered_pragmas(pfile->pragmas);
  char **result =
      static_cast<char **>(xmalloc(static_cast<size_t>(ct) * sizeof(char *) + 1));
  save_registered_pragmas(pfile->pragmas, result);
  return result;
}

// The registry must have the same shape as at the save; each string is freed as it is used.
void _cpp_restore_pragma_names(cpp_reader *pfile, char **saved) {
  restore_registered_pragmas(pfile, pfile->pragmas, saved);
  free(saved);
}

bool _cpp_do__Pragma(cpp_reader *pfile, location_t expansion_loc) {
  // keep_tokens is raised only while the string token is read, and lowered before its text is
  // used.
  pfile->keep_tokens++;
  location_t last;
  const cpp_token *string = get__Pragma_string(pfile, &last);
  pfile->keep_tokens--;
  pfile->directive_result.type = CPP_PADDING;
  if (string) {
    destringize_and_run(pfile, &string->val.str, expansion_loc);
    return true;
  }
  // On failure nothing is pushed and false is returned.
  cpp_error(pfile, LEVEL_ERROR, "_Pragma takes a parenthesized string literal");
  return false;
}

void _cpp_free_pragmas(cpp_reader *pfile) {
  // Frees every entry left on the push_macro stack, newest first, leaving the list empty.
  while (pushed_macro *c = pfile->pushed_macros) {
    pfile->pushed_macros = c->next;
    free_pushed_macro(c);
  }
}
