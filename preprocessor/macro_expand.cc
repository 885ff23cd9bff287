// Macro expansion: the context stack, token delivery with pasting and
// padding, the invocation of a macro (finding its arguments, checking
// their count and pushing its replacement), and the pre-expansion of
// arguments on a stack of its own.
#include "preprocessor/macro_expand.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/builtin_macros.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/expanded_arrays.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_args.h"
#include "preprocessor/token_run.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/pool_poison.h"

uint64_t num_expanded_macros_counter;
uint64_t num_macro_tokens_counter;

namespace {

// Arguments pre-expanded inside arguments being pre-expanded. The nesting
// costs no C stack, but each level reads the rest of the input again:
// crafted input could take quadratic time and, with full tracking, as much
// line-table memory. Real code stays far below this.
const unsigned int MAX_ARG_EXPANSION_DEPTH = 10000;

// The kind number of _Pragma among the built-ins.
const int BT_PRAGMA = 8;

// Token-pointer storage of collected arguments.
const unsigned int ARG_TOKENS_PER_SLOT = 50;
const size_t ARG_BUFF_EXTENSION = 8000;
const unsigned int ARG_VIRT_LOCS_INITIAL = 50;
const unsigned int ARG_VIRT_LOCS_GROWTH = 1000;

// Slots an argument's pre-expansion starts with.
const size_t EXPANDED_INITIAL_CAPACITY = 256;

[[noreturn]] void internal_error(const char *func) {
  fancy_abort(__FILE__, __LINE__, func);
}

// Contexts popped are kept for the next push: every expansion pushes one
// or more.
cpp_context *next_context(cpp_reader *pfile) {
  cpp_context *result = pfile->spare_contexts;
  if (result) {
    pfile->spare_contexts = result->next;
    pool_unpoison(result, sizeof *result);
    *result = cpp_context();
  } else {
    result = static_cast<cpp_context *>(xcalloc(1, sizeof(cpp_context)));
  }
  result->prev = pfile->context;
  pfile->context->next = result;
  pfile->context = result;
  return result;
}

bool reached_end_of_context(const cpp_context *context) {
  if (context->tokens_kind == TOKENS_KIND_DIRECT)
    return context->u.iso.first.token == context->u.iso.last.token;
  if (context->tokens_kind == TOKENS_KIND_INDIRECT ||
      context->tokens_kind == TOKENS_KIND_EXTENDED)
    return context->u.iso.first.ptoken == context->u.iso.last.ptoken;
  internal_error(__func__);
}

void consume_next_token_from_context(cpp_reader *pfile, const cpp_token **token,
                                     location_t *loc) {
  cpp_context *c = pfile->context;
  switch (c->tokens_kind) {
  case TOKENS_KIND_DIRECT:
    *token = c->u.iso.first.token++;
    *loc = (*token)->src_loc;
    return;
  case TOKENS_KIND_INDIRECT:
    *token = *c->u.iso.first.ptoken++;
    *loc = (*token)->src_loc;
    return;
  case TOKENS_KIND_EXTENDED: {
    macro_context *m = c->c.mc;
    *token = *c->u.iso.first.ptoken++;
    *loc = m->virt_locs ? *m->cur_virt_loc++ : (*token)->src_loc;
    return;
  }
  }
  internal_error(__func__);
}

bool in_macro_expansion_p(cpp_reader *pfile) {
  return pfile->state.about_to_expand_macro_p || macro_of_context(pfile->context);
}

// Pastes the tokens of the current context that follow LHS, while the
// operands ask for it, and pushes the result as a context of its own.
void paste_all_tokens(cpp_reader *pfile, const cpp_token *lhs) {
  cpp_context *context = pfile->context;
  location_t virt_loc = pfile->invocation_location;
  if (context->tokens_kind == TOKENS_KIND_EXTENDED && context->c.mc->virt_locs)
    virt_loc = context->c.mc->cur_virt_loc[-1];

  const cpp_token *rhs = nullptr;
  do {
    // A faulty definition cannot leave "##" at the end; stop rather than
    // read past the context.
    if (reached_end_of_context(context))
      break;
    location_t unused;
    consume_next_token_from_context(pfile, &rhs, &unused);
    if (rhs->type == CPP_PADDING && (rhs->flags & TF_PASTE_NEXT))
      internal_error(__func__);
    if (!paste_tokens(pfile, virt_loc, &lhs, rhs)) {
      cpp_backup_tokens(pfile, 1);
      break;
    }
  } while (rhs->flags & TF_PASTE_NEXT);

  if (context->tokens_kind == TOKENS_KIND_EXTENDED) {
    push_token_at(pfile, context->c.mc->macro_node, lhs, virt_loc);
  } else {
    _cpp_push_token_context(pfile, nullptr, lhs, 1);
  }
}

// Stores TOKEN as the argument's token number INDEX, growing its location
// array (from the reader's pool) as needed.
void set_arg_token(cpp_reader *pfile, macro_arg *arg, const cpp_token *token,
                   location_t loc, unsigned int index, size_t *virt_cap, bool track) {
  arg->first[index] = token;
  if (!track)
    return;
  if (index >= *virt_cap) {
    size_t want = *virt_cap ? *virt_cap + ARG_VIRT_LOCS_GROWTH : ARG_VIRT_LOCS_INITIAL;
    if (want <= index)
      want = index + ARG_VIRT_LOCS_GROWTH;
    arg->virt_locs =
        arg_locs_grow(&pfile->arg_locs_pool, arg->virt_locs, index, want, virt_cap);
  }
  arg->virt_locs[index] = loc;
}

// Appends TOKEN to the chain of pragma-token blocks (newest first).
void add_pragma_token(cpp_reader *pfile, _cpp_buff **chain, const cpp_token *token) {
  _cpp_buff *head = *chain;
  if (!head || BUFF_ROOM(head) < sizeof(const cpp_token *)) {
    size_t want = head ? 2 * static_cast<size_t>(head->cur - head->base) : 256;
    _cpp_buff *fresh = _cpp_get_buff(pfile, want);
    fresh->next = head;
    *chain = head = fresh;
  }
  *reinterpret_cast<const cpp_token **>(head->cur) = token;
  head->cur += sizeof(const cpp_token *);
}

void free_arg_arrays(cpp_reader *pfile, macro_arg *args, unsigned int slots) {
  for (unsigned int i = 0; i < slots; i++) {
    macro_arg &arg = args[i];
    expanded_arrays_give_back(&pfile->expanded_pool, &arg);
    if (!arg.borrowed)
      arg_locs_give_back(&pfile->arg_locs_pool, arg.virt_locs);
  }
}

unsigned int arg_slots(const cpp_macro *macro) {
  return macro->paramc ? macro->paramc : 1;
}

// Where the next token read from the argument being pre-expanded comes
// from: its slot and the slot of its location (null without one).
struct arg_source {
  const cpp_token **slot;
  const location_t *loc_slot;
};

arg_source next_arg_source(cpp_reader *pfile) {
  cpp_context *c = pfile->arg_expansion_context;
  if (!c || pfile->context != c || reached_end_of_context(c))
    return {nullptr, nullptr};
  const location_t *loc = c->tokens_kind == TOKENS_KIND_EXTENDED && c->c.mc->virt_locs
                              ? c->c.mc->cur_virt_loc
                              : nullptr;
  return {c->u.iso.first.ptoken, loc};
}

// Whether TOKEN, delivered at LOC, is the one in SOURCE's slot, as it
// stands there.
bool came_from(cpp_reader *pfile, const arg_source &source, const cpp_token *token,
               location_t loc, bool track) {
  cpp_context *c = pfile->arg_expansion_context;
  return source.slot && pfile->context == c && c->u.iso.first.ptoken == source.slot + 1 &&
         *source.slot == token &&
         (!track || (source.loc_slot && *source.loc_slot == loc));
}

// A call's argument count checked, its diagnostics given at LOC.
bool arguments_ok_at(cpp_reader *pfile, const cpp_macro *macro, const cpp_hashnode *node,
                     unsigned int argc, location_t loc) {
  const char *name = reinterpret_cast<const char *>(NODE_NAME(node));
  if (argc == macro->paramc)
    return true;
  if (argc < macro->paramc) {
    if (argc + 1 == macro->paramc && macro_variadic(macro)) {
      if (pfile->opts.pedantic_mode && !(macro->flags & MACRO_SYSP) &&
          !pfile->opts.va_opt_allowed)
        cpp_pedwarning_with_line(
            pfile, REASON_PEDANTIC, loc, 0,
            pfile->opts.cplusplus_lang
                ? "ISO C++11 requires at least one argument for the \"...\" in "
                  "a variadic macro"
                : "ISO C99 requires at least one argument for the \"...\" in "
                  "a variadic macro");
      return true;
    }
    cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                        "macro \"%s\" requires %u arguments, but only %u given", name,
                        macro->paramc, argc);
  } else {
    cpp_error_with_line(pfile, LEVEL_ERROR, loc, 0,
                        "macro \"%s\" passed %u arguments, but takes just %u", name, argc,
                        macro->paramc);
  }
  if (macro->line > RESERVED_LOCATIONS)
    cpp_error_at(pfile, LEVEL_NOTE, macro->line, "macro \"%s\" defined here", name);
  return false;
}

