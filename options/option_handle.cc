// Acting on decoded options: errors in command-line order, storing values,
// the class handlers, warning control and the options passed to children.
#include "options/option_handle.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "options/option_decode.h"
#include "options/option_enum_set.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/edit_distance.h"
#include "support/fancy_abort.h"
#include "support/obstack.h"

namespace {

// The width flag read here decides whether read_var and write_var treat the variable as int64_t or
// as int.
bool is_wide(const cl_option *option) {
  return (option->argument_traits & OPTT_WIDE_VARIABLE) != 0;
}

// A narrow int is widened, so callers compare both widths as int64_t.
int64_t read_var(const void *var, bool wide) {
  return wide ? *static_cast<const int64_t *>(var) : *static_cast<const int *>(var);
}

// A narrow variable gets whatever static_cast<int> keeps. For OPTVAR_INT only, set_option refuses
// values above INT_MAX before it gets here.
void write_var(void *var, bool wide, int64_t value) {
  if (wide)
    *static_cast<int64_t *>(var) = value;
  else
    *static_cast<int *>(var) = static_cast<int>(value);
}

// The note listing the values of OPTION's enumeration, with the closest to
// ARG when there is one.
void inform_valid_enum_values(location_t loc, const cl_option *option, const char *arg,
                              unsigned lang_mask) {
  // Only spellings allowed for LANG_MASK are offered. candidates_list_and_hint asserts the list is
  // not empty, so at least one value must be valid for the language.
  const cl_enum *e = &cl_enums[option->enum_index];
  auto_vec<const char *> candidates;
  for (const cl_enum_arg *v = e->enum_values; v->value_text != nullptr; v++)
    if (enum_arg_ok_for_language(v, lang_mask))
      candidates.safe_push(v->value_text);
  char *list;
  const char *hint = candidates_list_and_hint(arg, &list, &candidates);
  if (hint != nullptr)
    inform(loc, "valid arguments to %qs are: %s; did you mean %qs?", option->option_text,
           list, hint);
  else
    inform(loc, "valid arguments to %qs are: %s", option->option_text, list);
  // The joined list comes from xmalloc in candidates_list_and_hint, so it is released here once
  // both notes are issued.
  free(list);
}

// The enumeration's own error text takes ARG as its one argument. Otherwise the generic message
// names the whole option. The diagnostic group keeps the error and the note of valid values
// together.
void report_bad_enum(location_t loc, const cl_option *option, const char *opt,
                     const char *arg, unsigned lang_mask) {
  const cl_enum *e = &cl_enums[option->enum_index];
  auto_diagnostic_group group;
  if (e->unknown_value_error != nullptr)
    error_at(loc, e->unknown_value_error, arg);
  else
    error_at(loc, "unrecognized argument in option %qs", opt);
  inform_valid_enum_values(loc, option, arg, lang_mask);
}

// An item of a set argument ends at a comma rather than a terminator, so it is copied with one
// onto opts_obstack before being printed. The copy lives as long as that obstack.
char *item_copy(const char *p, size_t len) {
  return static_cast<char *>(obstack_copy0(&opts_obstack, p, len));
}

// Finds what is wrong with an enumeration-set argument and reports it; false
// when nothing is.
bool report_bad_enum_set(location_t loc, const cl_option *option, const char *opt,
                         const char *arg, unsigned lang_mask) {
  // The scan stops at the first fault, so only one problem per argument is reported.
  enum_set_scan scan = scan_enum_set(option, arg, lang_mask);
  switch (scan.fault) {
  case ENUM_SET_OK:
    return false;
  // An empty item, as between the commas of "a,,b", is reported like an unknown one. The message
  // names just that item, here "".
  case ENUM_SET_EMPTY_ITEM:
  case ENUM_SET_UNKNOWN_ITEM:
    report_bad_enum(loc, option, opt, item_copy(scan.item, scan.item_len), lang_mask);
    return true;
  case ENUM_SET_GROUP_REPEATED: {
    const char *earlier = item_copy(scan.earlier, scan.earlier_len);
    const char *later = item_copy(scan.item, scan.item_len);
    error_at(loc, "invalid argument in option %qs", opt);
    // The same spelling twice, as in "a,a", is a repeat. Two different members of one group are
    // mutually exclusive.
    if (strcmp(earlier, later) == 0)
      inform(loc, "%qs specified multiple times in the same option", later);
    else
      inform(loc,
             "%qs is mutually exclusive with %qs and cannot be specified "
             "together",
             earlier, later);
    return true;
  }
  }
  tolvar_unreachable();
}

} // namespace

