// A text-art diagram attached to a diagnostic: its canvas and a text that
// says the same for readers that cannot show the canvas.
#ifndef DIAGNOSTICS_DIAGNOSTIC_DIAGRAM_H
#define DIAGNOSTICS_DIAGNOSTIC_DIAGRAM_H

namespace text_art {
class canvas;
}

class diagnostic_diagram {
public:
  diagnostic_diagram(const text_art::canvas &canvas, const char *alt_text)
      : m_canvas(canvas), m_alt_text(alt_text) {}

  const text_art::canvas &get_canvas() const { return m_canvas; }
  const char *get_alt_text() const { return m_alt_text; }

private:
  const text_art::canvas &m_canvas;
  const char *m_alt_text;
};

#endif
