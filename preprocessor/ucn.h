// Universal character names (\u, \U, \u{}, \N{}) and extended characters
// in identifiers: decoding, the per-language identifier rules and the
// normalisation state of an identifier.
#ifndef PREPROCESSOR_UCN_H
#define PREPROCESSOR_UCN_H

#include "preprocessor/charsets/char_properties.h"
#include "preprocessor/locations/line_map.h"

struct cpp_reader;
class cpp_string_location_reader;

// How far an identifier has strayed from the normalisation forms; it only
// rises.
enum normalization_level {
  normalized_KC = 0,
  normalized_C = 1,
  normalized_identifier_C = 2,
  normalized_none = 3
};

struct normalize_state {
  cppchar_t last_starter;
  unsigned char last_class;
  unsigned char norm_level;
};

// The bits of cpp_check_xid_property.
const int CPP_XID_START = 1;
const int CPP_XID_CONTINUE = 2;

// *PSTR is just past the backslash and the letter; IDENTIFIER_POS is 0 in
// a literal, 1 at the start of an identifier, 2 later in one. CHAR_RANGE
// and LOC_READER come together or not at all. False: not part of the
// identifier, *CP is 0 and *PSTR unchanged.
bool _cpp_valid_ucn(cpp_reader *pfile, const unsigned char **pstr,
                    const unsigned char *limit, int identifier_pos, normalize_state *nst,
                    cppchar_t *cp, source_range *char_range,
                    cpp_string_location_reader *loc_reader);
// One UTF-8 character at *PSTR; false for a bad or cut-short sequence, or
// one C does not allow in an identifier.
bool _cpp_valid_utf8(cpp_reader *pfile, const unsigned char **pstr,
                     const unsigned char *limit, int identifier_pos, normalize_state *nst,
                     cppchar_t *cp);
// 0 not valid, 1 valid, 2 valid but not at the start; updates NST.
int ucn_valid_in_identifier(cpp_reader *pfile, cppchar_t c, normalize_state *nst);
int cpp_check_xid_property(cppchar_t c);

#endif
