// Interpreting string literals and character constants: prefixes, raw
// strings, escapes, conversion into the execution character sets.
#include "preprocessor/interpret_string.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "preprocessor/charset_convert.h"
#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/locations/string_locations.h"
#include "preprocessor/ucn.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

typedef unsigned char uchar;

namespace {

// Widths of 32 or more give all bits set instead of shifting by the full width. For example, width
// 8 gives 0xFF and width 16 gives 0xFFFF.
cppchar_t width_to_mask(size_t width) {
  return width >= 32 ? ~cppchar_t(0) : (cppchar_t(1) << width) - 1;
}

// Returns a copy of the reader's converter. Unprefixed strings and characters, and any other type,
// use the narrow one.
cset_converter converter_for_type(cpp_reader *pfile, cpp_ttype type) {
  switch (type) {
  case CPP_WSTRING:
  case CPP_WCHAR:
    return pfile->wide_converter;
  case CPP_STRING16:
  case CPP_CHAR16:
    return pfile->char16_converter;
  case CPP_STRING32:
  case CPP_CHAR32:
    return pfile->char32_converter;
  case CPP_UTF8STRING:
  case CPP_UTF8CHAR:
    return pfile->utf8_converter;
  default:
    return pfile->narrow_converter;
  }
}

// Grows by at least 256 bytes at a time, so repeated one-byte appends reallocate rarely.
void grow(_cpp_strbuf *tbuf, size_t needed) {
  if (tbuf->used + needed > tbuf->allocated) {
    tbuf->allocated += needed > 256 ? needed : 256;
    tbuf->data = static_cast<uchar *>(xrealloc(tbuf->data, tbuf->allocated));
  }
}

// A numeric escape's value: as it stands in a set whose units are chars,
// else split into chars in the target's byte order.
void emit_numeric_escape(cpp_reader *pfile, cppchar_t n, _cpp_strbuf *tbuf,
                         const cset_converter &cvt) {
  size_t width = static_cast<size_t>(cvt.unit_bits);
  size_t cwidth = pfile->opts.char_bits;
  // Example with 16-bit units and 8-bit chars: n=0x1234 gives nbwc=2 and the bytes 34 12 on a
  // little-endian target. On a big-endian target, at runs 1 then 0, so the bytes are 12 34.
  if (width != cwidth) {
    cppchar_t cmask = width_to_mask(cwidth);
    size_t nbwc = width / cwidth;
    grow(tbuf, nbwc);
    for (size_t i = 0; i < nbwc; i++) {
      uchar c = static_cast<uchar>(n & cmask);
      // With chars of 32 bits or more no bits remain after the first char, so zero is used instead
      // of shifting.
      n = cwidth < 32 ? n >> cwidth : 0;
      size_t at = pfile->opts.target_big_endian ? nbwc - i - 1 : i;
      tbuf->data[tbuf->used + at] = c;
    }
    tbuf->used += nbwc;
  } else {
    grow(tbuf, 1);
    tbuf->data[tbuf->used++] = static_cast<uchar>(n);
  }
}

// Where the bytes of one escape came from: its range once per byte.
struct escape_ranges {
  // When out is null nothing is recorded, so plain interpretation pays nothing for ranges.
  cpp_substring_ranges *out;
  source_range *char_range;
  void add(size_t bytes) const {
    if (out)
      for (size_t i = 0; i < bytes; i++)
        out->add_range(*char_range);
  }
};

const uchar *convert_ucn(cpp_reader *pfile, const uchar *from, const uchar *limit,
                         _cpp_strbuf *tbuf, const cset_converter &cvt,
                         source_range *char_range, cpp_string_location_reader *loc_reader,
                         const escape_ranges &ranges) {
  // Skips the u, U or N; _cpp_valid_ucn then reads the rest of the escape, advances from, and
  // widens char_range over it.
  from++;
  extend_char_range(char_range, loc_reader);
  normalize_state nst = {0, 0, normalized_KC};
  cppchar_t ucn;
  _cpp_valid_ucn(pfile, &from, limit, 0, &nst, &ucn, char_range, loc_reader);
  uchar buf[6];
  uchar *bufp = buf;
  size_t bytesleft = sizeof buf;
  // The code point is first written as UTF-8 into buf, then run through the target converter like
  // any source text.
  int rval = one_cppchar_to_utf8(ucn, &bufp, &bytesleft);
  if (rval) {
    errno = rval;
    cpp_errno(pfile, LEVEL_ERROR, "converting UCN to source character set");
    return from;
  }
  // Records one copy of the escape's range for each byte the converter produced, so output byte
  // offsets keep lining up with source ranges.
  size_t used = tbuf->used;
  if (!cvt.convert_fn(cvt.handle, buf, sizeof buf - bytesleft, tbuf))
    cpp_errno(pfile, LEVEL_ERROR, "converting UCN to execution character set");
  ranges.add(tbuf->used - used);
  return from;
}

// The closing brace of a delimited numeric escape; false when the escape
// gives no value (reported).
bool close_delimited(cpp_reader *pfile, const uchar *&from, const uchar *limit,
                     const uchar *base, bool digits_found, bool hex,
                     source_range *char_range, cpp_string_location_reader *loc_reader) {
  // base is the backslash, so the message quotes the escape from its backslash up to where reading
  // stopped.
  if (from == limit || *from != '}') {
    int shown = static_cast<int>(from - base);
    if (hex)
      cpp_error(pfile, LEVEL_ERROR, "'\\x{' not terminated with '}' after %.*s", shown,
                base);
    else
      cpp_error(pfile, LEVEL_ERROR, "'\\o{' not terminated with '}' after %.*s", shown,
                base);
    return false;
  }
  from++;
  extend_char_range(char_range, loc_reader);
  // A lone "{}" is consumed but gives no value, so the caller writes nothing for it.
  if (!digits_found) {
    cpp_error(pfile, LEVEL_ERROR, "empty delimited escape sequence");
    return false;
  }
  // Without the option, the pedantic mode only warns; the escape still yields its value.
  if (!pfile->opts.delimited_escapes && pfile->opts.pedantic_mode)
    cpp_pedwarning(pfile, REASON_PEDANTIC,
                   "delimited escape sequences are only valid in C++23");
  return true;
}

// A numeric escape's value, cut to the unit's width with a warning when
// bits were lost.
void emit_cut_to_width(cpp_reader *pfile, cppchar_t n, bool overflow, bool hex,
                       _cpp_strbuf *tbuf, const cset_converter &cvt,
                       const escape_ranges &ranges) {
  cppchar_t mask = width_to_mask(static_cast<size_t>(cvt.unit_bits));
  // The value is cut to the unit width. Example: '\x1FF' with 8-bit narrow units has mask 0xFF;
  // 0x1FF differs from 0x1FF & 0xFF, so it warns and emits 0xFF.
  if (overflow || n != (n & mask)) {
    if (hex)
      cpp_pedwarning(pfile, REASON_PEDANTIC, "hex escape sequence out of range");
    else
      cpp_pedwarning(pfile, REASON_PEDANTIC, "octal escape sequence out of range");
    n &= mask;
  }
  size_t used = tbuf->used;
  emit_numeric_escape(pfile, n, tbuf, cvt);
  ranges.add(tbuf->used - used);
}

const uchar *convert_hex(cpp_reader *pfile, const uchar *from, const uchar *limit,
                         _cpp_strbuf *tbuf, const cset_converter &cvt,
                         source_range *char_range, cpp_string_location_reader *loc_reader,
                         const escape_ranges &ranges) {
  const cpp_options &opts = pfile->opts;
  // base keeps the backslash for error text; from still points at the x.
  const uchar *base = from - 1;
  if (opts.warn_traditional_c)
    cpp_warning(pfile, REASON_TRADITIONAL,
                "the meaning of '\\x' is different in traditional C");
  from++;
  extend_char_range(char_range, loc_reader);
  bool delimited = false;
  // In the delimited form "\x{...}", reaching the end just after the brace is reported at once.
  if (from < limit && *from == '{') {
    delimited = true;
    from++;
    extend_char_range(char_range, loc_reader);
    if (from == limit) {
      cpp_error(pfile, LEVEL_ERROR, "\\x used with no following hex digits");
      return from;
    }
  }
  cppchar_t n = 0, overflow = 0;
  bool digits_found = false;
  while (from < limit && hex_p(*from)) {
    // Before each 4-bit shift, any of the top four bits that would be pushed out are recorded. For
    // example, a ninth hex digit after 0x10000000 sets overflow.
    overflow |= n >> 28;
    n = (n << 4) | hex_value(*from);
    from++;
    extend_char_range(char_range, loc_reader);
    digits_found = true;
  }
  if (delimited) {
    if (!close_delimited(pfile, from, limit, base, digits_found, true, char_range,
                         loc_reader))
      return from;
  } else if (!digits_found) {
    cpp_error(pfile, LEVEL_ERROR, "\\x used with no following hex digits");
    return from;
  }
  emit_cut_to_width(pfile, n, overflow != 0, true, tbuf, cvt, ranges);
  return from;
}

const uchar *convert_oct(cpp_reader *pfile, const uchar *from, const uchar *limit,
                         _cpp_strbuf *tbuf, const cset_converter &cvt,
                         source_range *char_range, cpp_string_location_reader *loc_reader,
                         const escape_ranges &ranges) {
  const uchar *base = from - 1;
  bool delimited = false;
  // "\o" must be followed by "{". Without it an error is reported, but any octal digits that
  // follow are still read undelimited.
  if (*from == 'o') {
    from++;
    extend_char_range(char_range, loc_reader);
    if (from < limit && *from == '{') {
      delimited = true;
      from++;
      extend_char_range(char_range, loc_reader);
    } else {
      cpp_error(pfile, LEVEL_ERROR, "'\\o' not followed by '{'");
    }
  }
  cppchar_t n = 0, overflow = 0;
  size_t count = 0;
  // Undelimited octal takes at most three digits, so "\1234" is "\123" followed by a plain '4'.
  // Delimited octal takes every octal digit.
  while (from < limit && (delimited || count < 3) && *from >= '0' && *from <= '7') {
    // Same overflow bookkeeping as for hex, but with 3-bit shifts.
    overflow |= n >> 29;
    n = (n << 3) + (*from - '0');
    from++;
    count++;
    extend_char_range(char_range, loc_reader);
  }
  if (delimited && !close_delimited(pfile, from, limit, base, count != 0, false,
                                    char_range, loc_reader))
    return from;
  emit_cut_to_width(pfile, n, overflow != 0, false, tbuf, cvt, ranges);
  return from;
}

// FROM is just past the backslash.
const uchar *convert_escape(cpp_reader *pfile, const uchar *from, const uchar *limit,
                            _cpp_strbuf *tbuf, const cset_converter &cvt,
                            source_range *char_range,
                            cpp_string_location_reader *loc_reader,
                            const escape_ranges &ranges, cpp_ttype type) {
  const cpp_options &opts = pfile->opts;
  uchar c = *from;
  // Numeric and universal escapes produce their own output and return early. Every other case
  // leaves c as the byte to convert after the switch.
  switch (c) {
  case 'u':
  case 'U':
  case 'N':
    return convert_ucn(pfile, from, limit, tbuf, cvt, char_range, loc_reader, ranges);
  case 'x':
  case 'o':
  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7':
    if (type == CPP_UNEVAL_STRING && opts.pedantic_mode)
      cpp_pedwarning(pfile, REASON_PEDANTIC,
                     "numeric escape sequence in unevaluated string: '\\%c'", c);
    if (c == 'x')
      return convert_hex(pfile, from, limit, tbuf, cvt, char_range, loc_reader, ranges);
    return convert_oct(pfile, from, limit, tbuf, cvt, char_range, loc_reader, ranges);
  case '\\':
  case '\'':
  case '"':
  case '?':
    break;
  // These are accepted as themselves unless pedantic mode is on; then they take the unknown-escape
  // path.
  case '(':
  case '{':
  case '[':
  case '%':
    if (opts.pedantic_mode)
      goto unknown;
    break;
  case 'a':
    if (opts.warn_traditional_c)
      cpp_warning(pfile, REASON_TRADITIONAL,
                  "the meaning of '\\a' is different in traditional C");
    // Simple escapes become their ASCII control codes; for example, \n is 10 and \t is 9.
    c = 7;
    break;
  case 'b':
    c = 8;
    break;
  case 'f':
    c = 12;
    break;
  case 'n':
    c = 10;
    break;
  case 'r':
    c = 13;
    break;
  case 't':
    c = 9;
    break;
  case 'v':
    c = 11;
    break;
  case 'e':
  case 'E':
    if (opts.pedantic_mode)
      cpp_pedwarning(pfile, REASON_PEDANTIC, "non-ISO-standard escape sequence, '\\%c'",
                     c);
    c = 27;
    break;
  default:
  unknown:
    // An unknown escape warns, then still yields the character after the backslash. Non-printing
    // characters are shown as three octal digits.
    if (ISGRAPH(c)) {
      cpp_pedwarning(pfile, REASON_PEDANTIC, "unknown escape sequence: '\\%c'", c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "%03o", c);
      cpp_pedwarning(pfile, REASON_PEDANTIC, "unknown escape sequence: '\\%s'", buf);
    }
  }
  from++;
  extend_char_range(char_range, loc_reader);
  // The single byte goes through the target converter as source text would, so "\n" in a UTF-16
  // string yields one 16-bit unit.
  size_t used = tbuf->used;
  if (!cvt.convert_fn(cvt.handle, &c, 1, tbuf))
    cpp_errno(pfile, LEVEL_ERROR,
              "converting escape sequence to execution character set");
  ranges.add(tbuf->used - used);
  return from;
}

// Advances the location reader, when there is one, past N characters.
void skip_locations(cpp_string_location_reader *loc_reader, size_t n) {
  if (loc_reader)
    for (size_t i = 0; i < n; i++)
      loc_reader->get_next();
}

// The worker: TO, and LOC_READERS with OUT, are each optional.
bool cpp_interpret_string_1(cpp_reader *pfile, const cpp_string *from, size_t count,
                            cpp_string *to, cpp_ttype type,
                            cpp_string_location_reader *loc_readers,
                            cpp_substring_ranges *out) {
  // Ranges are collected only when both location readers and the output list are given.
  tolvar_assert((loc_readers == nullptr) == (out == nullptr));
  cset_converter cvt = converter_for_type(pfile, type);
  _cpp_strbuf tbuf;
  // Starts with the first piece's length when that is larger than 256, which avoids early regrowth
  // for a long single literal.
  tbuf.allocated = count && from[0].len > 256 ? from[0].len : 256;
  tbuf.data = static_cast<uchar *>(xmalloc(tbuf.allocated));
  tbuf.used = 0;

  cpp_string_location_reader *loc_reader = nullptr;
  for (size_t i = 0; i < count; i++) {
    loc_reader = loc_readers ? &loc_readers[i] : nullptr;
    const uchar *p = from[i].text;
    const uchar *end = p + from[i].len;
    // Skips the encoding prefix (u8, u, L or U), keeping the location reader in step one character
    // per prefix letter.
    if (*p == 'u') {
      p++;
      skip_locations(loc_reader, 1);
      if (*p == '8') {
        p++;
        skip_locations(loc_reader, 1);
      }
    } else if (*p == 'L' || *p == 'U') {
      p++;
      skip_locations(loc_reader, 1);
    }

    if (*p == 'R') {
      // A raw string: R, the quote, the delimiter and "(" go; the body is
      // taken as it stands up to ")", the delimiter and the quote.
      const uchar *quote = p + 1;
      const uchar *paren = quote + 1;
      while (paren < end && *paren != '(')
        paren++;
      // Example: for R"x(ab)x", quote is the '"', paren is the '(' and delim_len is 1. Four
      // characters are skipped, and the body ends 3 before the end, leaving "ab".
      size_t delim_len = paren - quote - 1;
      skip_locations(loc_reader, paren + 1 - p);
      p = paren + 1;
      const uchar *body_end = end;
      // Strips ")", the delimiter and the closing quote; a body too short for that runs to the
      // end.
      if (static_cast<size_t>(end - p) >= delim_len + 2)
        body_end = end - (delim_len + 2);
      if (out) {
        tolvar_assert(cvt.convert_fn == convert_no_conversion);
        // Each raw-body byte gets its own source range. The assertion guarantees the bytes are
        // copied unchanged, so byte and character positions agree.
        out->add_n_ranges(static_cast<int>(body_end - p), *loc_reader);
      }
      if (!cvt.convert_fn(cvt.handle, p, body_end - p, &tbuf))
        goto fail;
      continue;
    }

    // Past the prefix, anything other than a quote is rejected, and the buffer is freed.
    if (*p != '"' && *p != '\'') {
      tolvar_assert(out != nullptr);
      cpp_error(pfile, LEVEL_ERROR, "missing open quote");
      free(tbuf.data);
      return false;
    }
    p++;
    skip_locations(loc_reader, 1);
    // limit excludes the closing quote, so it is neither copied nor converted.
    const uchar *limit = end - 1;
    for (;;) {
      const uchar *base = p;
      // Plain runs between escapes are converted in one call; each escape then converts on its
      // own.
      while (p < limit && *p != '\\')
        p++;
      if (p > base) {
        if (out)
          out->add_n_ranges(static_cast<int>(p - base), *loc_reader);
        if (!cvt.convert_fn(cvt.handle, base, p - base, &tbuf))
          goto fail;
      }
      if (p >= limit)
        break;
      // The range starts at the backslash; the escape converters widen it as they consume the
      // escape's characters.
      source_range char_range = {0, 0};
      if (loc_reader)
        char_range = loc_reader->get_next();
      escape_ranges ranges = {out, &char_range};
      // Without location readers, null is passed as the range, so the converters skip range work.
      p = convert_escape(pfile, p + 1, limit, &tbuf, cvt,
                         loc_reader ? &char_range : nullptr, loc_reader, ranges, type);
    }
  }

  if (to) {
    // Appends a zero unit as the terminator, in the unit width; for char16 with 8-bit chars that
    // is two zero bytes. The buffer is then shrunk to fit.
    emit_numeric_escape(pfile, 0, &tbuf, cvt);
    tbuf.data = static_cast<uchar *>(xrealloc(tbuf.data, tbuf.used));
    to->text = tbuf.data;
    to->len = static_cast<unsigned int>(tbuf.used);
  } else {
    free(tbuf.data);
  }
  // The terminating NUL stands where the closing quote does.
  if (out && loc_reader)
    out->add_range(loc_reader->get_next());
  return true;

// Conversion failures share this exit: the error is reported from errno and nothing is returned in
// TO.
fail:
  cpp_errno(pfile, LEVEL_ERROR, "converting to execution character set");
  free(tbuf.data);
  return false;
}

// Returning true without reporting silences diagnostics for trial interpretations.
bool noop_diagnostic_cb(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason,
                        rich_location *, const char *, va_list *) {
  return true;
}

// The source characters of a spelling plus one, or 0 when it cannot be
// interpreted; nothing is reported.
unsigned int count_source_chars(cpp_reader *pfile, cpp_string str, cpp_ttype type) {
  // Swaps in a counting function on the narrow converter and a silent diagnostic hook.
  // Interpreting as CPP_CHAR then yields one byte per source character plus the terminator.
  cset_converter saved_narrow = pfile->narrow_converter;
  auto saved_diagnostic = pfile->cb.diagnostic;
  pfile->narrow_converter.convert_fn = convert_count_chars;
  pfile->cb.diagnostic = noop_diagnostic_cb;
  cpp_string counted = {0, nullptr};
  bool ok = cpp_interpret_string(pfile, &str, 1, &counted, type);
  // Both the converter and the hook are restored before the result is checked, so failure leaves
  // the reader unchanged.
  pfile->narrow_converter = saved_narrow;
  pfile->cb.diagnostic = saved_diagnostic;
  if (!ok)
    return 0;
  free(const_cast<uchar *>(counted.text));
  return counted.len;
}

cppchar_t narrow_str_to_charconst(cpp_reader *pfile, cpp_string str,
                                  unsigned int *pchars_seen, int *unsignedp,
                                  cpp_ttype type, const cpp_token *token) {
  const cpp_options &opts = pfile->opts;
  size_t width = opts.char_bits;
  // Example: 32-bit int and 8-bit char allow 4 characters in a multi-character constant.
  size_t max_chars = opts.int_bits / width;
  cppchar_t mask = width_to_mask(width);
  cppchar_t result = 0;
  size_t i;
  // The terminating NUL is excluded. Bytes are packed first-to-high: 'ab' with 8-bit chars gives
  // ('a' << 8) | 'b', and i ends as 2.
  for (i = 0; i + 1 < str.len; i++) {
    cppchar_t c = str.text[i] & mask;
    result = width < 32 ? (result << width) | c : c;
  }

  // A u8 constant of several bytes is an error. A count over 2 means several source characters;
  // otherwise one character needed several UTF-8 bytes, as u8'é' does. Either way it is treated as
  // one char.
  if (type == CPP_UTF8CHAR && i > 1) {
    if (count_source_chars(pfile, token->val.str, CPP_CHAR) > 2)
      cpp_error(pfile, LEVEL_ERROR,
                "multi-character literal cannot have an encoding prefix");
    else
      cpp_error(pfile, LEVEL_ERROR, "character not encodable in a single code unit");
    i = 1;
  } else if (type == CPP_CHAR) {
    bool warned = false;
    if (opts.cplusplus_lang && opts.pedantic_mode && i > 1) {
      unsigned int n = count_source_chars(pfile, token->val.str, CPP_CHAR);
      // Fewer source characters than bytes means some character took several bytes. A count of at
      // most 2 means the literal held just one character.
      if (n != 0 && n < i + 1) {
        if (n <= 2)
          cpp_pedwarning(pfile, REASON_PEDANTIC,
                         "character not encodable in a single execution character code "
                         "unit");
        else
          cpp_pedwarning(pfile, REASON_PEDANTIC,
                         "at least one character in a multi-character literal not "
                         "encodable in a single execution character code unit");
        warned = true;
        if (i > max_chars)
          i = max_chars;
      }
    }
    if (!warned) {
      // Longer constants are cut to int size by count. The packed value has already shifted
      // earlier bytes upward.
      if (i > max_chars) {
        cpp_error(pfile, LEVEL_WARNING,
                  "multi-character literal with %ld characters exceeds 'int' size of %ld "
                  "bytes",
                  static_cast<long>(i), static_cast<long>(max_chars));
        i = max_chars;
      } else if (i > 1 && opts.multichar_warning) {
        cpp_warning(pfile, REASON_MULTICHAR, "multi-character character constant");
      }
    }
  }

  bool unsigned_p;
  // Multi-character constants have int's width and are signed. Single chars take their signedness
  // from the char or char8_t option.
  if (i > 1) {
    width = opts.int_bits;
    unsigned_p = false;
  } else {
    unsigned_p = type == CPP_UTF8CHAR ? opts.u8char_unsigned : opts.plain_char_unsigned;
  }
  if (width < 32) {
    mask = width_to_mask(width);
    // Sign extension: an 8-bit signed value 0xE9 has its top bit set, so every bit above the low
    // eight is set. Unsigned or non-negative values are masked instead.
    if (unsigned_p || !(result & (cppchar_t(1) << (width - 1))))
      result &= mask;
    else
      result |= ~mask;
  }
  *pchars_seen = static_cast<unsigned int>(i);
  *unsignedp = unsigned_p;
  return result;
}

cppchar_t wide_str_to_charconst(cpp_reader *pfile, cpp_string str,
                                unsigned int *pchars_seen, int *unsignedp, cpp_ttype type,
                                const cpp_token *token) {
  const cpp_options &opts = pfile->opts;
  bool bigend = opts.target_big_endian;
  cset_converter cvt = converter_for_type(pfile, type);
  size_t width = static_cast<size_t>(cvt.unit_bits);
  size_t cwidth = opts.char_bits;
  cppchar_t mask = width_to_mask(width);
  cppchar_t cmask = width_to_mask(cwidth);
  size_t nbwc = width / cwidth;
  bool fixed_width = type == CPP_CHAR16 || type == CPP_CHAR32;

  // Only the terminator is present, so the value is 0 and no characters are counted.
  if (str.len <= nbwc) {
    *pchars_seen = 0;
    *unsignedp = 0;
    return 0;
  }
  // off is the last unit before the terminator, so only the final code unit is kept. Example:
  // little-endian char16 'A' is 41 00 00 00, off is 0 and the value is 0x0041.
  size_t off = str.len - 2 * nbwc;
  cppchar_t result = 0;
  for (size_t i = 0; i < nbwc; i++) {
    cppchar_t c = bigend ? str.text[off + i] : str.text[off + nbwc - i - 1];
    result = cwidth < 32 ? (result << cwidth) | (c & cmask) : c;
  }

  if (str.len > 2 * nbwc) {
    // More than one unit is an error in C++ for char16, char32, or wchar with the size-suffix
    // option; otherwise it is a warning.
    cpp_diagnostic_level level =
        opts.cplusplus_lang && (fixed_width || (type == CPP_WCHAR && opts.size_suffixes))
            ? LEVEL_ERROR
            : LEVEL_WARNING;
    if (count_source_chars(pfile, token->val.str, CPP_CHAR) > 2)
      cpp_error(pfile, level, "multi-character literal cannot have an encoding prefix");
    else
      cpp_error(pfile, level, "character not encodable in a single code unit");
  }

  if (width < 32) {
    // char16 and char32 are always unsigned; wchar follows the wchar_unsigned option.
    if (fixed_width || opts.wchar_unsigned || !(result & (cppchar_t(1) << (width - 1))))
      result &= mask;
    else
      result |= ~mask;
  }
  *pchars_seen = 1;
  *unsignedp = fixed_width ? 1 : opts.wchar_unsigned;
  return result;
}

} // namespace

