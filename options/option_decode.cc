// Decoding of command-line words into options: lookup with respellings,
// arguments, aliases, error bits, canonical forms and pruning.
#include "options/option_decode.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "options/option_enum_set.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/obstack.h"
#include "support/safe_ctype.h"

// Tried in this order while an option word is not in the table.
const option_map_entry option_map[] = {
    {"-Wno-", nullptr, "-W", false, true},
    {"-fno-", nullptr, "-f", false, true},
    {"-gno-", nullptr, "-g", false, true},
    {"-mno-", nullptr, "-m", false, true},
    {"--debug=", nullptr, "-g", false, false},
    {"--machine-", nullptr, "-m", true, false},
    {"--machine-no-", nullptr, "-m", false, true},
    {"--machine=", nullptr, "-m", false, false},
    {"--machine=no-", nullptr, "-m", false, true},
    {"--machine", "", "-m", false, false},
    {"--machine", "no-", "-m", false, true},
    {"--optimize=", nullptr, "-O", false, false},
    {"--std=", nullptr, "-std=", false, false},
    {"--std", "", "-std=", false, false},
    {"--warn-", nullptr, "-W", true, false},
    {"--warn-no-", nullptr, "-W", false, true},
    {"--", nullptr, "-f", true, false},
    {"--no-", nullptr, "-f", false, true},
};
// The entry count, for loops that walk the respelling table by index.
const size_t option_map_count = sizeof option_map / sizeof option_map[0];

// Joins the strings up to the nullptr that must end the list into one string built on
// opts_obstack, so the result is never passed to free. For example, opts_concat("-", "f", "no-",
// "x", nullptr) gives "-fno-x".
char *opts_concat(const char *first, ...) {
  va_list ap;
  va_start(ap, first);
  for (const char *s = first; s != nullptr; s = va_arg(ap, const char *))
    obstack_grow(&opts_obstack, s, strlen(s));
  va_end(ap);
  obstack_1grow(&opts_obstack, '\0');
  return static_cast<char *>(obstack_finish(&opts_obstack));
}

// Returns the first entry in table order whose first_word_prefix begins TEXT, within LEN
// characters, and gives its new prefix through NEW_PREFIX. The second word is not checked. Because
// the first match wins, an entry listed after a shorter one it starts with, such as "--no-" after
// "--", is never returned here.
const char *get_option_prefix_remapping(const char *text, size_t len,
                                        const char **new_prefix) {
  for (size_t i = 0; i < option_map_count; i++) {
    const char *prefix = option_map[i].first_word_prefix;
    size_t prefix_len = strlen(prefix);
    if (prefix_len <= len && strncmp(text, prefix, prefix_len) == 0) {
      *new_prefix = option_map[i].new_prefix;
      return prefix;
    }
  }
  return nullptr;
}

namespace {

// One byte-size suffix and its multiplier. any_case says whether the name is compared ignoring
// case, so "kib" is read as "KiB" but "kb" matches no entry.
struct size_unit {
  const char *name;
  uint64_t factor;
  bool any_case;
};

// clang-format off
const size_unit size_units[] = {
    {"kB", 1000ULL, false},
    {"KiB", 1ULL << 10, true},
    {"KB", 1ULL << 10, false},
    {"MB", 1000000ULL, false},
    {"MiB", 1ULL << 20, true},
    {"GB", 1000000000ULL, true},
    {"GiB", 1ULL << 30, true},
    {"TB", 1000000000000ULL, true},
    {"TiB", 1ULL << 40, true},
    {"PB", 1000000000000000ULL, true},
    {"PiB", 1ULL << 50, true},
    {"EB", 1000000000000000000ULL, true},
    {"EiB", 1ULL << 60, true},
};
// clang-format on

// The factor of UNIT, or 0 when it is none.
uint64_t size_unit_factor(const char *unit) {
  for (const size_unit &u : size_units)
    if (u.any_case ? strcasecmp(unit, u.name) == 0 : strcmp(unit, u.name) == 0)
      return u.factor;
  // No unit has factor 0, so 0 can safely mean an unknown suffix.
  return 0;
}

} // namespace

