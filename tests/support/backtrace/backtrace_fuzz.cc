// Fuzz target of the backtrace reader: the first byte chooses the Mach-O
// reader (the rest is an image file) or the DWARF reader (the rest is nine
// sections, each behind a 16-bit length); lookups then run over the pcs
// that the image maps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "support/backtrace/backtrace_dwarf.h"
#include "support/backtrace/backtrace_macho.h"

#ifdef BACKTRACE_FUZZ_RECLAIM
// The reader never gives its pages back; a long fuzz run reclaims them after
// each input (the build wraps mmap and munmap of the reader).
static std::vector<std::pair<void *, size_t>> mappings;
extern "C" void *__real_mmap(void *, size_t, int, int, int, off_t);
extern "C" void *__wrap_mmap(void *addr, size_t len, int prot, int flags, int fd,
                             off_t offset) {
  void *p = __real_mmap(addr, len, prot, flags, fd, offset);
  if (p != MAP_FAILED)
    mappings.push_back({p, len});
  return p;
}
// Unmapped at the end of the input only, so that nothing else can be
// mapped where a recorded mapping was.
extern "C" int __wrap_munmap(void *, size_t) { return 0; }
extern "C" int __real_munmap(void *, size_t);
static void reclaim() {
  for (auto &[p, len] : mappings)
    __real_munmap(p, len);
  mappings.clear();
}
#else
static void reclaim() {}
#endif

static void ignore_error(void *, const char *, int) {}
static int ignore_frame(void *, uintptr_t, const char *, int, const char *) { return 0; }
static void ignore_symbol(void *, uintptr_t, const char *, uintptr_t, uintptr_t) {}

// Looks up the start, middle and end of up to 32 of the image's unit ranges.
static void lookups(backtrace_state *state) {
  if (!state->fileline_fn)
    return;
  std::vector<uintptr_t> pcs = {0, 1, 0x1000, 0x100000000};
  for (dwarf_data *d = static_cast<dwarf_data *>(state->fileline_data); d; d = d->next)
    for (size_t i = 0; i < d->addrs_count && i < 32; ++i) {
      pcs.push_back(d->addrs[i].low);
      pcs.push_back(d->addrs[i].low + (d->addrs[i].high - d->addrs[i].low) / 2);
      pcs.push_back(d->addrs[i].high - 1);
    }
  for (uintptr_t pc : pcs) {
    state->fileline_fn(state, pc, ignore_frame, ignore_error, nullptr);
    if (state->syminfo_fn)
      state->syminfo_fn(state, pc, ignore_symbol, ignore_error, nullptr);
  }
}

static void fuzz_macho(backtrace_state *state, const uint8_t *data, size_t size) {
  int fd = memfd_create("image", MFD_CLOEXEC);
  if (fd < 0)
    return;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return;
  }
  backtrace_fileline_fn fileline = nullptr;
  int found_sym = 0;
  if (macho_add(state, "/nonexistent/image", fd, 0, nullptr, 0x4000, 0, ignore_error,
                nullptr, &fileline, &found_sym)) {
    state->fileline_fn = fileline;
    if (found_sym)
      state->syminfo_fn = macho_syminfo;
    lookups(state);
  }
}

static void fuzz_dwarf(backtrace_state *state, const uint8_t *data, size_t size) {
  dwarf_sections sections = {};
  size_t at = 2 * DEBUG_MAX;
  if (size < at)
    return;
  for (int i = 0; i < DEBUG_MAX; ++i) {
    size_t len = data[2 * i] | (data[2 * i + 1] << 8);
    if (len > size - at)
      len = size - at;
    sections.data[i] = data + at;
    sections.size[i] = len;
    at += len;
  }
  backtrace_fileline_fn fileline = nullptr;
  if (backtrace_dwarf_add(state, 0, &sections, 0, nullptr, ignore_error, nullptr,
                          &fileline, nullptr)) {
    state->fileline_fn = fileline;
    lookups(state);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  backtrace_state *state = backtrace_create_state(nullptr, 0, ignore_error, nullptr);
  if (!state)
    return 0;
  if (data[0] & 1)
    fuzz_dwarf(state, data + 1, size - 1);
  else
    fuzz_macho(state, data + 1, size - 1);
  reclaim();
  return 0;
}
