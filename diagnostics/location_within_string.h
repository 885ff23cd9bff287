// The location of characters inside a string literal, possibly one joined
// from adjacent literals.
#ifndef DIAGNOSTICS_LOCATION_WITHIN_STRING_H
#define DIAGNOSTICS_LOCATION_WITHIN_STRING_H

#include "diagnostics/file_cache.h"
#include "diagnostics/string_concat.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/locations/line_map.h"

struct cpp_reader;

// Sets *OUT_LOC to the caret at character CARET_IDX spanning characters
// START_IDX to END_IDX of the literal at STRLOC; null on success, else why
// not. CONCATS may be null.
const char *get_location_within_string(cpp_reader *pfile, file_cache &fc,
                                       string_concat_db *concats, location_t strloc,
                                       cpp_ttype type, int caret_idx, int start_idx,
                                       int end_idx, location_t *out_loc);

#endif
