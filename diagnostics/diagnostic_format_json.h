// Diagnostics as one JSON array, written to standard error or to a file
// when the format is destroyed.
#ifndef DIAGNOSTICS_DIAGNOSTIC_FORMAT_JSON_H
#define DIAGNOSTICS_DIAGNOSTIC_FORMAT_JSON_H

#include "preprocessor/locations/line_map.h"

struct diagnostic_context;
namespace json {
class object;
}

// FORMATTED: newlines and indentation instead of one line.
void diagnostic_output_format_init_json_stderr(diagnostic_context *context,
                                               bool formatted);
// Writes BASE_FILE_NAME followed by ".tolvar.json"; without a base name, the
// program name stands in for it.
void diagnostic_output_format_init_json_file(diagnostic_context *context, bool formatted,
                                             const char *base_file_name);

// {"file", "line", "display-column", "byte-column", "column"} of LOC.
json::object *json_from_expanded_location(diagnostic_context *context, location_t loc);

#endif
