// The pointer hash table, its prime table and the string and block hashes.
#include "support/hashtab.h"

#include "support/alloc.h"
#include "support/string_hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Binary search over the ascending primes for the first one not below n. For n = 100 it settles on
// index 4, the prime 127. For n = 7 it gives index 0, since equality does not move low. An n above
// the last prime leaves low at PRIME_TAB_SIZE.
unsigned int prime_tab_lower_bound(unsigned long n) {
  unsigned int low = 0;
  unsigned int high = PRIME_TAB_SIZE;
  while (low != high) {
    unsigned int mid = low + (high - low) / 2;
    if (n > prime_tab[mid].prime)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// Same search, but running past the end of the table is fatal, so every caller gets back a valid
// row index.
unsigned int higher_prime_index(unsigned long n) {
  unsigned int low = prime_tab_lower_bound(n);
  if (low == PRIME_TAB_SIZE) {
    fprintf(stderr, "Cannot find prime bigger than %lu\n", n);
    abort();
  }
  return low;
}

namespace {

// Jenkins' reversible mix of three 32-bit words.
inline void mix(hashval_t &a, hashval_t &b, hashval_t &c) {
  // clang-format off
  a -= b; a -= c; a ^= c >> 13;
  b -= c; b -= a; b ^= a << 8;
  c -= a; c -= b; c ^= b >> 13;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 16;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 3;
  b -= c; b -= a; b ^= a << 10;
  c -= a; c -= b; c ^= b >> 15;
  // clang-format on
}

// Little-endian word at p, whatever p's alignment.
inline hashval_t word_at(const unsigned char *p) {
  // Bytes are assembled low first, so bytes 01 02 03 04 give 0x04030201 whatever the host byte
  // order.
  return p[0] | (hashval_t)p[1] << 8 | (hashval_t)p[2] << 16 | (hashval_t)p[3] << 24;
}

// First probe index: hash mod the table's prime, computed with that row's multiplier and shift, so
// it lies in 0..size-1. It needs size_prime_index to match size.
hashval_t htab_mod_1(hashval_t hash, const htab *table) {
  const prime_ent &p = prime_tab[table->size_prime_index];
  return mul_mod(hash, p.prime, p.inv, p.shift);
}

// Probe step: 1 plus hash mod (prime - 2), so it lies in 1..prime-2 and is never zero. Because the
// size is prime, the step is coprime to it and the sequence reaches every slot before repeating.
// For prime 7 the step is 1 to 5.
hashval_t htab_mod_m2(hashval_t hash, const htab *table) {
  const prime_ent &p = prime_tab[table->size_prime_index];
  return 1 + mul_mod(hash, p.prime - 2, p.inv_m2, p.shift);
}

// The empty and deleted markers are the pointer values 0 and 1; every other value is a stored
// element.
bool live_entry(const void *entry) {
  return entry != HTAB_EMPTY_SLOT && entry != HTAB_DELETED_SLOT;
}

// The plain allocator is used when set, otherwise the one taking alloc_arg. Both are calloc-like,
// so new slots read as empty.
void **alloc_slots(htab_t table, size_t count) {
  if (table->alloc_f)
    return static_cast<void **>(table->alloc_f(count, sizeof(void *)));
  return static_cast<void **>(
      table->alloc_with_arg_f(table->alloc_arg, count, sizeof(void *)));
}

// When neither free callback is set, nothing is released.
void free_block(htab_t table, void *block) {
  if (table->free_f)
    table->free_f(block);
  else if (table->free_with_arg_f)
    table->free_with_arg_f(table->alloc_arg, block);
}

// The first empty slot on hash's probe sequence, for reinsertion into a
// fresh array where no slot can be deleted and no entry can be equal.
void **find_empty_slot_for_expand(htab_t table, hashval_t hash) {
  size_t size = table->size;
  size_t index = htab_mod_1(hash, table);
  void **slot = table->entries + index;
  if (*slot == HTAB_EMPTY_SLOT)
    return slot;
  // A deleted marker cannot occur in a freshly zeroed array, so meeting one aborts.
  if (*slot == HTAB_DELETED_SLOT)
    abort();
  size_t step = htab_mod_m2(hash, table);
  for (;;) {
    index += step;
    if (index >= size)
      index -= size;
    slot = table->entries + index;
    if (*slot == HTAB_EMPTY_SLOT)
      return slot;
    if (*slot == HTAB_DELETED_SLOT)
      abort();
  }
}

// Rehashes the live entries into a new array, growing a crowded table and
// shrinking a sparse one; returns 0, the table untouched, when the new
// array cannot be allocated.
int htab_expand(htab_t table) {
  void **old_entries = table->entries;
  size_t old_size = table->size;
  size_t live = htab_elements(table);
  unsigned int new_index = table->size_prime_index;
  size_t new_size = old_size;
  // The table grows when over half its slots are live. It shrinks when under one in eight are live
  // and it has more than 32 slots. Either way the new size is the smallest prime at least twice
  // the live count: size 61 with 40 live gives 127, and size 1021 with 100 live gives 251.
  // Otherwise the size stays the same and the rehash only sweeps out deleted markers.
  if (live * 2 > old_size || (live * 8 < old_size && old_size > 32)) {
    new_index = higher_prime_index(live * 2);
    new_size = prime_tab[new_index].prime;
  }
  void **new_entries = alloc_slots(table, new_size);
  if (new_entries == nullptr)
    return 0;
  // The new array, size and prime index are installed before reinsertion because the probe helpers
  // read them from the table. The counters are set here because find_empty_slot_for_expand never
  // updates them.
  table->entries = new_entries;
  table->size = new_size;
  table->size_prime_index = new_index;
  table->n_elements = live;
  table->n_deleted = 0;
  for (size_t i = 0; i < old_size; i++) {
    void *entry = old_entries[i];
    if (live_entry(entry))
      *find_empty_slot_for_expand(table, table->hash_f(entry)) = entry;
  }
  // The old array is released only after every live entry has moved.
  free_block(table, old_entries);
  return 1;
}

hashval_t hash_pointer(const void *p) {
  // The address is widened to 64 bits and its two halves seed a and b, so the high bits also reach
  // c through the mix.
  uint64_t v = (uintptr_t)p;
  hashval_t a = 0x9e3779b9 + (hashval_t)(v >> 32);
  hashval_t b = 0x9e3779b9 + (hashval_t)v;
  hashval_t c = 0x42135234;
  mix(a, b, c);
  return c;
}

int eq_pointer(const void *a, const void *b) { return a == b; }

} // namespace

// These are exposed as function pointers so callers can pass them straight to the create
// functions.
htab_hash_fn htab_hash_pointer = hash_pointer;
htab_eq_fn htab_eq_pointer = eq_pointer;

htab_t htab_create_typed_alloc(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                               htab_del_fn del_f, htab_alloc_fn alloc_tab_f,
                               htab_alloc_fn alloc_f, htab_free_fn free_f) {
  // The requested size is rounded up to a prime from the table, for example 100 becomes 127.
  unsigned int index = higher_prime_index(size);
  size = prime_tab[index].prime;
  // The record comes from alloc_tab_f and must come zeroed, which leaves the counters and the
  // with-arg callbacks at zero; the slots come from alloc_f.
  htab_t table = static_cast<htab_t>(alloc_tab_f(1, sizeof(htab)));
  if (table == nullptr)
    return nullptr;
  table->entries = static_cast<void **>(alloc_f(size, sizeof(void *)));
  if (table->entries == nullptr) {
    if (free_f)
      free_f(table);
    return nullptr;
  }
  table->size = size;
  table->size_prime_index = index;
  table->hash_f = hash_f;
  table->eq_f = eq_f;
  table->del_f = del_f;
  table->alloc_f = alloc_f;
  table->free_f = free_f;
  return table;
}

// One allocator serves both the record and the slots.
htab_t htab_create_alloc(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                         htab_del_fn del_f, htab_alloc_fn alloc_f, htab_free_fn free_f) {
  return htab_create_typed_alloc(size, hash_f, eq_f, del_f, alloc_f, alloc_f, free_f);
}

htab_t htab_create_alloc_ex(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                            htab_del_fn del_f, void *alloc_arg,
                            htab_alloc_with_arg_fn alloc_f,
                            htab_free_with_arg_fn free_f) {
  // Same construction as the typed variant, except every allocation and release passes alloc_arg
  // to its callback.
  unsigned int index = higher_prime_index(size);
  size = prime_tab[index].prime;
  htab_t table = static_cast<htab_t>(alloc_f(alloc_arg, 1, sizeof(htab)));
  if (table == nullptr)
    return nullptr;
  table->entries = static_cast<void **>(alloc_f(alloc_arg, size, sizeof(void *)));
  if (table->entries == nullptr) {
    if (free_f)
      free_f(alloc_arg, table);
    return nullptr;
  }
  table->size = size;
  table->size_prime_index = index;
  table->hash_f = hash_f;
  table->eq_f = eq_f;
  table->del_f = del_f;
  table->alloc_arg = alloc_arg;
  table->alloc_with_arg_f = alloc_f;
  table->free_with_arg_f = free_f;
  return table;
}

htab_t htab_create(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f, htab_del_fn del_f) {
  return htab_create_alloc(size, hash_f, eq_f, del_f, xcalloc, free);
}

htab_t htab_try_create(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                       htab_del_fn del_f) {
  // With calloc, running out of memory yields a null table instead of exiting.
  return htab_create_alloc(size, hash_f, eq_f, del_f, calloc, free);
}

void htab_set_functions_ex(htab_t table, htab_hash_fn hash_f, htab_eq_fn eq_f,
                           htab_del_fn del_f, void *alloc_arg,
                           htab_alloc_with_arg_fn alloc_f, htab_free_with_arg_fn free_f) {
  // Replaces the callbacks of an existing table but leaves alloc_f and free_f as they are; when
  // those are set, they still take precedence in alloc_slots and free_block.
  table->hash_f = hash_f;
  table->eq_f = eq_f;
  table->del_f = del_f;
  table->alloc_arg = alloc_arg;
  table->alloc_with_arg_f = alloc_f;
  table->free_with_arg_f = free_f;
}

void htab_delete(htab_t table) {
  // Each live entry is handed to del_f, then the slot array is released, then the record itself.
  if (table->del_f)
    for (size_t i = table->size; i-- > 0;)
      if (live_entry(table->entries[i]))
        table->del_f(table->entries[i]);
  free_block(table, table->entries);
  free_block(table, table);
}

void htab_empty(htab_t table) {
  if (table->del_f)
    for (size_t i = table->size; i-- > 0;)
      if (live_entry(table->entries[i]))
        table->del_f(table->entries[i]);
  // A very large array is given back rather than kept for a table that
  // may never fill again; when the small one cannot be had, the large one
  // is cleared as usual.
  void **small = nullptr;
  unsigned int small_index = 0;
  // The threshold is one megabyte of slots, which is over 131072 slots with 8-byte pointers. The
  // replacement is the smallest prime of at least 1024 bytes' worth of pointers, which is 251
  // slots with 8-byte pointers.
  if (table->size * sizeof(void *) > 1024 * 1024) {
    small_index = higher_prime_index(1024 / sizeof(void *));
    small = alloc_slots(table, prime_tab[small_index].prime);
  }
  if (small != nullptr) {
    free_block(table, table->entries);
    table->entries = small;
    table->size = prime_tab[small_index].prime;
    table->size_prime_index = small_index;
  } else {
    memset(table->entries, 0, table->size * sizeof(void *));
  }
  // Whichever array remains now holds only empty slots, so both counts restart at zero.
  table->n_elements = 0;
  table->n_deleted = 0;
}

void *htab_find_with_hash(htab_t table, const void *element, hashval_t hash) {
  table->searches++;
  size_t size = table->size;
  size_t index = htab_mod_1(hash, table);
  void *entry = table->entries[index];
  // An empty slot ends the search and is returned as the null result. Deleted slots are stepped
  // over, because a matching element may lie past one.
  if (entry == HTAB_EMPTY_SLOT ||
      (entry != HTAB_DELETED_SLOT && table->eq_f(entry, element)))
    return entry;
  size_t step = htab_mod_m2(hash, table);
  for (;;) {
    // Each probe after the first counts as a collision; htab_collisions reports the average.
    table->collisions++;
    index += step;
    if (index >= size)
      index -= size;
    entry = table->entries[index];
    if (entry == HTAB_EMPTY_SLOT ||
        (entry != HTAB_DELETED_SLOT && table->eq_f(entry, element)))
      return entry;
  }
}

void *htab_find(htab_t table, const void *element) {
  return htab_find_with_hash(table, element, table->hash_f(element));
}

void **htab_find_slot_with_hash(htab_t table, const void *element, hashval_t hash,
                                insert_option insert) {
  // Before inserting, the table is rehashed once live plus deleted slots reach three quarters of
  // the size, for example 10 of 13, since 39 <= 40. Because deleted slots count, heavy removal
  // also triggers a same-size rehash. If the rehash fails, the result is null.
  if (insert == FIND_OR_INSERT && table->size * 3 <= table->n_elements * 4 &&
      htab_expand(table) == 0)
    return nullptr;

  table->searches++;
  size_t size = table->size;
  size_t index = htab_mod_1(hash, table);
  size_t step = 0;
  // The first deleted slot passed is remembered so an insertion can reuse it. The search still
  // runs on to an empty slot, to rule out an equal entry further along.
  void **first_deleted = nullptr;
  for (;;) {
    void **slot = table->entries + index;
    void *entry = *slot;
    if (entry == HTAB_EMPTY_SLOT) {
      if (insert == FIND_ONLY)
        return nullptr;
      // When a deleted slot is reused, n_elements already counts it, so only n_deleted drops. The
      // slot is reset to empty so the caller sees a fresh slot.
      if (first_deleted != nullptr) {
        table->n_deleted--;
        *first_deleted = HTAB_EMPTY_SLOT;
        return first_deleted;
      }
      // For a brand-new slot, n_elements already counts it, so the caller must store a non-marker
      // element there.
      table->n_elements++;
      return slot;
    }
    if (entry == HTAB_DELETED_SLOT) {
      if (first_deleted == nullptr)
        first_deleted = slot;
    } else if (table->eq_f(entry, element)) {
      return slot;
    }
    // The step is computed only when the first slot does not settle the search.
    if (step == 0)
      step = htab_mod_m2(hash, table);
    table->collisions++;
    index += step;
    if (index >= size)
      index -= size;
  }
}

void **htab_find_slot(htab_t table, const void *element, insert_option insert) {
  return htab_find_slot_with_hash(table, element, table->hash_f(element), insert);
}

void htab_remove_elt_with_hash(htab_t table, const void *element, hashval_t hash) {
  // FIND_ONLY is used, so removal never resizes the table, and an absent element is silently
  // ignored.
  void **slot = htab_find_slot_with_hash(table, element, hash, FIND_ONLY);
  if (slot == nullptr)
    return;
  if (table->del_f)
    table->del_f(*slot);
  *slot = HTAB_DELETED_SLOT;
  // The slot becomes a deleted marker rather than empty, so probe chains through it stay intact.
  // n_elements keeps counting it until the next rehash.
  table->n_deleted++;
}

void htab_remove_elt(htab_t table, const void *element) {
  htab_remove_elt_with_hash(table, element, table->hash_f(element));
}

void htab_clear_slot(htab_t table, void **slot) {
  // Aborts unless slot points into this table's array and holds a live entry.
  if (slot < table->entries || slot >= table->entries + table->size || !live_entry(*slot))
    abort();
  if (table->del_f)
    table->del_f(*slot);
  *slot = HTAB_DELETED_SLOT;
  table->n_deleted++;
}

void htab_traverse_noresize(htab_t table, htab_trav_fn callback, void *info) {
  void **slot = table->entries;
  void **limit = slot + table->size;
  // The callback receives the slot address, so it may read or replace the entry; a zero return
  // ends the walk early.
  for (; slot < limit; slot++)
    if (live_entry(*slot) && !callback(slot, info))
      break;
}

void htab_traverse(htab_t table, htab_trav_fn callback, void *info) {
  size_t live = htab_elements(table);
  // A table of more than 32 slots with fewer than one live entry per eight slots is rehashed
  // first. If that fails, the walk proceeds over the old array.
  if (table->size > 32 && table->size > 8 * live)
    htab_expand(table);
  htab_traverse_noresize(table, callback, info);
}

size_t htab_size(htab_t table) { return table->size; }

// Deleted markers are included in n_elements, so they are subtracted here.
size_t htab_elements(htab_t table) { return table->n_elements - table->n_deleted; }

double htab_collisions(htab_t table) {
  // Guards the division when nothing has been searched; otherwise the result is the mean number of
  // extra probes per search.
  if (table->searches == 0)
    return 0.0;
  return (double)table->collisions / table->searches;
}

hashval_t htab_hash_string(const void *s) {
  return string_hash(static_cast<const char *>(s));
}

int htab_eq_string(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

hashval_t iterative_hash(const void *data, size_t length, hashval_t initval) {
  const unsigned char *k = static_cast<const unsigned char *>(data);
  hashval_t a = 0x9e3779b9;
  hashval_t b = 0x9e3779b9;
  hashval_t c = initval;
  size_t len = length;
  // Whole 12-byte blocks are folded in three words at a time, and the remaining 0 to 11 bytes go
  // through the switch. For length 5 the loop is skipped, c gains 5, b gains byte 4 and a gains
  // bytes 0 to 3.
  while (len >= 12) {
    a += word_at(k);
    b += word_at(k + 4);
    c += word_at(k + 8);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += (hashval_t)length;
  // c's low byte carries the length, so the tail starts at its second byte.
  // clang-format off
  switch (len) {
  case 11: c += (hashval_t)k[10] << 24; [[fallthrough]];
  case 10: c += (hashval_t)k[9] << 16; [[fallthrough]];
  case 9: c += (hashval_t)k[8] << 8; [[fallthrough]];
  case 8: b += (hashval_t)k[7] << 24; [[fallthrough]];
  case 7: b += (hashval_t)k[6] << 16; [[fallthrough]];
  case 6: b += (hashval_t)k[5] << 8; [[fallthrough]];
  case 5: b += k[4]; [[fallthrough]];
  case 4: a += (hashval_t)k[3] << 24; [[fallthrough]];
  case 3: a += (hashval_t)k[2] << 16; [[fallthrough]];
  case 2: a += (hashval_t)k[1] << 8; [[fallthrough]];
  case 1: a += k[0]; break;
  default: break;
  }
  // clang-format on
  mix(a, b, c);
  // For length 0 only the initial a and b and initval are mixed, so the result still depends on
  // initval.
  return c;
}
