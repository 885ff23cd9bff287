// The ad-hoc table's index: finds an entry's position in the entry array
// by its value. A slot keeps the entry's hash beside its position, so a
// probe reads no entry unless the hashes agree, and growth moves slots
// without reading entries at all.
#ifndef PREPROCESSOR_ADHOC_INDEX_H
#define PREPROCESSOR_ADHOC_INDEX_H

#include <cstdint>

#include "preprocessor/locations/line_map.h"

struct location_adhoc_slot {
  uint32_t hash;
  // The entry's position + 1; 0 marks an empty slot.
  uint32_t position;
};

struct location_adhoc_index {
  location_adhoc_slot *slots;
  // Slot count - 1; the count is a power of two.
  uint32_t mask;
  uint32_t used;
  // Whether the slots are a mapping of their own rather than heap memory.
  bool mapped;
};

// An index of at least MIN_SLOTS empty slots.
location_adhoc_index *adhoc_index_create(uint32_t min_slots);
void adhoc_index_delete(location_adhoc_index *index);

// Mixes every field: sums of nearby locations would collide in bulk.
uint32_t location_adhoc_hash(const location_adhoc_data &entry);

inline bool location_adhoc_same(const location_adhoc_data &a,
                                const location_adhoc_data &b) {
  return a.locus == b.locus && a.src_range.start == b.src_range.start &&
         a.src_range.finish == b.src_range.finish && a.data == b.data &&
         a.discriminator == b.discriminator;
}

// The slot holding an entry of DATA equal to ENTRY (HASH is its hash), or
// else the empty slot where it belongs. The index grows first when one more
// entry would fill it past three quarters, so the empty slot can be taken
// with adhoc_index_fill.
location_adhoc_slot *adhoc_index_find_slot(location_adhoc_index *index,
                                           const location_adhoc_data *data,
                                           const location_adhoc_data &entry,
                                           uint32_t hash);
// Records POSITION in SLOT (empty or not) for an entry of hash HASH.
void adhoc_index_fill(location_adhoc_index *index, location_adhoc_slot *slot,
                      uint32_t hash, uint32_t position);

#endif