// Collects the arguments after "(": the block holding the macro_arg
// array, or null when the list is faulty. An argument whose tokens come
// one after the other, unchanged, from the argument being pre-expanded
// borrows them there: calls nested in an argument would otherwise copy
// the rest of it once for each level. MACRO is NODE's definition where its
// name was read: a directive among the arguments may change NODE's.
_cpp_buff *collect_args(cpp_reader *pfile, const cpp_hashnode *node, cpp_macro *macro,
                        _cpp_buff **pragma_buff, unsigned int *num_args) {
  const unsigned int slots = arg_slots(macro);
  const size_t args_size = slots * sizeof(macro_arg);
  const bool track = pfile->track_macro_expansion != 0;
  _cpp_buff *base_buff = _cpp_get_buff(pfile, args_size + slots * ARG_TOKENS_PER_SLOT *
                                                              sizeof(const cpp_token *));
  _cpp_buff *buff = base_buff;
  memset(base_buff->base, 0, args_size);
  base_buff->cur = base_buff->base + args_size;
  macro_arg *args = reinterpret_cast<macro_arg *>(base_buff->base);

  unsigned int argc = 0;
  const cpp_token *token;
  location_t virt_loc = 0;
  do {
    macro_arg *arg = &args[argc < slots ? argc : slots - 1];
    argc++;
    unsigned int paren_depth = 0, ntokens = 0;
    size_t virt_cap = 0;
    if (!arg->borrowed)
      arg_locs_give_back(&pfile->arg_locs_pool, arg->virt_locs);
    arg->virt_locs = nullptr;
    arg->borrowed = false;
    arg->first = reinterpret_cast<const cpp_token **>(buff->cur);
    // The tokens stored so far are a run of the source's slots from BORROW.
    const cpp_token **borrow = nullptr;
    const location_t *borrow_locs = nullptr;
    for (;;) {
      // Room for this token and the end-of-argument token.
      if (!borrow &&
          reinterpret_cast<unsigned char *>(&arg->first[ntokens + 2]) > buff->limit) {
        buff = _cpp_append_extend_buff(pfile, buff, ARG_BUFF_EXTENSION);
        arg->first = reinterpret_cast<const cpp_token **>(buff->base);
      }
      arg_source source = next_arg_source(pfile);
      token = cpp_get_token_1(pfile, &virt_loc);
      if (token->type == CPP_PADDING) {
        if (ntokens == 0)
          continue;
      } else if (token->type == CPP_OPEN_PAREN) {
        paren_depth++;
      } else if (token->type == CPP_CLOSE_PAREN) {
        if (paren_depth-- == 0)
          break;
      } else if (token->type == CPP_COMMA) {
        if (paren_depth == 0 && !(macro_variadic(macro) && argc == macro->paramc))
          break;
      } else if (token->type == CPP_EOF ||
                 (token->type == CPP_HASH && (token->flags & TF_LINE_START))) {
        break;
      } else if (token->type == CPP_PRAGMA && !(token->flags & TF_FROM_PRAGMA_OP)) {
        // A deferred pragma inside the arguments is delivered before the
        // expansion, not as part of an argument.
        cpp_token *copy = _cpp_temp_token(pfile);
        *copy = *token;
        add_pragma_token(pfile, pragma_buff, copy);
        do {
          token = cpp_get_token_1(pfile, &virt_loc);
          if (token->type == CPP_EOF)
            break;
          add_pragma_token(pfile, pragma_buff, token);
        } while (token->type != CPP_PRAGMA_EOL);
        if (token->type == CPP_EOF)
          break;
        pfile->state.parsing_args = 2;
        pfile->state.prevent_expansion = 1;
        continue;
      }
      bool borrowable = came_from(pfile, source, token, virt_loc, track);
      if (ntokens == 0 && borrowable) {
        borrow = source.slot;
        borrow_locs = source.loc_slot;
      } else if (borrow && !(borrowable && source.slot == borrow + ntokens)) {
        // The run ends here: what it holds is copied after all.
        size_t need = (ntokens + 2) * sizeof(const cpp_token *);
        if (static_cast<size_t>(buff->limit - buff->cur) < need) {
          buff = _cpp_append_extend_buff(pfile, buff, need + ARG_BUFF_EXTENSION);
          arg->first = reinterpret_cast<const cpp_token **>(buff->base);
        }
        for (unsigned int i = 0; i < ntokens; i++)
          set_arg_token(pfile, arg, borrow[i], track ? borrow_locs[i] : 0, i, &virt_cap,
                        track);
        borrow = nullptr;
      }
      if (borrow) {
        ntokens++;
        continue;
      }
      set_arg_token(pfile, arg, token, virt_loc, ntokens, &virt_cap, track);
      ntokens++;
    }
    if (borrow) {
      arg->first = borrow;
      arg->virt_locs = const_cast<location_t *>(borrow_locs);
      arg->borrowed = true;
    }
    while (ntokens > 0 && arg->first[ntokens - 1]->type == CPP_PADDING)
      ntokens--;
    arg->count = ntokens;
    if (arg->borrowed) {
      arg->end_loc = token->src_loc;
    } else {
      set_arg_token(pfile, arg, &pfile->endarg, token->src_loc, ntokens, &virt_cap,
                    track);
      buff->cur = reinterpret_cast<unsigned char *>(&arg->first[ntokens + 1]);
    }
  } while (token->type != CPP_CLOSE_PAREN && token->type != CPP_EOF &&
           token->type != CPP_HASH);

  if (token->type != CPP_CLOSE_PAREN) {
    // The end of the input, of an enclosing argument, or a line starting
    // with "#" that was not a directive: the token is left for what follows.
    if (token == &pfile->endarg || token->type == CPP_HASH)
      cpp_backup_tokens(pfile, 1);
    cpp_error(pfile, LEVEL_ERROR, "unterminated argument list invoking macro \"%s\"",
              reinterpret_cast<const char *>(NODE_NAME(node)));
  } else {
    // "f()" passes no argument to a macro without parameters.
    if (argc == 1 && macro->paramc == 0 && args[0].count == 0)
      argc = 0;
    // At the call's own ")": a call nested in an argument being expanded
    // is checked when the lexer is past the enclosing call's.
    if (argc == macro->paramc || arguments_ok_at(pfile, macro, node, argc, virt_loc)) {
      if (macro_variadic(macro) &&
          (argc < macro->paramc ||
           (argc == 1 && args[0].count == 0 && !pfile->opts.strict_iso)))
        args[macro->paramc - 1].first = nullptr;
      *num_args = argc;
      return base_buff;
    }
  }
  free_arg_arrays(pfile, args, slots);
  _cpp_release_buff(pfile, base_buff);
  return nullptr;
}

