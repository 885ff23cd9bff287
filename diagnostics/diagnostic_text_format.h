// The text output format: location, kind and message lines on standard error.
#ifndef DIAGNOSTICS_DIAGNOSTIC_TEXT_FORMAT_H
#define DIAGNOSTICS_DIAGNOSTIC_TEXT_FORMAT_H

#include "diagnostics/diagnostic_output_format.h"

class diagnostic_path;
class file_cache;

class diagnostic_text_output_format : public diagnostic_output_format {
public:
  explicit diagnostic_text_output_format(diagnostic_context &context)
      : diagnostic_output_format(context) {}
  // Prints the -Werror summary line when warnings were turned into errors.
  ~diagnostic_text_output_format() override;
  void on_begin_group() override {}
  void on_end_group() override {}
  void on_begin_diagnostic(const diagnostic_info &diagnostic) override;
  void on_end_diagnostic(const diagnostic_info &diagnostic,
                         diagnostic_t orig_diag_kind) override;
  void on_diagram(const diagnostic_diagram &diagram) override;
  bool machine_readable_stderr_p() const override { return false; }
};

// The default text hooks of a context.
void default_diagnostic_starter(diagnostic_context *context,
                                const diagnostic_info *diagnostic);
void default_diagnostic_start_span_fn(diagnostic_context *context, expanded_location s);
void default_diagnostic_finalizer(diagnostic_context *context,
                                  const diagnostic_info *diagnostic,
                                  diagnostic_t orig_diag_kind);

// A path printer for the context's path_printer_callback: one line per
// event, as -fdiagnostics-path-format= asks.
void print_path_as_text(diagnostic_context *context, const diagnostic_path *path);

// "LOCATION: KIND: " with colours; a new string.
char *diagnostic_build_prefix(diagnostic_context *context,
                              const diagnostic_info *diagnostic);
// "FILE: " in the locus colour; a new string.
char *file_name_as_prefix(diagnostic_context *context, const char *file);
// The column of s in the unit; -1 when s has none.
int convert_column_unit(file_cache &fc, diagnostics_column_unit column_unit, int tabstop,
                        expanded_location s);
// The CWE definition page of the number; a new string.
char *get_cwe_url(int cwe);
// "fix-it:" lines for tools, one per hint of the rich location.
void print_parseable_fixits(file_cache &fc, pretty_printer *pp, rich_location *richloc,
                            diagnostics_column_unit column_unit, int tabstop);
// The string in double quotes with C escapes.
void print_escaped_string(pretty_printer *pp, const char *text);
int num_digits(int value);
// A new string formatted with the C library's rules.
char *build_message_string(const char *msg, ...) __attribute__((format(printf, 1, 2)));

#endif
