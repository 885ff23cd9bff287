// Arithmetic on cpp_num: each value is two 64-bit halves trimmed to a
// precision; signed values are two's complement at that precision.
#include "preprocessor/cpp_num.h"

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "support/fancy_abort.h"

// Gives the low BITS bits set, e.g. 8 gives 0xFF; a count of 64 or more gives all ones, since
// shifting a 64-bit value by 64 is undefined.
static cpp_num_part part_mask(size_t bits) {
  return bits >= PART_PRECISION ? ~cpp_num_part(0) : (cpp_num_part(1) << bits) - 1;
}

// Clears every bit at or above PRECISION, so two values that are equal at the precision are also
// equal as raw halves. With a precision of 72 only the upper half is masked, to 0xFF; with 64 or
// less the upper half is zeroed.
cpp_num num_trim(cpp_num num, size_t precision) {
  if (precision > PART_PRECISION) {
    precision -= PART_PRECISION;
    if (precision < PART_PRECISION)
      num.upper &= part_mask(precision);
  } else {
    if (precision < PART_PRECISION)
      num.lower &= part_mask(precision);
    num.upper = 0;
  }
  return num;
}

// Reads the bit just below PRECISION as the sign bit; it does not look at unsigned_value.
bool num_positive(cpp_num num, size_t precision) {
  if (precision > PART_PRECISION) {
    precision -= PART_PRECISION;
    return (num.upper & (cpp_num_part(1) << (precision - 1))) == 0;
  }
  return (num.lower & (cpp_num_part(1) << (precision - 1))) == 0;
}

// Copies the sign bit into every bit above PRECISION, so the result is no longer trimmed. Unsigned
// values are returned unchanged. When the precision is 64 or less, a negative value also fills the
// whole upper half with ones.
cpp_num cpp_num_sign_extend(cpp_num num, size_t precision) {
  if (!num.unsigned_value) {
    if (precision > PART_PRECISION) {
      precision -= PART_PRECISION;
      if (precision < PART_PRECISION &&
          (num.upper & (cpp_num_part(1) << (precision - 1))))
        num.upper |= ~part_mask(precision);
    } else if (num.lower & (cpp_num_part(1) << (precision - 1))) {
      if (precision < PART_PRECISION)
        num.lower |= ~part_mask(precision);
      num.upper = ~cpp_num_part(0);
    }
  }
  return num;
}

bool num_zerop(cpp_num num) { return num.upper == 0 && num.lower == 0; }

bool num_eq(cpp_num a, cpp_num b) { return a.upper == b.upper && a.lower == b.lower; }

// Whether PA >= PB, unsigned when either is, else signed.
bool num_greater_eq(cpp_num pa, cpp_num pb, size_t precision) {
  bool unsignedp = pa.unsigned_value || pb.unsigned_value;
  if (!unsignedp) {
    // Flipping the sign bits turns the signed order into the unsigned one.
    bool pa_neg = !num_positive(pa, precision), pb_neg = !num_positive(pb, precision);
    // When the signs differ, PA >= PB exactly when PB is the negative one. When they match, the
    // trimmed bit patterns of two's complement values sort the same way as unsigned numbers, so
    // the plain comparison below decides.
    if (pa_neg != pb_neg)
      return pb_neg;
  }
  return pa.upper > pb.upper || (pa.upper == pb.upper && pa.lower >= pb.lower);
}

// Negates as the bitwise complement plus one, carrying into the upper half. Only the most negative
// signed value equals its own negation: at precision 8, 0x80 becomes 0x80 again, and that case is
// flagged as an overflow.
cpp_num num_negate(cpp_num num, size_t precision) {
  cpp_num copy = num;
  num.upper = ~num.upper;
  num.lower = ~num.lower;
  num.lower++;
  if (num.lower == 0)
    num.upper++;
  num = num_trim(num, precision);
  num.overflowed = !num.unsigned_value && num_eq(num, copy) && !num_zerop(num);
  return num;
}

