// Macro definitions: parsing a #define's parameters and replacement into a
// record built in place in the aligned pool, redefinition checks, removal,
// and printing a definition back to text.
#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/lex.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "preprocessor/va_opt_tracker.h"
#include "support/alloc.h"

// What a parameter's node was before the definition borrowed it.
struct macro_arg_saved_data {
  // The node borrowed as a parameter; _cpp_unsave_parameters writes the saved value and type back
  // into it.
  cpp_hashnode *node;
  cpp_node_value value;
  unsigned int type;
};

namespace {

// Bytes of a cpp_macro before its token array. A record with COUNT tokens takes this plus COUNT
// token sizes, which is how lex_expansion_token sizes its room and how the final commit is sized.
const size_t MACRO_HEADER_SIZE = offsetof(cpp_macro, exp);

// The aligned pool's free room, grown to at least NEED bytes; the bytes
// already built there move with it.
unsigned char *reserve_room(cpp_reader *pfile, size_t need) {
  // _cpp_extend_buff can move the uncommitted bytes, so any pointer into the old room is stale
  // after this call. Callers must use the returned address, as lex_expansion_token does with the
  // record.
  if (BUFF_ROOM(pfile->a_buff) < need)
    _cpp_extend_buff(pfile, &pfile->a_buff, need);
  return pfile->a_buff->cur;
}

// Entries 0 and 1 take the offending token's text. Entries 2 and 3 are used at end of line, picked
// by whether a name was due. Entry 4 is used when something other than ')' follows "...".
const char *const param_messages[] = {
    "expected parameter name, found \"%s\"",
    "expected ',' or ')', found \"%s\"",
    "expected parameter name before end of line",
    "expected ')' before end of line",
    "expected ')' after \"...\"",
};

// Lexes the parameter list after "(" and saves each name as a parameter, numbered from 1. Every
// exit stores in *N_PTR how many were saved, so the caller can unsave exactly those, even on
// failure. Example: "(a, b)" saves a as 1 and b as 2; then ')' comes with want_name false, and it
// returns true with 2. "(a,)" reaches ')' with want_name true and one name, so it reports entry 0
// with ")".
bool parse_params(cpp_reader *pfile, unsigned int *n_ptr, bool *variadic_ptr) {
  unsigned int nparms = 0;
  bool want_name = true;
  for (;;) {
    const cpp_token *token = _cpp_lex_token(pfile);
    int msg;
    switch (token->type) {
    case CPP_COMMENT:
      continue;
    case CPP_NAME:
      // A name right after a name falls through to the "expected ',' or ')'" error.
      if (!want_name)
        break;
      // This fails when the name is already a parameter of this list, which is how duplicates are
      // caught.
      if (!_cpp_save_parameter(pfile, nparms + 1, token->val.node.node,
                               token->val.node.spelling)) {
        *n_ptr = nparms;
        return false;
      }
      nparms++;
      want_name = false;
      continue;
    case CPP_CLOSE_PAREN:
      // "()" gives zero parameters. A ')' right after a comma is an error.
      if (!want_name || nparms == 0) {
        *n_ptr = nparms;
        return true;
      }
      break;
    case CPP_COMMA:
      // A comma where a name is due, as in "(," or "(a,,", is an error.
      if (want_name)
        break;
      want_name = true;
      continue;
    case CPP_ELLIPSIS:
      // "..." where a name is due is the anonymous form, saved under __VA_ARGS__. After a name, as
      // in "args...", the name already saved becomes the variable parameter.
      if (want_name) {
        cpp_hashnode *va = pfile->spec_nodes.n__VA_ARGS__;
        if (!_cpp_save_parameter(pfile, nparms + 1, va, va)) {
          *n_ptr = nparms;
          return false;
        }
        nparms++;
        // This lets __VA_ARGS__ be used in the replacement. create_iso_definition clears it on
        // every exit.
        pfile->state.va_args_ok = true;
        if (!pfile->opts.c99_rules && pfile->opts.pedantic_mode &&
            pfile->opts.variadic_macros_warning)
          cpp_pedwarning(pfile, REASON_VARIADIC_MACROS,
                         pfile->opts.cplusplus_lang
                             ? "anonymous variadic macros were introduced in C++11"
                             : "anonymous variadic macros were introduced in C99");
        else if (pfile->opts.c90_c99_compat_warning > 0 && !pfile->opts.cplusplus_lang)
          cpp_warning(pfile, REASON_C90_C99_COMPAT,
                      "anonymous variadic macros were introduced in C99");
      } else if (pfile->opts.pedantic_mode && pfile->opts.variadic_macros_warning) {
        cpp_pedwarning(pfile, REASON_VARIADIC_MACROS,
                       pfile->opts.cplusplus_lang
                           ? "ISO C++ does not permit named variadic macros"
                           : "ISO C does not permit named variadic macros");
      }
      *variadic_ptr = true;
      *n_ptr = nparms;
      // The list must close right after "...".
      token = _cpp_lex_token(pfile);
      if (token->type == CPP_CLOSE_PAREN)
        return true;
      cpp_error(pfile, LEVEL_ERROR, "%s", param_messages[4]);
      return false;
    default:
      break;
    }
    *n_ptr = nparms;
    // Every path that breaks out of the switch is an error, reported here.
    if (token->type == CPP_EOF) {
      cpp_error(pfile, LEVEL_ERROR, "%s", param_messages[want_name ? 2 : 3]);
      return false;
    }
    msg = want_name ? 0 : 1;
    cpp_error(pfile, LEVEL_ERROR, param_messages[msg],
              reinterpret_cast<const char *>(cpp_token_as_text(pfile, token)));
    return false;
  }
}

// The next replacement token, lexed straight into the record; the record
// moves when the pool grows.
cpp_macro *lex_expansion_token(cpp_reader *pfile, cpp_macro *macro) {
  // This is the room the record already uses. One more token's room is reserved, so the lexer can
  // write into slot COUNT. Example: with count 3, it reserves the header plus 4 tokens.
  size_t used = MACRO_HEADER_SIZE + macro->count * sizeof(cpp_token);
  macro = reinterpret_cast<cpp_macro *>(reserve_room(pfile, used + sizeof(cpp_token)));
  cpp_token *saved = pfile->cur_token;
  // The lexer writes where cur_token points, so that is aimed at the record's next slot and
  // restored afterwards.
  pfile->cur_token = &macro->exp.tokens[macro->count];
  _cpp_lex_direct(pfile);
  pfile->cur_token = saved;
  return macro;
}

// This accepts ASCII letters, digits and '_', plus '$' when dollar identifiers are enabled.
bool is_ident_char(cpp_reader *pfile, unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || (c == '$' && pfile->opts.dollar_idents);
}

// -Wtraditional: a parameter's name inside a literal.
void check_trad_stringification(cpp_reader *pfile, const cpp_macro *macro,
                                const cpp_string *text) {
  const unsigned char *p = text->text, *limit = text->text + text->len;
  while (p < limit) {
    // A byte that cannot start an identifier is stepped over. A digit is stepped over alone, so in
    // "1x" the run "x" is still checked.
    if (!is_ident_char(pfile, *p) || (*p >= '0' && *p <= '9')) {
      p++;
      continue;
    }
    const unsigned char *start = p;
    while (p < limit && is_ident_char(pfile, *p))
      p++;
    size_t len = static_cast<size_t>(p - start);
    // The run is compared with each parameter name, giving at most one warning per run.
    for (unsigned int i = 0; i < macro->paramc; i++) {
      const cpp_hashnode *param = macro->parm.params[i];
      if (NODE_LEN(param) == len && memcmp(NODE_NAME(param), start, len) == 0) {
        cpp_warning(pfile, REASON_TRADITIONAL,
                    "macro argument \"%s\" would be stringified in traditional C",
                    reinterpret_cast<const char *>(NODE_NAME(param)));
        break;
      }
    }
  }
}

// Kept "##" tokens (a "##" right after another) go behind the others.
void move_extra_tokens(cpp_macro *macro, unsigned int num_extra) {
  // This is a stable partition: the other tokens keep their order at the front and the CPP_PASTE
  // tokens follow. Example: "a ## ## b" is built as a (TF_PASTE_NEXT), "##", b, and comes out as
  // a, b, "##"; the count is unchanged.
  cpp_token *extra = static_cast<cpp_token *>(xmalloc(num_extra * sizeof(cpp_token)));
  unsigned int kept = 0, n_extra = 0;
  for (unsigned int i = 0; i < macro->count; i++) {
    const cpp_token &t = macro->exp.tokens[i];
    if (t.type == CPP_PASTE)
      extra[n_extra++] = t;
    else
      macro->exp.tokens[kept++] = t;
  }
  memcpy(&macro->exp.tokens[kept], extra, n_extra * sizeof(cpp_token));
  free(extra);
  macro->flags |= MACRO_EXTRA_TOKENS;
}

// Parses an ISO #define body into a record built in the aligned pool's uncommitted room, and
// commits it only on success. Null on any error. Either way, the borrowed parameter nodes are
// restored at "out".
cpp_macro *create_iso_definition(cpp_reader *pfile) {
  const char *const paste_op_error_msg =
      "'##' cannot appear at either end of a macro expansion";
  unsigned int num_extra_tokens = 0, nparms = 0;
  cpp_hashnode **params = nullptr;
  bool variadic = false, ok = false, following_paste_op = false;
  cpp_macro *macro = nullptr;

  // The token after the name decides between object-like and function-like.
  cpp_token first;
  // The record does not exist yet, so the first token is lexed into a local. It is copied into
  // slot 0 once the header is placed.
  cpp_token *saved_cur_token = pfile->cur_token;
  pfile->cur_token = &first;
  cpp_token *token = _cpp_lex_direct(pfile);
  pfile->cur_token = saved_cur_token;

  // Whitespace after the name makes the macro object-like. An immediate EOF also ends up
  // object-like, with EOF in slot 0, which the loop drops.
  if (token->flags & TF_WHITE_BEFORE) {
    // Object-like, and TOKEN starts the replacement.
  } else if (token->type == CPP_OPEN_PAREN) {
    // The spellings are built in the pool as the parameters are saved.
    bool parsed = parse_params(pfile, &nparms, &variadic);
    if (!parsed)
      goto out;
    // This commits the spellings that _cpp_save_parameter stored in the pool as the parameter
    // array. A null token makes the loop lex the first replacement token.
    params = static_cast<cpp_hashnode **>(
        _cpp_commit_buff(pfile, sizeof(cpp_hashnode *) * nparms));
    token = nullptr;
  } else if (token->type != CPP_EOF && token->type != CPP_COMMENT) {
    // Under C99 rules this is a pedwarn. Otherwise it is a plain warning, or a pedantic-only one
    // for '@' tokens and for CPP_OTHER tokens whose first byte is not in the listed punctuation.
    if (pfile->opts.c99_rules) {
      cpp_pedwarning(pfile, REASON_PEDANTIC,
                     pfile->opts.cplusplus_lang
                         ? "ISO C++11 requires whitespace after the macro name"
                         : "ISO C99 requires whitespace after the macro name");
    } else {
      bool pedantic_only = false;
      switch (token->type) {
      case CPP_ATSIGN:
      case CPP_AT_NAME:
      case CPP_OBJC_STRING:
        pedantic_only = true;
        break;
      case CPP_OTHER:
        pedantic_only = !strchr("!\"#%&'()*+,-./:;<=>?[\\]^{|}~",
                                static_cast<char>(token->val.str.text[0]));
        break;
      default:
        break;
      }
      if (pedantic_only)
        cpp_pedwarning(pfile, REASON_PEDANTIC, "missing whitespace after the macro name");
      else
        cpp_warning(pfile, REASON_NONE, "missing whitespace after the macro name");
    }
  }

  // The header is placed at the pool's free room but not committed, so lex_expansion_token can
  // grow and move it.
  macro = _cpp_new_macro(pfile, cmk_macro, reserve_room(pfile, sizeof(cpp_macro)));
  if (params) {
    macro->parm.params = params;
    macro->paramc = static_cast<unsigned short>(nparms);
    macro->flags |= MACRO_FUN_LIKE;
    if (variadic)
      macro->flags |= MACRO_VARIADIC;
  }
  if (token) {
    macro->exp.tokens[0] = *token;
    token = &macro->exp.tokens[0];
    macro->count = 1;
  }

  {
    // __VA_OPT__ groups of a variadic definition: only their shape is checked.
    va_opt_tracker vaopt;
    // One token is handled per pass. Token is reset to null so that each later pass lexes a new
    // one.
    for (;; token = nullptr) {
      if (!token) {
        macro = lex_expansion_token(pfile, macro);
        token = &macro->exp.tokens[macro->count++];
      }
      // A parameter name becomes CPP_MACRO_ARG, numbered from 1 by the arg_index that
      // _cpp_save_parameter set. Its spelling is kept for printing.
      if (token->type == CPP_NAME && token->val.node.node->type == IDK_MACRO_PARAM) {
        cpp_hashnode *spelling = token->val.node.spelling;
        token->type = CPP_MACRO_ARG;
        token->val.macro_arg.arg_no = token->val.node.node->value.arg_index;
        token->val.macro_arg.spelling = spelling;
      } else if (pfile->opts.warn_traditional_c && macro->paramc > 0 &&
                 (token->type == CPP_STRING || token->type == CPP_CHAR)) {
        check_trad_stringification(pfile, macro, &token->val.str);
      }

      // "#" folds into the parameter (or __VA_OPT__) it stringifies.
      if (macro->count > 1 && token[-1].type == CPP_HASH && macro_fun_like(macro)) {
        // The token takes the "#"'s slot, and the count drops by one. The hash's preceding
        // whitespace moves onto the token. The token's own preceding whitespace is kept as
        // TF_HASH_WHITE, and a digraph hash as TF_HASH_DIGRAPH.
        if (token->type == CPP_MACRO_ARG ||
            (variadic && token->type == CPP_NAME &&
             token->val.node.node == pfile->spec_nodes.n__VA_OPT__)) {
          unsigned short flags = token->flags & ~TF_WHITE_BEFORE;
          if (token->flags & TF_WHITE_BEFORE)
            flags |= TF_HASH_WHITE;
          if (token[-1].flags & TF_DIGRAPH_FORM)
            flags |= TF_HASH_DIGRAPH;
          flags |= TF_STRINGIFY | (token[-1].flags & TF_WHITE_BEFORE);
          token->flags = flags;
          token[-1] = token[0];
          macro->count--;
          token--;
        } else if (pfile->opts.language != ASM) {
          // For assembler, a "#" before anything else stays an ordinary token.
          cpp_error(pfile, LEVEL_ERROR, "'#' is not followed by a macro parameter");
          goto out;
        }
      }

      // EOF ends the body. A trailing "##" is an error, and so is an unfinished __VA_OPT__ group
      // in a variadic macro.
      if (token->type == CPP_EOF) {
        if (following_paste_op) {
          cpp_error(pfile, LEVEL_ERROR, "%s", paste_op_error_msg);
          goto out;
        }
        if (variadic && !va_opt_completed(pfile, &vaopt))
          goto out;
        break;
      }

      if (variadic && va_opt_update(pfile, &vaopt, token) == VAOPT_ERROR)
        goto out;

      if (token->type == CPP_PASTE) {
        // A count of 1 means "##" is in slot 0, the start of the replacement.
        if (macro->count == 1) {
          cpp_error(pfile, LEVEL_ERROR, "%s", paste_op_error_msg);
          goto out;
        }
        // The second "##" of a run stays as a token. token_no records its own slot index before
        // move_extra_tokens moves it behind the others.
        if (following_paste_op) {
          // Kept as a token of its own, behind the others.
          num_extra_tokens++;
          token->val.token_no = macro->count - 1;
        } else {
          // The first "##" of a run is folded into the token before it as TF_PASTE_NEXT, and its
          // own slot is reused.
          macro->count--;
          token[-1].flags |= TF_PASTE_NEXT;
          if (token->flags & TF_DIGRAPH_FORM)
            token[-1].flags |= TF_HASH_DIGRAPH;
          if (token->flags & TF_WHITE_BEFORE)
            token[-1].flags |= TF_HASH_WHITE;
        }
        // This stays true through a run of "##", so only the first of a run is folded.
        following_paste_op = true;
      } else {
        following_paste_op = false;
      }
    }
  }

  // The EOF is not part of the replacement.
  macro->count--;
  // This commits the header plus the tokens, without the EOF, freezing the record's place.
  macro = static_cast<cpp_macro *>(
      _cpp_commit_buff(pfile, MACRO_HEADER_SIZE + macro->count * sizeof(cpp_token)));
  // The first token never carries TF_WHITE_BEFORE; cpp_macro_definition writes the single space
  // after the name itself.
  if (macro->count)
    macro->exp.tokens[0].flags &= ~TF_WHITE_BEFORE;
  if (num_extra_tokens)
    move_extra_tokens(macro, num_extra_tokens);
  ok = true;

// Both success and failure reach here. nparms counts what parse_params saved, so exactly those
// nodes get their old type and value back.
out:
  pfile->state.va_args_ok = false;
  _cpp_unsave_parameters(pfile, nparms);
  return ok ? macro : nullptr;
}

// Whether installing a new definition over NODE is diagnosed.
bool warn_of_redefinition(cpp_reader *pfile, cpp_hashnode *node, const cpp_macro *macro) {
  // ID_WARN names, such as the __STDC_ names set below, are always diagnosed.
  if (node->flags & ID_WARN)
    return true;
  if (cpp_builtin_macro_p(node))
    return pfile->opts.builtin_redefined_warning;
  if (node->flags & ID_CONDITIONAL)
    return false;
  const cpp_macro *old = get_deferred_or_lazy_macro(pfile, node, macro->line);
  // cpp_compare_macros returns true when the definitions differ.
  return old && cpp_compare_macros(old, macro);
}

} // namespace

