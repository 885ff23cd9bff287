// The identifier string table: open addressing with double hashing, growth
// at three-quarters full, deletion by tombstones.
#include "preprocessor/symtab.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/region_arena.h"
#include "support/string_hash.h"

// Every lookup and every stored slot hash uses this value, so callers of ht_lookup_with_hash must
// pass the same function's result.
unsigned int ht_calc_hash(const unsigned char *str, size_t len) {
  return string_hash_bytes(0, str, len) + static_cast<unsigned int>(len);
}

// Large slot arrays are mappings with the huge-page hint: names land in
// them at random, so with small pages nearly every new name would touch a
// fresh page, and growth would touch the whole new array page by page.
static hashnode *alloc_slots(unsigned int count, bool *mapped) {
  return static_cast<hashnode *>(
      region_block_alloc(size_t(count) * sizeof(hashnode), mapped));
}

static unsigned int *alloc_hashes(unsigned int count, bool *mapped) {
  return static_cast<unsigned int *>(
      region_block_alloc(size_t(count) * sizeof(unsigned int), mapped));
}

// Slots loaded through ht_load without ownership are left to their owner.
static void free_owned_slots(ht *table) {
  if (table->owns_slots)
    region_block_free(table->slots, size_t(table->slot_count) * sizeof(hashnode),
                      table->slots_mapped);
}

// The hash array always belongs to the table, so it is freed unconditionally.
static void free_hashes(ht *table) {
  region_block_free(table->slot_hashes, size_t(table->slot_count) * sizeof(unsigned int),
                    table->hashes_mapped);
}

// ORDER sets a power-of-two slot count, which the masking in lookups needs: 14 gives 16384 slots.
ht *ht_create(unsigned int order) {
  unsigned int nslots = 1u << order;
  ht *table = static_cast<ht *>(xcalloc(1, sizeof(ht)));
  obstack_specify_allocation(&table->string_pool, 0, 0, xmalloc, free);
  table->slots = alloc_slots(nslots, &table->slots_mapped);
  table->slot_hashes = alloc_hashes(nslots, &table->hashes_mapped);
  table->slot_count = nslots;
  table->owns_slots = true;
  return table;
}

// Freeing the pool from its base releases every string it holds at once.
void ht_destroy(ht *table) {
  obstack_free(&table->string_pool, nullptr);
  free_owned_slots(table);
  free_hashes(table);
  free(table);
}

hashnode ht_lookup(ht *table, const unsigned char *str, size_t len,
                   ht_lookup_option insert) {
  return ht_lookup_with_hash(table, str, len, ht_calc_hash(str, len), insert);
}

// NODE is live and its slot holds SLOT_HASH.
static bool node_matches(hashnode node, unsigned int slot_hash, const unsigned char *str,
                         size_t len, unsigned int hash) {
  // Comparing the stored hash first avoids most memcmp calls.
  return slot_hash == hash && node->length == len && memcmp(node->chars, str, len) == 0;
}

// Doubles the array and reinserts live nodes by their stored hash; tombstones are dropped, so the
// new array has none.
static void ht_expand(ht *table) {
  unsigned int size = table->slot_count * 2;
  bool slots_mapped, hashes_mapped;
  hashnode *nentries = alloc_slots(size, &slots_mapped);
  unsigned int *nhashes = alloc_hashes(size, &hashes_mapped);
  unsigned int sizemask = size - 1;
  for (unsigned int i = 0; i < table->slot_count; i++) {
    hashnode node = table->slots[i];
    if (!node || node == HT_TOMBSTONE)
      continue;
    unsigned int hash = table->slot_hashes[i];
    // The same probe as lookup uses, with an odd stride that reaches every slot of a power-of-two
    // table: for size 16 and hash 35, the start is 3 and the stride is ((35 * 17) & 15) | 1 = 3.
    unsigned int index = hash & sizemask;
    if (nentries[index]) {
      unsigned int hash2 = ((hash * 17) & sizemask) | 1;
      do
        index = (index + hash2) & sizemask;
      while (nentries[index]);
    }
    nentries[index] = node;
    nhashes[index] = hash;
  }
  free_owned_slots(table);
  free_hashes(table);
  table->owns_slots = true;
  table->slots_mapped = slots_mapped;
  table->hashes_mapped = hashes_mapped;
  table->slots = nentries;
  table->slot_hashes = nhashes;
  table->slot_count = size;
}

