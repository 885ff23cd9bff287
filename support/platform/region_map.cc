// Aligned mappings with the huge-page hint.
#include "support/platform/region_map.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void *system_map(size_t size) {
  void *p =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

int system_advise_huge(void *base, size_t size) {
#ifdef MADV_HUGEPAGE
  return madvise(base, size, MADV_HUGEPAGE);
#else
  (void)base;
  (void)size;
  return -1;
#endif
}

int system_unmap(void *base, size_t size) { return munmap(base, size); }

} // namespace

// region_map, region_unmap and region_advise_huge_block reach the system only through this table,
// so replacing an entry changes all three.
region_map_calls region_system_calls = {system_map, system_advise_huge, system_unmap};

void *region_map(size_t size, bool *huge) {
  *huge = false;
  // The system aligns mappings to pages only: map one alignment more and
  // give back what lies outside the aligned part.
  char *raw = static_cast<char *>(region_system_calls.map(size + REGION_ALIGNMENT));
  if (!raw)
    return nullptr;
  uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  // Rounds up to the next alignment; the outer modulo keeps an already aligned raw at offset 0.
  // Example with 2 MiB: raw at 0x7f0000123000 gives at % align = 0x123000, so base moves 0xdd000
  // up to 0x7f0000200000.
  char *base = raw + ((REGION_ALIGNMENT - at % REGION_ALIGNMENT) % REGION_ALIGNMENT);
  if (base != raw)
    region_system_calls.unmap(raw, static_cast<size_t>(base - raw));
  // What lies past base + size: the extra alignment less the head that was given back.
  size_t tail = static_cast<size_t>(raw + size + REGION_ALIGNMENT - (base + size));
  if (tail)
    region_system_calls.unmap(base + size, tail);
  *huge = region_system_calls.advise_huge(base, size) == 0;
  return base;
}

void region_unmap(void *base, size_t size) { region_system_calls.unmap(base, size); }

void region_advise_huge_block(void *block, size_t size) {
  // Blocks under twice the alignment (4 MiB) get no hint at all.
  if (size < 2 * REGION_ALIGNMENT)
    return;
  // Read once, on the first call that gets this far.
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Start rounds down and end rounds up to whole small pages. Example with 4096-byte pages: block
  // 0x1010 of size 0x400000 gives start 0x1000 and end 0x402000.
  uintptr_t start = reinterpret_cast<uintptr_t>(block) / page * page;
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size + page - 1) / page * page;
  region_system_calls.advise_huge(reinterpret_cast<void *>(start), end - start);
}
