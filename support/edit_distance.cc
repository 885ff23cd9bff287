// Edit distance over three rows of the dynamic-programming matrix, and the
// search for the closest candidate.
#include "support/edit_distance.h"

#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Above any distance the search can ask about, with room to add to it.
constexpr edit_distance_t beyond = UINT_MAX / 4;

size_t gap(size_t a, size_t b) { return a > b ? a - b : b - a; }

// The distance from s to t when it is at most LIMIT, else some value above
// LIMIT. ROWS holds 3 x (len_s + 1) cells. Row r holds the distances from
// each prefix of s to the first r characters of t. A cell from which no
// path can end within the limit is never computed: every edit that changes
// the offset between the two strings costs 2, both on the way to the cell
// and from it to the end.
edit_distance_t bounded_distance(const char *s, size_t len_s, const char *t, size_t len_t,
                                 edit_distance_t limit, edit_distance_t *rows) {
  if (len_s == 0)
    return 2 * len_t;
  if (len_t == 0)
    return 2 * len_s;
  limit = std::min<edit_distance_t>(limit, 2 * std::max(len_s, len_t));
  ptrdiff_t delta = ptrdiff_t(len_s) - ptrdiff_t(len_t);
  ptrdiff_t steps = limit / 2;
  if (std::abs(delta) > steps)
    return limit + 1;
  // Row r spans the columns r + lo .. r + hi.
  ptrdiff_t slack = (steps - std::abs(delta)) / 2;
  ptrdiff_t lo = std::min<ptrdiff_t>(0, delta) - slack;
  ptrdiff_t hi = std::max<ptrdiff_t>(0, delta) + slack;
  ptrdiff_t last = ptrdiff_t(len_s);

  size_t width = len_s + 1;
  edit_distance_t *two_ago = rows;
  edit_distance_t *one_ago = rows + width;
  edit_distance_t *next = rows + 2 * width;
  ptrdiff_t end = std::min(last, hi);
  for (ptrdiff_t c = 0; c <= end; c++)
    one_ago[c] = 2 * c;
  if (end < last)
    one_ago[end + 1] = beyond;

  for (ptrdiff_t r = 1; r <= ptrdiff_t(len_t); r++) {
    char tc = t[r - 1];
    ptrdiff_t start = std::max<ptrdiff_t>(0, r + lo);
    end = std::min(last, r + hi);
    // The least any path through this row can cost in the end. A
    // transposition skips the row, but never for less than the
    // substitution beside it, which does not.
    edit_distance_t floor = beyond;
    if (start == 0) {
      next[0] = 2 * r;
      floor = next[0] + 2 * gap(len_s, len_t - r);
      start = 1;
    } else {
      next[start - 1] = beyond;
    }
    for (ptrdiff_t c = start; c <= end; c++) {
      char sc = s[c - 1];
      edit_distance_t cost = sc == tc ? 0 : TOLOWER(sc) == TOLOWER(tc) ? 1 : 2;
      edit_distance_t best =
          std::min({next[c - 1] + 2, one_ago[c] + 2, one_ago[c - 1] + cost});
      if (r > 1 && c > 1 && sc == t[r - 2] && s[c - 2] == tc)
        best = std::min(best, two_ago[c - 2] + 2);
      next[c] = best;
      floor = std::min<edit_distance_t>(floor, best + 2 * gap(len_s - c, len_t - r));
    }
    if (end < last)
      next[end + 1] = beyond;
    if (floor > limit)
      return limit + 1;
    edit_distance_t *oldest = two_ago;
    two_ago = one_ago;
    one_ago = next;
    next = oldest;
  }
  return one_ago[len_s];
}

bool ends_in_equals(const char *s, size_t len) { return len > 0 && s[len - 1] == '='; }

// Letters are counted in classes, case folded, for a cheap lower bound on
// distances (letters sharing a class only make the bound weaker).
constexpr int letter_classes = 32;

int letter_class(unsigned char c) {
  c = TOLOWER(c);
  if (c >= 'a' && c <= 'z')
    return c - 'a';
  if (c >= '0' && c <= '9')
    return 26 + (c & 1);
  return c == '-' ? 28 : c == '=' ? 29 : c == '_' ? 30 : 31;
}

// Counts of TEXT's letters by class; false when a count does not fit.
bool count_letters(const char *text, size_t len, unsigned char *counts) {
  memset(counts, 0, letter_classes);
  bool fit = true;
  for (size_t i = 0; i < len; i++) {
    unsigned char &count = counts[letter_class(text[i])];
    fit = fit && count < UCHAR_MAX;
    count++;
  }
  return fit;
}

} // namespace