// The bits are tried in a fixed order, and only the first one present is reported.
// OPTERR_WRONG_LANG and OPTERR_NEGATED have no message here and fall through to false.
// OPTERR_BAD_ENUM_SET also gives false when a fresh scan finds nothing wrong.
bool cmdline_handle_error(location_t loc, const cl_option *option, const char *opt,
                          const char *arg, int errors, unsigned lang_mask) {
  if (errors & OPTERR_DISABLED) {
    error_at(loc, "command-line option %qs is not supported by this configuration", opt);
    return true;
  }
  if (errors & OPTERR_MISSING_ARG) {
    if (option->missing_arg_text != nullptr)
      error_at(loc, option->missing_arg_text, opt);
    else
      error_at(loc, "missing argument to %qs", opt);
    return true;
  }
  if (errors & OPTERR_BAD_INTEGER) {
    if (option->argument_traits & OPTT_SIZE_SUFFIX_ARG)
      error_at(loc,
               "argument to %qs should be a non-negative integer optionally followed "
               "by a size unit",
               option->option_text);
    else
      error_at(loc, "argument to %qs should be a non-negative integer",
               option->option_text);
    return true;
  }
  if (errors & OPTERR_OUT_OF_RANGE) {
    error_at(loc, "argument to %qs is not between %d and %d", option->option_text,
             option->range_low, option->range_high);
    return true;
  }
  if (errors & OPTERR_BAD_ENUM_SET)
    return report_bad_enum_set(loc, option, opt, arg, lang_mask);
  if (errors & OPTERR_BAD_ENUM) {
    report_bad_enum(loc, option, opt, arg, lang_mask);
    return true;
  }
  return false;
}

// Each candidate takes its length plus one byte for a blank or the terminator. For {"a","bc"}, len
// is 2+3=5, giving "a bc".
const char *candidates_list_and_hint(const char *arg, char **str,
                                     const vec<const char *> *candidates) {
  tolvar_assert(candidates->length() != 0);
  size_t len = 0;
  for (unsigned i = 0; i < candidates->length(); i++)
    len += strlen((*candidates)[i]) + 1;
  char *list = static_cast<char *>(xmalloc(len));
  char *p = list;
  for (unsigned i = 0; i < candidates->length(); i++) {
    size_t n = strlen((*candidates)[i]);
    memcpy(p, (*candidates)[i], n);
    p += n;
    *p++ = ' ';
  }
  // The trailing blank after the last candidate becomes the terminator; the assert above
  // guarantees there was one.
  p[-1] = '\0';
  *str = list;
  return find_closest_string(arg, candidates);
}

