// Classifying preprocessing numbers and computing integer constants.
#include "preprocessor/numbers.h"

#include <cstring>

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_reader.h"
#include "support/safe_ctype.h"

typedef unsigned char uchar;

// The standard library claims the suffixes i, if and il from C++14 on.
static bool cxx14_or_later(cpp_reader *pfile) {
  // Relies on the language enumerators being ordered so that the C++ modes from FERINCXX14 up to
  // CXX26 lie between those two values.
  return pfile->opts.language >= FERINCXX14 && pfile->opts.language <= CXX26;
}

// Exact, case-sensitive match: "I" is not "i".
static bool suffix_is(const uchar *s, size_t len, const char *word) {
  return len == strlen(word) && memcmp(s, word, len) == 0;
}

// Fixed-point suffixes: [u][h|l|ll] followed by k or r.
static unsigned int interpret_fixed_suffix(const uchar *s, size_t len) {
  // The caller guarantees LEN is at least 1 and that the last character is k, K, r or R. K picks
  // accum and R picks fract, and everything before it must be consumed exactly. "ulk" gives
  // NK_ACCUM | NK_UNSIGNED | NK_SIZE_LONG; "hhk" stops with one character left over and gives 0.
  unsigned int flags = (s[len - 1] == 'k' || s[len - 1] == 'K') ? NK_ACCUM : NK_FRACT;
  size_t i = 0, end = len - 1;
  if (i < end && (s[i] == 'u' || s[i] == 'U')) {
    flags |= NK_UNSIGNED;
    i++;
  }
  if (i < end && (s[i] == 'h' || s[i] == 'H')) {
    flags |= NK_SIZE_PLAIN;
    i++;
  } else if (i + 1 < end && (s[i] == 'l' || s[i] == 'L') && s[i + 1] == s[i]) {
    flags |= NK_SIZE_LONGEST;
    i += 2;
  } else if (i < end && (s[i] == 'l' || s[i] == 'L')) {
    flags |= NK_SIZE_LONG;
    i++;
  }
  return i == end ? flags : 0;
}

