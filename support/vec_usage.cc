// Allocation statistics of vectors and hash tables: the descriptors and the
// report.
#include <cstdio>

#include "support/mem_stats.h"
#include "support/sort.h"

int mem_usage::compare(const void *a, const void *b) {
  const mem_usage *x = *static_cast<const mem_usage *const *>(a);
  const mem_usage *y = *static_cast<const mem_usage *const *>(b);
  if (x->allocated != y->allocated)
    return x->allocated > y->allocated ? -1 : 1;
  if (x->peak != y->peak)
    return x->peak > y->peak ? -1 : 1;
  if (x->times != y->times)
    return x->times > y->times ? -1 : 1;
  return 0;
}

// Made by a start-up initialiser, destroyed at exit.
static mem_alloc_description<vec_usage> vec_desc;

mem_alloc_description<vec_usage> &vec_mem_desc() { return vec_desc; }

void vec_prefix::register_overhead(void *ptr, size_t bytes, size_t elements,
                                   const mem_location &site) {
  vec_usage *usage = vec_desc.register_descriptor(ptr, site, bytes);
  usage->register_overhead(bytes);
  if (elements != 0)
    usage->element_size = bytes / elements;
  usage->items += elements;
  if (usage->items_peak < usage->items)
    usage->items_peak = usage->items;
}

void vec_prefix::release_overhead(void *ptr, size_t bytes, size_t elements) {
  auto *block = vec_desc.find_block(ptr);
  tolvar_assert(block != nullptr);
  vec_usage *usage = static_cast<vec_usage *>(block->usage);
  usage->release_overhead(bytes);
  tolvar_assert(elements <= usage->items);
  usage->items -= elements;
  vec_desc.forget_block(ptr);
}

namespace {
// Its first member is what mem_usage::compare reads, so it has that type
// (not vec_usage *): the comparator reads it through a mem_usage pointer.
struct site_row {
  mem_usage *usage;
  const mem_location *site;
};
} // namespace

void dump_vec_loc_statistics() {
  auto_vec<site_row> rows;
  vec_desc.for_each_site([&](const mem_location &site, vec_usage &usage) {
    rows.safe_push(site_row{&usage, &site});
  });
  rows.qsort(mem_usage::compare);

  fprintf(stderr, "%-48s %10s%11s%16s%10s%17s%11s\n", "Location", "sizeof(T)", "Leak",
          "Peak", "Times", "Leak items", "Peak items");
  vec_usage total;
  // Sorted largest first, printed smallest first so the largest end up
  // nearest the total.
  for (unsigned i = rows.length(); i-- > 0;) {
    const vec_usage &u = *static_cast<const vec_usage *>(rows[i].usage);
    char where[4096];
    snprintf(where, sizeof where, "%s:%d (%s)", rows[i].site->file, rows[i].site->line,
             rows[i].site->function);
    fprintf(stderr, "%-48s %10zu%11zu%16zu%10zu%17zu%11zu\n", where, u.element_size,
            u.allocated, u.peak, u.times, u.items, u.items_peak);
    total.allocated += u.allocated;
    total.peak += u.peak;
    total.times += u.times;
    total.items += u.items;
    total.items_peak += u.items_peak;
  }
  fprintf(stderr, "%-48s %10s%11zu%16zu%10zu%17zu%11zu\n", "Total", "", total.allocated,
          total.peak, total.times, total.items, total.items_peak);
}

mem_alloc_description<mem_usage> &hash_table_usage() {
  // Made on first use; the function-local object is destroyed at exit.
  static mem_alloc_description<mem_usage> desc;
  return desc;
}

void dump_hash_table_loc_statistics() {}