// The decoder's warning is issued first, even for options that are then refused. Special indices
// are settled before any table row is read.
void read_cmdline_option(tolvar_options *opts, tolvar_options *opts_set,
                         const cl_decoded_option *decoded, location_t loc,
                         unsigned lang_mask, const cl_option_handlers *handlers,
                         diagnostic_context *dc) {
  const char *opt = decoded->original_text;
  if (decoded->warning_text != nullptr)
    warning_at(loc, 0, decoded->warning_text, opt);

  size_t opt_index = decoded->option_index;
  if (opt_index == OPTIDX_UNKNOWN) {
    // For an unknown option arg_text holds the whole word. The hook may put off the report, in
    // which case nothing is said now.
    if (handlers->unknown_option_hook(decoded))
      error_at(loc, "unrecognized command-line option %qs", decoded->arg_text);
    return;
  }
  if (opt_index == OPTIDX_IGNORE)
    return;
  if (opt_index == OPTIDX_WARN_REMOVED) {
    // The removed switch warns only in its positive form; a value of 0 passes silently.
    if (decoded->option_value != 0)
      warning_at(loc, 0, "switch %qs is no longer supported", opt);
    return;
  }

  const cl_option *option = &cl_options[opt_index];
  if (decoded->error_bits != 0) {
    if (cmdline_handle_error(loc, option, opt, decoded->arg_text, decoded->error_bits,
                             lang_mask))
      return;
    // With no message found, wrong language is the only error bit allowed to remain.
    tolvar_assert(decoded->error_bits & OPTERR_WRONG_LANG);
    handlers->wrong_language_hook(decoded, lang_mask);
    return;
  }

  // A false result means some class handler did not accept the option.
  if (!handle_option(opts, opts_set, decoded, lang_mask, DIAG_UNSPECIFIED, loc, handlers,
                     false, dc))
    error_at(loc, "unrecognized command-line option %qs", opt);
}

// The value is stored before any handler runs. Handlers are called in table order when their
// flag_mask shares a bit with the option's flags, and the first refusal stops the rest. For
// generated options opts_set is left alone, so implied values do not look explicitly given. A
// value set_option refused yields true, so the caller adds no "unrecognized" error.
bool handle_option(tolvar_options *opts, tolvar_options *opts_set,
                   const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                   location_t loc, const cl_option_handlers *handlers, bool generated_p,
                   diagnostic_context *dc) {
  size_t opt_index = decoded->option_index;
  const cl_option *option = &cl_options[opt_index];
  // A refused value was reported; no handler may act on it either.
  if (option->variable_offset != CL_NO_VARIABLE &&
      !set_option(opts, generated_p ? nullptr : opts_set, opt_index,
                  decoded->option_value, decoded->arg_text, kind, loc, dc,
                  decoded->value_mask))
    return true;

  for (size_t i = 0; i < handlers->handler_count; i++) {
    const cl_option_handler_entry &entry = handlers->handler_entries[i];
    if ((option->option_flags & entry.flag_mask) &&
        !entry.handler_fn(opts, opts_set, decoded, lang_mask, kind, loc, handlers, dc,
                          handlers->target_override_hook))
      return false;
  }
  return true;
}

bool handle_generated_option(tolvar_options *opts, tolvar_options *opts_set,
                             size_t opt_index, const char *arg, int64_t value,
                             unsigned lang_mask, int kind, location_t loc,
                             const cl_option_handlers *handlers, bool generated_p,
                             diagnostic_context *dc) {
  cl_decoded_option decoded;
  // The decoded form is built from index, argument and value alone, so generated options go
  // through the same path as command-line ones.
  generate_option(opt_index, arg, value, lang_mask, &decoded);
  return handle_option(opts, opts_set, &decoded, lang_mask, kind, loc, handlers,
                       generated_p, dc);
}

