// Diagnostics as one SARIF 2.1.0 log, written to a stream or to a file when
// the format is destroyed.
#ifndef DIAGNOSTICS_DIAGNOSTIC_FORMAT_SARIF_H
#define DIAGNOSTICS_DIAGNOSTIC_FORMAT_SARIF_H

#include <cstdio>

#include "diagnostics/json.h"

struct diagnostic_context;
// A SARIF object that can carry a property bag.
class sarif_object : public json::object {
public:
  // Reuses an existing "properties" object, else sets a new property bag.
  json::object &get_or_create_properties();
};

class sarif_property_bag : public sarif_object {};

// FORMATTED: newlines and indentation instead of one line.
void diagnostic_output_format_init_sarif_stderr(diagnostic_context *context,
                                                bool formatted);
// Writes BASE_FILE_NAME followed by ".sarif"; without a base name, the
// program name stands in for it.
void diagnostic_output_format_init_sarif_file(diagnostic_context *context, bool formatted,
                                              const char *base_file_name);
void diagnostic_output_format_init_sarif_stream(diagnostic_context *context,
                                                bool formatted, FILE *stream);

// The internal-error hook of the SARIF formats: the log records the error.
void sarif_ice_handler(diagnostic_context *context);

// The URI of a file name: RFC 3986 percent-encoding of every byte but the
// unreserved characters and '/'; a new string.
char *sarif_uri_from_file_name(const char *file_name);

#endif
