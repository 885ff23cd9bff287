// Conditional directives with the include-guard candidates they record,
// and #define and #undef.
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_expr.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directive_handlers.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"

// Returns a node only for an identifier that is not poisoned and, for #define and #undef, is not
// "defined". Every other case returns null, and each of them except a poisoned name reports an
// error.
cpp_hashnode *lex_macro_node(cpp_reader *pfile, bool is_def_or_undef) {
  const cpp_token *token = _cpp_lex_token(pfile);
  if (token->type == CPP_NAME) {
    cpp_hashnode *node = token->val.node.node;
    if (is_def_or_undef && node == pfile->spec_nodes.n_defined)
      cpp_error(pfile, LEVEL_ERROR, "\"%s\" cannot be used as a macro name",
                NODE_NAME(node));
    else if (!(node->flags & ID_POISONED)) // reported when it was lexed
      return node;
  } else if (token->flags & TF_OPERATOR_NAME) {
    cpp_error(pfile, LEVEL_ERROR,
              "\"%s\" cannot be used as a macro name as it is an operator in C++",
              NODE_NAME(token->val.node.spelling));
  } else if (token->type == CPP_EOF) {
    // CPP_EOF here is the end of the directive line, so no name followed the directive.
    cpp_error(pfile, LEVEL_ERROR, "no macro name given in #%s directive",
              pfile->directive->name);
  } else {
    cpp_error(pfile, LEVEL_ERROR, "macro names must be identifiers");
  }
  return nullptr;
}

void push_conditional(cpp_reader *pfile, bool skip, int type,
                      const cpp_hashnode *cmacro) {
  cpp_buffer *buffer = pfile->buffer;
  // Entries live on buffer_ob and are released by do_endif in stack order.
  if_stack *ifs =
      static_cast<if_stack *>(obstack_alloc(&pfile->buffer_ob, sizeof(if_stack)));
  ifs->line = pfile->directive_line;
  ifs->next = buffer->if_stack;
  // No later group of this conditional may be taken when the enclosing region is skipped or this
  // group is taken. was_skipping is what #endif restores.
  ifs->skip_elses = pfile->state.skipping || !skip;
  ifs->was_skipping = pfile->state.skipping;
  ifs->type = static_cast<unsigned char>(type);
  // Only the file's first conditional, before anything else, can guard it.
  ifs->mi_cmacro = pfile->guard_tracking && !pfile->guard_candidate ? cmacro : nullptr;
  pfile->state.skipping = skip;
  buffer->if_stack = ifs;
}

// Whether NODE counts as defined for #ifdef and the like; tells the host
// it was tested.
static bool test_defined(cpp_reader *pfile, cpp_hashnode *node) {
  // Conditional macros (context-sensitive keywords) are not defined here.
  bool defined = cpp_macro_p(node) && !(node->flags & ID_CONDITIONAL);
  if (!(node->flags & ID_USED) &&
      !_cpp_notify_macro_use(pfile, node, pfile->directive_line))
    defined = false; // a deferred definition that did not materialise
  if (cpp_user_macro_p(node) && node->value.macro)
    node->value.macro->flags |= MACRO_USED;
  if (pfile->cb.macro_used)
    pfile->cb.macro_used(pfile, pfile->directive_line, node);
  return defined;
}

void do_if(cpp_reader *pfile) {
  bool skip = true;
  // In a skipped region the expression is not parsed, and push_conditional marks every later group
  // of this conditional as skipped.
  if (!pfile->state.skipping)
    skip = !_cpp_parse_expr(pfile, true);
  push_conditional(pfile, skip, T_IF, pfile->mi_ind_cmacro);
}

void do_ifdef(cpp_reader *pfile) {
  bool skip = true;
  if (!pfile->state.skipping) {
    if (cpp_hashnode *node = lex_macro_node(pfile, false)) {
      skip = !test_defined(pfile, node);
      check_eol(pfile, false);
    }
  }
  // #ifdef passes no guard candidate, so only #if and #ifndef can start an include guard.
  push_conditional(pfile, skip, T_IFDEF, nullptr);
}

void do_ifndef(cpp_reader *pfile) {
  bool skip = true;
  cpp_hashnode *node = nullptr;
  if (!pfile->state.skipping) {
    node = lex_macro_node(pfile, false);
    if (node) {
      skip = test_defined(pfile, node);
      check_eol(pfile, false);
    }
  }
  // The name in "#ifndef G" becomes the guard candidate when push_conditional allows it; a missing
  // or bad name gives none.
  push_conditional(pfile, skip, T_IFNDEF, node);
}

static void elifdef_pedwarn(cpp_reader *pfile) {
  cpp_error(pfile, LEVEL_PEDANTIC,
            pfile->opts.cplusplus_lang ? "#%s before C++23 is a TOLVAR extension"
                                       : "#%s before C23 is a TOLVAR extension",
            pfile->directive->name);
}

