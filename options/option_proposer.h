// Spelling suggestions for misspelt options and the answers to
// "--completion=".
#ifndef OPTIONS_OPTION_PROPOSER_H
#define OPTIONS_OPTION_PROPOSER_H

#include "support/edit_distance.h"
#include "support/vec.h"

struct cl_option;

class option_proposer {
public:
  option_proposer() = default;
  ~option_proposer();
  option_proposer(const option_proposer &) = delete;
  option_proposer &operator=(const option_proposer &) = delete;

  // The known spelling closest to BAD_OPT (both without their leading '-'),
  // or null; the answer lives as long as the proposer.
  const char *suggest_option(const char *bad_opt);

  // Prints every completion of OPTION_PREFIX on standard output, one a line.
  void suggest_completion(const char *option_prefix);

  // Appends every completion of OPTION_PREFIX, each a new string with its
  // '-' that the caller frees.
  void get_completions(const char *option_prefix, vec<char *> &results);

  // Fills the list of spellings; PREFIX is handed to the target's values.
  void build_option_suggestions(const char *prefix);

private:
  // Every spelling without its leading '-', owned; null until built.
  vec<const char *> *m_option_suggestions = nullptr;
  // The spellings prepared for suggestions, made on the first one: a run
  // may ask for thousands.
  closest_string_index *m_suggestion_index = nullptr;
};

// Appends OPT_TEXT (an option of row OPTION, with its '-') and its
// respellings, each without the first '-', as new strings.
void add_misspelling_candidates(vec<const char *> *candidates, const cl_option *option,
                                const char *opt_text);

#endif