// Looks for the "(" of a function-like macro's invocation and collects the
// arguments after it; null when there is none or the list is faulty.
_cpp_buff *funlike_invocation_p(cpp_reader *pfile, cpp_hashnode *node, cpp_macro *macro,
                                _cpp_buff **pragma_buff, unsigned int *num_args) {
  const cpp_token *token, *padding = nullptr;
  for (;;) {
    token = cpp_get_token(pfile);
    if (token->type != CPP_PADDING)
      break;
    if (token->flags & TF_WHITE_BEFORE)
      internal_error(__func__);
    if (!padding || !padding->val.source ||
        (!(padding->val.source->flags & TF_WHITE_BEFORE) && !token->val.source))
      padding = token;
  }
  if (token->type == CPP_OPEN_PAREN) {
    pfile->state.parsing_args = 2;
    return collect_args(pfile, node, macro, pragma_buff, num_args);
  }
  // An EOF is left alone (it may end an included file) unless it ends an
  // argument being pre-expanded.
  if (token->type != CPP_EOF || token == &pfile->endarg) {
    cpp_backup_tokens(pfile, 1);
    if (padding)
      _cpp_push_token_context(pfile, nullptr, padding, 1);
  }
  return nullptr;
}

// Pushes the replacement of a macro without parameters.
void push_object_like(cpp_reader *pfile, cpp_hashnode *node, cpp_macro *macro,
                      location_t location) {
  unsigned int count = macro_real_token_count(macro);
  const line_map_macro *map = nullptr;
  if (pfile->track_macro_expansion && count)
    map = linemap_enter_macro_unzeroed(pfile->line_table, node, location, count, 0);
  if (map) {
    // Every token's pair is set below.
    _cpp_buff *buff = extended_buff_new(pfile, count);
    const cpp_token **first = reinterpret_cast<const cpp_token **>(buff->base);
    location_t *locs = extended_buff_locs(buff, count);
    for (unsigned int i = 0; i < count; i++) {
      const cpp_token *token = &macro->exp.tokens[i];
      first[i] = token;
      locs[i] = linemap_add_macro_token(map, i, token->src_loc, token->src_loc);
    }
    push_extended_buff_context(pfile, node, buff, locs, first, count);
  } else {
    _cpp_push_token_context(pfile, node, macro->exp.tokens, count);
  }
  num_macro_tokens_counter += count;
}

