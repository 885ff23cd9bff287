// Rich locations and the fix-it hint record.
#include "preprocessor/locations/rich_location.h"

#include <cstring>

#include "support/alloc.h"
#include "support/fancy_abort.h"

// Copies NEW_CONTENT with xstrdup and caches its length without the terminator; the hint owns the
// copy, which the destructor frees and maybe_append may reallocate.
fixit_hint::fixit_hint(location_t start, location_t next, const char *new_content)
    : m_start(start), m_next_loc(next), m_bytes(xstrdup(new_content)),
      m_len(strlen(new_content)) {}

fixit_hint::~fixit_hint() { free(m_bytes); }

bool fixit_hint::ends_with_newline_p() const {
  // The m_len check keeps an empty text, as a deletion has, from reading the byte before the
  // buffer.
  return m_len > 0 && m_bytes[m_len - 1] == '\n';
}

bool fixit_hint::affects_line_p(const line_maps *set, const char *file, int line) const {
  expanded_location start =
      linemap_client_expand_location_to_spelling_point(set, m_start, ASPECT_START);
  // Names compare as strings: the same name may be held twice.
  if (!start.file || !file || strcmp(start.file, file) != 0 || line < start.line)
    return false;
  expanded_location next =
      linemap_client_expand_location_to_spelling_point(set, m_next_loc, ASPECT_START);
  return next.file && strcmp(next.file, file) == 0 && line <= next.line;
}

bool fixit_hint::maybe_append(location_t start, location_t next_loc,
                              const char *new_content) {
  // Merging is allowed only when the new edit begins exactly at this one's end: a hint replacing
  // [10, 12) with "ab" followed by an edit of [12, 14) with "c" becomes one hint replacing [10,
  // 14) with "abc".
  if (start != m_next_loc)
    return false;
  m_next_loc = next_loc;
  size_t extra = strlen(new_content);
  // The buffer grows by EXTRA plus one byte, and the copy takes the terminator too, so m_bytes
  // stays a C string after every append.
  m_bytes = static_cast<char *>(xrealloc(m_bytes, m_len + extra + 1));
  memcpy(m_bytes + m_len, new_content, extra + 1);
  m_len += extra;
  return true;
}

rich_location::rich_location(line_maps *set, location_t loc, const range_label *label)
    : m_line_table(set), m_column_override(0), m_have_expanded_location(false),
      m_seen_impossible_fixit(false), m_fixits_cannot_be_auto_applied(false),
      m_escape_on_output(false), m_expanded_location(), m_path(nullptr) {
  // Range 0 is the primary location, so each rich_location has at least one range, and get_loc()
  // without an index reads it.
  add_range(loc, RANGE_WITH_CARET, label);
}

rich_location::~rich_location() {
  // The hints are owned here; stop_supporting_fixits frees them the same way when they are dropped
  // earlier.
  for (int i = 0; i < m_fixit_hints.count(); i++)
    delete m_fixit_hints[i];
}

location_t rich_location::get_loc(unsigned idx) const { return get_range(idx)->loc; }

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
  // An index past the count fails the assertion; an index equal to the count appends a range.
  tolvar_assert(idx <= (unsigned)m_ranges.count());
  if (idx == (unsigned)m_ranges.count()) {
    add_range(loc, kind);
  } else {
    location_range *range = get_range(idx);
    range->loc = loc;
    range->display_kind = kind;
  }
  // Changing range 0 invalidates the cached expansion that get_expanded_location keeps for it.
  if (idx == 0)
    m_have_expanded_location = false;
}

expanded_location rich_location::get_expanded_location(unsigned idx) const {
  // Ranges other than 0 are expanded again on every call, with no column override.
  if (idx != 0)
    return linemap_client_expand_location_to_spelling_point(m_line_table, get_loc(idx),
                                                            ASPECT_CARET);
  if (!m_have_expanded_location) {
    m_expanded_location = linemap_client_expand_location_to_spelling_point(
        m_line_table, get_loc(0), ASPECT_CARET);
    // A column override of 0 means none is set.
    if (m_column_override)
      m_expanded_location.column = m_column_override;
    m_have_expanded_location = true;
  }
  return m_expanded_location;
}

void rich_location::override_column(int column) {
  m_column_override = column;
  m_have_expanded_location = false;
}

fixit_hint *rich_location::get_last_fixit_hint() const {
  int n = m_fixit_hints.count();
  return n ? m_fixit_hints[n - 1] : nullptr;
}

