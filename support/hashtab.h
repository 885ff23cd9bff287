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
// Each row: prime p, then for p and for p - 2 the multiplier m with
// 2^(32+l) <= (2^32 + m) * d <= 2^(32+l) + 2^l, l = ceil(log2 d), and
// shift l - 1; p and p - 2 share l for every prime here.
inline constexpr prime_ent prime_tab[PRIME_TAB_SIZE] = {
    {7u, 0x24924925, 0x9999999b, 2},           {13u, 0x3b13b13c, 0x745d1747, 3},
    {31u, 0x08421085, 0x1a7b9612, 4},          {61u, 0x0c9714fc, 0x15b1e5f8, 5},
    {127u, 0x02040811, 0x0624dd30, 6},         {251u, 0x05197f7e, 0x073260a5, 7},
    {509u, 0x01824366, 0x02864fc8, 8},         {1021u, 0x00c0906d, 0x014191f7, 9},
    {2039u, 0x0121456f, 0x0161e69e, 10},       {4093u, 0x00300902, 0x00501908, 11},
    {8191u, 0x00080041, 0x00180241, 12},       {16381u, 0x000c0091, 0x00140191, 13},
    {32749u, 0x002605a5, 0x002a06e6, 14},      {65521u, 0x000f00e2, 0x00110122, 15},
    {131071u, 0x00008001, 0x00018003, 16},     {262139u, 0x00014002, 0x0001c004, 17},
    {524287u, 0x00002001, 0x00006001, 18},     {1048573u, 0x00003001, 0x00005001, 19},
    {2097143u, 0x00004801, 0x00005801, 20},    {4194301u, 0x00000c01, 0x00001401, 21},
    {8388593u, 0x00001e01, 0x00002201, 22},    {16777213u, 0x00000301, 0x00000501, 23},
    {33554393u, 0x00001381, 0x00001481, 24},   {67108859u, 0x00000141, 0x000001c1, 25},
    {134217689u, 0x000004e1, 0x00000521, 26},  {268435399u, 0x00000391, 0x000003b1, 27},
    {536870909u, 0x00000019, 0x00000029, 28},  {1073741789u, 0x0000008d, 0x00000095, 29},
    {2147483647u, 0x00000003, 0x00000007, 30}, {4294967291u, 0x00000006, 0x00000008, 31},
};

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