// A call whose arguments are collected, ready to be entered. MACRO is the
// definition in force where the name was read: a directive among the
// arguments may have undefined or redefined NODE since. A read that may
// leave the call to its caller (a deferred invocation) hands it over in
// this form: the caller expands the arguments the replacement needs, one
// after the other on its own stack, and then enters the macro
// (finish_macro_entry) and ends the read (end_read).
struct macro_invocation {
  cpp_hashnode *node; // null when there is none
  cpp_macro *macro;
  _cpp_buff *args;
  _cpp_buff *pragma_buff;
  const cpp_token *name;      // the token that named the macro
  location_t location;        // and its (virtual) location
  unsigned int cursor;        // for next_arg_to_expand
  bool saved_about_to_expand; // the flag that the read restores
  bool notified;              // NODE's use was notified when the name was read
};

// enter_macro_context: not expanded, expansion pushed, pragma tokens from
// the arguments pushed above it, or left to the caller.
const int ENTRY_NONE = 0;
const int ENTRY_PUSHED = 1;
const int ENTRY_PUSHED_PRAGMAS = 2;
const int ENTRY_DEFERRED = 3;

// The use notice of CALL, whose node a directive among the arguments has
// undefined or redefined since the name was read: the notice is the call's
// own definition's, given unless the node's used mark had it when the name
// was read, and the node's mark, which speaks for its present definition,
// is left alone.
__attribute__((noinline)) void notify_changed_call_use(cpp_reader *pfile,
                                                       const macro_invocation &call) {
  if (call.notified)
    return;
  cpp_hashnode *node = call.node;
  cpp_macro *macro = call.macro;
  if (macro->lazy) {
    if (pfile->cb.lazy_macro)
      pfile->cb.lazy_macro(macro, macro->lazy - 1U);
    macro->lazy = 0;
  }
  if (pfile->cb.used_define)
    pfile->cb.used_define(pfile, call.location, node);
}

// Enters CALL, whose arguments (none for an object-like macro) are
// collected and expanded as its replacement needs them.
int finish_macro_entry(cpp_reader *pfile, const macro_invocation &call) {
  cpp_hashnode *node = call.node;
  cpp_macro *macro = call.macro;
  _cpp_buff *args_buff = call.args, *pragma_buff = call.pragma_buff;
  const cpp_token *result = call.name;
  location_t location = call.location;
  if (args_buff) {
    macro_arg *args = reinterpret_cast<macro_arg *>(args_buff->base);
    if (macro->paramc > 0)
      replace_args(pfile, node, macro, args, location);
    free_arg_arrays(pfile, args, arg_slots(macro));
    _cpp_release_buff(pfile, args_buff);
  }

  node->flags |= ID_DISABLED;
  // The node still holds the call's definition: undefining nulls its
  // value, and whatever replaced it is not this definition.
  if (node->value.macro == macro) {
    if (!(node->flags & ID_USED))
      _cpp_notify_macro_use(pfile, node, location);
  } else {
    notify_changed_call_use(pfile, call);
  }
  if (pfile->cb.macro_used)
    pfile->cb.macro_used(pfile, location, node);
  macro->flags |= MACRO_USED;

  if (macro->paramc == 0)
    push_object_like(pfile, node, macro, location);

  if (pragma_buff) {
    if (!pfile->state.in_directive)
      _cpp_push_token_context(pfile, nullptr, padding_token(pfile, result), 1);
    // The newest block goes lowest, so that the pragma tokens come out in
    // their order.
    while (pragma_buff) {
      _cpp_buff *tail = pragma_buff->next;
      pragma_buff->next = nullptr;
      unsigned int count = static_cast<unsigned int>(
          (pragma_buff->cur - pragma_buff->base) / sizeof(const cpp_token *));
      push_ptoken_context(pfile, nullptr, pragma_buff,
                          reinterpret_cast<const cpp_token **>(pragma_buff->base), count);
      pragma_buff = tail;
    }
    pfile->state.about_to_expand_macro_p = false;
    return ENTRY_PUSHED_PRAGMAS;
  }
  pfile->state.about_to_expand_macro_p = false;
  return ENTRY_PUSHED;
}

// Enters NODE, named by RESULT at LOCATION. With DEFER, an invocation
// whose arguments need expanding is left there instead (ENTRY_DEFERRED),
// so that calls nested in arguments are not expanded one C stack frame
// inside another. Kept out of the token loop, whose every call would otherwise
// pay for this one's registers and frame.
__attribute__((noinline)) int enter_macro_context(cpp_reader *pfile, cpp_hashnode *node,
                                                  const cpp_token *result,
                                                  location_t location,
                                                  macro_invocation *defer) {
  pfile->guard_tracking = false;
  pfile->state.angled_headers = false;
  pfile->state.about_to_expand_macro_p = true;

  if (!cpp_user_macro_p(node)) {
    pfile->state.about_to_expand_macro_p = false;
    if (pfile->ignore__Pragma && node->value.builtin == BT_PRAGMA)
      return ENTRY_NONE;
    location_t expand_loc = pfile->invocation_location;
    const cpp_macro *top = pfile->top_most_macro;
    if (pfile->track_macro_expansion && top && macro_fun_like(top))
      expand_loc = location;
    return builtin_macro(pfile, node, location, expand_loc);
  }

  cpp_macro *macro = node->value.macro;
  bool notified = true;
  _cpp_buff *pragma_buff = nullptr, *buff = nullptr;
  if (macro_fun_like(macro)) {
    // Only a directive among the arguments can change the node.
    notified = (node->flags & ID_USED) != 0;
    unsigned int num_args = 0;
    pfile->state.prevent_expansion++;
    pfile->keep_tokens++;
    pfile->state.parsing_args = 1;
    buff = funlike_invocation_p(pfile, node, macro, &pragma_buff, &num_args);
    pfile->state.parsing_args = 0;
    pfile->keep_tokens--;
    pfile->state.prevent_expansion--;

    if (!buff) {
      if (pfile->opts.warn_traditional_c && !(macro->flags & MACRO_SYSP))
        cpp_warning(pfile, REASON_TRADITIONAL,
                    "function-like macro \"%s\" must be used with arguments in "
                    "traditional C",
                    reinterpret_cast<const char *>(NODE_NAME(node)));
      if (pragma_buff)
        _cpp_release_buff(pfile, pragma_buff);
      pfile->state.about_to_expand_macro_p = false;
      return ENTRY_NONE;
    }
    macro_arg *args = reinterpret_cast<macro_arg *>(buff->base);
    unsigned int cursor = 0;
    if (macro->paramc > 0 && next_arg_to_expand(pfile, macro, args, &cursor)) {
      if (defer) {
        *defer = {node,     macro,  buff,  pragma_buff, result,
                  location, cursor, false, notified};
        return ENTRY_DEFERRED;
      }
      while (macro_arg *arg = next_arg_to_expand(pfile, macro, args, &cursor))
        expand_arg(pfile, arg);
    }
  }
  macro_invocation call = {node,     macro, buff,  pragma_buff, result,
                           location, 0,     false, notified};
  return finish_macro_entry(pfile, call);
}

} // namespace

