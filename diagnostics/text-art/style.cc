// Text-art styles: equality, the SGR and OSC 8 escapes between two styles,
// and the style table.
#include "diagnostics/text-art/style.h"

#include <cstdio>

#include "diagnostics/color.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/text-art/styled_string.h"
#include "support/fancy_abort.h"

namespace text_art {

styled_unichar::styled_unichar(cppchar_t ch, bool emoji, style_id_t style_id)
    : m_code(ch), m_emoji_variant_p(emoji), m_style_id(0) {
  set_style_id(style_id);
}

void styled_unichar::set_style_id(style_id_t id) {
  tolvar_assert(id <= max_style_id);
  m_style_id = id;
}

// ---- colours ----

style::color::color(named_color name, bool bright) : m_kind(kind::NAMED) {
  u.m_named.m_name = name;
  u.m_named.m_bright = bright;
}

style::color::color(uint8_t index) : m_kind(kind::BITS_8) { u.m_8bit = index; }

style::color::color(uint8_t r, uint8_t g, uint8_t b) : m_kind(kind::BITS_24) {
  u.m_24bit.r = r;
  u.m_24bit.g = g;
  u.m_24bit.b = b;
}

bool style::color::operator==(const color &other) const {
  if (m_kind != other.m_kind)
    return false;
  switch (m_kind) {
  case kind::NAMED:
    return u.m_named.m_name == other.u.m_named.m_name &&
           u.m_named.m_bright == other.u.m_named.m_bright;
  case kind::BITS_8:
    return u.m_8bit == other.u.m_8bit;
  case kind::BITS_24:
    return u.m_24bit.r == other.u.m_24bit.r && u.m_24bit.g == other.u.m_24bit.g &&
           u.m_24bit.b == other.u.m_24bit.b;
  }
  tolvar_unreachable();
}

// Codes are joined by ';', for example "01;31", with none before the first.
static void add_code(std::string *out, bool *need_separator, const char *code) {
  if (*need_separator)
    *out += ';';
  *out += code;
  *need_separator = true;
}

void style::color::print_sgr(std::string *out, bool fg, bool *need_separator) const {
  char buf[32];
  switch (m_kind) {
  case kind::NAMED: {
    int index = static_cast<int>(u.m_named.m_name);
    tolvar_assert(index >= 0 && index <= 8);
    // The default colour has no code of its own.
    if (index == 0)
      return;
    // Names 1 to 8 map onto eight consecutive codes. Example: RED (2) as foreground is 30 + 2 - 1
    // = 31; BLACK (1) as bright background is 100 + 1 - 1 = 100.
    int base = u.m_named.m_bright ? (fg ? 90 : 100) : (fg ? 30 : 40);
    snprintf(buf, sizeof buf, "%i", base + index - 1);
    break;
  }
  case kind::BITS_8:
    // 256-colour form: "38;5;N" for foreground, "48;5;N" for background.
    snprintf(buf, sizeof buf, "%s;5;%i", fg ? "38" : "48", u.m_8bit);
    break;
  case kind::BITS_24:
    // True-colour form: "38;2;R;G;B" or "48;2;R;G;B".
    snprintf(buf, sizeof buf, "%s;2;%i;%i;%i", fg ? "38" : "48", u.m_24bit.r, u.m_24bit.g,
             u.m_24bit.b);
    break;
  default:
    tolvar_unreachable();
  }
  add_code(out, need_separator, buf);
}

// ---- styles ----

void style::set_style_url(const char *text) {
  m_url.clear();
  // Each byte becomes its own code point, so multibyte UTF-8 in TEXT is not decoded.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    m_url.push_back(*p);
}

bool style::operator==(const style &other) const {
  return m_bold == other.m_bold && m_underscore == other.m_underscore &&
         m_blink == other.m_blink && m_fg_color == other.m_fg_color &&
         m_bg_color == other.m_bg_color && m_url == other.m_url;
}

void style::print_changes(pretty_printer *pp, const style &old, const style &new_style) {
  // SGR output appears only when colour is shown and some attribute other than the URL differs. A
  // URL-only change skips this block.
  if (pp->show_color &&
      (old.m_bold != new_style.m_bold || old.m_underscore != new_style.m_underscore ||
       old.m_blink != new_style.m_blink || old.m_fg_color != new_style.m_fg_color ||
       old.m_bg_color != new_style.m_bg_color)) {
    std::string codes;
    bool need_separator = false;
    // Attributes can only be switched off by a full reset.
    if (old.m_bold || old.m_underscore || old.m_blink || new_style.m_bold ||
        new_style.m_underscore || new_style.m_blink)
      add_code(&codes, &need_separator, "00");
    if (new_style.m_bold)
      add_code(&codes, &need_separator, "01");
    if (new_style.m_underscore)
      add_code(&codes, &need_separator, "04");
    if (new_style.m_blink)
      add_code(&codes, &need_separator, "05");
    new_style.m_fg_color.print_sgr(&codes, true, &need_separator);
    new_style.m_bg_color.print_sgr(&codes, false, &need_separator);
    pp_string(pp, "\033[");
    pp_string(pp, codes.c_str());
    // "\033[K" clears to the end of the line after the new colours are set.
    pp_string(pp, "m\033[K");
  }

  if (old.m_url != new_style.m_url) {
    // The old link is closed before any new one is opened, so links never nest.
    if (!old.m_url.empty())
      pp_string(pp, get_end_url_string(pp->url_format));
    // A new link is opened only when the printer has a URL format. The URL's code points go
    // between the OSC 8 prefix and the terminator.
    if (!new_style.m_url.empty() && pp->url_format != URL_FORMAT_NONE) {
      pp_string(pp, "\033]8;;");
      for (cppchar_t ch : new_style.m_url)
        pp_unicode_character(pp, ch);
      pp_string(pp, get_url_terminator(pp->url_format));
    }
  }
}

// ---- the style table ----

style_manager::style_manager() { m_styles.push_back(style()); }

style_id_t style_manager::get_or_create_id(const style &s) {
  style_id_t found = 0;
  bool seen = false;
  // This is a linear search over every stored style. The assertion catches a style stored twice.
  for (style_id_t id = 0; id < m_styles.size(); id++)
    if (m_styles[id] == s) {
      // Each style is stored once.
      tolvar_assert(!seen);
      seen = true;
      found = id;
    }
  if (seen)
    return found;
  if (m_styles.size() >= max_style_id)
    return 0;
  m_styles.push_back(s);
  // A new style's id is its index in the table.
  return m_styles.size() - 1;
}

const style &style_manager::get_style(style_id_t id) const {
  tolvar_assert(id < m_styles.size());
  return m_styles[id];
}

void style_manager::print_any_style_changes(pretty_printer *pp, style_id_t old_id,
                                            style_id_t new_id) const {
  tolvar_assert(pp != nullptr);
  // Equal ids print nothing, even when colour is shown.
  if (old_id == new_id)
    return;
  style::print_changes(pp, get_style(old_id), get_style(new_id));
}

style get_style_from_color_cap_name(const char *name) {
  style_manager sm;
  styled_string parsed(sm, colorize_start(true, name));
  // Parsing the colour's start string through a fresh manager creates its style last. If the name
  // yields no style, only the plain style at id 0 exists and is returned.
  return sm.get_style(sm.get_num_styles() - 1);
}

} // namespace text_art