// Reads ARG as a non-negative integer and returns it. On failure it returns -1 and sets *ERR to
// EINVAL or ERANGE. The first character must be a digit, so "-5", "+5" and " 5" all give EINVAL.
// Plain decimal is tried first, then a size suffix when BYTE_SIZE_SUFFIX is set, and otherwise a
// base-prefixed number.
int64_t integral_argument(const char *arg, int *err, bool byte_size_suffix) {
  if (!ISDIGIT(arg[0])) {
    *err = EINVAL;
    return -1;
  }
  *err = 0;
  char *end = nullptr;
  // Cleared so that any ERANGE seen afterwards comes from this call.
  errno = 0;
  uint64_t value = strtoull(arg, &end, 10);
  // Values are int64_t: a number past that is too big to be read.
  bool too_big = errno == ERANGE || value > uint64_t(INT64_MAX);
  // The whole word was decimal. A leading zero does not make it octal here, so "017" is 17.
  if (*end == '\0') {
    *err = too_big ? ERANGE : 0;
    return too_big ? -1 : static_cast<int64_t>(value);
  }

  // The unit must follow the digits directly: "64kB" is 64000 and "2MiB" is 2097152, but "64 kB"
  // or "0x10" with a suffix gives EINVAL.
  if (byte_size_suffix) {
    uint64_t factor = size_unit_factor(end);
    if (factor == 0) {
      *err = EINVAL;
      return -1;
    }
    // A size past INT64_MAX: -1, which size options read as "no limit".
    if (too_big || value > uint64_t(INT64_MAX) / factor)
      return -1;
    // For example, "3GiB" is 3 × 2^30 = 3221225472.
    return static_cast<int64_t>(value * factor);
  }

  // Not a plain decimal: perhaps hexadecimal or octal with its prefix.
  errno = 0;
  // Reached only when the decimal read stopped early. For example, "0x1F" stops at 'x' in decimal
  // and is read here as 31.
  value = strtoull(arg, &end, 0);
  if (*end != '\0')
    *err = EINVAL;
  else if (errno == ERANGE || value > uint64_t(INT64_MAX))
    *err = ERANGE;
  return *err != 0 ? -1 : static_cast<int64_t>(value);
}

// Turns an error from integral_argument into an OPTERR bit, or into 0 when no bit should be set,
// and may replace *VALUE. Any error other than ERANGE is a malformed number.
int integer_argument_error(const cl_option *option, int err, int64_t *value) {
  if (err != ERANGE)
    return OPTERR_BAD_INTEGER;
  // Too big to read: the error any value past the option's limit gets.
  if (option->range_high != -1)
    return OPTERR_OUT_OF_RANGE;
  if (option->variable_kind == OPTVAR_INT && option->variable_offset != CL_NO_VARIABLE &&
      !(option->argument_traits & OPTT_WIDE_VARIABLE)) {
    // Storing it reports that it is bigger than the variable allows.
    *value = INT64_MAX;
    return 0;
  }
  return OPTERR_BAD_INTEGER;
}

// Fills the canonical words for the option at OPT_INDEX. A -W, -f or -m option with value 0 is
// written in its "no-" form, so "-fx" with value 0 becomes "-fno-x". An argument is either a
// second word or joined onto the first.
void generate_canonical_option(size_t opt_index, const char *arg, int64_t value,
                               cl_decoded_option *decoded) {
  const cl_option *option = &cl_options[opt_index];
  const char *opt_text = option->option_text;

  if (value == 0 && !(option->argument_traits & OPTT_NO_NEGATIVE_FORM) &&
      (opt_text[1] == 'W' || opt_text[1] == 'f' || opt_text[1] == 'm')) {
    char letter[2] = {opt_text[1], '\0'};
    opt_text = opts_concat("-", letter, "no-", opt_text + 2, nullptr);
  }

  // Words 2 and 3 are cleared here. set_canonical_words fills them later for options that take
  // several separate words.
  decoded->canonical_words[2] = nullptr;
  decoded->canonical_words[3] = nullptr;
  if (arg != nullptr) {
    if ((option->option_flags & OPTF_SEPARATE) &&
        !(option->argument_traits & OPTT_ALIAS_KEEPS_SEPARATE)) {
      decoded->canonical_words[0] = opt_text;
      decoded->canonical_words[1] = arg;
      decoded->canonical_word_count = 2;
    } else {
      // A separate option whose alias keeps the separate spelling is also joined here. An option
      // that has an argument but neither form trips this assertion.
      tolvar_assert(option->option_flags & OPTF_JOINED);
      decoded->canonical_words[0] = opts_concat(opt_text, arg, nullptr);
      decoded->canonical_words[1] = nullptr;
      decoded->canonical_word_count = 1;
    }
  } else {
    decoded->canonical_words[0] = opt_text;
    decoded->canonical_words[1] = nullptr;
    decoded->canonical_word_count = 1;
  }
}