cpp_hashnode *macro_of_context(cpp_context *context) {
  if (!context)
    return nullptr;
  return context->tokens_kind == TOKENS_KIND_EXTENDED
             ? (context->c.mc ? context->c.mc->macro_node : nullptr)
             : context->c.macro;
}

unsigned int macro_real_token_count(const cpp_macro *macro) {
  if (!(macro->flags & MACRO_EXTRA_TOKENS))
    return macro->count;
  for (unsigned int i = 0; i < macro->count; i++)
    if (macro->exp.tokens[i].type == CPP_PASTE)
      return i;
  return macro->count;
}

const cpp_token *padding_token(cpp_reader *pfile, const cpp_token *source) {
  cpp_token *result = _cpp_temp_token(pfile);
  result->type = CPP_PADDING;
  result->val.source = source;
  result->flags = 0;
  return result;
}

void copy_paste_flag(cpp_reader *pfile, const cpp_token **ptoken,
                     const cpp_token *source) {
  cpp_token *copy = _cpp_temp_token(pfile);
  *copy = **ptoken;
  copy->flags = static_cast<unsigned short>((copy->flags & ~TF_PASTE_NEXT) |
                                            (source->flags & TF_PASTE_NEXT));
  *ptoken = copy;
}

void _cpp_push_token_context(cpp_reader *pfile, cpp_hashnode *macro,
                             const cpp_token *first, unsigned int count) {
  cpp_context *context = next_context(pfile);
  context->tokens_kind = TOKENS_KIND_DIRECT;
  context->c.macro = macro ? macro : macro_of_context(context->prev);
  context->u.iso.start.token = first;
  context->u.iso.first.token = first;
  context->u.iso.last.token = first + count;
}

void push_ptoken_context(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                         const cpp_token **first, unsigned int count) {
  cpp_context *context = next_context(pfile);
  context->tokens_kind = TOKENS_KIND_INDIRECT;
  context->c.macro = macro ? macro : macro_of_context(context->prev);
  context->buff = buff;
  context->u.iso.start.ptoken = first;
  context->u.iso.first.ptoken = first;
  context->u.iso.last.ptoken = first + count;
}

namespace {

void push_extended(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                   location_t *virt_locs, bool locs_in_buff, const cpp_token **first,
                   unsigned int count) {
  cpp_context *context = next_context(pfile);
  macro_context *m = &context->own_mc;
  m->macro_node = macro ? macro : macro_of_context(context->prev);
  m->virt_locs = virt_locs;
  m->cur_virt_loc = virt_locs;
  context->virt_locs_in_buff = locs_in_buff;
  context->tokens_kind = TOKENS_KIND_EXTENDED;
  context->c.mc = m;
  context->buff = buff;
  context->u.iso.start.ptoken = first;
  context->u.iso.first.ptoken = first;
  context->u.iso.last.ptoken = first + count;
}

} // namespace

void push_extended_tokens_context(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                                  location_t *virt_locs, const cpp_token **first,
                                  unsigned int count) {
  push_extended(pfile, macro, buff, virt_locs, false, first, count);
}

_cpp_buff *extended_buff_new(cpp_reader *pfile, size_t count) {
  return _cpp_get_buff(pfile, count * (sizeof(const cpp_token *) + sizeof(location_t)));
}

location_t *extended_buff_locs(_cpp_buff *buff, size_t count) {
  return reinterpret_cast<location_t *>(buff->base + count * sizeof(const cpp_token *));
}

void push_extended_buff_context(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                                location_t *virt_locs, const cpp_token **first,
                                unsigned int count) {
  push_extended(pfile, macro, buff, virt_locs, true, first, count);
}

void push_token_at(cpp_reader *pfile, cpp_hashnode *macro, const cpp_token *token,
                   location_t loc) {
  _cpp_buff *buff = extended_buff_new(pfile, 1);
  const cpp_token **first = reinterpret_cast<const cpp_token **>(buff->base);
  first[0] = token;
  location_t *locs = extended_buff_locs(buff, 1);
  locs[0] = loc;
  push_extended_buff_context(pfile, macro, buff, locs, first, 1);
}

void _cpp_push_text_context(cpp_reader *pfile, cpp_hashnode *macro,
                            const unsigned char *text, size_t len) {
  cpp_context *context = next_context(pfile);
  context->tokens_kind = TOKENS_KIND_DIRECT;
  context->c.macro = macro;
  context->u.trad.cur = text;
  context->u.trad.rlimit = text + len;
  if (macro)
    macro->flags |= ID_DISABLED;
}

void _cpp_pop_context(cpp_reader *pfile) {
  cpp_context *context = pfile->context;
  if (context == &pfile->base_context)
    internal_error(__func__);
  cpp_hashnode *macro = macro_of_context(context);
  if (context->tokens_kind == TOKENS_KIND_EXTENDED && context->buff &&
      !context->virt_locs_in_buff)
    free(context->c.mc->virt_locs);
  if (macro && macro != macro_of_context(context->prev))
    macro->flags &= ~ID_DISABLED;
  if (macro == pfile->top_most_macro_node && context->prev == &pfile->base_context) {
    pfile->top_most_macro_node = nullptr;
    pfile->top_most_macro = nullptr;
  }
  if (context->buff)
    _cpp_release_buff(pfile, context->buff);
  pfile->context = context->prev;
  pfile->context->next = nullptr;
  context->next = pfile->spare_contexts;
  pfile->spare_contexts = context;
  // Only the link is read while the record is spare.
  pool_poison(&context->next + 1, sizeof *context - sizeof context->next);
}

