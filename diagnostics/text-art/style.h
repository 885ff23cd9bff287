// Text-art styles (SGR attributes, colours, hyperlinks) and the table that
// numbers the distinct styles in use.
#ifndef DIAGNOSTICS_TEXT_ART_STYLE_H
#define DIAGNOSTICS_TEXT_ART_STYLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/text-art/types.h"

class pretty_printer;

namespace text_art {

struct style {
  struct color {
    enum class kind { NAMED = 0, BITS_8 = 1, BITS_24 = 2 };
    enum class named_color {
      DEFAULT = 0,
      BLACK = 1,
      RED = 2,
      GREEN = 3,
      YELLOW = 4,
      BLUE = 5,
      MAGENTA = 6,
      CYAN = 7,
      WHITE = 8
    };

    color() : color(named_color::DEFAULT) {}
    explicit color(named_color name, bool bright = false);
    explicit color(uint8_t index);
    color(uint8_t r, uint8_t g, uint8_t b);

    bool operator==(const color &other) const;
    bool operator!=(const color &other) const { return !(*this == other); }

    // Appends the SGR codes of this colour as foreground or background,
    // each preceded by ';' unless it is the first code.
    void print_sgr(std::string *out, bool fg, bool *need_separator) const;

    kind m_kind;
    union {
      struct {
        named_color m_name;
        bool m_bright;
      } m_named;
      uint8_t m_8bit;
      struct {
        uint8_t r, g, b;
      } m_24bit;
    } u;
  };

  // The URL becomes TEXT's bytes, one code point each.
  void set_style_url(const char *text);

  // Prints the escapes that turn OLD into NEW_STYLE on PP.
  static void print_changes(pretty_printer *pp, const style &old, const style &new_style);

  bool operator==(const style &other) const;
  bool operator!=(const style &other) const { return !(*this == other); }

  bool m_bold = false;
  bool m_underscore = false;
  bool m_blink = false;
  color m_fg_color;
  color m_bg_color;
  std::vector<cppchar_t> m_url; // empty: no link
};

// The distinct styles of a drawing, numbered; id 0 is the plain style.
class style_manager {
public:
  style_manager();

  // The id of a style equal to S, added when new; 0 (plain) once the table
  // is full, so extra styles are dropped rather than refused.
  style_id_t get_or_create_id(const style &s);
  const style &get_style(style_id_t id) const;
  unsigned get_num_styles() const { return m_styles.size(); }
  void print_any_style_changes(pretty_printer *pp, style_id_t old_id,
                               style_id_t new_id) const;

private:
  std::vector<style> m_styles;
};

// The style that the colour capability NAME ("error", "fixit-insert", ...)
// selects; plain for an unknown name.
style get_style_from_color_cap_name(const char *name);

} // namespace text_art

#endif