bool set_option(tolvar_options *opts, tolvar_options *opts_set, size_t opt_index,
                int64_t value, const char *arg, int kind, location_t loc,
                diagnostic_context *dc, int64_t mask) {
  const cl_option *option = &cl_options[opt_index];
  // A null variable means the option stores nothing in OPTS; that counts as success.
  void *flag_var = option_flag_var(opt_index, opts);
  void *set_flag_var =
      opts_set != nullptr ? option_flag_var(opt_index, opts_set) : nullptr;
  if (flag_var == nullptr)
    return true;

  // A diagnostic kind also reclassifies the warning this option controls.
  if (kind != DIAG_UNSPECIFIED && dc != nullptr)
    dc->classify_diagnostic(int(opt_index), diagnostic_t(kind), loc);

  bool wide = is_wide(option);
  switch (option->variable_kind) {
  case OPTVAR_INT:
    if (!wide && value > INT_MAX) {
      error_at(loc, "argument to %qs is bigger than %d", option->option_text, INT_MAX);
      return false;
    }
    write_var(flag_var, wide, value);
    if (set_flag_var)
      write_var(set_flag_var, wide, 1);
    break;

  // The positive form stores variable_value. The negated form stores 1 when variable_value is 0,
  // else 0. With variable_value 3, on gives 3 and off gives 0; with variable_value 0, on gives 0
  // and off gives 1.
  case OPTVAR_EQUALS:
    if (value != 0)
      write_var(flag_var, wide, option->variable_value);
    else
      write_var(flag_var, wide, option->variable_value == 0);
    if (set_flag_var)
      write_var(set_flag_var, wide, 1);
    break;

  case OPTVAR_SET_BITS:
  case OPTVAR_CLEAR_BITS: {
    int bits = static_cast<int>(option->variable_value);
    int *var = static_cast<int *>(flag_var);
    // Bits are set when a SET_BITS option is on or a CLEAR_BITS option is off, and cleared
    // otherwise. opts_set gathers every bit ever touched.
    if ((value != 0) == (option->variable_kind == OPTVAR_SET_BITS))
      *var |= bits;
    else
      *var &= ~bits;
    if (set_flag_var)
      *static_cast<int *>(set_flag_var) |= bits;
    break;
  }

  case OPTVAR_SIZE:
    write_var(flag_var, wide, value);
    // Unlike the other kinds, opts_set receives the value itself rather than 1.
    if (set_flag_var)
      write_var(set_flag_var, wide, value);
    break;

  case OPTVAR_STRING:
    *static_cast<const char **>(flag_var) = arg;
    // A non-null empty string marks the string as given.
    if (set_flag_var)
      *static_cast<const char **>(set_flag_var) = "";
    break;

  case OPTVAR_ENUM: {
    const cl_enum *e = &cl_enums[option->enum_index];
    // A nonzero mask comes from an enumeration-set argument. Bits inside the mask are replaced and
    // the rest kept. For example, old 0b1010, mask 0b0011 and value 0b0001 give 0b1001.
    if (mask != 0)
      e->set_fn(flag_var, int(value | (e->get_fn(flag_var) & ~mask)));
    else
      e->set_fn(flag_var, int(value));
    if (set_flag_var)
      e->set_fn(set_flag_var, 1);
    break;
  }

  case OPTVAR_DEFERRED: {
    auto **list = static_cast<deferred_option_list **>(flag_var);
    // The list is created on first use, and each use is appended. opts_set points at the same
    // list.
    if (*list == nullptr)
      *list =
          static_cast<deferred_option_list *>(xcalloc(1, sizeof(deferred_option_list)));
    (*list)->safe_push({opt_index, arg, int(value)});
    if (set_flag_var)
      *static_cast<deferred_option_list **>(set_flag_var) = *list;
    break;
  }

  default:
    tolvar_unreachable();
  }
  return true;
}

