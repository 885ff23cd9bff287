// Argument substitution of function-like macros: each parameter use becomes
// its argument (expanded, as written next to "##", or stringified after
// "#"), __VA_OPT__ groups are kept or dropped, and "##" pastes tokens.
#include "preprocessor/macro_args.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/lex.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_run.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/va_opt_tracker.h"
#include "support/alloc.h"

namespace {

// The macro index of a token added without virtual location: it reports
// its own location.
const unsigned int UNMAPPED = ~0U;

// The output of one substitution: token pointers in a block and, when
// tracked, one virtual location each.
struct output {
  cpp_reader *pfile;
  _cpp_buff *buff;
  const cpp_token **tokens;
  location_t *locs; // null without tracking
  unsigned int count;
  unsigned int capacity;
  const line_map_macro *map;
  int track_level;
  // With every token tracked the map's pairs are set in order: those below
  // this mark are set, the rest are zeroed at the end.
  unsigned int pairs_set;

  // Called for every token of every expansion: inlined, with the rare
  // growth kept out.
  __attribute__((always_inline)) void add(const cpp_token *token, location_t spelling_loc,
                                          location_t def_loc, unsigned int macro_index) {
    if (count == capacity)
      grow();
    tokens[count] = token;
    if (locs) {
      // With arguments tracked only, an argument's tokens share the slot of
      // its parameter: padding around them must not take it over.
      unsigned int index = macro_index == UNMAPPED ? UNMAPPED
                           : track_level == 2      ? count
                                                   : macro_index;
      if (track_level == 2 && count >= pairs_set && count < map->n_tokens) {
        pairs_set = count + 1;
        // A token that reports its own location leaves its pair zero.
        if (index == UNMAPPED)
          linemap_add_macro_token(map, count, 0, 0);
      }
      if (index >= map->n_tokens)
        locs[count] = spelling_loc;
      else if (track_level != 2 && token->type == CPP_PADDING)
        locs[count] = map->start_location + index;
      else
        locs[count] = linemap_add_macro_token(map, index, spelling_loc, def_loc);
    }
    count++;
  }
  const cpp_token *last() const { return count ? tokens[count - 1] : nullptr; }

  // The sizing pass bounds the output; grow rather than overrun if it is
  // ever short.
  __attribute__((noinline)) void grow() {
    unsigned int bigger = capacity * 2 + 8;
    _cpp_buff *fresh = new_block(pfile, bigger, locs != nullptr);
    memcpy(fresh->base, tokens, count * sizeof(const cpp_token *));
    if (locs) {
      location_t *fresh_locs = extended_buff_locs(fresh, bigger);
      memcpy(fresh_locs, locs, count * sizeof(location_t));
      locs = fresh_locs;
    }
    _cpp_release_buff(pfile, buff);
    buff = fresh;
    tokens = reinterpret_cast<const cpp_token **>(buff->base);
    capacity = bigger;
  }

