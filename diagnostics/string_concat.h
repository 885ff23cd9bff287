// The locations of adjacent string literals that were joined into one, for
// finding a character's location inside the joined literal.
#ifndef DIAGNOSTICS_STRING_CONCAT_H
#define DIAGNOSTICS_STRING_CONCAT_H

#include "preprocessor/locations/line_map.h"
#include "support/hash_map.h"
#include "support/hash_traits.h"

struct string_concat {
  int m_num;
  location_t *m_locs; // owned
};

class string_concat_db {
public:
  string_concat_db();
  ~string_concat_db();
  string_concat_db(const string_concat_db &) = delete;
  string_concat_db &operator=(const string_concat_db &) = delete;

  // Keeps a copy of the NUM (at least 2) locations under the first one's
  // key; a later record for the same key replaces it.
  void record_string_concatenation(int num, location_t *locs);
  bool get_string_concatenation(location_t loc, int *out_num, location_t **out_locs);

  // The start of the range of the location's spelling location.
  static location_t get_key_loc(location_t loc);

private:
  hash_map<location_t, string_concat *,
           int_hash<location_t, NO_LOCATION, PREDEFINED_LOCATION>>
      m_table;
};

#endif