// One candidate of an index, with what the search needs to know of it.
struct indexed_candidate {
  const char *text;
  size_t len;
  // Its place in the list the index was made from.
  size_t position;
  unsigned char letters[letter_classes];
  bool letters_counted;
};

// The candidates by length, those of one length in list order.
struct closest_string_index {
  size_t count;
  indexed_candidate *entries;
};

namespace {

// What one search measures with.
struct goal_measure {
  const char *text;
  size_t len;
  unsigned char letters[letter_classes];
  bool letters_counted;
  // The rows of the matrix, for every candidate in turn.
  edit_distance_t *rows;
};

// Every letter one string has and the other lacks needs an edit of its own.
// Far cheaper than the matrix, and it rejects nearly every candidate that
// is not close.
edit_distance_t letter_bound(const goal_measure &g, const indexed_candidate &c) {
  if (!g.letters_counted || !c.letters_counted)
    return 0;
  unsigned missing = 0;
  for (int k = 0; k < letter_classes; k++) {
    // Kept to bytes, so that the loop runs on vectors.
    unsigned char lacked = g.letters[k] > c.letters[k] ? g.letters[k] - c.letters[k] : 0;
    missing += lacked;
  }
  // The candidate's extra letters are as many, plus its extra length.
  size_t extra = c.len > g.len ? missing + (c.len - g.len) : missing;
  return edit_distance_t(2 * std::max<size_t>(missing, extra));
}

// The distance from the goal to C when it is at most LIMIT, else some
// value above LIMIT.
edit_distance_t measure(const goal_measure &g, const indexed_candidate &c,
                        edit_distance_t limit) {
  if (2 * gap(c.len, g.len) > limit || letter_bound(g, c) > limit)
    return limit + 1;
  return bounded_distance(g.text, g.len, c.text, c.len, limit, g.rows);
}

// Calls VISIT(candidate, its cutoff) for every candidate that is within
// its cutoff by length, and whose length difference alone keeps it within
// REACH and, with OWN_CUTOFF, within its own cutoff too.
template <typename Visit>
void for_each_within(const closest_string_index *index, size_t goal_len,
                     edit_distance_t reach, bool own_cutoff, Visit visit) {
  // No shorter candidate has a larger cutoff than an empty one.
  size_t shorter =
      (own_cutoff ? std::min(reach, get_edit_distance_cutoff(goal_len, 0)) : reach) / 2;
  const indexed_candidate *entry = index->entries;
  const indexed_candidate *end = entry + index->count;
  entry = std::lower_bound(
      entry, end, goal_len > shorter ? goal_len - shorter : 0,
      [](const indexed_candidate &c, size_t len) { return c.len < len; });
  for (; entry != end; entry++) {
    edit_distance_t cutoff = get_edit_distance_cutoff(goal_len, entry->len);
    size_t difference = gap(entry->len, goal_len);
    if (2 * difference > (own_cutoff ? std::min(reach, cutoff) : reach)) {
      // Past one character longer, the cutoff grows slower than the
      // length difference: no longer candidate is within reach either.
      if (entry->len > goal_len + 1)
        break;
      continue;
    }
    if (difference <= cutoff)
      visit(*entry, cutoff);
  }
}

// The least distance of a candidate within its own cutoff, or beyond when
// there is none. Close candidates are looked for first, under small
// limits, so that the limit for the rest is small.
edit_distance_t least_within_cutoff(const goal_measure &g,
                                    const closest_string_index *index) {
  static const edit_distance_t limits[] = {4, 8, beyond};
  edit_distance_t least = beyond;
  edit_distance_t done = 0;
  for (edit_distance_t step : limits) {
    for_each_within(index, g.len, step, true,
                    [&](const indexed_candidate &c, edit_distance_t cutoff) {
                      // Settled under an earlier, larger limit.
                      if (cutoff <= done || least == 0)
                        return;
                      edit_distance_t limit = std::min({cutoff, step, least - 1});
                      edit_distance_t distance = measure(g, c, limit);
                      if (distance <= limit)
                        least = distance;
                    });
    if (least != beyond)
      return least;
    done = step;
  }
  return least;
}

} // namespace

edit_distance_t get_edit_distance(const char *s, size_t len_s, const char *t,
                                  size_t len_t) {
  edit_distance_t *rows =
      static_cast<edit_distance_t *>(xmalloc(3 * (len_s + 1) * sizeof(edit_distance_t)));
  edit_distance_t result = bounded_distance(s, len_s, t, len_t, beyond, rows);
  free(rows);
  return result;
}

edit_distance_t get_edit_distance(const char *s, const char *t) {
  return get_edit_distance(s, strlen(s), t, strlen(t));
}

