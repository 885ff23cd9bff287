// Styled strings: parsing SGR and OSC 8 escapes into styles, and building
// strings through the pretty printer.
#include "diagnostics/text-art/styled_string.h"

#include <cerrno>
#include <cstring>

#include "diagnostics/text-art/style.h"
#include "support/fancy_abort.h"

namespace text_art {

// Turns a stream of code points into styled characters, following the
// escape sequences a terminal would act on.
class escape_code_parser {
public:
  escape_code_parser(style_manager &sm, std::vector<styled_unichar> &out)
      : m_sm(sm), m_out(out), m_cur_style_id(0), m_state(state::START) {}

  // Escape bytes are gathered and acted on only at the sequence's final byte: ESC [ 3 1 m collects
  // '3' and '1' and applies them on 'm'. Code points outside escapes, and ones that fit no branch
  // of an escape state, become text in the current style.
  void on_char(cppchar_t ch) {
    switch (m_state) {
    case state::START:
      if (ch == '\033')
        m_state = state::AFTER_ESC;
      else
        on_text(ch);
      break;
    case state::AFTER_ESC:
      if (ch == '[')
        m_state = state::CSI_PARAMETER_BYTES;
      else if (ch == ']')
        m_state = state::WITHIN_OSC;
      else
        on_text(ch);
      break;
    case state::CSI_PARAMETER_BYTES:
      if (ch >= 0x30 && ch <= 0x3f)
        m_parameter_bytes.push_back(ch);
      else if (ch >= 0x20 && ch <= 0x2f) {
        m_intermediate_bytes.push_back(ch);
        m_state = state::CSI_INTERMEDIATE_BYTES;
      } else if (ch >= 0x40 && ch <= 0x7e)
        on_final_csi_char(ch);
      else
        on_text(ch);
      break;
    case state::CSI_INTERMEDIATE_BYTES:
      if (ch >= 0x20 && ch <= 0x2f)
        m_intermediate_bytes.push_back(ch);
      else if (ch >= 0x40 && ch <= 0x7e)
        on_final_csi_char(ch);
      else
        on_text(ch);
      break;
    case state::WITHIN_OSC:
      if (ch == '\a')
        on_final_osc_char();
      else if (ch == '\\' && !m_osc_string.empty() && m_osc_string.back() == '\033') {
        m_osc_string.pop_back();
        on_final_osc_char();
      } else
        m_osc_string.push_back(ch);
      break;
    }
  }

private:
  enum class state {
    START,
    AFTER_ESC,
    CSI_PARAMETER_BYTES,
    CSI_INTERMEDIATE_BYTES,
    WITHIN_OSC
  };

  // U+FE0F marks the previous cell as an emoji variant and is otherwise dropped, and combining
  // characters join the previous cell. So there is one entry per base character, except that a
  // combining character at the very start becomes its own cell.
  void on_text(cppchar_t ch) {
    if (ch == 0xFE0F) {
      if (!m_out.empty())
        m_out.back().set_emoji_variant();
      return;
    }
    if (cpp_is_combining_char(ch) && !m_out.empty()) {
      m_out.back().add_combining_char(ch);
      return;
    }
    m_out.push_back(styled_unichar(ch, false, m_cur_style_id));
  }

  // Only 'm' (SGR) changes the style; any other CSI sequence is consumed and ignored. Both buffers
  // are cleared so the next sequence starts empty.
  void on_final_csi_char(cppchar_t ch) {
    if (ch == 'm')
      on_sgr();
    m_parameter_bytes.clear();
    m_intermediate_bytes.clear();
    m_state = state::START;
  }

  void on_sgr() {
    if (m_parameter_bytes.empty()) {
      m_cur_style = style();
      update_style_id();
      return;
    }
    // Numbers are split at every non-digit: "1;31" gives {1, 31}. A run of separators starts no
    // number, so "1;;4" gives {1, 4} rather than a zero field.
    std::vector<unsigned> params;
    bool in_number = false;
    for (cppchar_t ch : m_parameter_bytes) {
      if (ch >= '0' && ch <= '9') {
        if (!in_number)
          params.push_back(0);
        in_number = true;
        params.back() = params.back() * 10 + (ch - '0');
      } else
        in_number = false;
    }
    // Each recognised code updates the current style and registers it again; any other code is
    // skipped and leaves the style untouched.
    for (size_t i = 0; i < params.size(); i++) {
      unsigned p = params[i];
      if (p == 0)
        m_cur_style = style();
      else if (p == 1)
        m_cur_style.m_bold = true;
      else if (p == 4)
        m_cur_style.m_underscore = true;
      else if (p == 5)
        m_cur_style.m_blink = true;
      else if (p >= 30 && p <= 37)
        m_cur_style.m_fg_color = named(p - 30, false);
      else if (p >= 40 && p <= 47)
        m_cur_style.m_bg_color = named(p - 40, false);
      else if (p >= 90 && p <= 97)
        m_cur_style.m_fg_color = named(p - 90, true);
      else if (p >= 100 && p <= 107)
        m_cur_style.m_bg_color = named(p - 100, true);
      else if (p == 38 || p == 48) {
        // The colour follows as 5;N or 2;R;G;B. If the parameters run out, the rest of the
        // sequence is dropped, and what earlier codes set is kept. For example, {38, 2, 10, 20,
        // 30} sets an RGB foreground and leaves i on the last of those values.
        style::color &c = p == 38 ? m_cur_style.m_fg_color : m_cur_style.m_bg_color;
        if (i + 1 >= params.size())
          return;
        unsigned how = params[++i];
        if (how == 5) {
          if (i + 1 >= params.size())
            return;
          c = style::color(static_cast<uint8_t>(params[++i] % 256));
        } else if (how == 2) {
          if (i + 3 >= params.size())
            return;
          c = style::color(static_cast<uint8_t>(params[i + 1]),
                           static_cast<uint8_t>(params[i + 2]),
                           static_cast<uint8_t>(params[i + 3]));
          i += 3;
        } else
          continue; // the unknown selector is skipped with the 38 or 48
      } else
        continue;
      update_style_id();
    }
  }