  // A block for CAPACITY token pointers and, with TRACKED, their locations
  // after them. A power of two, so that the block released by one
  // replacement serves the next when calls nested in arguments make each a
  // little longer.
  static _cpp_buff *new_block(cpp_reader *pfile, size_t capacity, bool tracked) {
    size_t want =
        capacity * (sizeof(const cpp_token *) + (tracked ? sizeof(location_t) : 0));
    size_t block = 1;
    while (block < want)
      block *= 2;
    return _cpp_get_buff(pfile, block);
  }
};

bool is_literal_to_escape(const cpp_token *token) {
  switch (token->type) {
  case CPP_CHAR:
  case CPP_WCHAR:
  case CPP_CHAR16:
  case CPP_CHAR32:
  case CPP_UTF8CHAR:
  case CPP_STRING:
  case CPP_WSTRING:
  case CPP_STRING16:
  case CPP_STRING32:
  case CPP_UTF8STRING:
  case CPP_CHAR_USERDEF:
  case CPP_WCHAR_USERDEF:
  case CPP_CHAR16_USERDEF:
  case CPP_CHAR32_USERDEF:
  case CPP_UTF8CHAR_USERDEF:
  case CPP_STRING_USERDEF:
  case CPP_WSTRING_USERDEF:
  case CPP_STRING16_USERDEF:
  case CPP_STRING32_USERDEF:
  case CPP_UTF8STRING_USERDEF:
    return true;
  default:
    return false;
  }
}

// An empty argument, in the dialects that leave it undefined.
void warn_empty_arg(cpp_reader *pfile, const cpp_hashnode *node, const cpp_macro *macro,
                    unsigned int arg_no) {
  if ((pfile->buffer && pfile->buffer->sysp) || (macro->flags & MACRO_SYSP))
    return;
  const cpp_options &o = pfile->opts;
  const char *name = reinterpret_cast<const char *>(NODE_NAME(node));
  const char *c90 = "invoking macro %s argument %d: empty macro arguments are undefined "
                    "in ISO C90";
  if (o.pedantic_mode && o.cplusplus_lang && !o.c99_rules)
    cpp_pedwarning(pfile, REASON_PEDANTIC,
                   "invoking macro %s argument %d: empty macro arguments are undefined "
                   "in ISO C++98",
                   name, arg_no);
  else if (o.pedantic_mode && !o.cplusplus_lang && !o.c99_rules &&
           o.c90_c99_compat_warning != 0)
    cpp_pedwarning(pfile,
                   o.c90_c99_compat_warning > 0 ? REASON_C90_C99_COMPAT : REASON_PEDANTIC,
                   c90, name, arg_no);
  else if (!o.cplusplus_lang && o.c90_c99_compat_warning > 0)
    cpp_warning(pfile, REASON_C90_C99_COMPAT, c90, name, arg_no);
}

// Pastes the tokens of OUT from START on where they carry TF_PASTE_NEXT.
void paste_range(cpp_reader *pfile, output &out, unsigned int start) {
  unsigned int w = start;
  for (unsigned int r = start; r < out.count;) {
    const cpp_token *lhs = out.tokens[r++];
    bool more = (lhs->flags & TF_PASTE_NEXT) != 0;
    while (more && r < out.count) {
      const cpp_token *rhs = out.tokens[r];
      if (!paste_tokens(pfile, pfile->invocation_location, &lhs, rhs))
        break;
      r++;
      more = (rhs->flags & TF_PASTE_NEXT) != 0;
    }
    out.tokens[w++] = lhs;
  }
  out.count = w;
}

} // namespace

unsigned char *cpp_quote_string(unsigned char *dest, const unsigned char *src,
                                size_t len) {
  for (size_t i = 0; i < len; i++) {
    unsigned char c = src[i];
    if (c == '\\' || c == '"') {
      *dest++ = '\\';
      *dest++ = c;
    } else if (c == '\n') {
      *dest++ = '\\';
      *dest++ = 'n';
    } else {
      *dest++ = c;
    }
  }
  return dest;
}

const cpp_token *stringify_arg(cpp_reader *pfile, const cpp_token **first,
                               unsigned int count) {
  size_t capacity = 64, len = 0;
  unsigned char *text = static_cast<unsigned char *>(xmalloc(capacity));
  auto reserve = [&](size_t more) {
    if (len + more > capacity) {
      capacity = 2 * (len + more);
      text = static_cast<unsigned char *>(xrealloc(text, capacity));
    }
  };
  text[len++] = '"';
  const cpp_token *source = nullptr;
  bool wrote = false;
  unsigned int backslash_count = 0;
  for (unsigned int i = 0; i < count; i++) {
    const cpp_token *token = first[i];
    if (token->type == CPP_PADDING) {
      if (!source || (!(source->flags & TF_WHITE_BEFORE) && !token->val.source))
        source = token->val.source;
      continue;
    }
    size_t bound = cpp_token_len(token);
    reserve(4 * bound + 2);
    if (wrote && ((source ? source : token)->flags & TF_WHITE_BEFORE))
      text[len++] = ' ';
    source = nullptr;
    if (is_literal_to_escape(token)) {
      unsigned char *spelled = static_cast<unsigned char *>(xmalloc(bound + 1));
      unsigned char *end = cpp_spell_token(pfile, token, spelled, true);
      len = static_cast<size_t>(
          cpp_quote_string(text + len, spelled, static_cast<size_t>(end - spelled)) -
          text);
      free(spelled);
    } else {
      len = static_cast<size_t>(cpp_spell_token(pfile, token, text + len, true) - text);
    }
    wrote = true;
    if (token->type == CPP_OTHER && token->val.str.len == 1 &&
        token->val.str.text[0] == '\\')
      backslash_count++;
    else
      backslash_count = 0;
  }
  if (backslash_count & 1) {
    cpp_error(pfile, LEVEL_WARNING, "invalid string literal, ignoring final '\\'");
    len--;
  }
  reserve(1);
  text[len++] = '"';

  cpp_token *result = _cpp_temp_token(pfile);
  result->type = CPP_STRING;
  result->flags = 0;
  result->val.str.len = static_cast<unsigned int>(len);
  result->val.str.text =
      cpp_alloc_token_string(pfile, text, static_cast<unsigned int>(len));
  free(text);
  return result;
}

