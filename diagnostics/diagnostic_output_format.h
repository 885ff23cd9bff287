// The interface of an output format (text, JSON, SARIF); the context owns one.
#ifndef DIAGNOSTICS_DIAGNOSTIC_OUTPUT_FORMAT_H
#define DIAGNOSTICS_DIAGNOSTIC_OUTPUT_FORMAT_H

#include "diagnostics/diagnostic.h"

class diagnostic_output_format {
public:
  virtual ~diagnostic_output_format() {}
  virtual void on_begin_group() = 0;
  virtual void on_end_group() = 0;
  virtual void on_begin_diagnostic(const diagnostic_info &diagnostic) = 0;
  virtual void on_end_diagnostic(const diagnostic_info &diagnostic,
                                 diagnostic_t orig_diag_kind) = 0;
  virtual void on_diagram(const diagnostic_diagram &diagram) = 0;
  // True when it writes machine-readable text to standard error, which
  // silences plain notices.
  virtual bool machine_readable_stderr_p() const = 0;
  // The text of a plain notice that machine_readable_stderr_p kept off
  // standard error; dropped unless the format records it.
  virtual void on_notice(const char *text) {}

protected:
  explicit diagnostic_output_format(diagnostic_context &context) : m_context(context) {}
  diagnostic_context &m_context;
};

#endif
