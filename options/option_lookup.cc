// Lookup of option words in the option table and of enumeration spellings.
#include <cstring>

#include "options/option_state.h"
#include "options/option_table.h"
#include "support/fancy_abort.h"

size_t find_opt_in(const cl_option *table, size_t count, const char *text,
                   unsigned lang_mask) {
  // With no rows there is no table[0], which the search below would otherwise read.
  if (count == 0)
    return OPTIDX_UNKNOWN;
  // Row LOW ends as the last row whose text, cut to its own length, does
  // not exceed TEXT; every row that is a prefix of TEXT is on its chain.
  size_t low = 0, high = count;
  while (high - low > 1) {
    size_t middle = (low + high) / 2;
    const cl_option &row = table[middle];
    // Compares only as many characters as the row's text has, skipping its leading '-'. A row that
    // is a prefix of TEXT therefore compares equal and moves LOW up: for text "Wall", row "-W"
    // gives 0.
    if (strncmp(text, row.option_text + 1, row.option_text_len) < 0)
      high = middle;
    else
      low = middle;
  }

  size_t wrong_lang = OPTIDX_UNKNOWN;
  // Follows the prefix_index links from row LOW towards its prefixes; a link equal to count ends
  // the chain.
  for (size_t i = low; i != count; i = table[i].prefix_index) {
    const cl_option &row = table[i];
    size_t len = row.option_text_len;
    if (strncmp(text, row.option_text + 1, len) != 0)
      continue;
    // A TEXT longer than the row matches only a row that takes a joined argument, so text "Wfoo"
    // skips a row "-W" that has no OPTF_JOINED.
    if (text[len] != '\0' && !(row.option_flags & OPTF_JOINED))
      continue;
    if (row.option_flags & lang_mask)
      return i;
    // A placeholder match ends the lookup with no row, even when a shorter prefix further down the
    // chain might match.
    if (is_placeholder_row(&row))
      return OPTIDX_UNKNOWN;
    // Keeps only the first matching row of a wrong language, returned when no row fits LANG_MASK.
    if (wrong_lang == OPTIDX_UNKNOWN)
      wrong_lang = i;
  }
  if (wrong_lang != OPTIDX_UNKNOWN)
    return wrong_lang;

  // A unique prefix of a "--" option: its only completion, or that
  // completion and the same text with one joined character more
  // ("--help" and "--help=").
  if (text[0] != '-')
    return OPTIDX_UNKNOWN;
  // Here no row matched TEXT; the rows that start with TEXT follow row LOW in sorted order.
  size_t text_len = strlen(text);
  auto completes = [&](size_t i) {
    return i < count && strncmp(table[i].option_text + 1, text, text_len) == 0;
  };
  // Example: for text "-hel", first is "--help". If the row after it is a joined "--help=",
  // exactly one character longer, and no third row completes the text, "--help" is returned.
  size_t first = low + 1;
  // The first completion must exist and must not take a joined argument.
  if (!completes(first) || (table[first].option_flags & OPTF_JOINED))
    return OPTIDX_UNKNOWN;
  if (!completes(first + 1))
    return first;
  const cl_option &next = table[first + 1];
  // Refused when a third row also completes TEXT, or when the second row is not exactly the first
  // plus one joined character.
  if (completes(first + 2) || !(next.option_flags & OPTF_JOINED) ||
      next.option_text_len != table[first].option_text_len + 1 ||
      strncmp(next.option_text, table[first].option_text,
              table[first].option_text_len + 1) != 0)
    return OPTIDX_UNKNOWN;
  return first;
}

size_t find_opt(const char *text, unsigned lang_mask) {
  return find_opt_in(cl_options, cl_options_count, text, lang_mask);
}

bool is_placeholder_row(const cl_option *option) {
  // Tests all the bits under CL_PLACEHOLDER_MASK at once, so a row with any extra class bit under
  // the mask is no placeholder.
  return (option->option_flags & CL_PLACEHOLDER_MASK) == CL_PLACEHOLDER_FLAGS;
}

bool option_ok_for_language(const cl_option *option, unsigned lang_mask) {
  unsigned flags = option->option_flags;
  if (!(flags & lang_mask))
    return false;
  if (!(flags & OPTF_TARGET))
    return true;
  // A target option with no language or driver bits holds for every mask that passed the first
  // test.
  if (!(flags & (OPTF_LANG_MASK | OPTF_DRIVER)))
    return true;
  // A target option that names languages or the driver must match one of
  // them: its target bit alone is not enough.
  return (flags & lang_mask & ~(OPTF_COMMON | OPTF_TARGET)) != 0;
}

bool enum_arg_ok_for_language(const cl_enum_arg *enum_arg, unsigned lang_mask) {
  // Driver-only spellings are accepted only when LANG_MASK includes the driver bit.
  return (lang_mask & OPTF_DRIVER) || !(enum_arg->enum_arg_flags & ENUMARG_DRIVER_ONLY);
}

int enum_arg_to_value(const cl_enum_arg *enum_args, const char *arg, size_t len,
                      int64_t *value, unsigned lang_mask) {
  for (int i = 0; enum_args[i].value_text != nullptr; i++) {
    const char *spelling = enum_args[i].value_text;
    // A LEN of 0 means ARG is a whole NUL-terminated string. Otherwise its first LEN bytes must
    // equal the entire spelling, so "fo" with LEN 2 does not match "foo".
    bool match = len == 0 ? strcmp(spelling, arg) == 0
                          : strlen(spelling) == len && memcmp(spelling, arg, len) == 0;
    if (match && enum_arg_ok_for_language(&enum_args[i], lang_mask)) {
      *value = enum_args[i].enum_value;
      // The first allowed match wins, so an earlier spelling shadows any later duplicate.
      return i;
    }
  }
  return -1;
}

bool enum_value_to_arg(const cl_enum_arg *enum_args, const char **argp, int value,
                       unsigned lang_mask) {
  // The first pass looks for a canonical spelling of VALUE and returns true. The second pass takes
  // any allowed spelling of it and returns false. With neither, *ARGP is null.
  for (size_t i = 0; enum_args[i].value_text != nullptr; i++)
    if (enum_args[i].enum_value == value &&
        (enum_args[i].enum_arg_flags & ENUMARG_CANONICAL) &&
        enum_arg_ok_for_language(&enum_args[i], lang_mask)) {
      *argp = enum_args[i].value_text;
      return true;
    }
  for (size_t i = 0; enum_args[i].value_text != nullptr; i++)
    if (enum_args[i].enum_value == value &&
        enum_arg_ok_for_language(&enum_args[i], lang_mask)) {
      *argp = enum_args[i].value_text;
      return false;
    }
  *argp = nullptr;
  return false;
}

bool opt_enum_arg_to_value(size_t opt_index, const char *arg, int *value,
                           unsigned lang_mask) {
  const cl_option *option = &cl_options[opt_index];
  tolvar_assert(option->variable_kind == OPTVAR_ENUM);
  int64_t wide_value;
  if (enum_arg_to_value(cl_enums[option->enum_index].enum_values, arg, 0, &wide_value,
                        lang_mask) < 0)
    return false;
  *value = static_cast<int>(wide_value);
  return true;
}

void *option_flag_var(size_t opt_index, tolvar_options *opts) {
  const cl_option *option = &cl_options[opt_index];
  // Options without a variable carry CL_NO_VARIABLE and give null; for the others the variable
  // lies variable_offset bytes into OPTS.
  if (option->variable_offset == CL_NO_VARIABLE)
    return nullptr;
  return reinterpret_cast<char *>(opts) + option->variable_offset;
}
