// Rich locations and the fix-it hint record.
#include "preprocessor/rich_location.h"

#include <cstring>

#include "support/alloc.h"
#include "support/fancy_abort.h"

// Keeps a heap copy of the replacement text; m_len is its length without the terminator.
fixit_hint::fixit_hint(location_t start, location_t next, const char *new_content)
    : m_start(start), m_next_loc(next), m_bytes(xstrdup(new_content)),
      m_len(strlen(new_content)) {}

fixit_hint::~fixit_hint() { free(m_bytes); }

// An empty replacement never counts as ending in a newline.
bool fixit_hint::ends_with_newline_p() const {
  return m_len > 0 && m_bytes[m_len - 1] == '\n';
}

rich_location::rich_location(const line_maps *set, location_t loc,
                             const range_label *label)
    : m_line_table(set), m_column_override(0), m_have_expanded_location(false),
      m_seen_impossible_fixit(false), m_fixits_cannot_be_auto_applied(false),
      m_escape_on_output(false), m_expanded_location(), m_path(nullptr) {
  // Range 0, the primary location with a caret, is added at once, so get_loc(0) always has a
  // range.
  add_range(loc, RANGE_WITH_CARET, label);
}

rich_location::~rich_location() {
  for (int i = 0; i < m_fixit_hints.count(); i++)
    delete m_fixit_hints[i];
}

location_t rich_location::get_loc(unsigned idx) const { return get_range(idx)->loc; }

// No bounds check; idx must be below the range count.
const location_range *rich_location::get_range(unsigned idx) const {
  return &m_ranges[idx];
}

location_range *rich_location::get_range(unsigned idx) { return &m_ranges[idx]; }

void rich_location::add_range(location_t loc, range_display_kind kind,
                              const range_label *label) {
  location_range range = {loc, kind, label};
  m_ranges.push(range);
}

void rich_location::set_range(unsigned idx, location_t loc, range_display_kind kind) {
  // idx may equal the count, which appends a range; anything larger fails the assertion.
  tolvar_assert(idx <= (unsigned)m_ranges.count());
  if (idx == (unsigned)m_ranges.count()) {
    add_range(loc, kind);
  } else {
    location_range *range = get_range(idx);
    range->loc = loc;
    range->display_kind = kind;
  }
  // Changing range 0 invalidates the cached expansion.
  if (idx == 0)
    m_have_expanded_location = false;
}

// Only range 0's expansion is cached, with the column override applied; other ranges are expanded
// on every call and ignore the override.
expanded_location rich_location::get_expanded_location(unsigned idx) const {
  if (idx != 0)
    return linemap_client_expand_location_to_spelling_point(m_line_table, get_loc(idx),
                                                            ASPECT_CARET);
  if (!m_have_expanded_location) {
    m_expanded_location = linemap_client_expand_location_to_spelling_point(
        m_line_table, get_loc(0), ASPECT_CARET);
    if (m_column_override)
      m_expanded_location.column = m_column_override;
    m_have_expanded_location = true;
  }
  return m_expanded_location;
}

// Drops the cache so the next expansion of range 0 uses the new column; 0 turns the override off.
void rich_location::override_column(int column) {
  m_column_override = column;
  m_have_expanded_location = false;
}

fixit_hint *rich_location::get_last_fixit_hint() const {
  int n = m_fixit_hints.count();
  return n ? m_fixit_hints[n - 1] : nullptr;
}

// Deletes every hint and records that an impossible one was seen.
void rich_location::stop_supporting_fixits() {
  m_seen_impossible_fixit = true;
  for (int i = 0; i < m_fixit_hints.count(); i++)
    delete m_fixit_hints[i];
  m_fixit_hints.truncate(0);
}
