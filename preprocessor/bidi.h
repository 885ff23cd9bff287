// Bidirectional control characters in identifiers, literals and comments:
// the stack of open contexts and the -Wbidi-chars= warnings.
#ifndef PREPROCESSOR_BIDI_H
#define PREPROCESSOR_BIDI_H

#include "preprocessor/locations/line_map.h"

struct cpp_reader;

namespace bidi {

enum class kind { NONE, LRE, RLE, LRO, RLO, LRI, RLI, FSI, PDF, PDI, LRM, RLM };

const char *to_str(kind k);
void on_char(kind k, bool ucn, location_t loc);
void on_close();
kind current_ctx();
int depth();
bool current_ctx_ucn_p();
location_t current_ctx_loc();
// The location of open context I, the bottom one first.
location_t context_loc(int i);

} // namespace bidi

// POS holds 0xE2; *LOC gets the three bytes' location.
bidi::kind get_bidi_utf8(cpp_reader *pfile, const unsigned char *pos, location_t *loc);
// POS is after "\u" or "\U"; *END gets the end of the escape.
bidi::kind get_bidi_ucn_1(const unsigned char *pos, bool is_U, const unsigned char **end);
// POS is after "\N"; *LOC runs from the backslash to the "}".
bidi::kind get_bidi_named(cpp_reader *pfile, const unsigned char *pos, location_t *loc);
location_t get_location_for_byte_range_in_cur_line(cpp_reader *pfile,
                                                   const unsigned char *start,
                                                   unsigned int length);
void maybe_warn_bidi_on_char(cpp_reader *pfile, bidi::kind k, bool ucn, location_t loc);
void maybe_warn_bidi_on_close(cpp_reader *pfile, const unsigned char *pos);
// The check of one byte or escape at P inside an identifier, literal or
// comment (0xE2, "\u", "\U", "\N"); the return is where scanning goes on.
const unsigned char *bidi_check_at(cpp_reader *pfile, const unsigned char *p);

#endif