bool paste_tokens(cpp_reader *pfile, location_t loc, const cpp_token **plhs,
                  const cpp_token *rhs) {
  const cpp_token *lhs = *plhs;
  // Operands can be long (a stringified argument); the stack serves the
  // common short case only.
  unsigned char small[256];
  size_t need = static_cast<size_t>(cpp_token_len(lhs)) + cpp_token_len(rhs) + 2;
  unsigned char *buf =
      need <= sizeof small ? small : static_cast<unsigned char *>(xmalloc(need));

  unsigned char *end = cpp_spell_token(pfile, lhs, buf, true);
  const unsigned char *lhs_end = end;
  // No comment may form from "/" and what follows.
  if (lhs->type == CPP_DIV && rhs->type != CPP_EQ)
    *end++ = ' ';
  const unsigned char *rhs_start = end;
  if (rhs->type != CPP_PADDING)
    end = cpp_spell_token(pfile, rhs, end, true);
  *end = '\n';

  cpp_push_buffer(pfile, buf, static_cast<size_t>(end - buf), true);
  _cpp_clean_line(pfile);
  // A directive's end keeps the lexer inside this text.
  unsigned char saved_in_directive = pfile->state.in_directive;
  pfile->state.in_directive = 1;
  pfile->cur_token = _cpp_temp_token(pfile);
  cpp_token *result = _cpp_lex_direct(pfile);
  pfile->state.in_directive = saved_in_directive;
  bool whole = pfile->buffer->cur == pfile->buffer->rlimit;
  _cpp_pop_buffer(pfile);

  bool ok = true;
  if (whole) {
    result->flags = static_cast<unsigned short>(
        (result->flags & ~(TF_WHITE_BEFORE | TF_FALLTHROUGH_BEFORE)) |
        (lhs->flags & (TF_WHITE_BEFORE | TF_FALLTHROUGH_BEFORE)));
  } else {
    location_t kept = result->src_loc;
    *result = *lhs;
    result->src_loc = kept;
    result->flags &= ~TF_PASTE_NEXT;
    if (pfile->opts.language != ASM)
      cpp_error_with_line(
          pfile, LEVEL_ERROR, loc, 0,
          "pasting \"%.*s\" and \"%.*s\" does not give a valid preprocessing token",
          static_cast<int>(lhs_end - buf), reinterpret_cast<const char *>(buf),
          static_cast<int>(end - rhs_start), reinterpret_cast<const char *>(rhs_start));
    ok = false;
  }
  *plhs = result;
  if (buf != small)
    free(buf);
  return ok;
}

macro_arg *next_arg_to_expand(cpp_reader *pfile, const cpp_macro *macro, macro_arg *args,
                              unsigned int *cursor) {
  const unsigned int count = macro_real_token_count(macro);
  const cpp_token *const base = macro->exp.tokens;
  for (; *cursor < count; ++*cursor) {
    const cpp_token *src = base + *cursor;
    if (src->type != CPP_MACRO_ARG)
      continue;
    macro_arg *arg = &args[src->val.macro_arg.arg_no - 1];
    if (src->flags & TF_STRINGIFY) {
      if (!arg->stringified)
        arg->stringified = stringify_arg(pfile, arg->first, arg->count);
    } else if (!(src->flags & TF_PASTE_NEXT) &&
               !(src != base && (src[-1].flags & TF_PASTE_NEXT)) && arg->count &&
               !arg->expanded) {
      return arg;
    }
  }
  // Only a variable argument that a __VA_OPT__ group judges is left; the
  // replacement is searched for such a group only when there is one to
  // judge, since this runs once more for every invocation.
  macro_arg *va_arg = macro_variadic(macro) ? &args[macro->paramc - 1] : nullptr;
  if (!va_arg || !va_arg->count || va_arg->expanded)
    return nullptr;
  for (unsigned int i = 0; i < count; i++)
    if (base[i].type == CPP_NAME &&
        base[i].val.node.node == pfile->spec_nodes.n__VA_OPT__)
      return va_arg;
  return nullptr;
}