// Builds a decoded option straight from an index, argument and value, with no command-line words.
// The only language check marks the wrong-language bit. original_text is rebuilt from the
// canonical words, joined by one blank when there are two.
void generate_option(size_t opt_index, const char *arg, int64_t value, unsigned lang_mask,
                     cl_decoded_option *decoded) {
  const cl_option *option = &cl_options[opt_index];
  decoded->option_index = opt_index;
  decoded->warning_text = nullptr;
  decoded->arg_text = arg;
  decoded->option_value = value;
  decoded->value_mask = 0;
  decoded->error_bits = option_ok_for_language(option, lang_mask) ? 0 : OPTERR_WRONG_LANG;
  generate_canonical_option(opt_index, arg, value, decoded);
  switch (decoded->canonical_word_count) {
  case 1:
    decoded->original_text = decoded->canonical_words[0];
    break;
  case 2:
    decoded->original_text = opts_concat(decoded->canonical_words[0], " ",
                                         decoded->canonical_words[1], nullptr);
    break;
  default:
    tolvar_unreachable();
  }
}

// Describes a word that is not an option: value 1, no errors, and the word itself as its only
// canonical word. decode_cmdline_option reuses this for unknown words and then overrides the
// index.
void generate_option_input_file(const char *file, cl_decoded_option *decoded) {
  decoded->option_index = OPTIDX_INPUT_FILE;
  decoded->warning_text = nullptr;
  decoded->arg_text = file;
  decoded->original_text = file;
  decoded->canonical_words[0] = file;
  decoded->canonical_words[1] = nullptr;
  decoded->canonical_words[2] = nullptr;
  decoded->canonical_words[3] = nullptr;
  decoded->canonical_word_count = 1;
  decoded->option_value = 1;
  decoded->value_mask = 0;
  decoded->error_bits = 0;
}