// Shifts right by N; signed negative values fill with ones.
cpp_num num_rshift(cpp_num num, size_t precision, size_t n) {
  cpp_num_part sign_mask;
  bool x = num_positive(num, precision);
  if (num.unsigned_value || x)
    sign_mask = 0;
  else
    sign_mask = ~cpp_num_part(0);
  // A count of at least the precision leaves only sign fill: all zeros, or all ones for a negative
  // signed value before trimming.
  if (n >= precision) {
    num.upper = num.lower = sign_mask;
  } else {
    // First sign-extends the bits above the precision, so that shifting pulls in copies of the
    // sign and not the zeros left by trimming.
    if (precision < PART_PRECISION) {
      num.upper = sign_mask;
      num.lower |= sign_mask << precision;
    } else if (precision < 2 * PART_PRECISION) {
      num.upper |= sign_mask << (precision - PART_PRECISION);
    }
    // A count of 64 or more moves the upper half into the lower half first, so each half shift
    // below stays under 64 bits.
    if (n >= PART_PRECISION) {
      n -= PART_PRECISION;
      num.lower = num.upper;
      num.upper = sign_mask;
    }
    if (n) {
      num.lower = (num.lower >> n) | (num.upper << (PART_PRECISION - n));
      num.upper = (num.upper >> n) | (sign_mask << (PART_PRECISION - n));
    }
  }
  num = num_trim(num, precision);
  num.overflowed = false;
  return num;
}

// Shifts left by N; a signed value overflows when shifting back differs.
cpp_num num_lshift(cpp_num num, size_t precision, size_t n) {
  // Every bit is shifted out; a signed value overflows unless it was already zero.
  if (n >= precision) {
    num.overflowed = !num.unsigned_value && !num_zerop(num);
    num.upper = num.lower = 0;
  } else {
    cpp_num orig = num;
    size_t m = n;
    if (m >= PART_PRECISION) {
      m -= PART_PRECISION;
      num.upper = num.lower;
      num.lower = 0;
    }
    if (m) {
      num.upper = (num.upper << m) | (num.lower >> (PART_PRECISION - m));
      num.lower <<= m;
    }
    num = num_trim(num, precision);
    if (num.unsigned_value) {
      num.overflowed = false;
    } else {
      // Shifting the result back arithmetically brings back ORIG only when no value or sign bits
      // were lost; for example, at precision 8, 0x40 << 1 gives 0x80, and shifting that back gives
      // 0xC0.
      cpp_num maybe_orig = num_rshift(num, precision, n);
      num.overflowed = !num_eq(orig, maybe_orig);
    }
  }
  return num;
}

cpp_num num_part_mul(cpp_num_part lhs, cpp_num_part rhs) {
  // Uses the compiler's 128-bit type to form the full product, then splits it into its two halves.
  unsigned __int128 product = static_cast<unsigned __int128>(lhs) * rhs;
  cpp_num result;
  result.upper = static_cast<cpp_num_part>(product >> PART_PRECISION);
  result.lower = static_cast<cpp_num_part>(product);
  result.unsigned_value = true;
  result.overflowed = false;
  return result;
}

// The shift count of RHS for a shift, with its direction: a negative
// signed count shifts the other way, an upper half makes it huge.
static cpp_num shift_op(cpp_num lhs, cpp_num rhs, size_t precision, bool left) {
  if (!rhs.unsigned_value && !num_positive(rhs, precision)) {
    left = !left;
    rhs = num_negate(rhs, precision);
  }
  // Any bit in the upper half means a count far above every precision, so it becomes the largest
  // size_t, and the shift functions treat it as shifting everything out.
  size_t n = rhs.upper ? ~size_t(0) : rhs.lower;
  return left ? num_lshift(lhs, precision, n) : num_rshift(lhs, precision, n);
}