// Converts COUNT adjacent pieces into one buffer in TO with a single terminator, reporting errors.
bool cpp_interpret_string(cpp_reader *pfile, const cpp_string *from, size_t count,
                          cpp_string *to, cpp_ttype type) {
  return cpp_interpret_string_1(pfile, from, count, to, type, nullptr, nullptr);
}

bool cpp_interpret_string_notranslate(cpp_reader *pfile, const cpp_string *from,
                                      size_t count, cpp_string *to, cpp_ttype type) {
  // Makes the narrow converter copy bytes unchanged. Every type except unevaluated strings is
  // interpreted as a plain string, so prefixed pieces are treated as narrow too.
  cset_converter saved = pfile->narrow_converter;
  pfile->narrow_converter.convert_fn = convert_no_conversion;
  pfile->narrow_converter.unit_bits = static_cast<int>(pfile->opts.char_bits);
  bool ok = cpp_interpret_string(
      pfile, from, count, to, type == CPP_UNEVAL_STRING ? CPP_UNEVAL_STRING : CPP_STRING);
  pfile->narrow_converter = saved;
  return ok;
}

const char *cpp_interpret_string_ranges(cpp_reader *pfile, const cpp_string *from,
                                        cpp_string_location_reader *loc_readers,
                                        size_t count, cpp_substring_ranges *out,
                                        cpp_ttype type) {
  // Only when bytes and source characters correspond one to one.
  if (converter_for_type(pfile, type).convert_fn != convert_no_conversion)
    return "execution character set != source character set";
  // Diagnostics are silenced and the converted bytes are discarded; only the ranges in OUT are
  // kept.
  auto saved_diagnostic = pfile->cb.diagnostic;
  pfile->cb.diagnostic = noop_diagnostic_cb;
  bool ok = cpp_interpret_string_1(pfile, from, count, nullptr, type, loc_readers, out);
  pfile->cb.diagnostic = saved_diagnostic;
  // Null means success; otherwise a message explains the failure.
  return ok ? nullptr : "cpp_interpret_string_1 failed";
}