namespace {

// The words used, joined by blanks, an empty word shown as "".
const char *join_original_text(const char *const *argv, unsigned count) {
  // For example, the words "-o" and "" give `-o ""`, so an empty argument still shows in messages.
  // The result lives on opts_obstack.
  for (unsigned i = 0; i < count; i++) {
    if (i > 0)
      obstack_1grow(&opts_obstack, ' ');
    if (argv[i][0] == '\0')
      obstack_grow(&opts_obstack, "\"\"", 2);
    else
      obstack_grow(&opts_obstack, argv[i], strlen(argv[i]));
  }
  obstack_1grow(&opts_obstack, '\0');
  return static_cast<const char *>(obstack_finish(&opts_obstack));
}

// An option being decoded: what the steps of decode_cmdline_option have
// found so far.
struct decoding {
  const char *const *argv;
  unsigned lang_mask;
  // Besides a table row, this may be OPTIDX_UNKNOWN, OPTIDX_IGNORE or OPTIDX_WARN_REMOVED, none of
  // which is below cl_options_count.
  size_t opt_index;
  const cl_option *option;
  // Words before the one that carries the option (a respelling's first).
  unsigned extra_args;
  // Length of the written prefix minus that of the table's.
  int adjust_len;
  // Starts as 1, or 0 for a "no-" respelling. Later it may be replaced by an alias, an integer
  // argument or an enumeration value.
  int64_t value;
  // Set only for enumeration sets: the members that the argument named.
  int64_t value_mask;
  int errors;
  const char *arg;
  // True when the argument came from the next word. follow_alias uses this for aliases that keep
  // the separate spelling.
  bool arg_separate;
  // Words used so far.
  unsigned result;
  // The separate words the option takes, 0 when it takes none.
  unsigned separate_args;
  const char *warning_text;
};

// A separate argument is not taken in the driver for options marked OPTT_NO_ARG_IN_DRIVER.
bool takes_separate(const cl_option *o, unsigned lang_mask) {
  return (o->option_flags & OPTF_SEPARATE) &&
         !((o->argument_traits & OPTT_NO_ARG_IN_DRIVER) && (lang_mask & OPTF_DRIVER));
}

bool takes_joined(const cl_option *o) { return (o->option_flags & OPTF_JOINED) != 0; }

// Not in the table as written: try the respellings ("-fno-x", "--std c99").
void find_respelled_option(decoding *d) {
  const char *const *argv = d->argv;
  const char *opt = argv[0];
  // The loop stops at the first respelling that finds a row, so order counts. "--machine-no-x"
  // first looks up "-mno-x", and only if that is absent does it look up "-mx" with value 0.
  for (size_t i = 0; d->opt_index == OPTIDX_UNKNOWN && i < option_map_count; i++) {
    const option_map_entry &m = option_map[i];
    d->value = m.negated ? 0 : 1;
    d->extra_args = m.second_word != nullptr ? 1 : 0;
    size_t prefix_len = strlen(m.first_word_prefix);
    if (strncmp(opt, m.first_word_prefix, prefix_len) != 0)
      continue;
    size_t matched_len = prefix_len;
    if (m.second_word != nullptr) {
      matched_len = strlen(m.second_word);
      if (argv[1] == nullptr || strncmp(argv[1], m.second_word, matched_len) != 0)
        continue;
    }
    const char *rest = argv[d->extra_args] + matched_len;
    // With this flag, a bare prefix such as "--" or "--warn-" with nothing after it is not
    // respelled.
    if (m.another_char_needed && rest[0] == '\0')
      continue;
    char *respelled = xasprintf("%s%s", m.new_prefix, rest);
    // The leading dash is skipped, as in the first lookup. The buffer can be freed because only
    // the index is kept.
    d->opt_index = find_opt(respelled + 1, d->lang_mask);
    free(respelled);
    // For example, "-fno-x" against the row "-fx" gives 5 − 2 = 3, so the joined argument starts 3
    // characters further into the written word.
    d->adjust_len = int(matched_len) - int(strlen(m.new_prefix));
  }
}

// The argument: joined to the option's word, or the words after it.
void find_argument(decoding *d) {
  const cl_option *option = d->option;
  const char *const *argv = d->argv;
  unsigned extra_args = d->extra_args;
  bool separate_arg_flag = takes_separate(option, d->lang_mask);
  bool joined_arg_flag = takes_joined(option);
  d->separate_args = separate_arg_flag
                         ? ((option->argument_traits & OPTT_EXTRA_SEPARATE_ARGS) >> 1) + 1
                         : 0;
  if (joined_arg_flag) {
    // The argument starts in the same word, just past the option's spelling as written.
    d->arg = argv[extra_args] + option->option_text_len + 1 + d->adjust_len;
    // An empty joined argument falls back to the next word when the option also takes a separate
    // one. If there is no next word, arg ends up null and is reported as missing below.
    if (d->arg[0] == '\0' && !(option->argument_traits & OPTT_EMPTY_ARG_ALLOWED)) {
      if (separate_arg_flag) {
        d->arg = argv[extra_args + 1];
        if (d->arg != nullptr) {
          d->result++;
          d->arg_separate = true;
        }
      } else {
        d->arg = nullptr;
      }
    }
  } else if (separate_arg_flag) {
    d->arg = argv[extra_args + 1];
    d->arg_separate = d->arg != nullptr;
    // Each word found counts as used. A missing word stops the count and sets the error, so two
    // required words with only one present still use that one.
    for (unsigned i = 0; i < d->separate_args; i++) {
      if (argv[extra_args + 1 + i] == nullptr) {
        d->errors |= OPTERR_MISSING_ARG;
        break;
      }
      d->result++;
    }
  }
  if (d->arg == nullptr && (separate_arg_flag || joined_arg_flag))
    d->errors |= OPTERR_MISSING_ARG;
}

// Follow an alias: the target's row decides from here on.
void follow_alias(decoding *d) {
  const cl_option *option = d->option;
  // There is nothing to follow with no alias, or when the alias applies only to the separate
  // spelling and the argument was joined.
  if (option->alias_index == OPTIDX_COUNT ||
      ((option->argument_traits & OPTT_ALIAS_KEEPS_SEPARATE) && !d->arg_separate))
    return;
  size_t new_index = option->alias_index;
  // An ignored or removed option keeps no argument. Its row index lies past the table, so language
  // checks and conversion are skipped later.
  if (new_index == OPTIDX_IGNORE || new_index == OPTIDX_WARN_REMOVED) {
    tolvar_assert(option->alias_arg_text == nullptr &&
                  option->alias_neg_arg_text == nullptr);
    d->opt_index = new_index;
    d->arg = nullptr;
    return;
  }
  const cl_option *new_option = &cl_options[new_index];
  // A target is not itself an alias unless it keeps the separate spelling, so one hop is enough.
  tolvar_assert(new_option->alias_index == OPTIDX_COUNT ||
                (new_option->argument_traits & OPTT_ALIAS_KEEPS_SEPARATE));
  // With both texts, the alias's own value picks which argument the target gets, and the target is
  // then always on: value 0 takes alias_neg_arg_text.
  if (option->alias_neg_arg_text != nullptr) {
    d->arg = d->value != 0 ? option->alias_arg_text : option->alias_neg_arg_text;
    d->value = 1;
  } else if (option->alias_arg_text != nullptr) {
    d->arg = option->alias_arg_text;
  }
  // Turns 0 into 1 and any other value into 0.
  if (option->argument_traits & OPTT_ALIAS_NEGATES)
    d->value = d->value == 0;
  d->opt_index = new_index;
  d->option = option = new_option;
  // When the argument is already known to be missing, these checks are skipped.
  if (!(d->errors & OPTERR_MISSING_ARG)) {
    if (takes_separate(option, d->lang_mask) || takes_joined(option)) {
      if (d->arg == nullptr && (option->argument_traits & OPTT_EMPTY_ARG_ALLOWED))
        d->arg = "";
    } else {
      // A target that takes no argument must not be given one.
      tolvar_assert(d->arg == nullptr);
    }
  }
  // The target's warning replaces the alias's only when the target has one.
  if (option->use_warning_text != nullptr)
    d->warning_text = option->use_warning_text;
  if (option->argument_traits & OPTT_DISABLED)
    d->errors |= OPTERR_DISABLED;
}

// Whether the row suits the language; for "-Werror=" also the warning named.
void check_language(decoding *d) {
  // A comma-separated -Werror= list is not looked into.
  const char *opt = d->argv[0];
  if (!option_ok_for_language(d->option, d->lang_mask)) {
    d->errors |= OPTERR_WRONG_LANG;
  } else if (strcmp(d->option->option_text, "-Werror=") == 0 &&
             strchr(opt, ',') == nullptr) {
    // -Werror=unused names the warning "Wunused", which must suit the
    // language too.
    char *warning_name = xstrdup(opt + 7);
    warning_name[0] = 'W';
    size_t warning_index = find_opt(warning_name, d->lang_mask);
    free(warning_name);
    if (warning_index != OPTIDX_UNKNOWN &&
        !option_ok_for_language(&cl_options[warning_index], d->lang_mask))
      d->errors |= OPTERR_WRONG_LANG;
  }
}

// The argument's value: lower-cased, an integer or an enumeration's value.
void convert_argument(decoding *d) {
  const cl_option *option = d->option;
  uint16_t traits = option->argument_traits;
  // The lowered copy is made on the obstack, so argv is left untouched.
  if (traits & OPTT_LOWERCASE_ARG) {
    char *lowered = opts_concat(d->arg, nullptr);
    for (char *p = lowered; *p != '\0'; p++)
      *p = TOLOWER(*p);
    d->arg = lowered;
  }
  if (traits & (OPTT_UNSIGNED_ARG | OPTT_WIDE_VARIABLE)) {
    // An empty argument counts as 0 without an error.
    if (d->arg[0] == '\0') {
      d->value = 0;
    } else {
      int err;
      d->value = integral_argument(d->arg, &err, (traits & OPTT_SIZE_SUFFIX_ARG) != 0);
      if (err != 0)
        d->errors |= integer_argument_error(option, err, &d->value);
    }
    // A range_high of -1 means no range is set. For example, with a range of 0 to 100, "200" sets
    // the out-of-range bit.
    if (option->range_high != -1 &&
        (d->value < option->range_low || d->value > option->range_high))
      d->errors |= OPTERR_OUT_OF_RANGE;
  }
  if (option->variable_kind != OPTVAR_ENUM)
    return;
  // A zero variable_value takes the argument as one enumeration value, which is replaced by its
  // canonical spelling. Otherwise the argument is read as a set.
  if (option->variable_value == 0) {
    const cl_enum_arg *values = cl_enums[option->enum_index].enum_values;
    int64_t enum_value;
    if (enum_arg_to_value(values, d->arg, 0, &enum_value, d->lang_mask) >= 0) {
      const char *canonical;
      if (enum_value_to_arg(values, &canonical, int(enum_value), d->lang_mask))
        d->arg = canonical;
      d->value = enum_value;
    } else {
      d->errors |= OPTERR_BAD_ENUM;
    }
  } else {
    enum_set_scan scan = scan_enum_set(option, d->arg, d->lang_mask);
    if (scan.fault != ENUM_SET_OK)
      d->errors |= OPTERR_BAD_ENUM_SET;
    // For a negated option the value stays 0, and only the mask records which members were named.
    if (d->value == 1)
      d->value = scan.sum;
    d->value_mask = scan.covered;
  }
}

// The canonical words: none for an ignored or removed option, else the
// option's own spelling with its argument and any further separate words.
void set_canonical_words(const decoding &d, cl_decoded_option *decoded) {
  // An ignored or removed option gets no canonical words, but its count still says how many
  // command-line words it used.
  if (d.opt_index == OPTIDX_IGNORE || d.opt_index == OPTIDX_WARN_REMOVED) {
    for (const char *&w : decoded->canonical_words)
      w = nullptr;
    decoded->canonical_word_count = d.result;
    return;
  }
  generate_canonical_option(d.opt_index, d.arg, d.value, decoded);
  // For several separate words, the words after the option are copied straight from argv. The copy
  // stops at the first missing word, and the count is the number of words used.
  if (d.separate_args > 1) {
    tolvar_assert(d.separate_args <= 3);
    for (unsigned i = 0; i < d.separate_args; i++) {
      const char *word = d.argv[d.extra_args + 1 + i];
      if (word == nullptr)
        break;
      decoded->canonical_words[1 + i] = word;
    }
    decoded->canonical_word_count = d.result;
  }
}

} // namespace