// Only the header is zeroed; the token slots are left for the caller. When unused-macro warnings
// are off, MACRO_USED is set from the start.
cpp_macro *_cpp_new_macro(cpp_reader *pfile, cpp_macro_kind kind, void *place) {
  cpp_macro *macro = static_cast<cpp_macro *>(place);
  memset(macro, 0, MACRO_HEADER_SIZE);
  macro->line = pfile->directive_line;
  macro->flags = kind;
  if (pfile->buffer && pfile->buffer->sysp)
    macro->flags |= MACRO_SYSP;
  if (!pfile->opts.unused_macros_warning)
    macro->flags |= MACRO_USED;
  return macro;
}

bool _cpp_save_parameter(cpp_reader *pfile, unsigned int n, cpp_hashnode *node,
                         cpp_hashnode *spelling) {
  // A node that is already a parameter means the name appeared twice in this list.
  if (node->type == IDK_MACRO_PARAM) {
    cpp_error(pfile, LEVEL_ERROR, "duplicate macro parameter \"%s\"",
              reinterpret_cast<const char *>(NODE_NAME(node)));
    return false;
  }
  if (n > pfile->macro_param_saved_alloc) {
    // The saved array grows past N with slack. Example: from 0 with N = 1, it grows to 9 entries.
    pfile->macro_param_saved_alloc = pfile->macro_param_saved_alloc * 2 + n + 8;
    pfile->macro_param_saved = static_cast<macro_arg_saved_data *>(
        xrealloc(pfile->macro_param_saved,
                 pfile->macro_param_saved_alloc * sizeof(macro_arg_saved_data)));
  }
  // N is 1-based, so entry N-1 holds the node's prior state before it is borrowed.
  macro_arg_saved_data &saved = pfile->macro_param_saved[n - 1];
  saved.node = node;
  saved.value = node->value;
  saved.type = node->type;
  pfile->macro_param_saved_count = n;
  node->type = IDK_MACRO_PARAM;
  node->value.arg_index = static_cast<unsigned short>(n);

  // The spelling array grows in the pool's free room, one slot per call. create_iso_definition
  // commits it once the list is parsed.
  cpp_hashnode **spellings =
      reinterpret_cast<cpp_hashnode **>(reserve_room(pfile, n * sizeof(cpp_hashnode *)));
  spellings[n - 1] = spelling;
  return true;
}

