// Option help listings: the heading of a class or language, the matching
// rows in two columns, and the value lists of the enumerations met.
#include "options/help_output.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "options/common_target_hooks.h"
#include "options/option_handle.h"
#include "options/option_table.h"
#include "options/options_record.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

namespace {

// Help text used when an option has none and undocumented options are not excluded; alias
// descriptions take the option's own help text and never this one.
const char undocumented_msg[] = "This option lacks documentation.";
const char use_diagnosed_msg[] = "Uses of this option are diagnosed.";
// Width of the option column, measured after the two leading spaces: printf pads an item to at
// least 27 characters, so for short items the description starts at character 30.
constexpr unsigned OPTION_COLUMN = 27;
// Size of the composed description; snprintf truncates anything longer.
constexpr size_t DESCRIPTION_SIZE = 256;

// Maps one --help= class keyword to the option flag bit it selects; print_help matches keywords by
// case-insensitive prefix, in table order.
struct help_class {
  const char *keyword;
  unsigned flag;
};
// clang-format off
const help_class specifics[] = {
    {"optimizers", OPTF_OPTIMIZATION},
    {"target", OPTF_TARGET},
    {"warnings", OPTF_WARNING},
    {"undocumented", OPTF_UNDOCUMENTED},
    {"params", OPTF_PARAMS},
    {"joined", OPTF_JOINED},
    {"separate", OPTF_SEPARATE},
    {"common", OPTF_COMMON},
};
// clang-format on

const char *const hardened_options[] = {
    "-D_FORTIFY_SOURCE=3 (or =2 for tessik < 2.35)",
    "-D_ZANDRIK_ASSERTIONS",
    "-ftrivial-auto-var-init=zero",
    "-fstack-protector-strong",
    "-fstack-clash-protection",
    "-fcf-protection=full",
};

// Prints TEXT in the description column, the first line beside ITEM (WIDTH
// characters of it), the rest under an empty option column.
void wrap_help(const char *text, const char *item, unsigned width, unsigned columns) {
  // remaining counts the characters not yet printed; the do-while runs at least once, so an empty
  // TEXT still prints the item on a line of its own.
  size_t remaining = strlen(text);
  do {
    // Space left for the description on this line, e.g. 80 columns and an item of width 10 give 80
    // - 3 - 27 = 50; when columns is too small the unsigned subtraction wraps above columns, and
    // room becomes 0.
    unsigned room = columns - 3 - (width > OPTION_COLUMN ? width : OPTION_COLUMN);
    if (room > columns)
      room = 0;
    size_t len = remaining;
    // Breaking is looked for only when the text does not fit; otherwise len stays at the whole
    // rest of the text.
    if (room < remaining) {
      bool found = false;
      // len ends as the last break point before room, or the first one past it when none comes
      // earlier; with no break point at all, the whole rest goes on one line, however long.
      for (size_t i = 0; text[i]; i++) {
        if (i >= room && found)
          break;
        // A space breaks before itself, and the spaces are skipped at the next line's start; a '-'
        // or '/' after a letter breaks after itself, so it stays on the first line, unless a space
        // follows it.
        if (text[i] == ' ') {
          len = i;
          found = true;
        } else if ((text[i] == '-' || text[i] == '/') && i > 0 && ISALPHA(text[i - 1]) &&
                   text[i + 1] != ' ') {
          len = i + 1;
          found = true;
        }
      }
    }
    // The item is cut to WIDTH characters and padded to the option column; lines after the first
    // get an empty item and width 0, so their room is worked out from the column alone.
    printf("  %-*.*s %.*s\n", int(OPTION_COLUMN), int(width), item, int(len), text);
    item = "";
    width = 0;
    while (text[len] == ' ')
      len++;
    text += len;
    remaining -= len;
  } while (remaining);
}

// Composes the description of OPTION into BUF: its help text, what it is an
// alias of, and whether its uses are diagnosed.
void compose_description(const cl_option *option, const char *help, char *buf) {
  // An empty buffer tells the later steps that no alias text has been written yet.
  buf[0] = 0;
  // An alias is described only when its target has help text; otherwise the option gets its plain
  // help.
  if (option->alias_index < cl_options_count &&
      cl_options[option->alias_index].help_text != nullptr) {
    const char *target = cl_options[option->alias_index].option_text;
    // The option's own help text comes before the "Same as" note; without it, the alias arguments
    // are shown, including the negated form's argument when there is one.
    if (option->help_text)
      snprintf(buf, DESCRIPTION_SIZE, "%s  Same as %s.", option->help_text, target);
    else if (option->alias_arg_text && option->alias_neg_arg_text)
      snprintf(buf, DESCRIPTION_SIZE, "Same as %s%s (or, in negated form, %s%s).", target,
               option->alias_arg_text, target, option->alias_neg_arg_text);
    else if (option->alias_arg_text)
      snprintf(buf, DESCRIPTION_SIZE, "Same as %s%s.", target, option->alias_arg_text);
    else
      snprintf(buf, DESCRIPTION_SIZE, "Same as %s.", target);
  }
  // The diagnosed-use note is appended to alias text when there is some, otherwise it follows
  // HELP.
  if (option->use_warning_text) {
    if (buf[0]) {
      size_t used = strlen(buf);
      snprintf(buf + used, DESCRIPTION_SIZE - used, "  %s", use_diagnosed_msg);
    } else {
      snprintf(buf, DESCRIPTION_SIZE, "%s  %s", help, use_diagnosed_msg);
    }
  }
  // Neither alias nor diagnosed note: the description is just HELP.
  if (!buf[0])
    snprintf(buf, DESCRIPTION_SIZE, "%s", help);
}

// The current setting of row I, for listings under "-quiet" at zero.
std::string state_text(size_t i, unsigned width, tolvar_options *opts,
                       unsigned lang_mask) {
  const cl_option *option = &cl_options[i];
  // Items of at most 28 characters get two tabs before the state, longer items one.
  std::string out = width <= 28 ? "\t\t" : "\t";
  void *var = option_flag_var(i, opts);
  // Deferred options are treated like options without a variable.
  bool has_var = var != nullptr && option->variable_kind != OPTVAR_DEFERRED;
  // An option whose language bits miss lang_mask shows the languages it belongs to, in
  // language-index order and comma-separated, instead of a value.
  if (has_var && (option->option_flags & OPTF_LANG_MASK) &&
      !(option->option_flags & lang_mask)) {
    out += "[available in ";
    const char *sep = "";
    for (unsigned l = 0; l < cl_lang_count; l++)
      if (option->option_flags & (1u << l)) {
        out += sep;
        out += lang_names[l];
        sep = ", ";
      }
    out += "]";
  } else if (has_var && (option->option_flags & OPTF_JOINED)) {
    char num[32];
    if (option->variable_kind == OPTVAR_STRING) {
      const char *s = *static_cast<const char **>(var);
      if (s)
        out += s;
    } else if (option->variable_kind == OPTVAR_ENUM) {
      const cl_enum *e = &cl_enums[option->enum_index];
      const char *arg = nullptr;
      enum_value_to_arg(e->enum_values, &arg, e->get_fn(var), lang_mask);
      if (arg)
        out += arg;
      else
        out += "[default]";
    } else if (option->argument_traits & OPTT_WIDE_VARIABLE) {
      snprintf(num, sizeof num, "%llu bytes",
               static_cast<unsigned long long>(*static_cast<int64_t *>(var)));
      out += num;
    } else {
      snprintf(num, sizeof num, "%i", *static_cast<int *>(var));
      out += num;
    }
  } else if (!(option->option_flags & OPTF_JOINED)) {
    if (option->alias_index < cl_options_count) {
      out += cl_options[option->alias_index].option_text;
      if (option->alias_arg_text)
        out += option->alias_arg_text;
    } else if (option->alias_index == OPTIDX_IGNORE) {
      out += "[ignored]";
    } else {
      int enabled = option_enabled(i, lang_mask, opts);
      if (enabled > 0)
        out += "[enabled]";
      else if (enabled == 0)
        out += "[disabled]";
    }
  }
  return out;
}

// Prints the enum's help line, then its value names four spaces in, wrapped at COLUMNS: pos is the
// current column, and a name that is first on its line is printed even when too long, e.g. at 20
// columns "alpha" brings pos to 9 and " beta" fits at 14.
void print_enum_values(const cl_enum *e, unsigned columns) {
  printf("  %s\n    ", e->enum_help_text);
  size_t pos = 4;
  for (const cl_enum_arg *v = e->enum_values; v->value_text; v++) {
    size_t len = strlen(v->value_text);
    if (pos > 4 && pos + 1 + len <= columns) {
      printf(" %s", v->value_text);
      pos += 1 + len;
      continue;
    }
    if (pos > 4) {
      printf("\n    ");
      pos = 4;
    }
    printf("%s", v->value_text);
    pos += len;
  }
  printf("\n\n");
}

} // namespace