cpp_num num_binary_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op) {
  size_t precision = pfile->opts.arith_bits;
  cpp_num result;
  switch (op) {
  case CPP_LSHIFT:
  case CPP_RSHIFT:
    return shift_op(lhs, rhs, precision, op == CPP_LSHIFT);

  case CPP_MINUS:
  case CPP_PLUS: {
    // The sign of RHS is taken before any negation, so for subtraction it is the sign of the
    // operand as written.
    bool rhsp = num_positive(rhs, precision);
    if (op == CPP_MINUS) {
      bool unsignedp = rhs.unsigned_value;
      rhs = num_negate(rhs, precision);
      rhs.unsigned_value = unsignedp;
    }
    result.lower = lhs.lower + rhs.lower;
    // The sum of the low halves has wrapped exactly when it is smaller than one of its addends;
    // that carry goes into the upper half.
    result.upper = lhs.upper + rhs.upper + (result.lower < lhs.lower);
    result.unsigned_value = lhs.unsigned_value || rhs.unsigned_value;
    result.overflowed = false;
    result = num_trim(result, precision);
    if (!result.unsigned_value) {
      bool lhsp = num_positive(lhs, precision);
      bool same_sign = lhsp == rhsp;
      // Addition overflows when the operands share a sign and the result's sign differs from it;
      // subtraction, when the operands differ in sign. At precision 8, 0x7F + 0x01 = 0x80 changes
      // sign and is flagged.
      result.overflowed = (op == CPP_PLUS ? same_sign : !same_sign) &&
                          lhsp != num_positive(result, precision);
    }
    return result;
  }

  case CPP_COMMA:
    // Under C99 rules the warning is given only for operands that are evaluated; under earlier
    // rules it is given for all of them.
    if (pfile->opts.pedantic_mode &&
        (!pfile->opts.c99_rules || pfile->unevaluated_depth == 0))
      cpp_pedwarning(pfile, REASON_PEDANTIC, "comma operator in operand of #if");
    // An overflow inside the right operand was reported where it happened.
    rhs.overflowed = false;
    return rhs;

  default:
    tolvar_unreachable();
  }
}

cpp_num num_unary_op(cpp_reader *pfile, cpp_num num, int op) {
  size_t precision = pfile->opts.arith_bits;
  switch (op) {
  case CPP_UPLUS:
    if (pfile->opts.warn_traditional_c && pfile->unevaluated_depth == 0)
      cpp_warning(pfile, REASON_TRADITIONAL,
                  "traditional C rejects the unary plus operator");
    num.overflowed = false;
    break;
  case CPP_UMINUS:
    num = num_negate(num, precision);
    break;
  case CPP_COMPL:
    // Complementing sets the bits above the precision, so the trim that follows is needed to keep
    // the value canonical.
    num.upper = ~num.upper;
    num.lower = ~num.lower;
    num = num_trim(num, precision);
    num.overflowed = false;
    break;
  case CPP_NOT:
    // Logical not, like the comparisons below, yields a signed 0 or 1.
    num.lower = num_zerop(num);
    num.upper = 0;
    num.overflowed = false;
    num.unsigned_value = false;
    break;
  default:
    tolvar_unreachable();
  }
  return num;
}

cpp_num num_equality_op(cpp_reader *, cpp_num lhs, cpp_num rhs, int op) {
  bool eq = num_eq(lhs, rhs);
  if (op == CPP_NOT_EQ)
    eq = !eq;
  lhs.lower = eq;
  lhs.upper = 0;
  lhs.overflowed = false;
  lhs.unsigned_value = false;
  return lhs;
}

// Derives all four relations from a single >= test, adding an equality check for the strict
// greater and for less-or-equal.
cpp_num num_inequality_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op) {
  size_t precision = pfile->opts.arith_bits;
  bool gte = num_greater_eq(lhs, rhs, precision);
  if (op == CPP_GREATER_EQ)
    lhs.lower = gte;
  else if (op == CPP_LESS)
    lhs.lower = !gte;
  else if (op == CPP_GREATER)
    lhs.lower = gte && !num_eq(lhs, rhs);
  else
    lhs.lower = !gte || num_eq(lhs, rhs);
  lhs.upper = 0;
  lhs.overflowed = false;
  lhs.unsigned_value = false;
  return lhs;
}

cpp_num num_bitwise_op(cpp_reader *, cpp_num lhs, cpp_num rhs, int op) {
  lhs.overflowed = false;
  lhs.unsigned_value = lhs.unsigned_value || rhs.unsigned_value;
  if (op == CPP_AND) {
    lhs.upper &= rhs.upper;
    lhs.lower &= rhs.lower;
  } else if (op == CPP_OR) {
    lhs.upper |= rhs.upper;
    lhs.lower |= rhs.lower;
  } else {
    lhs.upper ^= rhs.upper;
    lhs.lower ^= rhs.lower;
  }
  return lhs;
}

