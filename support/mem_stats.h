// Allocation statistics per allocation site, the descriptors that the
// containers record into when statistics are gathered.
#ifndef SUPPORT_MEM_STATS_H
#define SUPPORT_MEM_STATS_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/hash_map.h"
#include "support/vec.h"

// Where a container was allocated.
struct mem_location {
  const char *file;
  const char *function;
  int line;
};

// Sites are keys by value: two records of the same place are one site.
struct mem_location_hash : pointer_marker_traits<mem_location *> {
  typedef mem_location *value_type;
  typedef const mem_location *compare_type;
  static hashval_t hash(const mem_location *l) {
    hashval_t h = iterative_hash(l->file, strlen(l->file), 0);
    h = iterative_hash(l->function, strlen(l->function), h);
    return iterative_hash(&l->line, sizeof l->line, h);
  }
  static bool equal(const mem_location *a, const mem_location *b) {
    return a->line == b->line && strcmp(a->file, b->file) == 0 &&
           strcmp(a->function, b->function) == 0;
  }
  static void remove(mem_location *&) {}
};

// Bytes of one site: live now, the most ever live, and how many blocks.
struct mem_usage {
  size_t allocated = 0;
  size_t peak = 0;
  size_t times = 0;

  void register_overhead(size_t size) {
    allocated += size;
    times++;
    if (peak < allocated)
      peak = allocated;
  }
  void release_overhead(size_t size) {
    tolvar_assert(size <= allocated);
    allocated -= size;
  }
  // qsort order over records whose first member is a mem_usage pointer:
  // most allocated bytes first, then the highest peak, then the most
  // allocations.
  static int compare(const void *a, const void *b);
};

// The usages of one kind of container, by site, and the live blocks each
// site owns.
template <typename T> class mem_alloc_description {
public:
  struct block_record {
    T *usage;
    size_t size;
  };

  mem_alloc_description() = default;
  ~mem_alloc_description() {
    for (auto entry : m_sites) {
      free(entry.first);
      entry.second->~T();
      free(entry.second);
    }
  }
  mem_alloc_description(const mem_alloc_description &) = delete;
  mem_alloc_description &operator=(const mem_alloc_description &) = delete;

  // The usage of the site, created with its first block; ptr becomes a
  // block of that site.
  T *register_descriptor(const void *ptr, const mem_location &site, size_t size) {
    T **found = m_sites.get(&site);
    T *usage = found != nullptr ? *found : nullptr;
    if (usage == nullptr) {
      // Usages live apart from the map: block records point at them
      // across the map's growth.
      usage = new (xmalloc(sizeof(T))) T();
      m_sites.put(new (xmalloc(sizeof(mem_location))) mem_location(site), usage);
    }
    m_blocks.put(ptr, block_record{usage, size});
    return usage;
  }
  // The record of a live block, null when it was never registered.
  block_record *find_block(const void *ptr) { return m_blocks.get(ptr); }
  void forget_block(const void *ptr) { m_blocks.remove(ptr); }

  // Every site with its usage, in no particular order.
  template <typename F> void for_each_site(F f) {
    for (auto entry : m_sites)
      f(*entry.first, *entry.second);
  }
  size_t site_count() const { return m_sites.elements(); }

private:
  hash_map<mem_location *, T *, mem_location_hash> m_sites;
  hash_map<const void *, block_record> m_blocks;
};

// Vector usage adds element counts to the bytes.
struct vec_usage : mem_usage {
  size_t element_size = 0;
  size_t items = 0;
  size_t items_peak = 0;
};

// The descriptor of vector allocations, alive for the whole run.
mem_alloc_description<vec_usage> &vec_mem_desc();
// Prints the vector sites to standard error, smallest first, and a total.
void dump_vec_loc_statistics();

// The descriptor of hash-table allocations, made on first use.
mem_alloc_description<mem_usage> &hash_table_usage();
void dump_hash_table_loc_statistics();

#endif