  // p = 31 gives offset 1, which is passed as named_color 2. BRIGHT is true for the 90-97 and
  // 100-107 codes.
  static style::color named(unsigned offset, bool bright) {
    return style::color(static_cast<style::color::named_color>(offset + 1), bright);
  }

  // Only "8;;URL" is read, and characters that follow carry the URL. "8;id=a;URL" fails the ';'
  // test at index 2 and is ignored. Either way the string is cleared and the state returns to
  // START.
  void on_final_osc_char() {
    if (m_osc_string.size() >= 3 && m_osc_string[0] == '8' && m_osc_string[1] == ';' &&
        m_osc_string[2] == ';') {
      m_cur_style.m_url.assign(m_osc_string.begin() + 3, m_osc_string.end());
      update_style_id();
    }
    m_osc_string.clear();
    m_state = state::START;
  }

  // Characters store only this id, so each style change must pass through here before more text
  // arrives.
  void update_style_id() { m_cur_style_id = m_sm.get_or_create_id(m_cur_style); }

  style_manager &m_sm;
  std::vector<styled_unichar> &m_out;
  style m_cur_style;
  style_id_t m_cur_style_id;
  state m_state;
  std::vector<cppchar_t> m_parameter_bytes;
  std::vector<cppchar_t> m_intermediate_bytes;
  std::vector<cppchar_t> m_osc_string;
};

styled_string::styled_string(style_manager &sm, const char *text) {
  escape_code_parser parser(sm, m_chars);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  size_t remaining = strlen(text);
  while (remaining > 0) {
    cppchar_t ch;
    size_t n = decode_utf8_char(p, remaining, &ch);
    if (n == 0) {
      // Undecodable bytes are dropped, one at a time.
      p++;
      remaining--;
      continue;
    }
    p += n;
    remaining -= n;
    // The old five- and six-byte forms decode past Unicode, and past what a
    // cell can hold.
    if (ch > 0x10FFFF)
      continue;
    parser.on_char(ch);
  }
}

styled_string::styled_string(cppchar_t cp, bool emoji) {
  m_chars.push_back(styled_unichar(cp, emoji, 0));
}

styled_string styled_string::from_fmt_va(style_manager &sm, printer_fn format_decoder,
                                         const char *fmt, va_list *args) {
  // With colour on and BEL-terminated links, the printer writes its styling as SGR and OSC 8
  // escapes, which the parser turns back into styles. errno is passed along for %m.
  pretty_printer pp;
  pp.show_color = true;
  pp.url_format = URL_FORMAT_BEL;
  pp.format_decoder = format_decoder;
  text_info text(fmt, args, errno);
  pp_format(&pp, &text);
  pp_output_formatted_text(&pp);
  return styled_string(sm, pp_formatted_text(&pp));
}

styled_string styled_string::from_fmt(style_manager &sm, printer_fn format_decoder,
                                      const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  styled_string result = from_fmt_va(sm, format_decoder, fmt, &ap);
  va_end(ap);
  return result;
}

// Combining characters sit inside their cell and add nothing. "a" followed by a double-width
// character gives 1 + 2 = 3.
int styled_string::calc_canvas_width() const {
  int width = 0;
  for (const styled_unichar &ch : m_chars)
    width += cpp_wcwidth(ch.get_code());
  return width;
}

void styled_string::set_url(style_manager &sm, const char *url) {
  for (styled_unichar &ch : m_chars) {
    style s = sm.get_style(ch.get_style_id());
    s.set_style_url(url);
    ch.set_style_id(sm.get_or_create_id(s));
  }
}

// Style ids are copied as they are, so SUFFIX must use the same style_manager for them to name the
// same styles.
void styled_string::append(const styled_string &suffix) {
  m_chars.insert(m_chars.end(), suffix.m_chars.begin(), suffix.m_chars.end());
}

} // namespace text_art