void print_filtered_help(unsigned include_flags, unsigned exclude_flags,
                         unsigned any_flags, unsigned columns, tolvar_options *opts,
                         unsigned lang_mask) {
  // The printed marks are allocated on first use and kept in OPTS, so an option listed under one
  // --help class is not listed again by a later call; enum marks are 0 unseen, 1 pending, 2
  // already printed.
  if (!opts->help_printed)
    opts->help_printed = xcalloc(cl_options_count, 1);
  if (!opts->help_enum_printed)
    opts->help_enum_printed = xcalloc(cl_enums_count, 1);
  auto *printed = static_cast<unsigned char *>(opts->help_printed);
  auto *enum_printed = static_cast<unsigned char *>(opts->help_enum_printed);
  bool found = false, displayed = false;
  // Target-supplied argument lists are gathered here and printed after the table; each vec is
  // released after printing, or at once when empty.
  std::vector<std::pair<size_t, vec<const char *>>> valid_values;
  const bool quiet = *static_cast<int *>(option_flag_var(OPT_quiet, opts)) != 0;

  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option *option = &cl_options[i];
    unsigned flags = option->option_flags;
    // A row is wanted when it has every include bit (include_flags must be nonzero) or any bit of
    // any_flags, and no exclude bit.
    bool wanted = (include_flags && (flags & include_flags) == include_flags) ||
                  (flags & any_flags);
    if (!wanted || (flags & exclude_flags))
      continue;
    // Driver options without a language, target or common bit are never listed.
    if ((flags & OPTF_DRIVER) && !(flags & (OPTF_LANG_MASK | OPTF_TARGET | OPTF_COMMON)))
      continue;
    // When listing common options, non-driver options that belong to some but not every language
    // are skipped.
    if (!(flags & OPTF_DRIVER) && (include_flags & OPTF_COMMON) &&
        (flags & OPTF_LANG_MASK) && (flags & OPTF_LANG_MASK) != OPTF_LANG_MASK)
      continue;
    // found is set before the printed check, so the closing message can tell "none matched" from
    // "all already shown".
    found = true;
    if (printed[i])
      continue;
    printed[i] = 1;

    const char *help = option->help_text;
    if (!help) {
      if (exclude_flags & OPTF_UNDOCUMENTED)
        continue;
      help = undocumented_msg;
    }
    char description[DESCRIPTION_SIZE];
    compose_description(option, help, description);

    std::string item;
    const char *text = description;
    // A tab in the description splits it: the part before becomes the item and the rest the text;
    // otherwise the item is the option text plus its range, e.g. "<0,10>" for range_low 0 and
    // range_high 10.
    if (const char *tab = strchr(description, '\t')) {
      item.assign(description, size_t(tab - description));
      text = tab + 1;
    } else {
      item = option->option_text;
      if (option->range_high != -1) {
        char range[32];
        snprintf(range, sizeof range, "<%d,%d>", option->range_low, option->range_high);
        item += range;
      }
    }
    std::string state;
    // Without -quiet, the current state replaces the description.
    if (!quiet) {
      state = state_text(i, unsigned(item.size()), opts, lang_mask);
      text = state.c_str();
    }
    wrap_help(text, item.c_str(), unsigned(item.size()), columns);

    // An enum option with a variable marks its enum pending unless it was already printed, so each
    // enum's values are listed once across calls.
    if (option->variable_kind == OPTVAR_ENUM &&
        option->variable_offset != CL_NO_VARIABLE) {
      if (enum_printed[option->enum_index] != 2)
        enum_printed[option->enum_index] = 1;
    } else {
      vec<const char *> values = targetm_common.get_valid_option_values(int(i), nullptr);
      if (values.length())
        valid_values.emplace_back(i, std::move(values));
      else
        values.release();
    }
    displayed = true;
  }

  // Nothing matched: one hint per language bit in include_flags, or a general message when none is
  // set.
  if (!found) {
    bool any_language = false;
    for (unsigned l = 0; l < cl_lang_count; l++)
      if (include_flags & (1u << l)) {
        any_language = true;
        printf(
            " None found.  Use --help=%s to show *all* the options supported by the %s "
            "front-end.\n",
            lang_names[l], lang_names[l]);
      }
    if (!any_language)
      printf(" No options with the desired characteristics were found\n");
  } else if (!displayed) {
    printf(" All options with the desired characteristics have already been displayed\n");
  }
  putchar('\n');

  // Only pending enums with help text are printed; enums without it stay at 1.
  for (unsigned e = 0; e < cl_enums_count; e++)
    if (enum_printed[e] == 1 && cl_enums[e].enum_help_text) {
      print_enum_values(&cl_enums[e], columns);
      enum_printed[e] = 2;
    }
  for (auto &[row, values] : valid_values) {
    printf("  Known valid arguments for %s option:\n   ", cl_options[row].option_text);
    for (const char *v : values)
      printf(" %s", v);
    printf("\n\n");
    values.release();
  }
}