void _cpp_unsave_parameters(cpp_reader *pfile, unsigned int n) {
  // Nodes are restored from the last saved to the first.
  while (n--) {
    macro_arg_saved_data &saved = pfile->macro_param_saved[n];
    saved.node->type = saved.type;
    saved.node->value = saved.value;
  }
  pfile->macro_param_saved_count = 0;
}

// Returns true when the two definitions differ. Parameters are compared by node. Traditional
// definitions differ when their kinds differ or when _cpp_expansions_different_trad finds their
// texts differ.
bool cpp_compare_macros(const cpp_macro *macro1, const cpp_macro *macro2) {
  if (macro1->paramc != macro2->paramc ||
      macro_fun_like(macro1) != macro_fun_like(macro2) ||
      macro_variadic(macro1) != macro_variadic(macro2))
    return true;
  for (unsigned int i = 0; i < macro1->paramc; i++)
    if (macro1->parm.params[i] != macro2->parm.params[i])
      return true;
  if (macro_kind(macro1) == cmk_traditional || macro_kind(macro2) == cmk_traditional)
    return macro_kind(macro1) != macro_kind(macro2) ||
           _cpp_expansions_different_trad(macro1, macro2);
  if (macro1->count != macro2->count)
    return true;
  for (unsigned int i = 0; i < macro1->count; i++)
    if (!_cpp_equiv_tokens(&macro1->exp.tokens[i], &macro2->exp.tokens[i]))
      return true;
  return false;
}

