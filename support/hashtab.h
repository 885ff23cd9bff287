// Open-addressing hash table of opaque pointers, double hashing over prime sizes.
#ifndef SUPPORT_HASHTAB_H
#define SUPPORT_HASHTAB_H

#include <cstddef>
#include <cstdint>

typedef unsigned int hashval_t;

typedef hashval_t (*htab_hash_fn)(const void *);
typedef int (*htab_eq_fn)(const void *, const void *);
typedef void (*htab_del_fn)(void *);
// Called with the slot address; returning 0 stops the walk.
typedef int (*htab_trav_fn)(void **, void *);
// Allocators are calloc-like: the record and the slots must come zeroed.
typedef void *(*htab_alloc_fn)(size_t count, size_t size);
typedef void (*htab_free_fn)(void *);
typedef void *(*htab_alloc_with_arg_fn)(void *arg, size_t count, size_t size);
typedef void (*htab_free_with_arg_fn)(void *arg, void *block);

#define HTAB_EMPTY_SLOT ((void *)0)
#define HTAB_DELETED_SLOT ((void *)1)

enum insert_option { FIND_ONLY = 0, FIND_OR_INSERT = 1 };

struct htab {
  htab_hash_fn hash_f;
  htab_eq_fn eq_f;
  htab_del_fn del_f;
  void **entries;
  size_t size;
  // Live plus deleted slots: both lengthen probe sequences.
  size_t n_elements;
  size_t n_deleted;
  uint32_t searches;
  uint32_t collisions;
  htab_alloc_fn alloc_f;
  htab_free_fn free_f;
  void *alloc_arg;
  htab_alloc_with_arg_fn alloc_with_arg_f;
  htab_free_with_arg_fn free_with_arg_f;
  uint32_t size_prime_index;
};
typedef htab *htab_t;

// One row of the prime table: the prime and the magic numbers that turn
// x mod prime and x mod (prime - 2) into a multiplication and shifts.
struct prime_ent {
  hashval_t prime;
  hashval_t inv;
  hashval_t inv_m2;
  hashval_t shift;
};
enum { PRIME_TAB_SIZE = 30 };
extern const prime_ent prime_tab[PRIME_TAB_SIZE];

// x mod y, where inv and shift are y's magic numbers.
inline hashval_t mul_mod(hashval_t x, hashval_t y, hashval_t inv, int shift) {
  hashval_t t1 = (hashval_t)(((uint64_t)x * inv) >> 32);
  hashval_t q = (t1 + ((x - t1) >> 1)) >> shift;
  return x - q * y;
}

// Index of the smallest prime of the table >= n; aborts past the last one.
unsigned int higher_prime_index(unsigned long n);
// The index of the first prime of the table that is at least n, or
// PRIME_TAB_SIZE when there is none; the callers decide how to fail.
unsigned int prime_tab_lower_bound(unsigned long n);

htab_t htab_create_typed_alloc(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                               htab_del_fn del_f, htab_alloc_fn alloc_tab_f,
                               htab_alloc_fn alloc_f, htab_free_fn free_f);
htab_t htab_create_alloc(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                         htab_del_fn del_f, htab_alloc_fn alloc_f, htab_free_fn free_f);
htab_t htab_create_alloc_ex(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                            htab_del_fn del_f, void *alloc_arg,
                            htab_alloc_with_arg_fn alloc_f, htab_free_with_arg_fn free_f);
// Exits on exhaustion instead of returning null.
htab_t htab_create(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f, htab_del_fn del_f);
htab_t htab_try_create(size_t size, htab_hash_fn hash_f, htab_eq_fn eq_f,
                       htab_del_fn del_f);
void htab_set_functions_ex(htab_t table, htab_hash_fn hash_f, htab_eq_fn eq_f,
                           htab_del_fn del_f, void *alloc_arg,
                           htab_alloc_with_arg_fn alloc_f, htab_free_with_arg_fn free_f);

void htab_delete(htab_t table);
void htab_empty(htab_t table);

void *htab_find(htab_t table, const void *element);
void *htab_find_with_hash(htab_t table, const void *element, hashval_t hash);
// Null when the element is absent (FIND_ONLY) or the table could not grow.
void **htab_find_slot(htab_t table, const void *element, insert_option insert);
void **htab_find_slot_with_hash(htab_t table, const void *element, hashval_t hash,
                                insert_option insert);
void htab_clear_slot(htab_t table, void **slot);
void htab_remove_elt(htab_t table, const void *element);
void htab_remove_elt_with_hash(htab_t table, const void *element, hashval_t hash);

// htab_traverse may first shrink a sparse table; the other never resizes.
void htab_traverse(htab_t table, htab_trav_fn callback, void *info);
void htab_traverse_noresize(htab_t table, htab_trav_fn callback, void *info);

size_t htab_size(htab_t table);
size_t htab_elements(htab_t table);
double htab_collisions(htab_t table);

hashval_t htab_hash_string(const void *s);
int htab_eq_string(const void *a, const void *b);
extern htab_hash_fn htab_hash_pointer;
extern htab_eq_fn htab_eq_pointer;

// Bob Jenkins' 1996 hash of a byte block.
hashval_t iterative_hash(const void *data, size_t length, hashval_t initval);

#endif