// #elif, #elifdef and #elifndef.
void do_elif(cpp_reader *pfile) {
  if_stack *ifs = pfile->buffer->if_stack;
  const directive_entry *dir = pfile->directive;
  if (!ifs) {
    cpp_error(pfile, LEVEL_ERROR, "#%s without #if", dir->name);
    return;
  }
  // After the error for #elif after #else, the directive is still processed as an #elif.
  if (ifs->type == T_ELSE) {
    cpp_error(pfile, LEVEL_ERROR, "#%s after #else", dir->name);
    cpp_error_with_line(pfile, LEVEL_ERROR, ifs->line, 0, "the conditional began here");
  }
  ifs->type = T_ELIF;

  // The three directives share this handler and are told apart by their directive table entry.
  const bool is_elif = dir == &dtable[T_ELIF];
  const bool extension = !is_elif && !pfile->opts.elifdef_directives;
  // The operands of a directive in this branch are not read at all, so errors in them go
  // unreported.
  if (ifs->skip_elses) {
    // A group was taken already: this one is not even evaluated.
    if (extension && pfile->opts.pedantic_mode && !pfile->state.skipping)
      elifdef_pedwarn(pfile);
    pfile->state.skipping = true;
  } else {
    if (is_elif) {
      pfile->state.skipping = !_cpp_parse_expr(pfile, false);
    } else {
      // Here no group has been taken and the enclosing region is live, so state.skipping is still
      // true. The pedantic check below therefore fires only when this group is taken.
      bool skip = true;
      if (cpp_hashnode *node = lex_macro_node(pfile, false)) {
        bool defined = test_defined(pfile, node);
        check_eol(pfile, false);
        // #elifdef skips when the name is undefined and #elifndef when it is defined; a bad name
        // skips the group.
        skip = dir == &dtable[T_ELIFDEF] ? !defined : defined;
      }
      // Only a directive that changes which group is used needs #elifdef.
      if (extension && pfile->opts.pedantic_mode && skip != pfile->state.skipping)
        elifdef_pedwarn(pfile);
      pfile->state.skipping = skip;
    }
    // Once a group is taken, every later #elif and #else of this conditional is skipped.
    ifs->skip_elses = !pfile->state.skipping;
  }
  // Any #elif clears the guard candidate, so a conditional with an #elif never guards a file.
  ifs->mi_cmacro = nullptr;
}

void do_elifdef(cpp_reader *pfile) { do_elif(pfile); }

void do_elifndef(cpp_reader *pfile) { do_elif(pfile); }

void do_else(cpp_reader *pfile) {
  if_stack *ifs = pfile->buffer->if_stack;
  if (!ifs) {
    cpp_error(pfile, LEVEL_ERROR, "#else without #if");
    return;
  }
  if (ifs->type == T_ELSE) {
    cpp_error(pfile, LEVEL_ERROR, "#else after #else");
    cpp_error_with_line(pfile, LEVEL_ERROR, ifs->line, 0, "the conditional began here");
  }
  ifs->type = T_ELSE;
  // The #else group is taken only when the enclosing region is live and no earlier group was
  // taken. skip_elses then stays set, so any #elif after it is skipped.
  pfile->state.skipping = ifs->skip_elses;
  ifs->skip_elses = true;
  ifs->mi_cmacro = nullptr;
  // The end-of-line check for labels runs only when the enclosing region is live.
  if (!ifs->was_skipping && pfile->opts.endif_labels_warning)
    check_eol_1(pfile, false, REASON_ENDIF_LABELS);
}

void do_endif(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->buffer;
  if_stack *ifs = buffer->if_stack;
  if (!ifs) {
    cpp_error(pfile, LEVEL_ERROR, "#endif without #if");
    return;
  }
  if (!ifs->was_skipping && pfile->opts.endif_labels_warning)
    check_eol_1(pfile, false, REASON_ENDIF_LABELS);
  // The end of "#ifndef G ... #endif" around the whole file: G guards it
  // if only the end of the file follows.
  if (!ifs->next && ifs->mi_cmacro) {
    pfile->guard_tracking = true;
    pfile->guard_candidate = ifs->mi_cmacro;
  }
  // Popping restores the enclosing skip state and frees the entry back to buffer_ob.
  buffer->if_stack = ifs->next;
  pfile->state.skipping = ifs->was_skipping;
  obstack_free(&pfile->buffer_ob, ifs);
}

void do_define(cpp_reader *pfile) {
  cpp_hashnode *node = lex_macro_node(pfile, true);
  if (!node) {
    // Traditional mode reads #define's line from the buffer, not from an
    // overlay: what follows a bad name must not come out as text.
    if (pfile->opts.traditional_mode && !pfile->buffer->line_consumed)
      _cpp_scan_out_logical_line(pfile, nullptr, false);
    return;
  }
  location_t loc = pfile->cur_token[-1].src_loc;
  pfile->state.save_comments = !pfile->opts.drop_macro_comments;
  if (pfile->cb.before_define)
    pfile->cb.before_define(pfile);
  // The define callback runs only when the definition succeeds.
  if (_cpp_create_definition(pfile, node, loc) && pfile->cb.define)
    pfile->cb.define(pfile, pfile->directive_line, node);
  // Clearing ID_USED makes the next test_defined on this name call _cpp_notify_macro_use again.
  node->flags &= ~ID_USED;
}

void do_undef(cpp_reader *pfile) {
  cpp_hashnode *node = lex_macro_node(pfile, true);
  if (node) {
    if (pfile->cb.before_define)
      pfile->cb.before_define(pfile);
    if (pfile->cb.undef)
      pfile->cb.undef(pfile, pfile->directive_line, node);
    // Callbacks run for any valid name, but the warnings and the freeing happen only when it is a
    // macro. The unused-macro check comes before the definition is freed.
    if (cpp_macro_p(node)) {
      if (node->flags & ID_WARN)
        cpp_warning(pfile, REASON_NONE, "undefining \"%s\"", NODE_NAME(node));
      else if (cpp_builtin_macro_p(node) && pfile->opts.builtin_redefined_warning)
        cpp_warning(pfile, REASON_BUILTIN_MACRO_REDEFINED, "undefining \"%s\"",
                    NODE_NAME(node));
      if (cpp_user_macro_p(node) && node->value.macro &&
          pfile->opts.unused_macros_warning)
        _cpp_warn_if_unused_macro(pfile, node, nullptr);
      _cpp_free_definition(node);
    }
  }
  // The rest of the line is checked even after a bad name.
  check_eol(pfile, false);
}
