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

edit_distance_t get_edit_distance(const char *s, size_t len_s, const char *t,
                                  size_t len_t) {
  if (len_s == 0)
    return 2 * len_t;
  if (len_t == 0)
    return 2 * len_s;

  // Row i of the matrix holds the distances from each prefix of s to the
  // first i characters of t; a transposition looks two rows back.
  size_t width = len_s + 1;
  edit_distance_t *rows =
      static_cast<edit_distance_t *>(xmalloc(3 * width * sizeof(edit_distance_t)));
  edit_distance_t *two_ago = rows;
  edit_distance_t *one_ago = rows + width;
  edit_distance_t *next = rows + 2 * width;
  for (size_t j = 0; j < width; j++)
    one_ago[j] = 2 * j;

  for (size_t i = 0; i < len_t; i++) {
    next[0] = 2 * (i + 1);
    for (size_t j = 0; j < len_s; j++) {
      edit_distance_t cost;
      if (s[j] == t[i])
        cost = 0;
      else if (TOLOWER(s[j]) == TOLOWER(t[i]))
        cost = 1;
      else
        cost = 2;
      edit_distance_t best =
          std::min({next[j] + 2, one_ago[j + 1] + 2, one_ago[j] + cost});
      if (i > 0 && j > 0 && s[j] == t[i - 1] && s[j - 1] == t[i])
        best = std::min(best, two_ago[j - 1] + 2);
      next[j + 1] = best;
    }
    edit_distance_t *oldest = two_ago;
    two_ago = one_ago;
    one_ago = next;
    next = oldest;
  }

  edit_distance_t result = one_ago[len_s];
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

namespace {

bool ends_in_equals(const char *s, size_t len) { return len > 0 && s[len - 1] == '='; }

} // namespace

const char *find_closest_string(const char *goal, const vec<const char *> *candidates) {
  tolvar_assert(goal != nullptr);
  tolvar_assert(candidates != nullptr);
  size_t goal_len = strlen(goal);
  bool goal_takes_argument = ends_in_equals(goal, goal_len);

  edit_distance_t best_distance = UINT_MAX;
  const char *best = nullptr;
  size_t best_len = 0;
  for (const char *candidate : *candidates) {
    tolvar_assert(candidate != nullptr);
    size_t len = strlen(candidate);
    // The length difference alone needs that many edits (compared with
    // half units as it stands, which only makes the pruning gentler).
    size_t lower_bound = len > goal_len ? len - goal_len : goal_len - len;
    if (lower_bound >= best_distance ||
        lower_bound > get_edit_distance_cutoff(goal_len, len))
      continue;
    edit_distance_t distance = get_edit_distance(goal, goal_len, candidate, len);
    // On a tie, an option that takes an argument ("-foo=") is the likelier
    // meaning of a goal written without one.
    if (distance < best_distance ||
        (distance == best_distance && ends_in_equals(candidate, len) &&
         !goal_takes_argument)) {
      best_distance = distance;
      best = candidate;
      best_len = len;
    }
  }

  if (best == nullptr || best_distance == 0 ||
      best_distance > get_edit_distance_cutoff(goal_len, best_len))
    return nullptr;
  return best;
}