void print_specific_help(unsigned include_flags, unsigned exclude_flags,
                         unsigned any_flags, tolvar_options *opts, unsigned lang_mask) {
  // Language flags must all lie below OPTF_PARAMS, since the heading loop's default case reads any
  // low bit below cl_lang_count as a language.
  tolvar_assert((1u << cl_lang_count) <= OPTF_PARAMS);
  // The terminal width is looked up once and kept; INT_MAX makes it fall back to 80 columns.
  if (opts->help_columns == 0) {
    int width = get_terminal_width();
    opts->help_columns = width == INT_MAX ? 80 : width;
  }
  const char *heading = nullptr;
  const char *suffix = "";
  // Each set bit with a heading replaces the heading chosen so far, so the highest such bit among
  // the first 22 decides it.
  for (unsigned bit = 0; bit < 22; bit++) {
    unsigned flag = 1u << bit;
    if (!(include_flags & flag))
      continue;
    switch (flag) {
    case OPTF_PARAMS:
      heading = "The following options control parameters";
      break;
    case OPTF_WARNING:
      heading = "The following options control compiler warning messages";
      break;
    case OPTF_OPTIMIZATION:
      heading = "The following options control optimizations";
      break;
    case OPTF_TARGET:
      heading = "The following options are target specific";
      break;
    case OPTF_COMMON:
      heading = "The following options are language-independent";
      break;
    default:
      if (bit < cl_lang_count) {
        heading = (exclude_flags & OPTF_LANG_MASK)
                      ? "The following options are specific to just the language "
                      : "The following options are supported by the language ";
        suffix = lang_names[bit];
      }
      break;
    }
  }
  // With no heading from a single bit, any_flags or the undocumented, separate and joined classes
  // choose one; any other combination is an internal error.
  if (!heading) {
    if (any_flags)
      heading = (any_flags & OPTF_LANG_MASK)
                    ? "The following options are language-related"
                    : "The following options are language-independent";
    else if (include_flags & OPTF_UNDOCUMENTED)
      heading = "The following options are not documented";
    else if (include_flags & OPTF_SEPARATE)
      heading = "The following options take separate arguments";
    else if (include_flags & OPTF_JOINED)
      heading = "The following options take joined arguments";
    else
      internal_error(
          "unrecognized %<include_flags 0x%x%> passed to %<print_specific_help%>",
          include_flags);
  }
  printf("%s%s:\n", heading, suffix);
  print_filtered_help(include_flags, exclude_flags, any_flags,
                      unsigned(opts->help_columns), opts, lang_mask);
}