// 0 means the suffix is not recognised. An empty suffix gives NK_NO_TYPE_SUFFIX.
static unsigned int interpret_float_suffix(cpp_reader *pfile, const uchar *s,
                                           size_t len) {
  // df, dd and dl need both letters in the same case; a mixed pair such as "dF" returns 0 at once
  // rather than being tried as something else.
  if (len == 2 && (s[0] == 'd' || s[0] == 'D')) {
    bool upper = s[0] == 'D';
    unsigned int size = 0;
    switch (s[1]) {
    case 'f':
    case 'F':
      size = NK_SIZE_PLAIN;
      break;
    case 'd':
    case 'D':
      size = NK_SIZE_LONG;
      break;
    case 'l':
    case 'L':
      size = NK_SIZE_LONGEST;
      break;
    default:
      break;
    }
    if (size)
      return (upper == ISUPPER(s[1])) ? NK_DECIMAL_FLOAT | size : 0;
  }

  // With the extension on, any suffix ending in k, K, r or R is judged wholly as fixed-point.
  if (pfile->opts.ext_numeric_suffixes && len > 0 &&
      strchr("kKrR", s[len - 1]) != nullptr)
    return interpret_fixed_suffix(s, len);

  // Counts each suffix letter so repeats and combinations can be checked after the scan. FN_BITS
  // holds the N of fN or fNx.
  size_t f = 0, d = 0, l = 0, w = 0, q = 0, i = 0, fn = 0, fnx = 0, bf16 = 0;
  size_t fn_bits = 0;
  for (size_t k = 0; k < len; k++) {
    switch (s[k]) {
    case 'f':
    case 'F':
      // An f followed by a nonzero digit starts fN or fNx; only a lowercase 'x' after the digits
      // makes it fNx. "f64" gives fn = 1 with N = 64, and the k-- hands the last digit back to the
      // loop's increment. Digits stop being taken once N reaches 240, so the rest fall to the
      // default case and give 0.
      if (k + 1 < len && s[k + 1] >= '1' && s[k + 1] <= '9' && fn == 0 && fnx == 0) {
        k++;
        while (k < len && ISDIGIT(s[k]) && fn_bits < 240) {
          fn_bits = fn_bits * 10 + (s[k] - '0');
          k++;
        }
        if (k < len && s[k] == 'x') {
          fnx++;
        } else {
          fn++;
          k--;
        }
      } else {
        f++;
      }
      break;
    case 'd':
    case 'D':
      d++;
      break;
    case 'l':
    case 'L':
      l++;
      break;
    case 'w':
    case 'W':
      w++;
      break;
    case 'q':
    case 'Q':
      q++;
      break;
    case 'i':
    case 'I':
    case 'j':
    case 'J':
      i++;
      break;
    case 'b':
    case 'B':
      // "bf16" must be all lowercase or all uppercase. k += 3 plus the loop's increment steps past
      // all four letters; any other b or B is invalid.
      if (len - k >= 4 && memcmp(s + k, s[k] == 'b' ? "bf16" : "BF16", 4) == 0) {
        bf16++;
        k += 3;
        break;
      }
      return 0;
    default:
      return 0;
    }
  }

  // At most one type suffix and at most one imaginary letter, so "fi" is accepted and "ff" is not.
  if (f + d + l + w + q + fn + fnx + bf16 > 1 || i > 1)
    return 0;
  if (fn_bits > 240)
    return 0;
  // fNx allows only 32, 64 or 128. fN allows 16 or a multiple of 32 other than 96: f128 and f256
  // pass, f48 and f96 do not.
  if (fnx && fn_bits != 32 && fn_bits != 64 && fn_bits != 128)
    return 0;
  if (fn && ((fn_bits != 16 && fn_bits % 32 != 0) || fn_bits == 96))
    return 0;
  // Imaginary suffixes need the extension. From C++14 on, exactly "i", "if" and "il" are refused
  // so they can be read as user-defined; "I" still passes.
  if (i) {
    if (!pfile->opts.ext_numeric_suffixes)
      return 0;
    if (cxx14_or_later(pfile) &&
        (suffix_is(s, len, "i") || suffix_is(s, len, "if") || suffix_is(s, len, "il")))
      return 0;
  }
  if ((w || q) && !pfile->opts.ext_numeric_suffixes)
    return 0;

  unsigned int result = i ? NK_IMAGINARY : 0;
  if (f)
    result |= NK_SIZE_PLAIN;
  else if (d)
    result |= NK_SIZE_LONG;
  else if (l)
    result |= NK_SIZE_LONGEST;
  else if (w)
    result |= NK_SUFFIX_W;
  else if (q)
    result |= NK_SUFFIX_Q;
  else if (fn)
    result |= NK_FLOAT_N | static_cast<unsigned int>(fn_bits << 24);
  else if (fnx)
    result |= NK_FLOAT_NX | static_cast<unsigned int>(fn_bits << 24);
  else if (bf16)
    result |= NK_BF16;
  else
    result |= NK_NO_TYPE_SUFFIX;
  return result;
}

unsigned int cpp_interpret_float_suffix(cpp_reader *pfile, const char *s, size_t len) {
  return interpret_float_suffix(pfile, reinterpret_cast<const uchar *>(s), len);
}

// Scans from the right. 0 means the suffix is invalid.
static unsigned int interpret_int_suffix(cpp_reader *pfile, const uchar *s, size_t len) {
  size_t u = 0, l = 0, i = 0, z = 0, wb = 0;
  for (size_t k = len; k-- > 0;) {
    switch (s[k]) {
    case 'z':
    case 'Z':
      z++;
      break;
    case 'u':
    case 'U':
      u++;
      break;
    case 'i':
    case 'I':
    case 'j':
    case 'J':
      i++;
      break;
    case 'l':
    case 'L':
      l++;
      // The two l's of a long long are adjacent and alike.
      if (l == 2 && s[k + 1] != s[k])
        return 0;
      break;
    case 'b':
    case 'B':
      // Scanning backwards meets the 'b' of "wb" first. It must be preceded by a 'w' of the same
      // case, and k-- consumes that 'w'; a lone w or b is invalid.
      if (k > 0 && s[k - 1] == (s[k] == 'b' ? 'w' : 'W')) {
        wb++;
        k--;
        break;
      }
      return 0;
    default:
      return 0;
    }
  }

  // Tracing "lul": the second l found sits next to a 'u', so the pair check rejects it. "ull"
  // passes with l = 2.
  if (l > 2 || u > 1 || i > 1 || z > 1 || wb > 1)
    return 0;
  // z is accepted only in C++ and only without l or i. wb is accepted only outside C++ and only
  // alongside u.
  if (z && (l || i || !pfile->opts.cplusplus_lang))
    return 0;
  if (wb && (pfile->opts.cplusplus_lang || l || i || z))
    return 0;
  if (i) {
    if (!pfile->opts.ext_numeric_suffixes)
      return 0;
    if (cxx14_or_later(pfile) && (suffix_is(s, len, "i") || suffix_is(s, len, "il")))
      return 0;
  }

  // The count of l's picks the width: none is plain, one long, two longest. "uz" gives NK_UNSIGNED
  // | NK_SIZE_PLAIN | NK_SIZE_SUFFIX.
  return (i ? NK_IMAGINARY : 0) | (u ? NK_UNSIGNED : 0) |
         (l == 0   ? NK_SIZE_PLAIN
          : l == 1 ? NK_SIZE_LONG
                   : NK_SIZE_LONGEST) |
         (z ? NK_SIZE_SUFFIX : 0) | (wb ? NK_BIT_PRECISE : 0);
}