edit_distance_t get_edit_distance_cutoff(size_t goal_len, size_t candidate_len) {
  size_t max_len = std::max(goal_len, candidate_len);
  size_t min_len = std::min(goal_len, candidate_len);
  // Any one-character string is one edit from any other.
  if (max_len <= 1)
    return 0;
  // Same length or one apart: roughly one edit per three characters.
  if (max_len - min_len <= 1)
    return 2 * std::max<size_t>(max_len / 3, 1);
  // A length change already costs edits; allow a little more.
  return (2 * (max_len + 2)) / 3;
}

closest_string_index *make_closest_string_index(const vec<const char *> *candidates) {
  tolvar_assert(candidates != nullptr);
  size_t count = candidates->length();
  // Sorted by length, counting: those of one length stay in list order.
  size_t longest = 0;
  for (const char *candidate : *candidates) {
    tolvar_assert(candidate != nullptr);
    longest = std::max(longest, strlen(candidate));
  }
  size_t *first = static_cast<size_t *>(xcalloc(longest + 2, sizeof(size_t)));
  for (const char *candidate : *candidates)
    first[strlen(candidate) + 1]++;
  for (size_t len = 1; len <= longest + 1; len++)
    first[len] += first[len - 1];

  closest_string_index *index =
      static_cast<closest_string_index *>(xmalloc(sizeof(closest_string_index)));
  index->count = count;
  index->entries =
      static_cast<indexed_candidate *>(xmalloc((count + 1) * sizeof(indexed_candidate)));
  for (size_t position = 0; position < count; position++) {
    const char *text = (*candidates)[position];
    size_t len = strlen(text);
    indexed_candidate &entry = index->entries[first[len]++];
    entry.text = text;
    entry.len = len;
    entry.position = position;
    entry.letters_counted = count_letters(text, len, entry.letters);
  }
  free(first);
  return index;
}

void free_closest_string_index(closest_string_index *index) {
  if (index == nullptr)
    return;
  free(index->entries);
  free(index);
}

// Scanning the candidates in list order and keeping the best so far (a
// smaller distance replaces it; an equal one ending in '=' does too, unless
// the goal ends in '=') keeps the first candidate at the least distance D,
// or the last one at D that ends in '='; it is the answer when D is within
// its own cutoff. (Skipping a candidate whose length difference alone is at
// least the best distance changes nothing: its distance is twice that.) So
// an answer needs a candidate within its own cutoff: the least such
// distance M is found first, then a look at every candidate under the
// limit M tells whether any is closer still (then there is no answer) and
// which one at M that scan would keep.
const char *find_closest_string_in(const char *goal, const closest_string_index *index) {
  tolvar_assert(goal != nullptr);
  tolvar_assert(index != nullptr);
  goal_measure g;
  g.text = goal;
  g.len = strlen(goal);
  g.letters_counted = count_letters(goal, g.len, g.letters);
  g.rows =
      static_cast<edit_distance_t *>(xmalloc(3 * (g.len + 1) * sizeof(edit_distance_t)));

  const indexed_candidate *best = nullptr;
  edit_distance_t least = least_within_cutoff(g, index);
  if (least != 0 && least != beyond) {
    const indexed_candidate *first = nullptr;
    const indexed_candidate *last_taking_argument = nullptr;
    bool closer = false;
    for_each_within(index, g.len, least, false,
                    [&](const indexed_candidate &c, edit_distance_t) {
                      if (closer)
                        return;
                      edit_distance_t distance = measure(g, c, least);
                      closer = distance < least;
                      if (distance != least)
                        return;
                      if (first == nullptr || c.position < first->position)
                        first = &c;
                      if (ends_in_equals(c.text, c.len) &&
                          (last_taking_argument == nullptr ||
                           c.position > last_taking_argument->position))
                        last_taking_argument = &c;
                    });
    // On a tie, an option that takes an argument ("-foo=") is the likelier
    // meaning of a goal written without one.
    if (!closer)
      best = last_taking_argument && !ends_in_equals(g.text, g.len) ? last_taking_argument
                                                                    : first;
    if (best != nullptr && least > get_edit_distance_cutoff(g.len, best->len))
      best = nullptr;
  }
  free(g.rows);
  return best != nullptr ? best->text : nullptr;
}

const char *find_closest_string(const char *goal, const vec<const char *> *candidates) {
  tolvar_assert(goal != nullptr);
  tolvar_assert(candidates != nullptr);
  for (const char *candidate : *candidates)
    tolvar_assert(candidate != nullptr);
  closest_string_index *index = make_closest_string_index(candidates);
  const char *result = find_closest_string_in(goal, index);
  free_closest_string_index(index);
  return result;
}