void _cpp_free_definition(cpp_hashnode *node) {
  node->type = IDK_NONE;
  // Only the node's link to the definition is dropped. The record's memory is not released here.
  node->value.macro = nullptr;
  // The disabled mark stays: it belongs to the expansion of the name that
  // is still being read, if any (a _Pragma in it may pop or poison the
  // name), and the pop of that expansion's context clears it.
  node->flags &= ~ID_USED;
}

bool _cpp_create_definition(cpp_reader *pfile, cpp_hashnode *node, location_t loc) {
  // Null means the body was rejected. The node keeps whatever definition it had.
  cpp_macro *macro = pfile->opts.traditional_mode ? _cpp_create_trad_definition(pfile)
                                                  : create_iso_definition(pfile);
  if (!macro)
    return false;
  // A nonzero LOC overrides the directive line recorded by _cpp_new_macro.
  if (loc)
    macro->line = loc;

  if (cpp_macro_p(node)) {
    if (pfile->opts.unused_macros_warning)
      _cpp_warn_if_unused_macro(pfile, node, nullptr);
    if (warn_of_redefinition(pfile, node, macro)) {
      // Only a built-in without ID_WARN is diagnosed under the built-in-redefinition reason.
      bool builtin_only = cpp_builtin_macro_p(node) && !(node->flags & ID_WARN);
      bool warned = cpp_pedwarning_with_line(
          pfile, builtin_only ? REASON_BUILTIN_MACRO_REDEFINED : REASON_NONE, macro->line,
          0, "\"%s\" redefined", reinterpret_cast<const char *>(NODE_NAME(node)));
      // The note about the previous definition follows only a warning that was actually issued.
      if (warned && cpp_user_macro_p(node) && node->value.macro)
        cpp_error_with_line(pfile, LEVEL_NOTE, node->value.macro->line, 0,
                            "this is the location of the previous definition");
    }
    _cpp_free_definition(node);
  }

  node->type = IDK_USER_MACRO;
  node->value.macro = macro;
  const char *name = reinterpret_cast<const char *>(NODE_NAME(node));
  // Seven is the length of "__STDC_". Every such name except the three listed is marked for
  // redefinition warnings.
  if (strncmp(name, "__STDC_", 7) == 0 && strcmp(name, "__STDC_FORMAT_MACROS") != 0 &&
      strcmp(name, "__STDC_LIMIT_MACROS") != 0 &&
      strcmp(name, "__STDC_CONSTANT_MACROS") != 0)
    node->flags |= ID_WARN;
  node->flags &= ~ID_CONDITIONAL;
  return true;
}