int cpp_sys_macro_p(cpp_reader *pfile) {
  cpp_hashnode *node = macro_of_context(pfile->context);
  if (!node)
    return 0;
  if (!cpp_user_macro_p(node))
    return 1;
  return node->value.macro && (node->value.macro->flags & MACRO_SYSP);
}

bool _cpp_arguments_ok(cpp_reader *pfile, cpp_macro *macro, const cpp_hashnode *node,
                       unsigned int argc) {
  return arguments_ok_at(pfile, macro, node, argc,
                         cpp_diagnostic_get_current_location(pfile));
}

namespace {

// The end of a read: the location reported for RESULT (found at VIRT_LOC),
// the about-to-expand flag back to what it was when the read began, and
// a module header name made where one is wanted.
const cpp_token *end_read(cpp_reader *pfile, const cpp_token *result, location_t virt_loc,
                          location_t *location, bool saved_about_to_expand) {
  if (location) {
    *location = virt_loc ? virt_loc : result->src_loc;
    if (!pfile->track_macro_expansion && macro_of_context(pfile->context))
      *location = pfile->invocation_location;
    if (pfile->opts.traditional_mode && pfile->state.in_directive)
      *location = pfile->directive_line;
  }
  pfile->state.about_to_expand_macro_p = saved_about_to_expand;

  // Module header names after "import".
  if (pfile->state_header_countdown && pfile->state.parsing_args == 0)
    result = _cpp_module_header_token(pfile, result);
  return result;
}

// cpp_get_token_1 of a read that began with the about-to-expand flag
// SAVED_ABOUT_TO_EXPAND. With DEFER, an invocation whose arguments need
// expanding is left there and the result is null: the caller goes on with
// it and ends the read. LEXED, when not null, is the token the read has
// already taken from the lexer.
__attribute__((noinline)) const cpp_token *
get_token_the_long_way(cpp_reader *pfile, location_t *location, macro_invocation *defer,
                       bool saved_about_to_expand, const cpp_token *lexed) {
  const cpp_token *result;
  location_t virt_loc = 0;

  for (;;) {
    cpp_context *context = pfile->context;
    if (!context->prev) {
      result = lexed ? lexed : _cpp_lex_token(pfile);
      lexed = nullptr;
      virt_loc = result->src_loc;
    } else if (!reached_end_of_context(context)) {
      consume_next_token_from_context(pfile, &result, &virt_loc);
      if (result->flags & TF_PASTE_NEXT) {
        paste_all_tokens(pfile, result);
        if (pfile->state.in_directive)
          continue;
        result = padding_token(pfile, result);
        break;
      }
    } else {
      if (macro_of_context(context))
        num_expanded_macros_counter++;
      _cpp_pop_context(pfile);
      if (pfile->state.in_directive)
        continue;
      result = &pfile->avoid_paste;
      virt_loc = 0;
      break;
    }

    if (pfile->state.in_directive && result->type == CPP_COMMENT)
      continue;
    if (result->type != CPP_NAME)
      break;
    cpp_hashnode *node = result->val.node.node;
    if (!cpp_macro_p(node) || (result->flags & TF_NO_EXPAND))
      break;

    // A definition the host supplies on first use.
    if (cpp_user_macro_p(node) && !node->value.macro &&
        ((node->flags & ID_USED) ||
         !cpp_get_deferred_macro(pfile, node, result->src_loc)))
      break;

    if (node->flags & ID_DISABLED) {
      // Its own expansion is being read: never expanded, now or later.
      cpp_token *copy = _cpp_temp_token(pfile);
      *copy = *result;
      copy->flags |= TF_NO_EXPAND;
      result = copy;
      break;
    }

    if (!in_macro_expansion_p(pfile)) {
      pfile->invocation_location = result->src_loc;
      pfile->top_most_macro_node = node;
      pfile->top_most_macro = cpp_user_macro_p(node) ? node->value.macro : nullptr;
    }
    // Preprocessed input is never expanded.
    if (pfile->state.prevent_expansion || pfile->expansion_prevented)
      break;

    int ret;
    if (node->flags & ID_CONDITIONAL) {
      if (!pfile->cb.macro_to_expand)
        break;
      const cpp_token *peeked = cpp_peek_token(pfile, 0);
      bool white = peeked->type == CPP_PADDING || (peeked->flags & TF_WHITE_BEFORE) != 0;
      cpp_hashnode *expand = pfile->cb.macro_to_expand(pfile, result);
      if (!expand) {
        const cpp_token *now = cpp_peek_token(pfile, 0);
        if (white && now->type != CPP_PADDING && !(now->flags & TF_WHITE_BEFORE))
          _cpp_push_token_context(pfile, nullptr, padding_token(pfile, peeked), 1);
        break;
      }
      ret = enter_macro_context(pfile, expand, result, virt_loc, defer);
    } else {
      ret = enter_macro_context(pfile, node, result, virt_loc, defer);
    }
    if (ret == ENTRY_DEFERRED) {
      defer->saved_about_to_expand = saved_about_to_expand;
      return nullptr;
    }
    if (ret) {
      if (pfile->state.in_directive || ret == ENTRY_PUSHED_PRAGMAS)
        continue;
      result = padding_token(pfile, result);
    }
    break;
  }
  return end_read(pfile, result, virt_loc, location, saved_about_to_expand);
}

// Whether the long way would hand TOKEN out at once: no macro to expand,
// no comment a directive drops. Of a macro context's tokens, only those
// with nothing to paste onto them.
bool plain_token_p(const cpp_reader *pfile, const cpp_token *token) {
  if (token->type == CPP_NAME)
    return !cpp_macro_p(token->val.node.node) || (token->flags & TF_NO_EXPAND);
  return token->type != CPP_COMMENT || !pfile->state.in_directive;
}

// Most tokens read from a macro context are handed out as they are: that
// read stays small enough to be inlined where arguments are expanded.
__attribute__((always_inline)) inline const cpp_token *
get_token(cpp_reader *pfile, location_t *location, macro_invocation *defer,
          bool saved_about_to_expand) {
  cpp_context *context = pfile->context;
  if (context->prev && !reached_end_of_context(context)) {
    const cpp_token *next = context->tokens_kind == TOKENS_KIND_DIRECT
                                ? context->u.iso.first.token
                                : *context->u.iso.first.ptoken;
    if (!(next->flags & TF_PASTE_NEXT) && plain_token_p(pfile, next)) {
      const cpp_token *result;
      location_t virt_loc;
      consume_next_token_from_context(pfile, &result, &virt_loc);
      return end_read(pfile, result, virt_loc, location, saved_about_to_expand);
    }
  }
  return get_token_the_long_way(pfile, location, defer, saved_about_to_expand, nullptr);
}

// get_token where the read may reach the lexer, whose tokens are mostly
// handed out as they come too.
__attribute__((always_inline)) inline const cpp_token *
get_token_or_lex(cpp_reader *pfile, location_t *location, bool saved_about_to_expand) {
  if (pfile->context->prev)
    return get_token(pfile, location, nullptr, saved_about_to_expand);
  const cpp_token *lexed = _cpp_lex_token(pfile);
  if (plain_token_p(pfile, lexed))
    return end_read(pfile, lexed, lexed->src_loc, location, saved_about_to_expand);
  return get_token_the_long_way(pfile, location, nullptr, saved_about_to_expand, lexed);
}

// One argument being pre-expanded: its context is on the context stack,
// and the invocation its reading met (if any) waits for its own
// arguments on the jobs above it.
struct arg_job {
  macro_arg *arg;
  bool saved_warn_traditional, saved_ignore_pragma;
  cpp_context *saved_arg_context;
  // A borrowed argument's slot after its tokens, and that slot's
  // location, as they were before the end-of-argument token was lent
  // there.
  const cpp_token *lent_token;
  location_t lent_loc;
  macro_invocation met;
  // The read that met the invocation goes on with this flag to restore.
  bool resume;
  bool resume_about_to_expand;
};

// Most arguments nest a few calls deep: their jobs fit in the stack's own
// slots, and only deeper nesting allocates.
struct arg_job_stack {
  arg_job own[8];
  arg_job *jobs = own;
  size_t count = 0, capacity = 8;
  ~arg_job_stack() {
    if (jobs != own)
      free(jobs);
  }
  arg_job &top() { return jobs[count - 1]; }
};

// Starts expanding ARG on JOBS: its tokens, with the end-of-argument token
// after them, become the current context. Beyond the depth limit ARG stays
// as written (it is still rescanned) and no job starts.
void start_arg_job(cpp_reader *pfile, arg_job_stack &stack, macro_arg *arg) {
  const bool track = pfile->track_macro_expansion != 0;
  if (pfile->arg_expansion_depth >= MAX_ARG_EXPANSION_DEPTH) {
    if (!pfile->arg_depth_reported)
      cpp_error(pfile, LEVEL_ERROR,
                "macro arguments nested more than %u levels deep; "
                "the inner ones are not expanded",
                MAX_ARG_EXPANSION_DEPTH);
    pfile->arg_depth_reported = true;
    expanded_arrays_take(&pfile->expanded_pool, arg, arg->count, track);
    memcpy(arg->expanded, arg->first, arg->count * sizeof(const cpp_token *));
    if (track)
      memcpy(arg->expanded_virt_locs, arg->virt_locs, arg->count * sizeof(location_t));
    arg->expanded_count = arg->count;
    return;
  }

  if (stack.count == stack.capacity) {
    stack.capacity *= 2;
    if (stack.jobs == stack.own) {
      stack.jobs = static_cast<arg_job *>(xmalloc(stack.capacity * sizeof(arg_job)));
      memcpy(static_cast<void *>(stack.jobs), stack.own, sizeof stack.own);
    } else {
      stack.jobs =
          static_cast<arg_job *>(xrealloc(stack.jobs, stack.capacity * sizeof(arg_job)));
    }
  }
  arg_job &job = stack.jobs[stack.count++];
  job = arg_job();
  job.arg = arg;
  job.saved_warn_traditional = pfile->opts.warn_traditional_c;
  job.saved_ignore_pragma = pfile->ignore__Pragma;
  pfile->opts.warn_traditional_c = false;
  pfile->ignore__Pragma = true;

  expanded_arrays_take(&pfile->expanded_pool, arg, EXPANDED_INITIAL_CAPACITY, track);

  if (arg->borrowed) {
    job.lent_token = arg->first[arg->count];
    arg->first[arg->count] = &pfile->endarg;
    if (arg->virt_locs) {
      job.lent_loc = arg->virt_locs[arg->count];
      arg->virt_locs[arg->count] = arg->end_loc;
    }
  }
  if (track)
    push_extended_tokens_context(pfile, nullptr, nullptr, arg->virt_locs, arg->first,
                                 arg->count + 1);
  else
    push_ptoken_context(pfile, nullptr, nullptr, arg->first, arg->count + 1);
  job.saved_arg_context = pfile->arg_expansion_context;
  pfile->arg_expansion_context = pfile->context;
  pfile->arg_expansion_depth++;
}

void add_expanded_token(cpp_reader *pfile, arg_job &job, const cpp_token *token,
                        location_t loc) {
  macro_arg *arg = job.arg;
  const bool track = pfile->track_macro_expansion != 0;
  if (arg->expanded_count + 1 >= arg->expanded_capacity)
    expanded_arrays_grow(&pfile->expanded_pool, arg, 2 * (arg->expanded_count + 1));
  arg->expanded[arg->expanded_count] = token;
  if (track)
    arg->expanded_virt_locs[arg->expanded_count] = loc;
  arg->expanded_count++;
}

// The job's argument has been read to its end.
void finish_arg_job(cpp_reader *pfile, arg_job_stack &stack) {
  arg_job &job = stack.top();
  macro_arg *arg = job.arg;
  if (--pfile->arg_expansion_depth == 0)
    pfile->arg_depth_reported = false;
  _cpp_pop_context(pfile);
  pfile->arg_expansion_context = job.saved_arg_context;
  if (arg->borrowed) {
    arg->first[arg->count] = job.lent_token;
    if (arg->virt_locs)
      arg->virt_locs[arg->count] = job.lent_loc;
  }
  pfile->opts.warn_traditional_c = job.saved_warn_traditional;
  pfile->ignore__Pragma = job.saved_ignore_pragma;
  stack.count--;
}

} // namespace

