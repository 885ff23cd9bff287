// The walk over the generated implication relations.
#include "options/option_implications.h"

#include "options/option_state.h"
#include "options/option_table.h"
#include "support/fancy_abort.h"

// An integer option variable read at its own width.
static int64_t read_int_var(size_t opt_index, const tolvar_options *opts) {
  // OPTS is only read here; the cast only fits option_flag_var's parameter type. Every option
  // passed in must have a variable, or the assert stops the run.
  const void *var = option_flag_var(opt_index, const_cast<tolvar_options *>(opts));
  tolvar_assert(var != nullptr);
  const cl_option &option = cl_options[opt_index];
  // Wide and size variables are read as 64 bits; string and deferred variables count as 1 when
  // their pointer is set and 0 when it is null; every other kind is read as an int.
  if ((option.argument_traits & OPTT_WIDE_VARIABLE) ||
      option.variable_kind == OPTVAR_SIZE)
    return *static_cast<const int64_t *>(var);
  if (option.variable_kind == OPTVAR_STRING || option.variable_kind == OPTVAR_DEFERRED)
    return *static_cast<void *const *>(var) != nullptr;
  return *static_cast<const int *>(var);
}

void apply_option_implications(const option_implication_set &set, size_t trigger,
                               int64_t value, const tolvar_options *opts,
                               const tolvar_options *opts_set,
                               void (*imply)(size_t option, int64_t value, void *data),
                               void *data) {
  for (unsigned i = 0; i < set.count; i++) {
    const option_implication &rel = set.rows[i];
    // Skips rows of other triggers, and rows whose implied option has a non-zero variable in
    // OPTS_SET because it was given explicitly.
    if (rel.trigger != trigger || read_int_var(rel.implied, opts_set) != 0)
      continue;
    int64_t implied_value = value;
    switch (rel.rule) {
    case IMPLY_VALUE:
      break;
    case IMPLY_BOOL:
      implied_value = value != 0;
      break;
    case IMPLY_TWO:
      // For example, a trigger value of 5 yields 2 and a value of 0 yields 0.
      implied_value = value != 0 ? 2 : 0;
      break;
    case IMPLY_ALL_OF:
      // VALUE is ignored: the result is 1 only when every condition option from cond_first through
      // cond_first + cond_count - 1 reads non-zero in OPTS; a count of 0 leaves it 1.
      implied_value = 1;
      for (unsigned k = 0; k < rel.cond_count; k++)
        if (read_int_var(option_implication_conditions[rel.cond_first + k], opts) == 0)
          implied_value = 0;
      break;
    default:
      // A rule outside the four kinds means the table is broken.
      tolvar_unreachable();
    }
    imply(rel.implied, implied_value, data);
  }
}