// Decodes the option starting at argv[0] from a nullptr-terminated word list and returns how many
// words it used, from 1 to 4. The steps run in order: lookup, respelling, argument, alias,
// language and conversion. Alias comes before the language check and conversion so that both use
// the target's row.
unsigned decode_cmdline_option(const char *const *argv, unsigned lang_mask,
                               cl_decoded_option *decoded) {
  const char *opt = argv[0];
  decoding d = {};
  d.argv = argv;
  d.lang_mask = lang_mask;
  // The leading dash is not part of the table spelling.
  d.opt_index = find_opt(opt + 1, lang_mask);
  d.value = 1;
  find_respelled_option(&d);

  // An unknown word uses exactly one word and is reported with index OPTIDX_UNKNOWN.
  if (d.opt_index == OPTIDX_UNKNOWN) {
    generate_option_input_file(opt, decoded);
    decoded->option_index = OPTIDX_UNKNOWN;
    return 1;
  }

  d.option = &cl_options[d.opt_index];
  // For example, "-fno-x" for an option with no negative form gives OPTERR_NEGATED with value 0.
  if (d.value == 0 && (d.option->argument_traits & OPTT_NO_NEGATIVE_FORM)) {
    generate_option_input_file(opt, decoded);
    decoded->option_index = OPTIDX_UNKNOWN;
    decoded->option_value = 0;
    decoded->error_bits = OPTERR_NEGATED;
    return 1;
  }

  if (d.option->variable_kind == OPTVAR_SIZE)
    d.value = 0;
  // Words used so far are the option's own word, plus the first word of a two-word respelling.
  d.result = d.extra_args + 1;
  d.warning_text = d.option->use_warning_text;
  if (d.option->argument_traits & OPTT_DISABLED)
    d.errors |= OPTERR_DISABLED;

  find_argument(&d);
  follow_alias(&d);
  // After following an alias, opt_index may be an ignore or removed marker that has no row.
  if (d.opt_index < cl_options_count)
    check_language(&d);
  if (d.arg != nullptr && d.opt_index < cl_options_count)
    convert_argument(&d);

  tolvar_assert(d.result <= 4);
  decoded->option_index = d.opt_index;
  decoded->warning_text = d.warning_text;
  decoded->arg_text = d.arg;
  decoded->option_value = d.value;
  decoded->value_mask = d.value_mask;
  decoded->error_bits = d.errors;
  set_canonical_words(d, decoded);
  // Uses the words consumed, not the canonical ones, so messages show what was written.
  decoded->original_text = join_original_text(argv, d.result);
  return d.result;
}

