// Double-width integer values of #if arithmetic and integer constants, kept
// trimmed to the target's intmax_t width.
#ifndef PREPROCESSOR_CPP_NUM_H
#define PREPROCESSOR_CPP_NUM_H

#include <cstddef>
#include <cstdint>

#include "preprocessor/locations/line_map.h"

struct cpp_reader;

typedef uint64_t cpp_num_part;
const size_t PART_PRECISION = 64;

struct cpp_num {
  cpp_num_part upper;
  cpp_num_part lower;
  bool unsigned_value;
  bool overflowed;
};

// The operator codes of #if: token types, and two of their own for the
// unary forms (the first shares its code with "<=>").
const int CPP_UPLUS = 27;
const int CPP_UMINUS = 28;

cpp_num cpp_num_sign_extend(cpp_num num, size_t precision);

cpp_num num_trim(cpp_num num, size_t precision);
bool num_positive(cpp_num num, size_t precision);
bool num_zerop(cpp_num num);
bool num_eq(cpp_num a, cpp_num b);
bool num_greater_eq(cpp_num pa, cpp_num pb, size_t precision);
cpp_num num_negate(cpp_num num, size_t precision);
cpp_num num_rshift(cpp_num num, size_t precision, size_t n);
cpp_num num_lshift(cpp_num num, size_t precision, size_t n);
cpp_num num_part_mul(cpp_num_part lhs, cpp_num_part rhs);

// OP is a token type or one of the unary codes above; the precision is the
// reader's arith_bits.
cpp_num num_binary_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op);
cpp_num num_unary_op(cpp_reader *pfile, cpp_num num, int op);
cpp_num num_equality_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op);
cpp_num num_inequality_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op);
cpp_num num_bitwise_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op);
cpp_num num_mul(cpp_reader *pfile, cpp_num lhs, cpp_num rhs);
// A zero divisor is reported at LOCATION and gives LHS.
cpp_num num_div_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op,
                   location_t location);

#endif