unsigned int cpp_interpret_int_suffix(cpp_reader *pfile, const char *s, size_t len) {
  return interpret_int_suffix(pfile, reinterpret_cast<const uchar *>(s), len);
}

namespace {
// Where the scan is in a number: no '.' or exponent yet, after a '.', or after the exponent
// letter.
enum float_state { NOT_FLOAT, AFTER_POINT, AFTER_EXPON };
}

// Any radix other than 2, 8 or 16 maps to the decimal flag.
static unsigned int radix_bit(unsigned int radix) {
  switch (radix) {
  case 2:
    return NK_RADIX_2;
  case 8:
    return NK_RADIX_8;
  case 16:
    return NK_RADIX_16;
  default:
    return NK_RADIX_10;
  }
}

// Messages on one number: at its location, no column.
#define NUMBER_ERROR(...)                                                                \
  cpp_error_with_line(pfile, LEVEL_ERROR, virtual_location, 0, __VA_ARGS__)
#define NUMBER_PEDWARN(...)                                                              \
  cpp_pedwarning_with_line(pfile, REASON_PEDANTIC, virtual_location, 0, __VA_ARGS__)

// Reports the error and returns NK_INVALID on bad syntax. Otherwise returns the class (integer or
// float) with width, suffix and radix flags. *UD_SUFFIX is cleared first and set only when the
// suffix is user-defined.
unsigned int cpp_classify_number(cpp_reader *pfile, const cpp_token *token,
                                 const char **ud_suffix, location_t virtual_location) {
  const cpp_options &opts = pfile->opts;
  const uchar *str = token->val.str.text;
  const uchar *limit = str + token->val.str.len;
  bool sep_opt = opts.digit_separator_quotes;
  if (ud_suffix)
    *ud_suffix = nullptr;
  // A one-character number is taken as a plain decimal integer without looking at it.
  if (token->val.str.len == 1)
    return NK_INTEGER | NK_SIZE_PLAIN | NK_RADIX_10;

  float_state float_flag = NOT_FLOAT;
  unsigned int max_digit = 0, radix = 10, result = 0;
  bool seen_digit = false, seen_digit_sep = false;

  // A leading 0 means octal for now. 0x counts only before '.' or a hex digit, and 0b only before
  // 0 or 1; otherwise the letter is left to suffix checking, so "0x" alone ends as an invalid
  // suffix.
  if (*str == '0') {
    radix = 8;
    str++;
    // The *str test is needed because strchr also matches the terminating NUL.
    if (sep_opt && *str && strchr("xXbB", *str) && str[1] == '\'') {
      NUMBER_ERROR("digit separator after base indicator");
      return NK_INVALID;
    }
    if ((*str == 'x' || *str == 'X') && (str[1] == '.' || ISXDIGIT(str[1]))) {
      radix = 16;
      str++;
    } else if ((*str == 'b' || *str == 'B') && (str[1] == '0' || str[1] == '1')) {
      radix = 2;
      str++;
    }
  }

  for (;;) {
    unsigned int c = *str++;
    // MAX_DIGIT records the largest digit value seen, so out-of-range digits such as 8 in octal
    // are caught after the scan. In hex, 'e' is a digit, which is why this test comes before the
    // exponent test.
    if (ISDIGIT(c) || (ISXDIGIT(c) && radix == 16)) {
      seen_digit_sep = false;
      seen_digit = true;
      c = hex_value(c);
      if (c > max_digit)
        max_digit = c;
    } else if (sep_opt && c == '\'') {
      // A separator may not start the token or follow another separator.
      if (seen_digit_sep || str - 1 == token->val.str.text) {
        NUMBER_ERROR("digit separator outside digit sequence");
        return NK_INVALID;
      }
      if (str[-2] == '.') {
        NUMBER_ERROR("digit separator adjacent to decimal point");
        return NK_INVALID;
      }
      seen_digit_sep = true;
    } else if (c == '.') {
      if (seen_digit_sep) {
        NUMBER_ERROR("digit separator adjacent to decimal point");
        return NK_INVALID;
      }
      if (float_flag == NOT_FLOAT) {
        float_flag = AFTER_POINT;
      } else {
        NUMBER_ERROR("too many decimal points in number");
        return NK_INVALID;
      }
    } else if ((radix <= 10 && (c == 'e' || c == 'E')) ||
               (radix == 16 && (c == 'p' || c == 'P'))) {
      if (seen_digit_sep) {
        NUMBER_ERROR("digit separator adjacent to exponent");
        return NK_INVALID;
      }
      float_flag = AFTER_EXPON;
      break;
    } else {
      // Leaves STR on the first character of the suffix.
      str--;
      break;
    }
  }
  // A separator right before the suffix, as in "1'u", is rejected.
  if (seen_digit_sep) {
    NUMBER_ERROR("digit separator outside digit sequence");
    return NK_INVALID;
  }

  // An integer with a fixed-point suffix is a fixed-point constant.
  if (radix != 16 && float_flag == NOT_FLOAT) {
    // With the extension on, "10k" gets a fixed-point suffix and is classed as a float. A leading
    // 0 no longer means octal, so "010k" is read in radix 10.
    result = interpret_float_suffix(pfile, str, limit - str);
    if (result & (NK_FRACT | NK_ACCUM)) {
      result |= NK_FLOAT;
      if (radix == 8)
        radix = 10;
      if (opts.pedantic_mode)
        NUMBER_PEDWARN("fixed-point constants are a TOLVAR extension");
      goto syntax_ok;
    }
    result = 0;
  }

  // A float never uses octal, so "09.5" passes as decimal while "09" fails the digit check below.
  if (float_flag != NOT_FLOAT && radix == 8)
    radix = 10;
  // Only radix 2 and 8 can get here, since decimal digits never exceed 9 and hex digits never
  // exceed 15; '0' + MAX_DIGIT prints the offending digit.
  if (max_digit >= radix) {
    if (radix == 2)
      NUMBER_ERROR("invalid digit \"%c\" in binary constant", '0' + max_digit);
    else
      NUMBER_ERROR("invalid digit \"%c\" in octal constant", '0' + max_digit);
    return NK_INVALID;
  }

  if (float_flag != NOT_FLOAT) {
    if (radix == 2) {
      NUMBER_ERROR("invalid prefix \"0b\" for floating constant");
      return NK_INVALID;
    }
    if (radix == 16 && !seen_digit) {
      NUMBER_ERROR("no digits in hexadecimal floating constant");
      return NK_INVALID;
    }
    if (radix == 16 && opts.pedantic_mode && !opts.ext_pp_numbers) {
      if (opts.cplusplus_lang)
        NUMBER_PEDWARN("use of C++17 hexadecimal floating constant");
      else
        NUMBER_PEDWARN("use of C99 hexadecimal floating constant");
    }
    // An exponent takes an optional sign and at least one digit. Separators may fall between
    // digits but not last: "1e'5" and "1e5'" both fail.
    if (float_flag == AFTER_EXPON) {
      if (*str == '+' || *str == '-')
        str++;
      if (!ISDIGIT(*str)) {
        if (sep_opt && *str == '\'')
          NUMBER_ERROR("digit separator adjacent to exponent");
        else
          NUMBER_ERROR("exponent has no digits");
        return NK_INVALID;
      }
      do {
        seen_digit_sep = sep_opt && *str == '\'';
        str++;
      } while (ISDIGIT(*str) || (sep_opt && *str == '\''));
      if (seen_digit_sep) {
        NUMBER_ERROR("digit separator outside digit sequence");
        return NK_INVALID;
      }
    } else if (radix == 16) {
      NUMBER_ERROR("hexadecimal floating constants require an exponent");
      return NK_INVALID;
    }

    int suffix_len = static_cast<int>(limit - str);
    const char *suffix = reinterpret_cast<const char *>(str);
    result = interpret_float_suffix(pfile, str, limit - str);
    // An unknown float suffix becomes a user-defined suffix when those are enabled, typed as
    // longest.
    if (result == 0) {
      if (!opts.ud_suffixes) {
        NUMBER_ERROR("invalid suffix \"%.*s\" on floating constant", suffix_len, suffix);
        return NK_INVALID;
      }
      if (ud_suffix)
        *ud_suffix = suffix;
      result = NK_SIZE_LONGEST | NK_USER_SUFFIX;
    }
    if (suffix_len && opts.warn_traditional_c)
      cpp_warning_with_line(pfile, REASON_TRADITIONAL, virtual_location, 0,
                            "traditional C rejects the \"%.*s\" suffix", suffix_len,
                            suffix);
    if (suffix_len == 1 && (*str == 'd' || *str == 'D') && opts.pedantic_mode)
      NUMBER_PEDWARN("suffix for double constant is a TOLVAR extension");
    // Decimal float suffixes cannot follow a hex float.
    if (result & NK_DECIMAL_FLOAT) {
      if (radix == 16) {
        NUMBER_ERROR("invalid suffix \"%.*s\" with hexadecimal floating constant",
                     suffix_len, suffix);
        return NK_INVALID;
      }
      if (opts.pedantic_mode && !opts.decimal_float_suffixes)
        NUMBER_PEDWARN("decimal float constants are a C23 feature");
      else if (opts.c11_c23_compat_warning > 0)
        cpp_warning_with_line(pfile, REASON_C11_C23_COMPAT, virtual_location, 0,
                              "decimal float constants are a C23 feature");
    }
    if ((result & (NK_FRACT | NK_ACCUM)) && opts.pedantic_mode)
      NUMBER_PEDWARN("fixed-point constants are a TOLVAR extension");
    result |= NK_FLOAT;
  } else {
    int suffix_len = static_cast<int>(limit - str);
    const char *suffix = reinterpret_cast<const char *>(str);
    result = interpret_int_suffix(pfile, str, limit - str);
    if (result == 0) {
      if (!opts.ud_suffixes) {
        NUMBER_ERROR("invalid suffix \"%.*s\" on integer constant", suffix_len, suffix);
        return NK_INVALID;
      }
      if (ud_suffix)
        *ud_suffix = suffix;
      // An integer with a user-defined suffix is typed as unsigned longest.
      result = NK_UNSIGNED | NK_SIZE_LONGEST | NK_USER_SUFFIX;
    }
    // The suffix warnings are about the language's own suffixes.
    bool own_suffix = !(result & NK_USER_SUFFIX);
    bool long_long =
        own_suffix && (result & NK_WIDTH) == NK_SIZE_LONGEST && opts.long_long_warning;
    // Traditional C gets a warning for u, i or ll suffixes, under the long long reason when ll is
    // the cause.
    if (own_suffix && opts.warn_traditional_c &&
        ((result & (NK_UNSIGNED | NK_IMAGINARY)) || long_long))
      cpp_warning_with_line(
          pfile, long_long ? REASON_LONG_LONG : REASON_TRADITIONAL, virtual_location, 0,
          "traditional C rejects the \"%.*s\" suffix", suffix_len, suffix);
    if (long_long) {
      const char *message = opts.cplusplus_lang
                                ? "use of C++11 long long integer constant"
                                : "use of C99 long long integer constant";
      // Under C99 rules the long long note is a plain warning; otherwise it is a pedantic warning.
      if (opts.c99_rules)
        cpp_warning_with_line(pfile, REASON_LONG_LONG, virtual_location, 0, "%s",
                              message);
      else
        cpp_pedwarning_with_line(pfile, REASON_LONG_LONG, virtual_location, 0, "%s",
                                 message);
    }
// The host's formatter takes %< and %> as quotes.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-invalid-specifier"
#pragma clang diagnostic ignored "-Wformat-extra-args"
    if ((result & NK_SIZE_SUFFIX) && !opts.size_suffixes) {
      if (result & NK_UNSIGNED)
        cpp_warning_with_line(pfile, REASON_SIZE_SUFFIX, virtual_location, 0,
                              "use of C++23 %<size_t%> integer constant");
      else
        cpp_warning_with_line(pfile, REASON_SIZE_SUFFIX, virtual_location, 0,
                              "use of C++23 %<make_signed_t<size_t>%> integer constant");
    }
    if (result & NK_BIT_PRECISE) {
      // A positive compat setting always warns, as a pedantic warning when PEDANTIC holds. A
      // negative one warns only when PEDANTIC holds, and zero never warns.
      bool pedantic = opts.pedantic_mode && !opts.true_false_in_if;
      if (opts.c11_c23_compat_warning > 0) {
        if (pedantic)
          cpp_pedwarning_with_line(
              pfile, REASON_C11_C23_COMPAT, virtual_location, 0,
              "ISO C does not support literal %<wb%> suffixes before C23");
        else
          cpp_warning_with_line(
              pfile, REASON_C11_C23_COMPAT, virtual_location, 0,
              "ISO C does not support literal %<wb%> suffixes before C23");
      } else if (opts.c11_c23_compat_warning < 0 && pedantic) {
        NUMBER_PEDWARN("ISO C does not support literal %<wb%> suffixes before C23");
      }
    }
#pragma clang diagnostic pop
    result |= NK_INTEGER;
  }

// The fixed-point path also joins here, so the imaginary and binary checks apply to it too.
syntax_ok:
  if ((result & NK_IMAGINARY) && opts.pedantic_mode)
    NUMBER_PEDWARN("imaginary constants are a TOLVAR extension");
  if (radix == 2) {
    if (!opts.binary_literals && opts.pedantic_mode) {
      if (opts.cplusplus_lang)
        NUMBER_PEDWARN("binary constants are a C++14 feature or TOLVAR extension");
      else
        NUMBER_PEDWARN("binary constants are a C23 feature or TOLVAR extension");
    } else if (opts.c11_c23_compat_warning > 0) {
      cpp_warning_with_line(pfile, REASON_C11_C23_COMPAT, virtual_location, 0,
                            "binary constants are a C23 feature");
    }
  }
  return result | radix_bit(radix);
}

