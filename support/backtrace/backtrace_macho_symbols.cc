// Mach-O symbol tables: an image's local symbols sorted by address, and
// the lookup of the symbol that covers a pc.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/backtrace/backtrace_macho.h"

namespace {
// Each entry's name points into the string-table view, which stays mapped after a successful load
// because no success path releases it. Its address is the symbol's value plus the image's
// base_address.
struct macho_symbol {
  const char *name;
  uintptr_t address;
};
// One node per image, linked through next. count excludes the sentinel entry that follows the last
// real symbol in symbols.
struct macho_syminfo_data {
  macho_syminfo_data *next;
  macho_symbol *symbols;
  size_t count;
};
} // namespace

// Local symbols only: no debugging entries, nothing external (however
// defined), and only absolute or section-defined ones.
static int macho_defined_symbol(unsigned char type) {
  if (type & 0xe0)
    return 0;
  if (type & 0x01)
    return 0;
  // For example, type 0x0e keeps kind 0xe and is kept, 0x0f is dropped by the external bit, and
  // 0x24 is dropped by the 0xe0 bits.
  unsigned char kind = type & 0x0e;
  return kind == 0x2 || kind == 0xe;
}

static int macho_symbol_compare(const void *v1, const void *v2) {
  const macho_symbol *s1 = static_cast<const macho_symbol *>(v1);
  const macho_symbol *s2 = static_cast<const macho_symbol *>(v2);
  // Compares rather than subtracts, because the difference of two uintptr_t values would wrap and
  // need not fit in an int.
  return s1->address < s2->address ? -1 : s1->address > s2->address ? 1 : 0;
}

static bool is_sentinel(const macho_symbol *sym) {
  return sym->name[0] == '\0' && sym->address == static_cast<uintptr_t>(-1);
}

// Matches when pc lies in [entry.address, next.address). bsearch only visits the first count
// entries, so entry + 1 is at worst the sentinel. An entry that is or precedes the sentinel never
// matches. With addresses 0x1000, 0x1040 and then the sentinel, pc 0x1020 finds 0x1000, but pc
// 0x1050 finds nothing.
static int macho_symbol_search(const void *vkey, const void *ventry) {
  uintptr_t pc = *static_cast<const uintptr_t *>(vkey);
  const macho_symbol *entry = static_cast<const macho_symbol *>(ventry);
  if (pc < entry->address)
    return -1;
  if (is_sentinel(entry) || is_sentinel(entry + 1))
    return -1;
  if (pc >= entry[1].address)
    return 1;
  return 0;
}

// Assembles count bytes little-endian, whatever the host order: the bytes 0x34 0x12 with count 2
// give 0x1234.
static uint64_t read_le(const unsigned char *p, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = (value << 8) | p[i];
  return value;
}

