// Universal character names and identifier characters.
#include "preprocessor/ucn.h"

#include <cerrno>
#include <cstring>

#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/charsets/ucn_names.h"
#include "preprocessor/charsets/ucn_ranges.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/locations/string_locations.h"
#include "support/safe_ctype.h"

namespace {

#include "preprocessor/charsets/ucn_ranges.inc"

// Binary search for the first row whose end is at or above C; it relies on ucnranges being sorted
// by end. Callers reject anything above 0x10FFFF first. When C is above every end, the search
// settles on the last row.
const ucnrange &find_ucnrange(cppchar_t c) {
  size_t mn = 0, mx = sizeof ucnranges / sizeof ucnranges[0] - 1;
  while (mx != mn) {
    size_t md = (mn + mx) / 2;
    if (c <= ucnranges[md].end)
      mx = md;
    else
      mn = md + 1;
  }
  return ucnranges[mn];
}

// norm_level only ever rises, so the identifier keeps the worst level any of its characters
// caused. For example, a character at normalized_C (1) followed by one at normalized_KC (0) leaves
// the level at 1.
void raise_level(normalize_state *nst, int level) {
  if (nst->norm_level < level)
    nst->norm_level = static_cast<unsigned char>(level);
}

// Whether C composes with the starter before it; -1 when C is not in the
// table at all.
int composes_with(cppchar_t starter, cppchar_t c) {
  // A lower-bound binary search on the second member, which relies on composition_pairs being
  // sorted by it. The loop after the search then checks every pair with that second member for the
  // given starter.
  const composition_pair *begin = composition_pairs;
  const composition_pair *end =
      begin + sizeof composition_pairs / sizeof composition_pairs[0];
  const composition_pair *p = begin;
  size_t count = end - begin;
  while (count) {
    size_t half = count / 2;
    if (p[half].second < c) {
      p += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (p == end || p->second != c)
    return -1;
  for (; p != end && p->second == c; p++)
    if (p->first == starter)
      return 1;
  return 0;
}

} // namespace

// Picks the set of language flags that counts as allowed, checks C against its row, and updates
// NST's normalisation state. It returns 0, 1 or 2 as the header describes.
int ucn_valid_in_identifier(cpp_reader *pfile, cppchar_t c, normalize_state *nst) {
  const cpp_options &opts = pfile->opts;
  if (c > 0x10FFFF)
    return 0;
  const ucnrange &row = find_ucnrange(c);

  unsigned short valid_flags;
  // In pedantic mode only the current language's rows count. Otherwise a character allowed by any
  // of the languages is accepted.
  if (opts.pedantic_mode) {
    if (opts.xid_identifier_chars)
      valid_flags = UCN_CXX23;
    else if (opts.c11_identifier_chars)
      valid_flags = UCN_C11;
    else if (opts.c99_rules)
      valid_flags = UCN_C99;
    else
      valid_flags = UCN_C99 | UCN_CXX | UCN_C11 | UCN_CXX23;
  } else {
    valid_flags = UCN_C99 | UCN_CXX | UCN_C11 | UCN_CXX23;
  }
  if (!(row.flags & valid_flags))
    return 0;

  // A combining class lower than the previous character's puts the marks out of canonical order,
  // so the identifier is not normalised at all.
  if (row.combine != 0 && row.combine < nst->last_class) {
    raise_level(nst, normalized_none);
  } else if (row.flags & UCN_CTX) {
    cppchar_t p = nst->last_starter;
    // A Hangul medial vowel after a leading consonant in 0x1100..0x1112 composes with it into a
    // syllable.
    if (c >= 0x1161 && c <= 0x1175) {
      if (p >= 0x1100 && p <= 0x1112)
        raise_level(nst, normalized_identifier_C);
    } else if (c >= 0x11A8 && c <= 0x11C2) {
      // A trailing consonant composes only with a syllable that has none yet, which is a syllable
      // whose offset from 0xAC00 is a multiple of 28. For example, 0xAC00 followed by 0x11A8
      // composes, and 0xAC01 does not.
      if (p >= 0xAC00 && p <= 0xD7A3 && (p - 0xAC00) % 28 == 0)
        raise_level(nst, normalized_identifier_C);
    } else {
      // Any other context-dependent character is looked up among the composition pairs. A -1 means
      // the pair table lacks a character that the range table flags, which is reported as an
      // internal error.
      int composes = composes_with(p, c);
      if (composes < 0)
        cpp_error(pfile, LEVEL_INTERNAL, "Character %x might not be NFKC", c);
      else if (composes)
        raise_level(nst, normalized_none);
    }
  } else if (!(row.flags & UCN_NKC)) {
    // Characters that are not NFKC raise the level according to the form they still satisfy: NFC,
    // identifier NFC, or neither.
    if (row.flags & UCN_NFC)
      raise_level(nst, normalized_C);
    else if (row.flags & UCN_CID)
      raise_level(nst, normalized_identifier_C);
    else
      raise_level(nst, normalized_none);
  }
  // Only a class-0 character becomes the new starter. last_class always advances, so the next
  // character's ordering check compares against it.
  if (row.combine == 0)
    nst->last_starter = c;
  nst->last_class = row.combine;

  // Pedantic mode returns 2 when the one selected language forbids C at the start of an
  // identifier.
  if (opts.pedantic_mode) {
    if ((opts.xid_identifier_chars && (row.flags & UCN_NXX23)) ||
        (!opts.xid_identifier_chars && opts.c11_identifier_chars &&
         (row.flags & UCN_N11)) ||
        (!opts.xid_identifier_chars && !opts.c11_identifier_chars && opts.c99_rules &&
         (row.flags & UCN_N99)))
      return 2;
    return 1;
  }
  // Outside pedantic mode, C may start an identifier if any language allows it there. UCN_CXX rows
  // have no start restriction here.
  bool starts = ((row.flags & UCN_C99) && !(row.flags & UCN_N99)) ||
                (row.flags & UCN_CXX) ||
                ((row.flags & UCN_C11) && !(row.flags & UCN_N11)) ||
                ((row.flags & UCN_CXX23) && !(row.flags & UCN_NXX23));
  return starts ? 1 : 2;
}

// ASCII letters may start and continue an identifier, while digits and '_' may only continue one.
// Other characters are read from the C++23 flags of their row.
int cpp_check_xid_property(cppchar_t c) {
  if (c < 0x80 && ISALPHA(c))
    return CPP_XID_START | CPP_XID_CONTINUE;
  if (c < 0x80 && (ISDIGIT(c) || c == '_'))
    return CPP_XID_CONTINUE;
  if (c > 0x10FFFF)
    return 0;
  const ucnrange &row = find_ucnrange(c);
  if (row.flags & UCN_NXX23)
    return CPP_XID_CONTINUE;
  if (row.flags & UCN_CXX23)
    return CPP_XID_START | CPP_XID_CONTINUE;
  return 0;
}

namespace {

// The C++20 rows and later.
bool cxx20_or_later(const cpp_options &opts) {
  // Relies on the language enum listing the C++20-and-later dialects between FERINCXX20 and CXX26.
  return opts.language >= FERINCXX20 && opts.language <= CXX26;
}

// Reads \N{...}; the result is what the escape stands for, with the
// messages of a bad name given. False when an identifier must stop here.
bool read_named_ucn(cpp_reader *pfile, const unsigned char *base,
                    const unsigned char *&str, const unsigned char *limit,
                    int identifier_pos, cppchar_t *result, bool *failed,
                    source_range *char_range, cpp_string_location_reader *loc_reader) {
  const cpp_options &opts = pfile->opts;
  // Steps past the '{'.
  str++;
  extend_char_range(char_range, loc_reader);
  const unsigned char *name = str;
  // A name stays strict only while it has no lowercase letter or '_'. Only strict names are looked
  // up exactly.
  bool strict = true;
  while (str < limit && (ISIDNUM(*str) || *str == ' ' || *str == '-')) {
    if (ISLOWER(*str) || *str == '_')
      strict = false;
    str++;
    extend_char_range(char_range, loc_reader);
  }
  // Without a closing '}', an escape inside an identifier ends the identifier. In a literal it is
  // an error, and result 1 with FAILED set lets the caller skip its later checks.
  if (str == limit || *str != '}') {
    int shown = static_cast<int>(str - base);
    if (identifier_pos) {
      cpp_warning(
          pfile, REASON_UNICODE,
          "'\\N{' not terminated with '}' after %.*s; treating it as separate tokens",
          shown, base);
      return false;
    }
    cpp_error(pfile, LEVEL_ERROR, "'\\N{' not terminated with '}' after %.*s", shown,
              base);
    *result = 1;
    *failed = true;
    return true;
  }
  // LEN counts the name characters between the braces. For example, \N{DIGIT ONE} gives 9.
  size_t len = str - name;
  const char *text = reinterpret_cast<const char *>(name);
  if (len == 0) {
    if (identifier_pos) {
      cpp_warning(pfile, REASON_UNICODE,
                  "empty named universal character escape sequence; treating it as "
                  "separate tokens");
      return false;
    }
    cpp_error(pfile, LEVEL_ERROR, "empty named universal character escape sequence");
    *result = 0x40;
    *failed = true;
  } else {
    // The pedantic warning applies in literals and to strict names in identifiers.
    if ((strict || !identifier_pos) && !opts.delimited_escapes && opts.pedantic_mode)
      cpp_pedwarning(pfile, REASON_PEDANTIC,
                     "named universal character escapes are only valid in C++23");
    cppchar_t c = uname2c_unknown;
    // Names longer than uname2c_max_name cannot match, so they skip the exact lookup.
    if (strict && len <= uname2c_max_name)
      c = _cpp_uname2c(text, len, uname2c_tree, nullptr);
    if (c == uname2c_unknown) {
      bool shown;
      int text_len = static_cast<int>(len);
      // The message is an error in literals and for strict names when delimited escapes are
      // enabled. Otherwise it is a warning that the identifier will be split.
      if (!identifier_pos || (opts.delimited_escapes && strict))
        shown = cpp_error(pfile, LEVEL_ERROR,
                          "\\N{%.*s} is not a valid universal character", text_len, text);
      else
        shown =
            cpp_warning(pfile, REASON_UNICODE,
                        "\\N{%.*s} is not a valid universal character; treating it as "
                        "separate tokens",
                        text_len, text);
      // One byte more than the longest name, to hold the terminating null of the suggested
      // spelling.
      char canon_name[uname2c_max_name + 1];
      c = _cpp_uname2c_loose(text, len, canon_name);
      // The suggestion is given only when the message was actually shown. In every other case C
      // becomes 0xC0, so a code point still comes back.
      if (c != uname2c_unknown && shown)
        cpp_error(pfile, LEVEL_NOTE, "did you mean \\N{%s}?", canon_name);
      else
        c = 0xC0;
      // In the warning case the escape is not part of the identifier, so false is returned.
      if (identifier_pos && !(opts.delimited_escapes && strict)) {
        str++;
        return false;
      }
    }
    *result = c;
  }
  // Steps past the closing '}'.
  str++;
  extend_char_range(char_range, loc_reader);
  return true;
}

} // namespace

bool _cpp_valid_ucn(cpp_reader *pfile, const unsigned char **pstr,
                    const unsigned char *limit, int identifier_pos, normalize_state *nst,
                    cppchar_t *cp, source_range *char_range,
                    cpp_string_location_reader *loc_reader) {
  cpp_options &opts = pfile->opts;
  const unsigned char *str = *pstr;
  // STR is just past the letter, so BASE is the backslash. Messages print from there to show the
  // whole escape.
  const unsigned char *base = str - 2;
  int letter = str[-1];

  // The chain yields at most one of these language-compatibility diagnostics for each escape.
  if (opts.cplusplus_lang) {
    if (opts.warn_traditional_c && !identifier_pos)
      cpp_warning(pfile, REASON_TRADITIONAL,
                  "the meaning of '\\%c' is different in traditional C", letter);
  } else if (!opts.c99_rules) {
    cpp_error(pfile, LEVEL_WARNING,
              "universal character names are only valid in C++ and C99");
  } else if (opts.c90_c99_compat_warning > 0) {
    cpp_warning(pfile, REASON_C90_C99_COMPAT,
                "C99's universal character names are incompatible with C90");
  } else if (opts.warn_traditional_c && !identifier_pos) {
    cpp_warning(pfile, REASON_TRADITIONAL,
                "the meaning of '\\%c' is different in traditional C", letter);
  }

  cppchar_t result = 0;
  unsigned int length = 4;
  bool delimited = false, named = false, failed = false;
  if (letter == 'u') {
    if (str < limit && *str == '{' &&
        (!identifier_pos || opts.delimited_escapes || !opts.strict_iso)) {
      delimited = true;
      str++;
      extend_char_range(char_range, loc_reader);
    }
  } else if (letter == 'U') {
    length = 8;
  } else if (letter == 'N') {
    if (str < limit && *str == '{' &&
        !(identifier_pos && opts.strict_iso && !opts.delimited_escapes)) {
      named = true;
      if (!read_named_ucn(pfile, base, str, limit, identifier_pos, &result, &failed,
                          char_range, loc_reader)) {
        *cp = 0;
        return false;
      }
    } else if (identifier_pos) {
      *cp = 0;
      return false;
    } else {
      // In a literal this is an error, and RESULT stays 0.
      cpp_error(pfile, LEVEL_ERROR, "'\\N' not followed by '{'");
    }
  } else {
    cpp_error(pfile, LEVEL_INTERNAL, "In _cpp_valid_ucn but not a UCN");
  }

  if (!named) {
    bool seen_digit = false;
    unsigned int significant = 0;
    while (str < limit && ISXDIGIT(*str) && (delimited || length)) {
      cppchar_t digit = hex_value(*str);
      str++;
      extend_char_range(char_range, loc_reader);
      seen_digit = true;
      if (delimited) {
        // Leading zeros are free; a ninth significant digit is too many.
        if (result || digit) {
          if (++significant > 8) {
            result |= 0x80000000;
            continue;
          }
        }
      } else {
        length--;
      }
      result = (result << 4) | digit;
    }

    if (delimited) {
      int shown = static_cast<int>(str - base);
      if (str < limit && *str == '}') {
        if (!seen_digit) {
          if (identifier_pos) {
            cpp_warning(
                pfile, REASON_UNICODE,
                "empty delimited escape sequence; treating it as separate tokens");
            *cp = 0;
            return false;
          }
          cpp_error(pfile, LEVEL_ERROR, "empty delimited escape sequence");
          result = 1;
          failed = true;
        } else if (!opts.delimited_escapes && opts.pedantic_mode) {
          cpp_pedwarning(pfile, REASON_PEDANTIC,
                         "delimited escape sequences are only valid in C++23");
        }
        str++;
        extend_char_range(char_range, loc_reader);
      } else {
        if (identifier_pos) {
          cpp_warning(
              pfile, REASON_UNICODE,
              "'\\u{' not terminated with '}' after %.*s; treating it as separate "
              "tokens",
              shown, base);
          *cp = 0;
          return false;
        }
        cpp_error(pfile, LEVEL_ERROR, "'\\u{' not terminated with '}' after %.*s", shown,
                  base);
        result = 1;
        failed = true;
      }
    } else if (length) {
      if (identifier_pos) {
        *cp = 0;
        return false;
      }
      cpp_error(pfile, LEVEL_ERROR, "incomplete universal character name %.*s",
                static_cast<int>(str - base), base);
      result = 1;
      failed = true;
    }
  }

  int shown = static_cast<int>(str - base);
  if (failed) {
    // Reported already; the value only lets interpretation go on.
  } else if ((result < 0xA0 && !opts.cplusplus_lang && result != 0x24 && result != 0x40 &&
              result != 0x60) ||
             (result & 0x80000000) || (result >= 0xD800 && result <= 0xDFFF)) {
    cpp_error(pfile, LEVEL_ERROR, "%.*s is not a valid universal character", shown, base);
    result = 1;
  } else if (identifier_pos && result == 0x24 && opts.dollar_idents) {
    if (opts.dollar_warning) {
      opts.dollar_warning = false;
      cpp_pedwarning(pfile, REASON_PEDANTIC, "'$' in identifier or number");
    }
    nst->last_starter = result;
    nst->last_class = 0;
  } else if (identifier_pos) {
    // A 2 is an error only at the first position of the identifier.
    int validity = ucn_valid_in_identifier(pfile, result, nst);
    if (validity == 0)
      cpp_error(pfile, LEVEL_ERROR,
                "universal character %.*s is not valid in an identifier", shown, base);
    else if (validity == 2 && identifier_pos == 1)
      cpp_error(pfile, LEVEL_ERROR,
                "universal character %.*s is not valid at the start of an identifier",
                shown, base);
  } else if (result > 0x10FFFF && (!opts.cplusplus_lang || cxx20_or_later(opts))) {
    cpp_pedwarning(pfile, REASON_PEDANTIC, "%.*s is outside the UCS codespace", shown,
                   base);
  }

  *cp = result;
  *pstr = str;
  return true;
}

bool _cpp_valid_utf8(cpp_reader *pfile, const unsigned char **pstr,
                     const unsigned char *limit, int identifier_pos, normalize_state *nst,
                     cppchar_t *cp) {
  const unsigned char *base = *pstr;
  size_t inbytesleft = limit - base;
  // A nonzero return from the decoder means a bad or cut-short sequence. *CP is then cleared.
  if (one_utf8_to_cppchar(pstr, &inbytesleft, cp)) {
    *cp = 0;
    return false;
  }
  if (identifier_pos) {
    int shown = static_cast<int>(*pstr - base);
    switch (ucn_valid_in_identifier(pfile, *cp, nst)) {
    case 0:
      // In C, a character not allowed in identifiers ends the identifier. *PSTR is rewound so that
      // its bytes are read again as something else. In C++ it stays in the identifier with an
      // error.
      if (!pfile->opts.cplusplus_lang) {
        *pstr = base;
        return false;
      }
      cpp_error(pfile, LEVEL_ERROR,
                "extended character %.*s is not valid in an identifier", shown, base);
      break;
    // Only the first position of an identifier rejects a character that may not start one.
    case 2:
      if (identifier_pos == 1)
        cpp_error(pfile, LEVEL_ERROR,
                  "extended character %.*s is not valid at the start of an identifier",
                  shown, base);
      break;
    default:
      break;
    }
  }
  return true;
}