// VALUE * BASE + DIGIT in 128 bits, overflowing when bits leave them or
// trimming to the precision changes the value.
static cpp_num append_digit(cpp_num num, unsigned int digit, unsigned int base,
                            size_t precision) {
  // Joins the two halves as 64-bit parts into one 128-bit value; an overflow at either step is
  // recorded.
  unsigned __int128 value = (static_cast<unsigned __int128>(num.upper) << 64) | num.lower;
  bool overflow = __builtin_mul_overflow(value, base, &value);
  overflow |= __builtin_add_overflow(value, digit, &value);
  cpp_num result = num;
  result.upper = static_cast<cpp_num_part>(value >> 64);
  result.lower = static_cast<cpp_num_part>(value);
  // Also overflow when bits above the precision were set, which num_trim drops.
  cpp_num trimmed = num_trim(result, precision);
  overflow |= !num_eq(trimmed, result);
  trimmed.overflowed = overflow;
  return trimmed;
}

// TYPE comes from cpp_classify_number and decides the radix and signedness. The value is kept at
// arith_bits of precision.
cpp_num cpp_interpret_integer(cpp_reader *pfile, const cpp_token *token,
                              unsigned int type) {
  size_t precision = pfile->opts.arith_bits;
  const uchar *p = token->val.str.text;
  const uchar *end = p + token->val.str.len;
  cpp_num result;
  result.upper = result.lower = 0;
  result.unsigned_value = (type & NK_UNSIGNED) != 0;
  result.overflowed = false;

  if (token->val.str.len == 1) {
    result.lower = p[0] - '0';
    return result;
  }

  unsigned int base = 10;
  // Skips the "0x" or "0b" prefix, or octal's single leading 0; decimal has none.
  if ((type & NK_RADIX) == NK_RADIX_16) {
    base = 16;
    p += 2;
  } else if ((type & NK_RADIX) == NK_RADIX_8) {
    base = 8;
    p++;
  } else if ((type & NK_RADIX) == NK_RADIX_2) {
    base = 2;
    p += 2;
  }

  // Digits go into the low half alone while they cannot overflow it.
  cpp_num_part m =
      precision >= PART_PRECISION ? ~cpp_num_part(0) : (cpp_num_part(1) << precision) - 1;
  // LOWER below MAX means LOWER * BASE + DIGIT still fits in M. With 8 bits (M = 255) and base 10,
  // MAX is 25, and 24 * 10 + 9 = 249 fits.
  cpp_num_part max = (m - base + 1) / base + 1;
  bool overflow = false;
  for (; p < end; p++) {
    unsigned int c = *p;
    // Separators are skipped, and the first non-digit, such as a suffix letter, ends the value.
    if (pfile->opts.digit_separator_quotes && c == '\'')
      continue;
    if (ISDIGIT(c) || (base == 16 && ISXDIGIT(c)))
      c = hex_value(c);
    else
      break;
    if (result.lower < max) {
      result.lower = result.lower * base + c;
    } else {
      result = append_digit(result, c, base, precision);
      overflow |= result.overflowed;
      // After the first slow step the upper half may be in use, so MAX = 0 keeps every later digit
      // on the 128-bit path.
      max = 0;
    }
  }

  // An overflow is not reported for a user-defined suffix. Otherwise a signed value with its sign
  // bit set becomes unsigned, with a warning only in base 10.
  if (overflow && !(type & NK_USER_SUFFIX)) {
    cpp_pedwarning(pfile, REASON_PEDANTIC, "integer constant is too large for its type");
  } else if (!result.unsigned_value && !num_positive(result, precision)) {
    if (base == 10) {
      if (pfile->opts.c99_rules)
        cpp_pedwarning(pfile, REASON_PEDANTIC,
                       "integer constant is so large that it is unsigned");
      else
        cpp_warning(pfile, REASON_NONE,
                    "integer constant is so large that it is unsigned");
    }
    result.unsigned_value = true;
  }
  // The overflow has already been reported, so the returned value does not carry it.
  result.overflowed = false;
  return result;
}