int macho_add_symtab(backtrace_state *state, int descriptor, uint64_t file_size,
                     uintptr_t base_address, int is_64, uint64_t symoff, uint64_t nsyms,
                     uint64_t stroff, uint64_t strsize, backtrace_fail_fn error_callback,
                     void *data) {
  // Each nlist entry is 16 bytes for 64-bit images and 12 for 32-bit ones. Bounding nsyms by
  // file_size / symsize keeps nsyms * symsize from overflowing.
  uint64_t symsize = is_64 ? 16 : 12;
  if (nsyms > file_size / symsize) {
    error_callback(data, "mmap", EINVAL);
    return 0;
  }
  backtrace_view sym_view = {}, str_view = {};
  bool sym_view_valid = false;
  macho_symbol *symbols = nullptr;
  size_t ndefs = 0;
  // With no symbols no view is mapped and sym_view.data stays null, but neither loop reads it.
  if (nsyms > 0) {
    if (!macho_get_view(state, descriptor, file_size, symoff, nsyms * symsize,
                        error_callback, data, &sym_view))
      return 0;
    sym_view_valid = true;
  }
  // An empty string table leaves strtab null. Any defined symbol then fails the strx >= strsize
  // check, since 0 >= 0.
  if (strsize > 0 && !macho_get_view(state, descriptor, file_size, stroff, strsize,
                                     error_callback, data, &str_view))
    goto fail;

  {
    const unsigned char *syms = static_cast<const unsigned char *>(sym_view.data);
    const char *strtab = static_cast<const char *>(str_view.data);
    // A counting pass first, so that one allocation of ndefs + 1 entries holds every kept symbol
    // plus the sentinel.
    for (uint64_t i = 0; i < nsyms; ++i)
      if (macho_defined_symbol(syms[i * symsize + 4]))
        ++ndefs;
    symbols = static_cast<macho_symbol *>(
        backtrace_alloc(state, (ndefs + 1) * sizeof(macho_symbol), error_callback, data));
    if (!symbols)
      goto fail;
    size_t j = 0;
    for (uint64_t i = 0; i < nsyms; ++i) {
      const unsigned char *sym = syms + i * symsize;
      if (!macho_defined_symbol(sym[4]))
        continue;
      // The string index is bytes 0-3 and the type is byte 4. The value starts at byte 8.
      uint64_t strx = read_le(sym, 4);
      // The name must also end inside the string table.
      if (strx >= strsize || !memchr(strtab + strx, '\0', strsize - strx)) {
        error_callback(data, "symbol string index out of range", 0);
        goto fail;
      }
      const char *name = strtab + strx;
      // A leading underscore is dropped, so "_main" is stored as "main".
      if (name[0] == '_')
        ++name;
      symbols[j].name = name;
      symbols[j].address = read_le(sym + 8, is_64 ? 8 : 4) + base_address;
      ++j;
    }
  }
  // The names point into the string view, so only the symbol view can go now.
  if (sym_view_valid)
    backtrace_release_view(state, &sym_view, error_callback, data);
  // Cleared so that the fail path cannot release the symbol view a second time.
  sym_view_valid = false;
  symbols[ndefs].name = "";
  symbols[ndefs].address = static_cast<uintptr_t>(-1);
  // The sentinel is sorted along with the rest and carries the all-ones address, the largest
  // possible value.
  backtrace_qsort(symbols, ndefs + 1, sizeof(macho_symbol), macho_symbol_compare);

  {
    macho_syminfo_data *sdata = static_cast<macho_syminfo_data *>(
        backtrace_alloc(state, sizeof(macho_syminfo_data), error_callback, data));
    if (!sdata)
      goto fail;
    sdata->next = nullptr;
    sdata->symbols = symbols;
    sdata->count = ndefs;
    // When threaded, the node is appended through backtrace_list_append under state->threaded, so
    // readers in macho_syminfo can walk the list with acquire loads.
    backtrace_list_append(reinterpret_cast<macho_syminfo_data **>(&state->syminfo_data),
                          sdata, state->threaded);
  }
  return 1;

// Views were zero-initialized, so a nonzero str_view.base means the string table was mapped.
fail:
  if (symbols)
    backtrace_free(state, symbols, (ndefs + 1) * sizeof(macho_symbol), error_callback,
                   data);
  if (sym_view_valid)
    backtrace_release_view(state, &sym_view, error_callback, data);
  if (str_view.base)
    backtrace_release_view(state, &str_view, error_callback, data);
  return 0;
}

// Searches each image's table in list order, and the first image with a covering symbol wins. The
// symbol size is always reported as 0. With no match, the callback gets a null name and value 0.
void macho_syminfo(backtrace_state *state, uintptr_t addr, backtrace_syminfo_fn callback,
                   backtrace_fail_fn error_callback, void *data) {
  macho_syminfo_data *sdata =
      state->threaded
          ? __atomic_load_n(reinterpret_cast<macho_syminfo_data **>(&state->syminfo_data),
                            __ATOMIC_ACQUIRE)
          : static_cast<macho_syminfo_data *>(state->syminfo_data);
  const macho_symbol *sym = nullptr;
  for (; sdata; sdata = state->threaded ? __atomic_load_n(&sdata->next, __ATOMIC_ACQUIRE)
                                        : sdata->next) {
    sym = static_cast<const macho_symbol *>(bsearch(
        &addr, sdata->symbols, sdata->count, sizeof(macho_symbol), macho_symbol_search));
    if (sym)
      break;
  }
  if (sym)
    callback(data, addr, sym->name, sym->address, 0);
  else
    callback(data, addr, nullptr, 0, 0);
}

// Stands in when no symbol table was loaded. It reports an error and never calls callback.
void macho_nosyms(backtrace_state *state, uintptr_t addr, backtrace_syminfo_fn callback,
                  backtrace_fail_fn error_callback, void *data) {
  error_callback(data, "no symbol table in Mach-O executable", -1);
}
