// Open addressing with linear probing over a power-of-two slot array: the
// probes of one search mostly share a cache line.
#include "preprocessor/locations/adhoc_index.h"

#include <cstdlib>

#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/region_arena.h"

static uint32_t slot_count_for(uint32_t min_slots) {
  uint32_t count = 8;
  while (count < min_slots)
    count *= 2;
  return count;
}

// Large slot arrays are mappings with the huge-page hint: probes land at
// random, so with small pages nearly every probe of a large index would
// touch a page, and a fresh one at first.
static location_adhoc_slot *alloc_slots(uint32_t count, bool *mapped) {
  return static_cast<location_adhoc_slot *>(
      region_block_alloc(size_t(count) * sizeof(location_adhoc_slot), mapped));
}

static void free_slots(location_adhoc_slot *slots, uint32_t count, bool mapped) {
  region_block_free(slots, size_t(count) * sizeof(location_adhoc_slot), mapped);
}

location_adhoc_index *adhoc_index_create(uint32_t min_slots) {
  location_adhoc_index *index =
      static_cast<location_adhoc_index *>(xcalloc(1, sizeof(location_adhoc_index)));
  uint32_t count = slot_count_for(min_slots);
  index->slots = alloc_slots(count, &index->mapped);
  index->mask = count - 1;
  return index;
}

void adhoc_index_delete(location_adhoc_index *index) {
  if (!index)
    return;
  free_slots(index->slots, index->mask + 1, index->mapped);
  free(index);
}

uint32_t location_adhoc_hash(const location_adhoc_data &entry) {
  uint64_t h =
      ((uint64_t(entry.locus) << 32) | entry.src_range.start) * 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 29)) + ((uint64_t(entry.src_range.finish) << 32) | entry.discriminator);
  h *= 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 32)) + reinterpret_cast<uintptr_t>(entry.data);
  h *= 0x94d049bb133111ebull;
  return static_cast<uint32_t>(h >> 32);
}

// Doubles the slot array; the stored hashes place every slot again.
static void grow(location_adhoc_index *index) {
  uint32_t old_count = index->mask + 1;
  // The slot count stays within 32 bits.
  tolvar_assert(old_count < 0x80000000u);
  uint32_t count = old_count * 2;
  location_adhoc_slot *old = index->slots;
  bool old_mapped = index->mapped;
  location_adhoc_slot *slots = alloc_slots(count, &index->mapped);
  uint32_t mask = count - 1;
  for (uint32_t i = 0; i < old_count; i++) {
    if (!old[i].position)
      continue;
    uint32_t k = old[i].hash & mask;
    while (slots[k].position)
      k = (k + 1) & mask;
    slots[k] = old[i];
  }
  free_slots(old, old_count, old_mapped);
  index->slots = slots;
  index->mask = mask;
}

location_adhoc_slot *adhoc_index_find_slot(location_adhoc_index *index,
                                           const location_adhoc_data *data,
                                           const location_adhoc_data &entry,
                                           uint32_t hash) {
  if ((uint64_t(index->used) + 1) * 4 > (uint64_t(index->mask) + 1) * 3)
    grow(index);
  uint32_t mask = index->mask;
  for (uint32_t k = hash & mask;; k = (k + 1) & mask) {
    location_adhoc_slot *slot = &index->slots[k];
    if (!slot->position ||
        (slot->hash == hash && location_adhoc_same(data[slot->position - 1], entry)))
      return slot;
  }
}

void adhoc_index_fill(location_adhoc_index *index, location_adhoc_slot *slot,
                      uint32_t hash, uint32_t position) {
  if (!slot->position)
    index->used++;
  slot->hash = hash;
  slot->position = position + 1;
}