// Follows negation_index links from NEXT and returns true if OPT is reached before coming back to
// ORIG_NEXT. OPT is checked first, so a row whose negation_index is itself cancels itself:
// cancel_option(x, x, x) finds x in one step.
bool cancel_option(size_t opt, size_t next, size_t orig_next) {
  // Walk the cancel cycle from NEXT; it comes back to ORIG_NEXT in at most
  // one lap.
  for (size_t steps = 0; steps <= cl_options_count; steps++) {
    int32_t n = cl_options[next].negation_index;
    tolvar_assert(n >= 0);
    if (size_t(n) == opt)
      return true;
    if (size_t(n) == orig_next)
      return false;
    next = size_t(n);
  }
  tolvar_unreachable();
}

namespace {

// Whether a decoded option may cancel, or be cancelled by, another.
bool takes_part_in_cancelling(const cl_decoded_option &d) {
  // Options with any error other than wrong language are never cancelled and never cancel others.
  if (d.error_bits & ~OPTERR_WRONG_LANG)
    return false;
  // Special indices such as input files and the program name have no row.
  if (d.option_index >= cl_options_count)
    return false;
  const cl_option &o = cl_options[d.option_index];
  if (o.negation_index < 0)
    return false;
  // A joined option with an argument is cancelled only by itself when it
  // cannot be negated ("-march=a -march=b").
  if ((o.option_flags & OPTF_JOINED) && !((o.argument_traits & OPTT_NO_NEGATIVE_FORM) &&
                                          size_t(o.negation_index) == d.option_index))
    return false;
  return true;
}

// The words "-fdiagnostics-plain-output" stands for.
const char *const plain_output_words[] = {
    "-fno-diagnostics-show-caret",
    "-fno-diagnostics-show-line-numbers",
    "-fdiagnostics-color=never",
    "-fdiagnostics-urls=never",
    "-fdiagnostics-path-format=separate-events",
    "-fdiagnostics-text-art-charset=none",
};
constexpr unsigned plain_output_count =
    sizeof plain_output_words / sizeof plain_output_words[0];

} // namespace

