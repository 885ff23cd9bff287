// Text-art basics: grid coordinates and sizes, line directions, and one
// styled character cell.
#ifndef DIAGNOSTICS_TEXT_ART_TYPES_H
#define DIAGNOSTICS_TEXT_ART_TYPES_H

#include <cstdint>
#include <vector>

#include "preprocessor/charsets/char_properties.h"

namespace text_art {

// Index of a style in its style_manager; 7 bits.
typedef unsigned style_id_t;
const style_id_t max_style_id = 127;

struct size {
  int w;
  int h;
};

struct coord {
  int x;
  int y;
};

struct rect {
  coord top_left;
  size sz;
};

// Half-open range [start, next).
struct range {
  int start;
  int next;
};

// Which neighbours a line-art character joins.
struct directions {
  bool up;
  bool down;
  bool left;
  bool right;
};

// One canvas cell or string character, with the combining characters that
// follow it.
class styled_unichar {
public:
  styled_unichar() : m_code(0), m_emoji_variant_p(0), m_style_id(0) {}
  explicit styled_unichar(cppchar_t ch, bool emoji = false, style_id_t style_id = 0);

  cppchar_t get_code() const { return m_code; }
  // Printed followed by U+FE0F.
  bool emoji_variant_p() const { return m_emoji_variant_p; }
  void set_emoji_variant() { m_emoji_variant_p = 1; }
  style_id_t get_style_id() const { return m_style_id; }
  void set_style_id(style_id_t id);
  bool double_width_p() const { return cpp_wcwidth(m_code) == 2; }

  void add_combining_char(cppchar_t ch) { m_combining_chars.push_back(ch); }
  const std::vector<cppchar_t> &get_combining_chars() const { return m_combining_chars; }

private:
  uint32_t m_code : 24;
  uint32_t m_emoji_variant_p : 1;
  uint32_t m_style_id : 7;
  std::vector<cppchar_t> m_combining_chars;
};

} // namespace text_art

#endif
