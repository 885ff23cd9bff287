// Options that other options imply, and the walk that applies them.
#ifndef OPTIONS_OPTION_IMPLICATIONS_H
#define OPTIONS_OPTION_IMPLICATIONS_H

#include <cstddef>
#include <cstdint>

struct tolvar_options;

// How the implied option's value follows from the trigger's.
enum implication_rule : unsigned char {
  IMPLY_VALUE,  // the trigger's value
  IMPLY_BOOL,   // 1 when it is non-zero, else 0
  IMPLY_TWO,    // 2 when it is non-zero, else 0
  IMPLY_ALL_OF, // 1 when the variables of every condition option are non-zero
};

struct option_implication {
  unsigned short trigger;
  unsigned short implied;
  unsigned char rule;
  unsigned short cond_first; // into option_implication_conditions
  unsigned short cond_count;
};

struct option_implication_set {
  const option_implication *rows;
  unsigned count;
};

// [0] the common relations, [1 + i] those of the language at bit i.
extern const option_implication_set option_implication_sets[];
extern const unsigned short option_implication_conditions[];

// Calls IMPLY (implied option, value, DATA) for each relation of SET whose
// trigger is TRIGGER and whose implied option was not given explicitly (its
// variable in OPTS_SET is 0), in order. Conditions read OPTS at the moment
// the relation is reached, so earlier implied options count.
void apply_option_implications(const option_implication_set &set, size_t trigger,
                               int64_t value, const tolvar_options *opts,
                               const tolvar_options *opts_set,
                               void (*imply)(size_t option, int64_t value, void *data),
                               void *data);

#endif