// Arguments of calls nested in an argument are expanded on a stack of
// jobs of our own rather than one C stack frame inside another, so deep
// nesting costs memory, not C stack. The reading of each job's argument
// goes as cpp_get_token_1 would, except that a call whose arguments need
// expanding stops it: those arguments become the jobs above, and then the
// macro is entered and the read ends as cpp_get_token_1 would end it.
void expand_arg(cpp_reader *pfile, macro_arg *arg) {
  if (arg->count == 0 || arg->expanded)
    return;
  arg_job_stack stack;
  start_arg_job(pfile, stack, arg);
  while (stack.count) {
    arg_job &job = stack.top();
    macro_invocation &met = job.met;
    if (met.node) {
      macro_arg *args = reinterpret_cast<macro_arg *>(met.args->base);
      if (macro_arg *next = next_arg_to_expand(pfile, met.macro, args, &met.cursor)) {
        start_arg_job(pfile, stack, next);
        continue;
      }
      macro_invocation done = met;
      met.node = nullptr;
      int ret = finish_macro_entry(pfile, done);
      if (pfile->state.in_directive || ret == ENTRY_PUSHED_PRAGMAS) {
        job.resume = true;
        job.resume_about_to_expand = done.saved_about_to_expand;
        continue;
      }
      location_t loc;
      const cpp_token *token = end_read(pfile, padding_token(pfile, done.name),
                                        done.location, &loc, done.saved_about_to_expand);
      add_expanded_token(pfile, job, token, loc);
      continue;
    }

    bool saved_about_to_expand =
        job.resume ? job.resume_about_to_expand : pfile->state.about_to_expand_macro_p;
    job.resume = false;
    location_t loc;
    const cpp_token *token = get_token(pfile, &loc, &met, saved_about_to_expand);
    if (!token)
      continue;
    if (token->type == CPP_EOF)
      finish_arg_job(pfile, stack);
    else
      add_expanded_token(pfile, job, token, loc);
  }
}