// Probes until an empty slot; tombstones are passed over, but the first one seen is kept for reuse
// on insert.
hashnode ht_lookup_with_hash(ht *table, const unsigned char *str, size_t len,
                             unsigned int hash, ht_lookup_option insert) {
  unsigned int sizemask = table->slot_count - 1;
  unsigned int index = hash & sizemask;
  hashnode *deleted = nullptr;
  table->lookups++;

  hashnode node = table->slots[index];
  if (node) {
    if (node == HT_TOMBSTONE)
      deleted = &table->slots[index];
    else if (node_matches(node, table->slot_hashes[index], str, len, hash))
      return node;

    unsigned int hash2 = ((hash * 17) & sizemask) | 1;
    for (;;) {
      table->probes++;
      index = (index + hash2) & sizemask;
      node = table->slots[index];
      // Only an empty slot ends the search, and growth at three quarters full guarantees there is
      // one.
      if (!node)
        break;
      if (node == HT_TOMBSTONE) {
        if (!deleted)
          deleted = &table->slots[index];
      } else if (node_matches(node, table->slot_hashes[index], str, len, hash)) {
        return node;
      }
    }
  }

  if (insert == HT_NO_INSERT)
    return nullptr;

  // The name is known to be absent, because the probe reached an empty slot, so the first
  // tombstone can be reused.
  hashnode *slot = deleted ? deleted : &table->slots[index];
  node = table->make_node(table);
  *slot = node;
  table->slot_hashes[slot - table->slots] = hash;
  node->length = static_cast<unsigned int>(len);
  node->hash = hash;
  unsigned char *chars;
  // make_string supplies the storage when set, otherwise the string pool does; either way a NUL
  // follows the bytes.
  if (table->make_string) {
    chars = static_cast<unsigned char *>(table->make_string(len + 1));
    memcpy(chars, str, len);
    chars[len] = '\0';
  } else {
    chars = static_cast<unsigned char *>(obstack_copy0(&table->string_pool, str, len));
  }
  node->chars = chars;

  // Grows when the count reaches three quarters: with 16 slots, the 12th insertion doubles the
  // table to 32. The returned node stays valid, since expansion moves only slot pointers.
  if (++table->element_count * 4 >= table->slot_count * 3)
    ht_expand(table);
  return node;
}

// Visits in slot order and stops early when the callback returns 0.
void ht_forall(ht *table, ht_cb callback, const void *data) {
  for (unsigned int i = 0; i < table->slot_count; i++) {
    hashnode node = table->slots[i];
    if (node && node != HT_TOMBSTONE && callback(table->owner, node, data) == 0)
      break;
  }
}

// Tombstones each node the callback returns nonzero for; element_count is left unchanged.
void ht_purge(ht *table, ht_cb callback, const void *data) {
  for (unsigned int i = 0; i < table->slot_count; i++) {
    hashnode node = table->slots[i];
    if (node && node != HT_TOMBSTONE && callback(table->owner, node, data))
      table->slots[i] = HT_TOMBSTONE;
  }
}

// Takes over SLOTS and rebuilds the hash array from each node's stored hash, since no hash array
// is handed over; slot_count must be a power of two.
void ht_load(ht *table, hashnode *slots, unsigned int slot_count,
             unsigned int element_count, bool own) {
  free_owned_slots(table);
  free_hashes(table);
  table->slots = slots;
  table->slot_count = slot_count;
  table->element_count = element_count;
  table->owns_slots = own;
  // Slots handed over are heap memory, freed with free when owned.
  table->slots_mapped = false;
  table->slot_hashes = alloc_hashes(slot_count, &table->hashes_mapped);
  for (unsigned int i = 0; i < slot_count; i++) {
    hashnode node = slots[i];
    if (node && node != HT_TOMBSTONE)
      table->slot_hashes[i] = node->hash;
  }
}

