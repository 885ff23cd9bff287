// A saved optimisation record: the settings of one function's optimisation
// options, named as in the option record. Only the fields that the
// fast-math test reads are kept.
#ifndef OPTIONS_CL_OPTIMIZATION_H
#define OPTIONS_CL_OPTIMIZATION_H

struct cl_optimization {
  int opt_ftrapping_math;
  int opt_funsafe_math_optimizations;
  int opt_ffinite_math_only;
  int opt_fsigned_zeros;
  int opt_fmath_errno;
  int opt_fexcess_precision; // as "-fexcess-precision=": 1 is fast
};

#endif
