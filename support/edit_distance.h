// Edit distances between strings and the closest-string search behind the
// "did you mean" suggestions.
#ifndef SUPPORT_EDIT_DISTANCE_H
#define SUPPORT_EDIT_DISTANCE_H

#include "support/vec.h"

#include <cstddef>

// In half units: an ordinary edit costs 2, a change of letter case 1.
typedef unsigned int edit_distance_t;

// Restricted Damerau-Levenshtein distance (adjacent transpositions count
// as one edit, but no substring is edited twice).
edit_distance_t get_edit_distance(const char *s, size_t len_s, const char *t,
                                  size_t len_t);
edit_distance_t get_edit_distance(const char *s, const char *t);

// The largest distance between strings of these lengths still worth
// suggesting.
edit_distance_t get_edit_distance_cutoff(size_t goal_len, size_t candidate_len);

// The candidate closest to goal when it is close enough to be meaningful,
// else null; an exact match is no suggestion either.
const char *find_closest_string(const char *goal, const vec<const char *> *candidates);

// A candidate list prepared for many searches: the same answers as
// find_closest_string over the list, without going through all of it each
// time. It points into the list's strings, which must outlive it.
struct closest_string_index;
closest_string_index *make_closest_string_index(const vec<const char *> *candidates);
const char *find_closest_string_in(const char *goal, const closest_string_index *index);
void free_closest_string_index(closest_string_index *index);

#endif