const cpp_token *cpp_get_token_1(cpp_reader *pfile, location_t *location) {
  return get_token_or_lex(pfile, location, pfile->state.about_to_expand_macro_p);
}

const cpp_token *cpp_get_token(cpp_reader *pfile) {
  return cpp_get_token_1(pfile, nullptr);
}

const cpp_token *cpp_get_token_with_location(cpp_reader *pfile, location_t *loc) {
  return cpp_get_token_1(pfile, loc);
}

const cpp_token *cpp_get_token_no_padding(cpp_reader *pfile) {
  for (;;) {
    const cpp_token *peeked = cpp_peek_token(pfile, 0);
    if (peeked->type == CPP_EOF)
      return peeked;
    const cpp_token *result = cpp_get_token(pfile);
    if (result->type != CPP_PADDING)
      return result;
  }
}

void cpp_scan_nooutput(cpp_reader *pfile) {
  if (pfile->buffer)
    pfile->buffer->stop_at_end = true;
  bool saved_discarding = pfile->state.discarding_output;
  pfile->state.discarding_output = true;
  pfile->state.prevent_expansion++;
  if (pfile->opts.traditional_mode) {
    while (_cpp_read_logical_line_trad(pfile))
      ;
  } else {
    while (cpp_get_token(pfile)->type != CPP_EOF)
      ;
  }
  pfile->state.discarding_output = saved_discarding;
  pfile->state.prevent_expansion--;
}

bool _cpp_notify_macro_use(cpp_reader *pfile, cpp_hashnode *node, location_t loc) {
  node->flags |= ID_USED;
  switch (node->type) {
  case IDK_USER_MACRO:
    if (!get_deferred_or_lazy_macro(pfile, node, loc))
      return false;
    [[fallthrough]];
  case IDK_BUILTIN_MACRO:
    if (pfile->cb.used_define)
      pfile->cb.used_define(pfile, loc, node);
    break;
  case IDK_NONE:
    if (pfile->cb.used_undef)
      pfile->cb.used_undef(pfile, loc, node);
    break;
  default:
    internal_error(__func__);
  }
  return true;
}

cpp_macro *cpp_get_deferred_macro(cpp_reader *pfile, cpp_hashnode *node, location_t loc) {
  cpp_macro *macro =
      pfile->cb.deferred_macro ? pfile->cb.deferred_macro(pfile, loc, node) : nullptr;
  node->value.macro = macro;
  if (!macro)
    node->type = IDK_NONE;
  return macro;
}

cpp_macro *get_deferred_or_lazy_macro(cpp_reader *pfile, cpp_hashnode *node,
                                      location_t loc) {
  cpp_macro *macro = node->value.macro;
  if (!macro)
    macro = cpp_get_deferred_macro(pfile, node, loc);
  if (macro && macro->lazy) {
    if (pfile->cb.lazy_macro)
      pfile->cb.lazy_macro(macro, macro->lazy - 1U);
    macro->lazy = 0;
  }
  return macro;
}

void cpp_define_lazily(cpp_reader *pfile, cpp_hashnode *node, unsigned int cookie) {
  (void)pfile;
  node->value.macro->lazy = static_cast<unsigned char>(cookie + 1);
}

int _cpp_warn_if_unused_macro(cpp_reader *pfile, cpp_hashnode *node, void *) {
  if (!cpp_user_macro_p(node))
    return 1;
  const cpp_macro *macro = node->value.macro;
  if (!macro || (macro->flags & MACRO_USED))
    return 1;
  const line_map *map = linemap_lookup(pfile->line_table, macro->line);
  if (map && !linemap_macro_expansion_map_p(map) &&
      !linemap_check_ordinary(map)->included_from)
    cpp_warning_with_line(pfile, REASON_UNUSED_MACROS, macro->line, 0,
                          "macro \"%s\" is not used",
                          reinterpret_cast<const char *>(NODE_NAME(node)));
  return 1;
}