void rich_location::stop_supporting_fixits() {
  // With the flag set, reject_impossible_fixit returns true for every later location, so no hint
  // is added again.
  m_seen_impossible_fixit = true;
  for (int i = 0; i < m_fixit_hints.count(); i++)
    delete m_fixit_hints[i];
  m_fixit_hints.truncate(0);
}

bool rich_location::reject_impossible_fixit(location_t where) {
  if (m_seen_impossible_fixit)
    return true;
  // Only locations up to LINE_MAP_MAX_LOCATION_WITH_COLS carry a column usable for an edit.
  if (where <= LINE_MAP_MAX_LOCATION_WITH_COLS)
    return false;
  stop_supporting_fixits();
  return true;
}

void rich_location::add_fixit_insert_before(const char *new_content) {
  add_fixit_insert_before(get_loc(), new_content);
}

void rich_location::add_fixit_insert_before(location_t where, const char *new_content) {
  // An insertion has start equal to next, both at the start of WHERE's range.
  location_t start = get_range_from_loc(m_line_table, where).start;
  maybe_add_fixit(start, start, new_content);
}

void rich_location::add_fixit_insert_after(const char *new_content) {
  add_fixit_insert_after(get_loc(), new_content);
}

void rich_location::add_fixit_insert_after(location_t where, const char *new_content) {
  location_t finish = get_range_from_loc(m_line_table, where).finish;
  location_t next = linemap_position_for_loc_and_offset(m_line_table, finish, 1);
  // The column after the range cannot be encoded.
  if (next == finish) {
    stop_supporting_fixits();
    return;
  }
  maybe_add_fixit(next, next, new_content);
}

void rich_location::add_fixit_remove() { add_fixit_remove(get_loc()); }

// A removal is a replacement with an empty text.
void rich_location::add_fixit_remove(location_t where) { add_fixit_replace(where, ""); }

void rich_location::add_fixit_remove(source_range src_range) {
  add_fixit_replace(src_range, "");
}

void rich_location::add_fixit_replace(const char *new_content) {
  add_fixit_replace(get_loc(), new_content);
}

void rich_location::add_fixit_replace(location_t where, const char *new_content) {
  add_fixit_replace(get_range_from_loc(m_line_table, where), new_content);
}

void rich_location::add_fixit_replace(source_range src_range, const char *new_content) {
  location_t start = get_pure_location(m_line_table, src_range.start);
  location_t finish = get_pure_location(m_line_table, src_range.finish);
  // Hints are half-open, so the end is one column past the finish: replacing columns 3 to 5 gives
  // [3, 6).
  location_t next = linemap_position_for_loc_and_offset(m_line_table, finish, 1);
  if (next == finish) {
    stop_supporting_fixits();
    return;
  }
  maybe_add_fixit(start, next, new_content);
}

// A hint must lie on one line of one file; a newline may only end a text
// inserted at the start of a line.
void rich_location::maybe_add_fixit(location_t start, location_t next_loc,
                                    const char *new_content) {
  // The first rejection already stops fix-its, so checking the second location then only returns
  // true.
  if (reject_impossible_fixit(start) || reject_impossible_fixit(next_loc))
    return;

  expanded_location exploc_start =
      linemap_client_expand_location_to_spelling_point(m_line_table, start, ASPECT_START);
  expanded_location exploc_next = linemap_client_expand_location_to_spelling_point(
      m_line_table, next_loc, ASPECT_START);
  // A column of 0 means the column is unknown, and a start column beyond the next column would
  // make the range inverted.
  if (exploc_start.file != exploc_next.file || exploc_start.line != exploc_next.line ||
      exploc_start.column > exploc_next.column || exploc_start.column == 0 ||
      exploc_next.column == 0) {
    stop_supporting_fixits();
    return;
  }

  if (const char *newline = strchr(new_content, '\n')) {
    // A newline is accepted only as the last character of an insertion at column 1: "#include
    // <x>\n" there passes, but "a\nb" fails because newline[1] is 'b'.
    if (start != next_loc || exploc_start.column != 1 || newline[1] != '\0') {
      stop_supporting_fixits();
      return;
    }
  }

  // Adjacent edits merge into one hint.
  fixit_hint *previous = get_last_fixit_hint();
  // A hint whose text ends with a newline is never extended, so text after an inserted line
  // becomes a hint of its own.
  if (previous && !previous->ends_with_newline_p() &&
      previous->maybe_append(start, next_loc, new_content))
    return;

  // The vector owns the new hint until the destructor or stop_supporting_fixits deletes it.
  m_fixit_hints.push(new fixit_hint(start, next_loc, new_content));
}
