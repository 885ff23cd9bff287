// Strings whose characters carry styles, parsed from text with SGR colour
// and OSC 8 hyperlink escapes.
#ifndef DIAGNOSTICS_TEXT_ART_STYLED_STRING_H
#define DIAGNOSTICS_TEXT_ART_STYLED_STRING_H

#include <cstdarg>
#include <cstddef>
#include <vector>

#include "diagnostics/pretty_print.h"
#include "diagnostics/text-art/types.h"

namespace text_art {

class style_manager;

class styled_string {
public:
  styled_string() = default;
  // Parses UTF-8 TEXT; its escapes become styles registered in SM.
  styled_string(style_manager &sm, const char *text);
  // One character of the plain style.
  explicit styled_string(cppchar_t cp, bool emoji = false);

  // Formats through a colour-enabled printer with FORMAT_DECODER (or none)
  // and parses the result.
  static styled_string from_fmt(style_manager &sm, printer_fn format_decoder,
                                const char *fmt, ...);
  static styled_string from_fmt_va(style_manager &sm, printer_fn format_decoder,
                                   const char *fmt, va_list *args);

  // Terminal cells needed to show it.
  int calc_canvas_width() const;
  // Gives every character a link to URL (on top of its style).
  void set_url(style_manager &sm, const char *url);
  void append(const styled_string &suffix);

  size_t size() const { return m_chars.size(); }
  const styled_unichar &operator[](size_t i) const { return m_chars[i]; }
  std::vector<styled_unichar>::const_iterator begin() const { return m_chars.begin(); }
  std::vector<styled_unichar>::const_iterator end() const { return m_chars.end(); }

private:
  friend class escape_code_parser;
  std::vector<styled_unichar> m_chars;
};

} // namespace text_art

#endif