void control_warning_option(size_t opt_index, int kind, const char *arg, bool imply,
                            location_t loc, unsigned lang_mask,
                            const cl_option_handlers *handlers, tolvar_options *opts,
                            tolvar_options *opts_set, diagnostic_context *dc) {
  // Only one level of alias is followed. The alias may neither keep a separate argument nor
  // negate, and its own argument text replaces ARG.
  if (opt_index < cl_options_count && cl_options[opt_index].alias_index != OPTIDX_COUNT) {
    const cl_option *alias = &cl_options[opt_index];
    tolvar_assert(
        !(alias->argument_traits & (OPTT_ALIAS_KEEPS_SEPARATE | OPTT_ALIAS_NEGATES)));
    if (alias->alias_arg_text != nullptr)
      arg = alias->alias_arg_text;
    opt_index = alias->alias_index;
  }
  if (opt_index == OPTIDX_IGNORE || opt_index == OPTIDX_WARN_REMOVED)
    return;

  if (dc != nullptr)
    dc->classify_diagnostic(int(opt_index), diagnostic_t(kind), loc);
  // Without IMPLY only the diagnostic kind changes; the option's variable is untouched.
  if (!imply)
    return;

  const cl_option *option = &cl_options[opt_index];
  int64_t value = 1;
  unsigned var_kind = option->variable_kind;
  if (var_kind == OPTVAR_INT || var_kind == OPTVAR_SIZE || var_kind == OPTVAR_ENUM) {
    // An empty argument counts as absent unless the option allows empty ones, so a joined option
    // then reports a missing argument.
    if (arg != nullptr && arg[0] == '\0' &&
        !(option->argument_traits & OPTT_EMPTY_ARG_ALLOWED))
      arg = nullptr;
    if ((option->option_flags & OPTF_JOINED) && arg == nullptr) {
      cmdline_handle_error(loc, option, option->option_text, arg, OPTERR_MISSING_ARG,
                           lang_mask);
      return;
    }
    if (arg != nullptr) {
      if (var_kind == OPTVAR_ENUM) {
        const cl_enum_arg *values = cl_enums[option->enum_index].enum_values;
        if (enum_arg_to_value(values, arg, 0, &value, lang_mask) < 0) {
          cmdline_handle_error(loc, option, option->option_text, arg, OPTERR_BAD_ENUM,
                               lang_mask);
          return;
        }
        const char *spelling;
        // The value's canonical spelling, when found, replaces ARG so the handled option carries
        // it.
        if (enum_value_to_arg(values, &spelling, int(value), lang_mask))
          arg = spelling;
        tolvar_assert(spelling != nullptr);
      } else if (arg[0] == '\0') {
        // This branch is reached only for an empty argument the option allows, which means 0.
        value = 0;
      } else {
        int err;
        value = integral_argument(arg, &err,
                                  (option->argument_traits & OPTT_SIZE_SUFFIX_ARG) != 0);
        int errors = err != 0 ? integer_argument_error(option, err, &value) : 0;
        if (errors != 0) {
          cmdline_handle_error(loc, option, option->option_text, arg, errors, lang_mask);
          return;
        }
      }
    }
  }
  // Kinds other than integer, size and enumeration keep value 1 and ARG unchanged. generated_p is
  // false, so opts_set records the option as given.
  handle_generated_option(opts, opts_set, opt_index, arg, value, lang_mask, kind, loc,
                          handlers, false, dc);
}

int option_enabled(size_t opt_index, unsigned lang_mask, const tolvar_options *opts) {
  const cl_option *option = &cl_options[opt_index];
  const void *var = option_flag_var(opt_index, const_cast<tolvar_options *>(opts));
  // Kinds past OPTVAR_SIZE, and options with no variable, have no on/off state and give -1.
  if (var == nullptr || option->variable_kind > OPTVAR_SIZE)
    return -1;
  unsigned langs = option->option_flags & OPTF_LANG_MASK;
  // An option limited to other languages reads as off, unless LANG_MASK includes OPTF_COMMON.
  if (langs != 0 && !(langs & lang_mask) && !(lang_mask & OPTF_COMMON))
    return 0;

  bool wide = is_wide(option);
  switch (option->variable_kind) {
  case OPTVAR_INT: {
    int64_t v = read_var(var, wide);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  }
  case OPTVAR_EQUALS:
    return read_var(var, wide) == option->variable_value;
  case OPTVAR_CLEAR_BITS:
    return (*static_cast<const int *>(var) & option->variable_value) == 0;
  case OPTVAR_SET_BITS:
    return (*static_cast<const int *>(var) & option->variable_value) != 0;
  case OPTVAR_SIZE:
    // A size option is on unless it holds -1. It is always read as int64_t, whatever its width
    // flag.
    return *static_cast<const int64_t *>(var) != -1;
  }
  tolvar_unreachable();
}

