// The location of one diagnostic: a primary location with further ranges,
// their labels, and fix-it hints.
#ifndef PREPROCESSOR_RICH_LOCATION_H
#define PREPROCESSOR_RICH_LOCATION_H

#include <cstddef>

#include "preprocessor/locations/line_map.h"
#include "preprocessor/locations/semi_embedded_vec.h"

class diagnostic_path;

enum range_display_kind {
  RANGE_WITH_CARET = 0,
  RANGE_WITHOUT_CARET = 1,
  LINES_WITHOUT_RANGE = 2
};

// The text of a range label; an owned text is freed by the caller.
struct label_string {
  char *text;
  bool owned;
};

class range_label {
public:
  virtual ~range_label() {}
  virtual label_string get_text(unsigned range_idx) const = 0;
};

struct location_range {
  location_t loc;
  range_display_kind display_kind;
  const range_label *label;
};

// One edit: replace [start, next) with the text. An insertion has
// start == next, a deletion an empty text.
class fixit_hint {
public:
  fixit_hint(location_t start, location_t next, const char *new_content);
  ~fixit_hint();
  fixit_hint(const fixit_hint &) = delete;
  fixit_hint &operator=(const fixit_hint &) = delete;

  location_t get_start_loc() const { return m_start; }
  location_t get_next_loc() const { return m_next_loc; }
  const char *get_string() const { return m_bytes; }
  size_t get_length() const { return m_len; }
  bool ends_with_newline_p() const;
  // Whether the edit touches the line of the file (the same file pointer).
  bool affects_line_p(const line_maps *set, const char *file, int line) const;
  // Takes on an edit that starts where this one ends; false otherwise.
  bool maybe_append(location_t start, location_t next_loc, const char *new_content);

private:
  location_t m_start;
  location_t m_next_loc;
  char *m_bytes;
  size_t m_len;
};

class rich_location {
public:
  rich_location(line_maps *set, location_t loc, const range_label *label = nullptr);
  ~rich_location();
  rich_location(const rich_location &) = delete;
  rich_location &operator=(const rich_location &) = delete;

  const line_maps *get_line_table() const { return m_line_table; }

  location_t get_loc() const { return get_loc(0); }
  location_t get_loc(unsigned idx) const;
  unsigned get_num_locations() const { return m_ranges.count(); }
  const location_range *get_range(unsigned idx) const;
  location_range *get_range(unsigned idx);

  void add_range(location_t loc, range_display_kind kind,
                 const range_label *label = nullptr);
  // idx may be the count, which appends a range without label.
  void set_range(unsigned idx, location_t loc, range_display_kind kind);

  // Range 0 is expanded once and cached, with the column override applied.
  expanded_location get_expanded_location(unsigned idx) const;
  void override_column(int column);

  unsigned get_num_fixit_hints() const { return m_fixit_hints.count(); }
  fixit_hint *get_fixit_hint(int idx) const { return m_fixit_hints[idx]; }
  fixit_hint *get_last_fixit_hint() const;
  bool seen_impossible_fixit_p() const { return m_seen_impossible_fixit; }
  // Drops every hint; later ones are ignored: all fix-its or none.
  void stop_supporting_fixits();
  // True (and fix-its stop) for a location whose columns are not known:
  // ad-hoc, macro and column-less ones.
  bool reject_impossible_fixit(location_t where);

  // The forms without a location work on range 0.
  void add_fixit_insert_before(const char *new_content);
  void add_fixit_insert_before(location_t where, const char *new_content);
  void add_fixit_insert_after(const char *new_content);
  void add_fixit_insert_after(location_t where, const char *new_content);
  void add_fixit_remove();
  void add_fixit_remove(location_t where);
  void add_fixit_remove(source_range src_range);
  void add_fixit_replace(const char *new_content);
  void add_fixit_replace(location_t where, const char *new_content);
  void add_fixit_replace(source_range src_range, const char *new_content);

  bool fixits_can_be_auto_applied_p() const { return !m_fixits_cannot_be_auto_applied; }
  void fixits_cannot_be_auto_applied() { m_fixits_cannot_be_auto_applied = true; }
  bool escape_on_output_p() const { return m_escape_on_output; }
  void set_escape_on_output(bool flag) { m_escape_on_output = flag; }

  const diagnostic_path *get_path() const { return m_path; }
  void set_path(const diagnostic_path *path) { m_path = path; }

private:
  void maybe_add_fixit(location_t start, location_t next_loc, const char *new_content);

  line_maps *m_line_table;
  semi_embedded_vec<location_range, 3> m_ranges;
  int m_column_override;
  mutable bool m_have_expanded_location;
  bool m_seen_impossible_fixit;
  bool m_fixits_cannot_be_auto_applied;
  bool m_escape_on_output;
  mutable expanded_location m_expanded_location;
  semi_embedded_vec<fixit_hint *, 2> m_fixit_hints;
  const diagnostic_path *m_path;
};

#endif
