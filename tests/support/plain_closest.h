// The edit distance and the closest-string search computed the plain way,
// over the whole matrix and every candidate, to check the library's pruned
// search against.
#ifndef TESTS_SUPPORT_PLAIN_CLOSEST_H
#define TESTS_SUPPORT_PLAIN_CLOSEST_H

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "support/edit_distance.h"
#include "support/safe_ctype.h"

// The textbook recurrence over the whole matrix, for comparison.
inline edit_distance_t full_matrix_distance(const std::string &s, const std::string &t) {
  size_t w = s.size() + 1;
  // One matrix for every call: the plain search asks thousands of times.
  static std::vector<edit_distance_t> d;
  d.resize((t.size() + 1) * w);
  for (size_t j = 0; j <= s.size(); j++)
    d[j] = 2 * j;
  for (size_t i = 1; i <= t.size(); i++) {
    d[i * w] = 2 * i;
    for (size_t j = 1; j <= s.size(); j++) {
      edit_distance_t cost = s[j - 1] == t[i - 1]                     ? 0
                             : TOLOWER(s[j - 1]) == TOLOWER(t[i - 1]) ? 1
                                                                      : 2;
      edit_distance_t best = std::min(d[(i - 1) * w + j], d[i * w + j - 1]) + 2;
      best = std::min(best, d[(i - 1) * w + j - 1] + cost);
      if (i > 1 && j > 1 && s[j - 1] == t[i - 2] && s[j - 2] == t[i - 1])
        best = std::min(best, d[(i - 2) * w + j - 2] + 2);
      d[i * w + j] = best;
    }
  }
  return d[t.size() * w + s.size()];
}

// The search as plainly stated: every candidate that passes the length
// test is measured over the whole matrix.
inline const char *plain_closest(const std::string &goal,
                                 const std::vector<std::string> &list) {
  bool goal_takes_argument = !goal.empty() && goal.back() == '=';
  edit_distance_t best_distance = UINT_MAX;
  const std::string *best = nullptr;
  for (const std::string &candidate : list) {
    size_t lower_bound = candidate.size() > goal.size() ? candidate.size() - goal.size()
                                                        : goal.size() - candidate.size();
    if (lower_bound >= best_distance ||
        lower_bound > get_edit_distance_cutoff(goal.size(), candidate.size()))
      continue;
    edit_distance_t distance = full_matrix_distance(goal, candidate);
    if (distance < best_distance || (distance == best_distance && !candidate.empty() &&
                                     candidate.back() == '=' && !goal_takes_argument)) {
      best_distance = distance;
      best = &candidate;
    }
  }
  if (best == nullptr || best_distance == 0 ||
      best_distance > get_edit_distance_cutoff(goal.size(), best->size()))
    return nullptr;
  return best->c_str();
}

#endif
