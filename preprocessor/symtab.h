// The identifier string table: every name entered once, compared by address.
#ifndef PREPROCESSOR_SYMTAB_H
#define PREPROCESSOR_SYMTAB_H

#include <cstddef>

#include "support/obstack.h"

struct cpp_reader;

struct ht_identifier {
  const unsigned char *chars;
  unsigned int length;
  unsigned int hash;
};

typedef ht_identifier *hashnode;

enum ht_lookup_option { HT_NO_INSERT = 0, HT_ALLOC = 1 };

struct ht {
  obstack string_pool;
  hashnode *slots;
  // Each live slot's node hash, kept beside the slots so that probing and
  // growth read no node; meaningless for empty slots and tombstones.
  // Always the table's own.
  unsigned int *slot_hashes;
  hashnode (*make_node)(ht *table);
  void *(*make_string)(size_t size);
  unsigned int slot_count;
  unsigned int element_count;
  unsigned int lookups;
  unsigned int probes;
  cpp_reader *owner;
  bool owns_slots;
  // Whether the owned slots, and the slot hashes, are mappings of their own
  // rather than heap memory.
  bool slots_mapped;
  bool hashes_mapped;
};

// A deleted slot.
#define HT_TOMBSTONE (reinterpret_cast<hashnode>(~static_cast<uintptr_t>(0)))

typedef int (*ht_cb)(cpp_reader *owner, hashnode node, const void *data);

// hash = hash * 67 + (c - 113) over the bytes, then plus the length.
unsigned int ht_calc_hash(const unsigned char *str, size_t len);

ht *ht_create(unsigned int order);
void ht_destroy(ht *table);
hashnode ht_lookup(ht *table, const unsigned char *str, size_t len,
                   ht_lookup_option insert);
hashnode ht_lookup_with_hash(ht *table, const unsigned char *str, size_t len,
                             unsigned int hash, ht_lookup_option insert);
// Stops at the first callback that returns 0.
void ht_forall(ht *table, ht_cb callback, const void *data);
// Deletes the nodes for which the callback returns non-zero.
void ht_purge(ht *table, ht_cb callback, const void *data);
// Takes SLOTS as the slot array; the slot hashes are read from its nodes.
void ht_load(ht *table, hashnode *slots, unsigned int slot_count,
             unsigned int element_count, bool own);
// The report on standard error.
void ht_dump_statistics(ht *table);

#endif