bool get_option_state(tolvar_options *opts, size_t opt_index, cl_option_state *state) {
  const cl_option *option = &cl_options[opt_index];
  void *var = option_flag_var(opt_index, opts);
  if (var == nullptr)
    return false;
  switch (option->variable_kind) {
  case OPTVAR_INT:
  case OPTVAR_EQUALS:
  case OPTVAR_SIZE:
    state->data = var;
    // Size and wide variables are 8 bytes, and the rest 4. The data points straight at the
    // variable.
    state->size = is_wide(option) || option->variable_kind == OPTVAR_SIZE ? 8 : 4;
    return true;
  case OPTVAR_CLEAR_BITS:
  case OPTVAR_SET_BITS:
    // Bit kinds have no byte of their own, so their state is worked out for all languages (~0u)
    // and kept in state->ch.
    state->ch = char(option_enabled(opt_index, ~0u, opts));
    state->data = &state->ch;
    state->size = 1;
    return true;
  case OPTVAR_STRING: {
    const char *s = *static_cast<const char **>(var);
    // A null string is exposed as "", with size counting the terminator.
    if (s == nullptr)
      s = "";
    state->data = s;
    state->size = strlen(s) + 1;
    return true;
  }
  case OPTVAR_ENUM:
    state->data = var;
    state->size = cl_enums[option->enum_index].variable_size;
    return true;
  case OPTVAR_DEFERRED:
    return false;
  }
  tolvar_unreachable();
}

// Only text inside single quotes becomes words; anything between words is skipped. Each word is
// unescaped in place, with out trailing p. An unterminated quote is fatal.
void parse_options_from_collect_tolvar_options(const char *value, obstack *ob,
                                               int *argc) {
  // The words point into this copy, which goes with the obstack.
  char *copy = static_cast<char *>(obstack_copy0(ob, value, strlen(value)));
  int count = 0;
  for (char *p = copy; *p != '\0';) {
    if (*p != '\'') {
      p++;
      continue;
    }
    char *word = ++p;
    char *out = p;
    for (;;) {
      if (*p == '\0')
        fatal_error(input_location, "malformed %<COLLECT_TOLVAR_OPTIONS%>");
      if (*p == '\'') {
        // '\'' inside a word stands for one quote.
        if (p[1] == '\\' && p[2] == '\'' && p[3] == '\'') {
          *out++ = '\'';
          p += 4;
          continue;
        }
        p++;
        break;
      }
      *out++ = *p++;
    }
    *out = '\0';
    // The word pointers form one growing object on OB after the copy. The caller obtains that
    // array with obstack_finish.
    obstack_grow(ob, &word, sizeof word);
    count++;
  }
  char *end = nullptr;
  obstack_grow(ob, &end, sizeof end);
  *argc = count;
}

void prepend_xassembler_to_collect_as_options(const char *value, obstack *ob) {
  obstack words;
  obstack_init(&words);
  int count;
  parse_options_from_collect_tolvar_options(value, &words, &count);
  char **argv = static_cast<char **>(obstack_finish(&words));
  for (int i = 0; i < count; i++) {
    // Each word is appended as " '-Xassembler' '<word>'". 16 is the length of the leading literal.
    obstack_grow(ob, " '-Xassembler' '", 16);
    obstack_grow(ob, argv[i], strlen(argv[i]));
    obstack_1grow(ob, '\'');
  }
  // Freeing the temporary obstack also drops the copy the words point into, so nothing from argv
  // may outlive this call.
  obstack_free(&words, nullptr);
}