cppchar_t cpp_interpret_charconst(cpp_reader *pfile, const cpp_token *token,
                                  unsigned int *pchars_seen, int *unsignedp) {
  cpp_ttype type = static_cast<cpp_ttype>(token->type);
  // Prefix length: 1 for L, u and U, and 2 for u8. A length of prefix plus two is just the two
  // quotes, so the constant is empty.
  unsigned int prefix = 0;
  switch (type) {
  case CPP_WCHAR:
  case CPP_CHAR16:
  case CPP_CHAR32:
    prefix = 1;
    break;
  case CPP_UTF8CHAR:
    prefix = 2;
    break;
  default:
    break;
  }
  if (token->val.str.len == prefix + 2) {
    cpp_error(pfile, LEVEL_ERROR, "empty character constant");
    *pchars_seen = 0;
    *unsignedp = 0;
    return 0;
  }
  cpp_string str = {0, nullptr};
  if (!cpp_interpret_string(pfile, &token->val.str, 1, &str, type)) {
    *pchars_seen = 0;
    *unsignedp = 0;
    return 0;
  }
  cppchar_t result;
  // Plain and u8 constants use the char-width packing; the rest read the last code unit of their
  // converter's width.
  if (type == CPP_CHAR || type == CPP_UTF8CHAR)
    result = narrow_str_to_charconst(pfile, str, pchars_seen, unsignedp, type, token);
  else
    result = wide_str_to_charconst(pfile, str, pchars_seen, unsignedp, type, token);
  // Frees the converted bytes that cpp_interpret_string allocated; only the computed value is
  // returned.
  free(const_cast<uchar *>(str.text));
  return result;
}