void print_help(tolvar_options *opts, unsigned lang_mask,
                const char *help_option_argument) {
  // Nothing is listed for the driver alone.
  if (lang_mask == OPTF_DRIVER)
    return;
  unsigned include_flags = 0, exclude_flags = 0;
  const char *a = help_option_argument;
  // The argument is a comma-separated list of words; a word starting with '^' adds its bits to
  // exclude_flags instead of include_flags, and a lone '^' at the end is an error that stops the
  // parse.
  while (*a) {
    unsigned *flags = &include_flags;
    if (*a == '^') {
      a++;
      if (!*a) {
        error("missing argument to %qs", "--help=^");
        break;
      }
      flags = &exclude_flags;
    }
    const char *comma = strchr(a, ',');
    size_t len = comma ? size_t(comma - a) : strlen(a);
    if (len) {
      std::string word(a, len);
      unsigned specific = 0;
      bool keyword = false;
      // A word matches a keyword or language when it is a case-insensitive prefix of it, so "opt"
      // selects "optimizers"; the first match in table order wins.
      for (const help_class &s : specifics)
        if (len <= strlen(s.keyword) && strncasecmp(a, s.keyword, len) == 0) {
          specific = s.flag;
          keyword = true;
          break;
        }
      unsigned lang_flag = 0;
      for (unsigned l = 0; l < cl_lang_count; l++)
        if (len <= strlen(lang_names[l]) && strncasecmp(a, lang_names[l], len) == 0) {
          lang_flag = 1u << l;
          break;
        }
      // A word matching only a language selects it; one matching both a language and a keyword is
      // resolved only for a lone "c", which is taken as the language, and otherwise warns and adds
      // nothing.
      if (lang_flag && !keyword) {
        *flags |= lang_flag;
      } else if (lang_flag) {
        // "c" names the language, though it also begins "common".
        if (len == 1 && TOLOWER(*a) == 'c')
          *flags |= lang_flag;
        else
          warning(0, "%<--help%> argument %qs is ambiguous, please be more specific",
                  word.c_str());
      } else if (keyword) {
        *flags |= specific;
      } else if (len <= strlen("hardened") && strncasecmp(a, "hardened", len) == 0) {
        printf("The following options are enabled by -fhardened:\n");
        for (const char *h : hardened_options)
          printf("  %s\n", h);
        printf("\n");
      } else {
        warning(0, "unrecognized argument to %<--help=%> option: %qs", word.c_str());
      }
    }
    a += len;
    if (*a == ',')
      a++;
  }
  // Listing optimizers leaves out warning options.
  if (include_flags & OPTF_OPTIMIZATION)
    exclude_flags |= OPTF_WARNING;
  // Params are listed only when asked for and excluded otherwise; with include_flags still zero,
  // no listing is printed.
  if (include_flags & OPTF_PARAMS) {
    print_specific_help(include_flags, exclude_flags, 0, opts, lang_mask);
  } else {
    exclude_flags |= OPTF_PARAMS;
    if (include_flags)
      print_specific_help(include_flags, exclude_flags, 0, opts, lang_mask);
  }
}