// Writes "NAME(params) replacement" into the shared macro_buffer, which the next call overwrites.
// Null for anything that is not a user macro with a definition.
const unsigned char *cpp_macro_definition(cpp_reader *pfile, cpp_hashnode *node) {
  if (!cpp_user_macro_p(node))
    return nullptr;
  const cpp_macro *macro = get_deferred_or_lazy_macro(pfile, node, 0);
  if (!macro)
    return nullptr;

  // An upper bound of the text's length.
  size_t len = NODE_LEN(node) * 10 + 2;
  if (macro_fun_like(macro)) {
    len += 4; // "(", "..." and ")" beyond the separators below
    for (unsigned int i = 0; i < macro->paramc; i++)
      len += NODE_LEN(macro->parm.params[i]) + 1;
  }
  const bool trad = macro_kind(macro) == cmk_traditional;
  unsigned int count = macro->count;
  if (trad) {
    len += _cpp_replacement_text_len(macro);
  } else {
    // Kept "##" tokens that move_extra_tokens put at the end are not printed.
    if (macro->flags & MACRO_EXTRA_TOKENS)
      while (count && macro->exp.tokens[count - 1].type == CPP_PASTE)
        count--;
    for (unsigned int i = 0; i < count; i++) {
      const cpp_token *token = &macro->exp.tokens[i];
      if (token->type == CPP_MACRO_ARG)
        len += NODE_LEN(token->val.macro_arg.spelling);
      else
        len += cpp_token_len(token);
      // Room for one space, " ##" and "#".
      len += 1 + 3 + 1;
    }
  }
  // The buffer only grows, and is reused across calls.
  if (len > pfile->macro_buffer_len) {
    pfile->macro_buffer =
        static_cast<unsigned char *>(xrealloc(pfile->macro_buffer, len));
    pfile->macro_buffer_len = static_cast<unsigned int>(len);
  }

  unsigned char *buffer = _cpp_spell_ident_ucns(pfile->macro_buffer, node);
  if (macro_fun_like(macro)) {
    *buffer++ = '(';
    for (unsigned int i = 0; i < macro->paramc; i++) {
      const cpp_hashnode *param = macro->parm.params[i];
      // An anonymous variadic parameter prints as just "...", as in "(a,...)". A named one prints
      // as "args...".
      bool anonymous = i + 1 == macro->paramc && macro_variadic(macro) &&
                       param == pfile->spec_nodes.n__VA_ARGS__;
      if (!anonymous) {
        memcpy(buffer, NODE_NAME(param), NODE_LEN(param));
        buffer += NODE_LEN(param);
      }
      if (i + 1 < macro->paramc)
        *buffer++ = ',';
    }
    if (macro_variadic(macro)) {
      memcpy(buffer, "...", 3);
      buffer += 3;
    }
    *buffer++ = ')';
  }
  *buffer++ = ' ';
  if (trad) {
    buffer = _cpp_copy_replacement_text(macro, buffer);
  } else {
    for (unsigned int i = 0; i < count; i++) {
      const cpp_token *token = &macro->exp.tokens[i];
      if (token->flags & TF_WHITE_BEFORE)
        *buffer++ = ' ';
      if (token->flags & TF_STRINGIFY)
        *buffer++ = '#';
      if (token->type == CPP_MACRO_ARG) {
        const cpp_hashnode *spelling = token->val.macro_arg.spelling;
        memcpy(buffer, NODE_NAME(spelling), NODE_LEN(spelling));
        buffer += NODE_LEN(spelling);
      } else {
        buffer = cpp_spell_token(pfile, token, buffer, true);
      }
      if (token->flags & TF_PASTE_NEXT) {
        memcpy(buffer, " ##", 3);
        buffer += 3;
      }
    }
  }
  *buffer = '\0';
  return pfile->macro_buffer;
}