cpp_num num_mul(cpp_reader *pfile, cpp_num lhs, cpp_num rhs) {
  size_t precision = pfile->opts.arith_bits;
  bool unsignedp = lhs.unsigned_value || rhs.unsigned_value;
  bool negate = false;
  // Signed operands are multiplied as magnitudes, and the sign is put back on the result
  // afterwards.
  if (!unsignedp) {
    if (!num_positive(lhs, precision)) {
      negate = !negate;
      lhs = num_negate(lhs, precision);
    }
    if (!num_positive(rhs, precision)) {
      negate = !negate;
      rhs = num_negate(rhs, precision);
    }
  }
  // The cross product of the two upper halves lies wholly beyond 128 bits, so when both halves are
  // nonzero the product cannot fit.
  bool overflow = lhs.upper && rhs.upper;
  cpp_num result = num_part_mul(lhs.lower, rhs.lower);
  cpp_num temp = num_part_mul(lhs.upper, rhs.lower);
  result.upper += temp.lower;
  overflow |= temp.upper != 0;
  temp = num_part_mul(lhs.lower, rhs.upper);
  result.upper += temp.lower;
  overflow |= temp.upper != 0;
  // Keeps the untrimmed product in TEMP, so that bits dropped by the trim count as overflow.
  temp.lower = result.lower;
  temp.upper = result.upper;
  result = num_trim(result, precision);
  overflow |= !num_eq(result, temp);
  if (negate)
    result = num_negate(result, precision);
  // A signed product whose sign is wrong did not fit.
  if (!unsignedp)
    overflow |= !num_zerop(result) && num_positive(result, precision) == negate;
  // Overflow is reported only for signed products; unsigned products wrap silently. At precision
  // 64, 2^62 * 2 gives a result with the sign bit set although the product should be positive, so
  // it is flagged.
  result.overflowed = !unsignedp && overflow;
  result.unsigned_value = unsignedp;
  return result;
}

// Long division by shift and subtract at the precision.
cpp_num num_div_op(cpp_reader *pfile, cpp_num lhs, cpp_num rhs, int op,
                   location_t location) {
  size_t precision = pfile->opts.arith_bits;
  bool unsignedp = lhs.unsigned_value || rhs.unsigned_value;
  bool negate = false, lhs_neg = false;
  if (!unsignedp) {
    if (!num_positive(lhs, precision)) {
      negate = !negate;
      lhs_neg = true;
      lhs = num_negate(lhs, precision);
    }
    if (!num_positive(rhs, precision)) {
      negate = !negate;
      rhs = num_negate(rhs, precision);
    }
  }

  // Division and remainder by zero both return the dividend with its sign put back, and no
  // overflow flag.
  if (num_zerop(rhs)) {
    if (pfile->unevaluated_depth == 0)
      cpp_error_with_line(pfile, LEVEL_ERROR, location, 0, "division by zero in #if");
    if (lhs_neg)
      lhs = num_negate(lhs, precision);
    lhs.unsigned_value = unsignedp;
    lhs.overflowed = false;
    return lhs;
  }

  unsigned __int128 dividend =
      (static_cast<unsigned __int128>(lhs.upper) << 64) | lhs.lower;
  unsigned __int128 divisor =
      (static_cast<unsigned __int128>(rhs.upper) << 64) | rhs.lower;
  unsigned __int128 quotient = 0, remainder = 0;
  // Takes the dividend's bits from the top of the precision downwards, moving each into the
  // remainder and subtracting the divisor whenever it fits.
  for (int bit = static_cast<int>(precision < 128 ? precision : 128) - 1; bit >= 0;
       bit--) {
    remainder = (remainder << 1) | ((dividend >> bit) & 1);
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= static_cast<unsigned __int128>(1) << bit;
    }
  }

  cpp_num result;
  if (op == CPP_DIV) {
    result.upper = static_cast<cpp_num_part>(quotient >> 64);
    result.lower = static_cast<cpp_num_part>(quotient);
    result.unsigned_value = unsignedp;
    result.overflowed = false;
    result = num_trim(result, precision);
    if (!unsignedp) {
      if (negate)
        result = num_negate(result, precision);
      // A signed quotient overflows when its sign disagrees with the expected sign; at precision
      // 8, -128 / -1 gives 0x80, which reads as negative, so it is flagged.
      result.overflowed =
          (num_positive(result, precision) ^ !negate) && !num_zerop(result);
    }
    return result;
  }
  result.upper = static_cast<cpp_num_part>(remainder >> 64);
  result.lower = static_cast<cpp_num_part>(remainder);
  result.unsigned_value = unsignedp;
  result.overflowed = false;
  // The remainder takes the sign of the dividend: -7 % 2 gives 7 % 2 = 1, which is then negated to
  // -1.
  if (lhs_neg)
    result = num_negate(result, precision);
  result.overflowed = false;
  return result;
}