// Newton's method. A variance of 0 (an empty table, names of one length) or
// the tiny negative that rounding can leave there has the root 0; starting
// the iteration from 0 would divide by zero.
static double approx_sqrt(double x) {
  if (x <= 0)
    return 0;
  double s = x, d;
  do {
    // Each step sets s to the mean of s and x/s, stopping once the change is within 0.0001.
    d = (s * s - x) / (2 * s);
    s -= d;
  } while (d > .0001 || d < -.0001);
  return s;
}

// Values below 10240 print as bytes, below 10485760 as kibibytes, and above that as mebibytes:
// 20000 prints as 19k.
static unsigned long scale(unsigned long x) {
  return x < 1024 * 10 ? x : (x < 1024 * 1024 * 10 ? x / 1024 : x / (1024 * 1024));
}
static char unit(unsigned long x) {
  return x < 1024 * 10 ? ' ' : (x < 1024 * 1024 * 10 ? 'k' : 'M');
}

void ht_dump_statistics(ht *table) {
  size_t nelts = 0, nids = 0, total_bytes = 0, longest = 0, deleted = 0;
  double sum_of_squares = 0;
  for (unsigned int i = 0; i < table->slot_count; i++) {
    hashnode node = table->slots[i];
    if (node == HT_TOMBSTONE) {
      deleted++;
    } else if (node) {
      size_t n = node->length;
      total_bytes += n;
      sum_of_squares += static_cast<double>(n) * n;
      if (n > longest)
        longest = n;
      nids++;
    }
  }
  // element_count can differ from the live count, since ht_purge does not lower it; both are
  // printed.
  nelts = table->element_count;

  fprintf(stderr, "\nString pool\n%-32s%lu\n",
          "entries:", static_cast<unsigned long>(nelts));
  fprintf(stderr, "%-32s%lu (%.2f%%)\n", "identifiers:", static_cast<unsigned long>(nids),
          nelts ? nids * 100.0 / nelts : 0.0);
  fprintf(stderr, "%-32s%lu\n", "slots:", static_cast<unsigned long>(table->slot_count));
  fprintf(stderr, "%-32s%lu\n", "deleted:", static_cast<unsigned long>(deleted));
  unsigned long total = total_bytes;
  if (table->make_string) {
    fprintf(stderr, "%-32s%lu%c\n", "GORSEL bytes:", scale(total), unit(total));
  } else {
    // Overhead is pool memory beyond the counted string bytes.
    unsigned long overhead = obstack_memory_used(&table->string_pool) - total;
    fprintf(stderr, "%-32s%lu%c (%lu%c overhead)\n", "obstack bytes:", scale(total),
            unit(total), scale(overhead), unit(overhead));
  }
  unsigned long headers =
      static_cast<unsigned long>(table->slot_count) * sizeof(hashnode);
  fprintf(stderr, "%-32s%lu%c\n", "table size:", scale(headers), unit(headers));

  double lookups = table->lookups;
  fprintf(stderr, "%-32s%.4f\n", "coll/search:", lookups ? table->probes / lookups : 0.0);
  fprintf(stderr, "%-32s%.4f\n", "ins/search:", lookups ? nelts / lookups : 0.0);
  double mean = nelts ? static_cast<double>(total_bytes) / nelts : 0.0;
  // The mean of squares minus the square of the mean: lengths 2 and 4 give 10 - 9 = 1, printed as
  // 3.00 bytes (+/- 1.00).
  double variance = nelts ? sum_of_squares / nelts - mean * mean : 0.0;
  fprintf(stderr, "%-32s%.2f bytes (+/- %.2f)\n", "avg. entry:", mean,
          approx_sqrt(variance));
  fprintf(stderr, "%-32s%lu\n", "longest entry:", static_cast<unsigned long>(longest));
}