// Relies on the user-defined string types being declared in the same order as the plain ones, so
// the offset between the two ranges converts either way. Types outside the range come back
// unchanged.
cpp_ttype cpp_userdef_string_remove_type(cpp_ttype type) {
  if (type >= CPP_STRING_USERDEF && type <= CPP_UTF8STRING_USERDEF)
    return static_cast<cpp_ttype>(type - CPP_STRING_USERDEF + CPP_STRING);
  return type;
}

cpp_ttype cpp_userdef_string_add_type(cpp_ttype type) {
  if (type >= CPP_STRING && type <= CPP_UTF8STRING)
    return static_cast<cpp_ttype>(type - CPP_STRING + CPP_STRING_USERDEF);
  return type;
}

// The same offset mapping as for strings, applied to the character types.
cpp_ttype cpp_userdef_char_remove_type(cpp_ttype type) {
  if (type >= CPP_CHAR_USERDEF && type <= CPP_UTF8CHAR_USERDEF)
    return static_cast<cpp_ttype>(type - CPP_CHAR_USERDEF + CPP_CHAR);
  return type;
}

cpp_ttype cpp_userdef_char_add_type(cpp_ttype type) {
  if (type >= CPP_CHAR && type <= CPP_UTF8CHAR)
    return static_cast<cpp_ttype>(type - CPP_CHAR + CPP_CHAR_USERDEF);
  return type;
}

bool cpp_userdef_string_p(cpp_ttype type) {
  return type >= CPP_STRING_USERDEF && type <= CPP_UTF8STRING_USERDEF;
}

bool cpp_userdef_char_p(cpp_ttype type) {
  return type >= CPP_CHAR_USERDEF && type <= CPP_UTF8CHAR_USERDEF;
}

// Finds the first quote character, then returns the text after the last occurrence of that same
// quote. For "abc"_x this is "_x". The result points into the token and is not NUL-terminated; its
// length is LEN minus the offset. With no quote in the token it points at the end, an empty
// suffix.
const char *cpp_get_userdef_suffix(const cpp_token *tok) {
  const char *text = reinterpret_cast<const char *>(tok->val.str.text);
  unsigned int len = tok->val.str.len;
  char delim = 0;
  for (unsigned int i = 0; i < len; i++)
    if (text[i] == '"' || text[i] == '\'') {
      delim = text[i];
      break;
    }
  unsigned int i = len;
  if (delim)
    while (i > 0 && text[i - 1] != delim)
      i--;
  return text + i;
}
