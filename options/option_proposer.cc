// Spelling suggestions and completions: every way each option can be
// written, built once on the first question.
#include "options/option_proposer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "options/common_target_hooks.h"
#include "options/option_decode.h"
#include "options/option_table.h"
#include "options/sanitizer_options.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/edit_distance.h"

void add_misspelling_candidates(vec<const char *> *candidates, const cl_option *option,
                                const char *opt_text) {
  // OPT_TEXT must start with '-'; every string pushed here drops that first character.
  tolvar_assert(opt_text[0] == '-');
  // The placeholder "-gno-" stands only for the respellings.
  if (is_placeholder_row(option))
    return;
  // The plain spelling is pushed first; each pushed string is a new copy that the list owns.
  candidates->safe_push(xstrdup(opt_text + 1));

  for (size_t i = 0; i < option_map_count; i++) {
    const option_map_entry &map = option_map[i];
    // Negated respellings are skipped for options that have no negative form.
    if ((option->argument_traits & OPTT_NO_NEGATIVE_FORM) && map.negated)
      continue;
    size_t new_prefix_len = strlen(map.new_prefix);
    // Each map entry whose new_prefix starts OPT_TEXT gives one respelling: first_word_prefix
    // without its '-', then a blank and second_word when that is set, then the rest of OPT_TEXT.
    if (strncmp(opt_text, map.new_prefix, new_prefix_len) != 0)
      continue;
    const char *rest = opt_text + new_prefix_len;
    char *alternative =
        map.second_word
            ? concat(map.first_word_prefix + 1, " ", map.second_word, rest, nullptr)
            : concat(map.first_word_prefix + 1, rest, nullptr);
    candidates->safe_push(alternative);
  }

  // "--param=NAME=" is also written as two words, "--param NAME=".
  static const char PARAM_PREFIX[] = "--param=";
  const size_t param_len = strlen(PARAM_PREFIX);
  if (strncmp(opt_text, PARAM_PREFIX, param_len) == 0) {
    char *alternative = xstrdup(opt_text + 1);
    // Index 6 of the copy, which has already lost its first '-', is the '=' of "-param=". For
    // example, "--param=max-x=" becomes "-param max-x=".
    alternative[param_len - 2] = ' ';
    candidates->safe_push(alternative);
  }
}

// Adds the spellings of TEXT followed by VALUE.
static void add_with_value(vec<const char *> *candidates, const cl_option *option,
                           const char *text, const char *value) {
  // The joined text is freed here because add_misspelling_candidates copies whatever it keeps.
  char *joined = concat(text, value, nullptr);
  add_misspelling_candidates(candidates, option, joined);
  free(joined);
}

static bool is_sanitizer_list(size_t option_index) {
  return option_index == OPT_fsanitize_eq || option_index == OPT_fsanitize_recover_eq;
}

void option_proposer::build_option_suggestions(const char *prefix) {
  // Building twice fails this assert, so the list is built at most once for each proposer.
  tolvar_assert(m_option_suggestions == nullptr);
  m_option_suggestions = new vec<const char *>();
  vec<const char *> *candidates = m_option_suggestions;

  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option *option = &cl_options[i];
    const char *text = option->option_text;
    if (is_sanitizer_list(i)) {
      add_misspelling_candidates(candidates, option, text);
      // "-fsanitize=all" is refused: "all" is offered only negated, and
      // the negated row is never negated again.
      cl_option negated_row = *option;
      const cl_option *row = option;
      for (const sanitizer_opt_info *san = sanitizer_opts; san->name; san++) {
        if (i == OPT_fsanitize_eq && strcmp(san->name, "all") == 0) {
          negated_row.option_text = "-fno-sanitize=";
          negated_row.argument_traits |= OPTT_NO_NEGATIVE_FORM;
          row = &negated_row;
          add_with_value(candidates, row, "-fno-sanitize=", san->name);
        } else {
          add_with_value(candidates, row, text, san->name);
        }
      }
    } else if (option->variable_kind == OPTVAR_ENUM) {
      // Every enumeration spelling is offered joined to the option text, and the bare text is
      // added afterwards.
      for (const cl_enum_arg *value = cl_enums[option->enum_index].enum_values;
           value->value_text; value++)
        add_with_value(candidates, option, text, value->value_text);
      add_misspelling_candidates(candidates, option, text);
    } else if (option->option_flags & OPTF_TARGET) {
      // Target options ask the target for their values, passing PREFIX; the bare text is added
      // only when the target gives none.
      vec<const char *> values =
          targetm_common.get_valid_option_values(static_cast<int>(i), prefix);
      for (const char *value : values)
        add_with_value(candidates, option, text, value);
      if (values.is_empty())
        add_misspelling_candidates(candidates, option, text);
      values.release();
    } else {
      add_misspelling_candidates(candidates, option, text);
    }
  }
}

option_proposer::~option_proposer() {
  // Frees the index first, then each owned spelling, then the list itself.
  free_closest_string_index(m_suggestion_index);
  if (!m_option_suggestions)
    return;
  for (const char *text : *m_option_suggestions)
    free(const_cast<char *>(text));
  m_option_suggestions->release();
  delete m_option_suggestions;
}

const char *option_proposer::suggest_option(const char *bad_opt) {
  // Builds the list on first use with no target prefix; later calls, including get_completions,
  // reuse that list.
  if (!m_option_suggestions)
    build_option_suggestions(nullptr);
  if (!m_suggestion_index)
    m_suggestion_index = make_closest_string_index(m_option_suggestions);
  return find_closest_string_in(bad_opt, m_suggestion_index);
}

void option_proposer::get_completions(const char *option_prefix, vec<char *> &results) {
  // A null or empty prefix yields no results and does not build the list.
  if (!option_prefix || !*option_prefix)
    return;
  // Only the PREFIX of the call that builds the list reaches the target; a list built earlier is
  // reused as it stands.
  if (!m_option_suggestions)
    build_option_suggestions(option_prefix);
  // Spellings are stored without their '-', so one leading '-' is dropped before matching and
  // added back to each result. For example, "-Wal" matches "Wall" and yields "-Wall".
  const char *rest = option_prefix[0] == '-' ? option_prefix + 1 : option_prefix;
  size_t rest_len = strlen(rest);
  for (const char *candidate : *m_option_suggestions)
    if (strncmp(candidate, rest, rest_len) == 0)
      results.safe_push(concat("-", candidate, nullptr));
}

void option_proposer::suggest_completion(const char *option_prefix) {
  vec<char *> results = vec<char *>();
  get_completions(option_prefix, results);
  // Each completion is freed as soon as it has been printed.
  for (char *completion : results) {
    printf("%s\n", completion);
    free(completion);
  }
  results.release();
}
