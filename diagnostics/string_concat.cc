// The database of joined string literals, keyed by where each begins.
#include "diagnostics/string_concat.h"

#include <cstring>

#include "diagnostics/source_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// The locations come from xmalloc and the record from new, so each is released with its matching
// call.
static void free_concat(string_concat *concat) {
  free(concat->m_locs);
  delete concat;
}

string_concat_db::string_concat_db() : m_table(64) {}

string_concat_db::~string_concat_db() {
  // Every record still in the table is freed here.
  for (auto entry : m_table)
    free_concat(entry.second);
}

// Macro expansions are first resolved to where the literal is spelled, so a use inside an
// expansion and the literal itself give the same key.
location_t string_concat_db::get_key_loc(location_t loc) {
  loc = linemap_resolve_location(line_table, loc, RESOLVE_TO_SPELLING, nullptr);
  return get_range_from_loc(line_table, loc).start;
}

void string_concat_db::record_string_concatenation(int num, location_t *locs) {
  tolvar_assert(num > 1);
  tolvar_assert(locs);
  // The key comes from the first literal only, so a lookup by any later literal's location finds
  // nothing.
  location_t key = get_key_loc(locs[0]);
  // Reserved locations are no keys: 0 and 1 mark empty and deleted slots.
  if (key < RESERVED_LOCATIONS)
    return;
  string_concat *concat = new string_concat;
  concat->m_num = num;
  concat->m_locs = static_cast<location_t *>(xmalloc(num * sizeof(location_t)));
  memcpy(concat->m_locs, locs, num * sizeof(location_t));
  bool existed = false;
  // get_or_insert gives a reference to the slot. A record already there is freed before being
  // overwritten.
  string_concat *&slot = m_table.get_or_insert(key, &existed);
  if (existed)
    free_concat(slot);
  slot = concat;
}

bool string_concat_db::get_string_concatenation(location_t loc, int *out_num,
                                                location_t **out_locs) {
  tolvar_assert(out_num);
  tolvar_assert(out_locs);
  location_t key = get_key_loc(loc);
  if (key < RESERVED_LOCATIONS)
    return false;
  string_concat **concat = m_table.get(key);
  if (!concat)
    return false;
  *out_num = (*concat)->m_num;
  *out_locs = (*concat)->m_locs;
  return true;
}