void replace_args(cpp_reader *pfile, cpp_hashnode *node, cpp_macro *macro,
                  macro_arg *args, location_t expansion_point_loc) {
  const unsigned int num_macro_tokens = macro_real_token_count(macro);
  const cpp_token *const base = macro->exp.tokens;
  const cpp_token *const limit = base + num_macro_tokens;

  // Sizing: make the stringified and expanded forms the uses need.
  unsigned int total = num_macro_tokens, param_uses = 0;
  for (const cpp_token *src = base; src < limit; src++) {
    if (src->type != CPP_MACRO_ARG)
      continue;
    param_uses++;
    macro_arg *arg = &args[src->val.macro_arg.arg_no - 1];
    if (src->flags & TF_STRINGIFY) {
      if (!arg->stringified)
        arg->stringified = stringify_arg(pfile, arg->first, arg->count);
      total += 2;
    } else if ((src->flags & TF_PASTE_NEXT) ||
               (src != base && (src[-1].flags & TF_PASTE_NEXT))) {
      total += arg->count + 1;
    } else {
      expand_arg(pfile, arg);
      total += arg->expanded_count + 1;
    }
  }

  output out;
  out.pfile = pfile;
  out.capacity = total + 1;
  out.locs = nullptr;
  out.count = 0;
  out.map = nullptr;
  out.track_level = pfile->track_macro_expansion;
  out.pairs_set = 0;
  if (out.track_level) {
    unsigned int entries =
        out.track_level == 2 ? total : num_macro_tokens + 2 * param_uses;
    // Only an argument's tokens are defined where they are not spelled,
    // each use's one after another.
    if (entries)
      out.map = linemap_enter_macro_unzeroed(pfile->line_table, node, expansion_point_loc,
                                             entries, param_uses);
    if (out.map && out.track_level != 2)
      linemap_clear_macro_tokens(out.map, 0);
  }
  // The locations share the block of the token pointers.
  out.buff = output::new_block(pfile, out.capacity, out.map != nullptr);
  out.tokens = reinterpret_cast<const cpp_token **>(out.buff->base);
  if (out.map)
    out.locs = extended_buff_locs(out.buff, out.capacity);

  // __VA_OPT__ groups of a variadic macro: kept or dropped.
  va_opt_tracker vaopt;
  vaopt.va_arg = macro_variadic(macro) ? &args[macro->paramc - 1] : nullptr;
  unsigned int group_start = 0;
  bool in_group = false;
  // The group's last contribution was an empty operand of "##".
  bool placemarker_tail = false;

  for (const cpp_token *src = base; src < limit; src++) {
    const unsigned int index = static_cast<unsigned int>(src - base);
    const bool rhs_of_paste = src != base && (src[-1].flags & TF_PASTE_NEXT);

    if (vaopt.va_arg) {
      va_opt_action action = va_opt_update(pfile, &vaopt, src);
      if (action == VAOPT_DROP || action == VAOPT_ERROR)
        continue;
      if (action == VAOPT_BEGIN) {
        if (!rhs_of_paste)
          out.add(padding_token(pfile, src), src->src_loc, src->src_loc, index);
        group_start = out.count;
        in_group = true;
        placemarker_tail = false;
        continue;
      }
      if (action == VAOPT_END) {
        in_group = false;
        if (vaopt.stringify) {
          paste_range(pfile, out, group_start);
          const cpp_token *t =
              stringify_arg(pfile, out.tokens + group_start, out.count - group_start);
          const_cast<cpp_token *>(t)->flags |= src->flags & TF_PASTE_NEXT;
          out.count = group_start;
          out.add(t, t->src_loc, t->src_loc, UNMAPPED);
          continue;
        }
        if (out.count == group_start && group_start > 0 &&
            (out.tokens[group_start - 1]->flags & TF_PASTE_NEXT)) {
          copy_paste_flag(pfile, &out.tokens[group_start - 1], &pfile->avoid_paste);
        }
        // A group ending in the placemarker of an empty "##" operand pastes
        // that placemarker, not the token before it.
        bool placemarker_pastes = false;
        if (placemarker_tail)
          for (unsigned int i = group_start; i < out.count; i++)
            if (out.tokens[i]->type != CPP_PADDING)
              placemarker_pastes = true;
        if ((src->flags & TF_PASTE_NEXT) && !placemarker_pastes) {
          while (out.count > group_start && out.last() == &pfile->avoid_paste)
            out.count--;
          if (out.count && out.last()->type != CPP_PADDING)
            copy_paste_flag(pfile, &out.tokens[out.count - 1], src);
        } else if (!placemarker_pastes) {
          out.add(&pfile->avoid_paste, src->src_loc, src->src_loc, index);
        }
        continue;
      }
    }

    if (src->type != CPP_MACRO_ARG) {
      out.add(src, src->src_loc, src->src_loc, index);
      placemarker_tail = false;
      continue;
    }

    const unsigned int arg_no = src->val.macro_arg.arg_no;
    macro_arg *arg = &args[arg_no - 1];
    const cpp_token **from;
    const location_t *from_locs;
    unsigned int from_count;
    int placemarker = -1;

    if (src->flags & TF_STRINGIFY) {
      from = &arg->stringified;
      from_locs = nullptr;
      from_count = 1;
    } else if ((src->flags & TF_PASTE_NEXT) || rhs_of_paste) {
      from = arg->first;
      from_locs = arg->virt_locs;
      from_count = arg->count;
      if (rhs_of_paste) {
        const bool after_comma = out.count && out.last()->type == CPP_COMMA;
        if (after_comma && macro_variadic(macro) && arg_no == macro->paramc &&
            !arg->first) {
          // ", ## __VA_ARGS__" with the variable argument left out: the
          // comma goes and nothing is pasted.
          out.count--;
          from_count = 0;
        } else if (arg->count && after_comma && (out.last()->flags & TF_PASTE_NEXT) &&
                   macro_variadic(macro) && arg_no == macro->paramc) {
          // The same with the variable argument present: the comma stays and
          // the "##" does nothing.
          copy_paste_flag(pfile, &out.tokens[out.count - 1], &pfile->avoid_paste);
        } else if (arg->count == 0 && out.count && (out.last()->flags & TF_PASTE_NEXT)) {
          // The left operand waits for a right one; when the left operand
          // was itself empty, nothing does.
          placemarker = static_cast<int>(out.count - 1);
        }
      }
    } else {
      expand_arg(pfile, arg);
      from = arg->expanded;
      from_locs = arg->expanded_virt_locs;
      from_count = arg->expanded_count;
      const bool at_group_start = in_group && out.count == group_start;
      if (!(pfile->state.in_directive && !pfile->state.directive_wants_padding) &&
          src != base && !at_group_start)
        out.add(padding_token(pfile, src), src->src_loc, src->src_loc, index);
      if (at_group_start)
        while (from_count && (*from)->type == CPP_PADDING) {
          from++;
          if (from_locs)
            from_locs++;
          from_count--;
        }
    }

    for (unsigned int i = 0; i < from_count; i++)
      out.add(from[i], from_locs ? from_locs[i] : from[i]->src_loc, src->src_loc, index);

    if (src->flags & TF_PASTE_NEXT) {
      if (from_count)
        copy_paste_flag(pfile, &out.tokens[out.count - 1], src);
    } else if (!pfile->state.in_directive) {
      out.add(&pfile->avoid_paste, src->src_loc, src->src_loc, index);
    }

    if (arg->count == 0)
      warn_empty_arg(pfile, node, macro, arg_no);

    if (placemarker >= 0)
      copy_paste_flag(pfile, &out.tokens[placemarker], src);
    placemarker_tail = from_count == 0 && ((src->flags & TF_PASTE_NEXT) || rhs_of_paste);
  }

  if (out.map && out.track_level == 2)
    linemap_clear_macro_tokens(out.map, out.pairs_set);
  if (out.locs)
    push_extended_buff_context(pfile, node, out.buff, out.locs, out.tokens, out.count);
  else
    push_ptoken_context(pfile, node, out.buff, out.tokens, out.count);
  num_macro_tokens_counter += out.count;
}