// Decodes all of argv into an array obtained with xmalloc, with argv[0] as the program name. Each
// word makes at most one entry, so ARGC entries suffice unless -fdiagnostics-plain-output adds
// more. Options that a later one cancels are then dropped.
void decode_cmdline_options_to_array(unsigned argc, char **argv, unsigned lang_mask,
                                     cl_decoded_option **decoded_options,
                                     unsigned *decoded_options_count) {
  size_t allocated = argc;
  cl_decoded_option *opt_array =
      static_cast<cl_decoded_option *>(xmalloc(allocated * sizeof(cl_decoded_option)));
  generate_option_input_file(argv[0], &opt_array[0]);
  opt_array[0].option_index = OPTIDX_PROGRAM_NAME;
  unsigned num = 1;

  for (unsigned i = 1, n; i < argc; i += n) {
    const char *opt = argv[i];
    n = 1;
    // A word not starting with '-', or a lone "-", is an input file.
    if (opt[0] != '-' || opt[1] == '\0') {
      generate_option_input_file(opt, &opt_array[num++]);
      continue;
    }
    // Rewrites argv in place into "--param=X". The next turn of the loop then decodes it as one
    // word. A final "--param" with nothing after it is decoded as it stands.
    if (strcmp(opt, "--param") == 0 && i + 1 < argc) {
      argv[i + 1] = opts_concat("--param=", argv[i + 1], nullptr);
      continue;
    }
    if (strcmp(opt, "-fdiagnostics-plain-output") == 0) {
      // One word becomes six entries, so the array grows by five.
      allocated += plain_output_count - 1;
      opt_array = static_cast<cl_decoded_option *>(
          xrealloc(opt_array, allocated * sizeof(cl_decoded_option)));
      for (const char *word : plain_output_words) {
        const char *words[2] = {word, nullptr};
        decode_cmdline_option(words, lang_mask, &opt_array[num++]);
      }
      continue;
    }
    // Advances past every word the option used.
    n = decode_cmdline_option(argv + i, lang_mask, &opt_array[num++]);
  }

  // Keep what is not cancelled by a later option; the last colour, URL and
  // wrong-language settings go first so that they govern every message.
  cl_decoded_option *kept =
      static_cast<cl_decoded_option *>(xmalloc(num * sizeof(cl_decoded_option)));
  kept[0] = opt_array[0];
  unsigned kept_count = 1;
  const cl_decoded_option *last_complain = nullptr, *last_color = nullptr,
                          *last_urls = nullptr;
  for (unsigned j = 1; j < num; j++) {
    const cl_decoded_option &d = opt_array[j];
    size_t idx = d.option_index;
    bool keep = true;
    // Options with errors other than wrong language are always kept.
    if (!(d.error_bits & ~OPTERR_WRONG_LANG)) {
      // Only the last of each of these three survives, because each later one replaces the one
      // held before. Earlier ones are dropped.
      if (idx == OPT_Wcomplain_wrong_lang) {
        last_complain = &d;
        continue;
      }
      if (idx == OPT_fdiagnostics_color_eq) {
        last_color = &d;
        continue;
      }
      if (idx == OPT_fdiagnostics_urls_eq) {
        last_urls = &d;
        continue;
      }
      tolvar_assert(idx < cl_options_count ||
                    (idx > OPTIDX_COUNT && idx <= OPTIDX_INPUT_FILE));
      if (takes_part_in_cancelling(d)) {
        // An option is dropped when any later participating option reaches it through the negation
        // cycle.
        for (unsigned k = j + 1; k < num; k++) {
          const cl_decoded_option &later = opt_array[k];
          if (takes_part_in_cancelling(later) &&
              cancel_option(idx, later.option_index, later.option_index)) {
            keep = false;
            break;
          }
        }
      }
    }
    if (keep)
      kept[kept_count++] = d;
  }

  const cl_decoded_option *firsts[] = {last_complain, last_color, last_urls};
  unsigned first_count = 0;
  for (const cl_decoded_option *f : firsts)
    first_count += f != nullptr;
  if (first_count > 0) {
    // There is room for this shift: each held option was skipped during the copy, so kept_count +
    // first_count never exceeds num.
    memmove(&kept[1 + first_count], &kept[1],
            (kept_count - 1) * sizeof(cl_decoded_option));
    unsigned at = 1;
    for (const cl_decoded_option *f : firsts)
      if (f != nullptr)
        kept[at++] = *f;
    kept_count += first_count;
  }

  // The caller gets the pruned array, shrunk to its final size.
  free(opt_array);
  *decoded_options = static_cast<cl_decoded_option *>(
      xrealloc(kept, kept_count * sizeof(cl_decoded_option)));
  *decoded_options_count = kept_count;
}
