// Mach-O images: the loaded-image list, thin and universal files, their
// load commands and the sections of the __DWARF segment.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "support/backtrace/backtrace_macho.h"
#include "support/platform/dyld_images.h"

namespace {
// Header magics, file types, load-command codes and the single CPU type searched for in a
// universal file; each is compared with a field read in host byte order.
enum : uint32_t {
  MH_MAGIC = 0xfeedface,
  MH_MAGIC_64 = 0xfeedfacf,
  FAT_MAGIC = 0xcafebabe,
  FAT_CIGAM = 0xbebafeca,
  FAT_MAGIC_64 = 0xcafebabf,
  FAT_CIGAM_64 = 0xbfbafeca,
  MH_EXECUTE = 2,
  MH_DYLIB = 6,
  MH_DSYM = 10,
  LC_SEGMENT = 1,
  LC_SYMTAB = 2,
  LC_SEGMENT_64 = 25,
  LC_UUID = 27,
  CPU_TYPE_ARM64 = 0x0100000c,
};
// Length in bytes of the UUID copied from an LC_UUID command and compared with match_uuid.
const size_t uuid_size = 16;
} // namespace

// The __DWARF sections and their slots.
static const struct {
  // Matched against a section record's 16-byte name field through name16_is.
  const char *name;
  // Index into both dwarf_sections and the views array where a matching section's bytes land.
  dwarf_section slot;
} dwarf_section_names[] = {
    {"__debug_info", DEBUG_INFO},         {"__debug_line", DEBUG_LINE},
    {"__debug_abbrev", DEBUG_ABBREV},     {"__debug_ranges", DEBUG_RANGES},
    {"__debug_str", DEBUG_STR},           {"__debug_str_offs", DEBUG_STR_OFFSETS},
    {"__debug_rnglists", DEBUG_RNGLISTS},
};

// memcpy lets p be unaligned; thin-image fields are used exactly as read, and only the universal
// header's fields are byte-swapped, by the callers.
static uint32_t read32(const unsigned char *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

static uint64_t read64(const unsigned char *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// Compares a 16-byte name field, padded with zero bytes, with a name.
static bool name16_is(const unsigned char *field, const char *name) {
  // Names longer than 16 bytes are cut to 16; shorter ones are compared along with their trailing
  // zero bytes, so "__DWARF" does not match a field that merely starts with it.
  char padded[16] = {};
  memcpy(padded, name, strnlen(name, 16));
  return memcmp(field, padded, 16) == 0;
}

// A file/line lookup that resolves nothing: it reports through error_callback and returns 0.
// Initialization also compares lookup pointers with it to tell whether any image supplied real
// DWARF.
static int macho_nodebug(backtrace_state *state, uintptr_t pc,
                         backtrace_frame_fn callback, backtrace_fail_fn error_callback,
                         void *data) {
  error_callback(data, "no debug info in Mach-O executable", -1);
  return 0;
}

int macho_get_view(backtrace_state *state, int descriptor, uint64_t file_size,
                   uint64_t offset, uint64_t size, backtrace_fail_fn error_callback,
                   void *data, backtrace_view *view) {
  // Touching a mapping past the end of the file raises SIGBUS.
  if (offset > file_size || size > file_size - offset || size == 0) {
    // Subtracting instead of adding offset and size keeps the check from overflowing; e.g.
    // file_size 1000, offset 900, size 200 gives 200 > 100 and is rejected. Zero-length requests
    // are refused as well.
    error_callback(data, "mmap", EINVAL);
    return 0;
  }
  return backtrace_get_view(state, descriptor, static_cast<off_t>(offset), size,
                            error_callback, data, view);
}

static int macho_add_dwarf_section(backtrace_state *state, int descriptor,
                                   uint64_t file_size, uint64_t offset, uint64_t size,
                                   backtrace_fail_fn error_callback, void *data,
                                   backtrace_view *view) {
  return macho_get_view(state, descriptor, file_size, offset, size, error_callback, data,
                        view);
}

// Walks the section records after a __DWARF segment command and maps each one named in
// dwarf_section_names into views[slot], recording its pointer and size in dwarf_sections. Offsets
// are relative to the image at offset. Returns 0 only when a record would run past the command.
static int macho_add_dwarf_segment(backtrace_state *state, int descriptor,
                                   uint64_t file_size, uint64_t offset, uint32_t cmd,
                                   const unsigned char *sects, size_t sects_size,
                                   uint32_t nsects, backtrace_fail_fn error_callback,
                                   void *data, dwarf_sections *dwarf_sections,
                                   backtrace_view *views) {
  // Records are 68 bytes under 32-bit segment commands and 80 under 64-bit ones, and the size and
  // offset fields sit at different places in each.
  size_t sect_size = cmd == LC_SEGMENT ? 68 : 80;
  for (uint32_t i = 0; i < nsects; ++i) {
    // Checked before each record is touched; e.g. nsects 3, 80-byte records and sects_size 200: at
    // i 2 the records need 240 bytes and the walk fails. Widening i keeps the product from
    // wrapping.
    if ((static_cast<uint64_t>(i) + 1) * sect_size > sects_size) {
      error_callback(data, "section overflow withing segment", 0);
      return 0;
    }
    const unsigned char *sect = sects + i * sect_size;
    for (const auto &row : dwarf_section_names) {
      if (!name16_is(sect, row.name))
        continue;
      uint64_t size = cmd == LC_SEGMENT ? read32(sect + 36) : read64(sect + 40);
      // The file offset is read as 32 bits in both layouts, then added to the image offset.
      uint64_t sect_offset = read32(sect + (cmd == LC_SEGMENT ? 40 : 48));
      backtrace_view *view = &views[row.slot];
      // A repeated section name replaces the earlier mapping, which is released first.
      if (view->base)
        backtrace_release_view(state, view, error_callback, data);
      *view = {};
      dwarf_sections->data[row.slot] = nullptr;
      dwarf_sections->size[row.slot] = 0;
      // An empty section is simply absent; one that cannot be mapped is
      // left out.
      if (size == 0 ||
          !macho_add_dwarf_section(state, descriptor, file_size, offset + sect_offset,
                                   size, error_callback, data, view))
        break;
      dwarf_sections->data[row.slot] = static_cast<const unsigned char *>(view->data);
      dwarf_sections->size[row.slot] = size;
      break;
    }
  }
  // Unknown, empty or unmappable sections do not fail the segment.
  return 1;
}

static int macho_add_fat(backtrace_state *state, const char *filename, int descriptor,
                         uint64_t file_size, int swapped, uint64_t offset,
                         const unsigned char *match_uuid, uintptr_t base_address,
                         int skip_symtab, uint32_t nfat_arch, int is_64,
                         backtrace_fail_fn error_callback, void *data,
                         backtrace_fileline_fn *fileline_fn, int *found_sym);

// Reads one thin image at offset, or hands a universal file to macho_add_fat. It registers the
// symbol table unless skip_symtab, gathers __DWARF sections and the UUID from the load commands,
// and then gives the sections to the DWARF reader or, with only a UUID, looks for a dSYM. The
// descriptor is closed on every path.
static int macho_add_file(backtrace_state *state, const char *filename, int descriptor,
                          uint64_t offset, bool in_fat, const unsigned char *match_uuid,
                          uintptr_t base_address, int skip_symtab,
                          backtrace_fail_fn error_callback, void *data,
                          backtrace_fileline_fn *fileline_fn, int *found_sym) {
  *found_sym = 0;
  backtrace_view cmds_view = {};
  // Views stay mapped once handed to the DWARF reader; they are released on failure or a UUID
  // mismatch.
  backtrace_view dwarf_views[DEBUG_MAX] = {};
  dwarf_sections dwarf_sections = {};
  bool have_dwarf = false, have_uuid = false;
  unsigned char uuid[uuid_size];
  // Zero-filled so bytes past a short header_len stay defined.
  unsigned char header[32] = {};
  uint32_t magic, filetype, ncmds, sizeofcmds;
  uint64_t hdr_size, cmds_offset;
  int is_64;

  struct stat st;
  if (fstat(descriptor, &st) < 0) {
    error_callback(data, filename, errno);
    goto fail;
  }
  {
    uint64_t file_size = st.st_size;
    // The universal header is 8 bytes, a thin header at least 28.
    if (offset > file_size || file_size - offset < 8) {
      error_callback(data, "executable file is not in Mach-O format", 0);
      goto fail;
    }
    // At most 28 bytes are read, enough for every header field used below. E.g. 20 bytes left
    // gives header_len 20, enough for a universal header but rejected by the thin check further
    // down.
    uint64_t header_len = file_size - offset < 28 ? file_size - offset : 28;
    backtrace_view header_view;
    if (!backtrace_get_view(state, descriptor, offset, header_len, error_callback, data,
                            &header_view))
      goto fail;
    // Copied out so the view can be released at once.
    memcpy(header, header_view.data, header_len);
    backtrace_release_view(state, &header_view, error_callback, data);

    magic = read32(header);
    switch (magic) {
    case MH_MAGIC:
      hdr_size = 28;
      is_64 = 0;
      break;
    case MH_MAGIC_64:
      hdr_size = 32;
      is_64 = 1;
      break;
    case FAT_MAGIC:
    case FAT_CIGAM:
    case FAT_MAGIC_64:
    case FAT_CIGAM_64: {
      // A slice is never itself universal: that would read it forever.
      if (in_fat) {
        error_callback(data, "executable file is not in Mach-O format", 0);
        goto fail;
      }
      // The CIGAM magics mean the universal header reads byte-swapped on this host, so nfat_arch
      // and every arch record are swapped.
      int swapped = magic == FAT_CIGAM || magic == FAT_CIGAM_64;
      uint32_t nfat_arch = read32(header + 4);
      if (swapped)
        nfat_arch = __builtin_bswap32(nfat_arch);
      // Arch records start right after the 8-byte universal header; macho_add_fat takes over the
      // descriptor from here.
      return macho_add_fat(state, filename, descriptor, file_size, swapped, offset + 8,
                           match_uuid, base_address, skip_symtab, nfat_arch,
                           magic == FAT_MAGIC_64 || magic == FAT_CIGAM_64, error_callback,
                           data, fileline_fn, found_sym);
    }
    default:
      error_callback(data, "executable file is not in Mach-O format", 0);
      goto fail;
    }
    // Only thin headers need all 28 bytes; a short universal file has already been handled above.
    if (header_len < 28) {
      error_callback(data, "executable file is not in Mach-O format", 0);
      goto fail;
    }
    filetype = read32(header + 12);
    if (filetype != MH_EXECUTE && filetype != MH_DYLIB && filetype != MH_DSYM) {
      error_callback(data, "executable file is not an executable", 0);
      goto fail;
    }
    ncmds = read32(header + 16);
    sizeofcmds = read32(header + 20);
    cmds_offset = offset + hdr_size;
    // The command area is bounds-checked by subtraction before mapping, so cmds_offset plus
    // sizeofcmds cannot wrap.
    if (cmds_offset > file_size || sizeofcmds > file_size - cmds_offset) {
      error_callback(data, "executable file is not in Mach-O format", 0);
      goto fail;
    }
    // With no command bytes nothing is mapped and cmds stays null; the loop then stops at once,
    // since fewer than 8 bytes remain.
    if (sizeofcmds > 0 && !backtrace_get_view(state, descriptor, cmds_offset, sizeofcmds,
                                              error_callback, data, &cmds_view))
      goto fail;

    const unsigned char *cmds = static_cast<const unsigned char *>(cmds_view.data);
    uint64_t cmdoffset = 0;
    for (uint32_t i = 0; i < ncmds; ++i) {
      // Fewer than 8 remaining bytes cannot hold a command header; e.g. sizeofcmds 100 with
      // cmdoffset 96 stops here even if ncmds claims more, without counting as an error.
      if (sizeofcmds - cmdoffset < 8)
        break;
      const unsigned char *cmd_data = cmds + cmdoffset;
      uint32_t cmd = read32(cmd_data);
      uint32_t cmdsize = read32(cmd_data + 4);
      // A command must hold its own structure and end inside the commands.
      if (cmdsize < 8 || cmdsize > sizeofcmds - cmdoffset) {
        error_callback(data, "executable file is not in Mach-O format", 0);
        goto fail;
      }
      switch (cmd) {
      case LC_SEGMENT:
      case LC_SEGMENT_64: {
        // Fixed part of the segment command before its section records; what remains of cmdsize is
        // the records' space.
        size_t seg_size = cmd == LC_SEGMENT ? 56 : 72;
        if (cmdsize < seg_size) {
          error_callback(data, "executable file is not in Mach-O format", 0);
          goto fail;
        }
        if (!name16_is(cmd_data + 8, "__DWARF"))
          break;
        uint32_t nsects = read32(cmd_data + (cmd == LC_SEGMENT ? 48 : 64));
        if (!macho_add_dwarf_segment(state, descriptor, file_size, offset, cmd,
                                     cmd_data + seg_size, cmdsize - seg_size, nsects,
                                     error_callback, data, &dwarf_sections, dwarf_views))
          goto fail;
        // Set even when none of its sections could be mapped, so the dSYM search is then skipped.
        have_dwarf = true;
        break;
      }
      case LC_SYMTAB:
        if (cmdsize < 24) {
          error_callback(data, "executable file is not in Mach-O format", 0);
          goto fail;
        }
        // Symbol and string table offsets are relative to the image start, so the image offset is
        // added; found_sym tells the caller that a table was registered.
        if (!skip_symtab) {
          if (!macho_add_symtab(state, descriptor, file_size, base_address, is_64,
                                offset + read32(cmd_data + 8), read32(cmd_data + 12),
                                offset + read32(cmd_data + 16), read32(cmd_data + 20),
                                error_callback, data))
            goto fail;
          *found_sym = 1;
        }
        break;
      case LC_UUID:
        if (cmdsize < 8 + uuid_size) {
          error_callback(data, "executable file is not in Mach-O format", 0);
          goto fail;
        }
        // A later LC_UUID overwrites an earlier one.
        memcpy(uuid, cmd_data + 8, uuid_size);
        have_uuid = true;
        break;
      }
      // cmdsize was checked to fit, so cmdoffset never passes sizeofcmds.
      cmdoffset += cmdsize;
    }
  }

  {
    // Setting descriptor to -1 right after closing keeps the fail path from closing it a second
    // time, even when the close reports failure.
    int closed = backtrace_close(descriptor, error_callback, data);
    descriptor = -1;
    if (!closed)
      goto fail;
  }
  if (cmds_view.base)
    backtrace_release_view(state, &cmds_view, error_callback, data);
  cmds_view = {};

  // A file lacking the expected UUID is skipped with success; any symbol table read from it above
  // stays registered.
  if (match_uuid && (!have_uuid || memcmp(match_uuid, uuid, uuid_size) != 0)) {
    for (backtrace_view &view : dwarf_views)
      if (view.base)
        backtrace_release_view(state, &view, error_callback, data);
    return 1;
  }
  if (have_dwarf) {
    // Passed with is_bigendian 0 and no alternate link.
    if (!backtrace_dwarf_add(state, base_address, &dwarf_sections, 0, nullptr,
                             error_callback, data, fileline_fn, nullptr))
      goto fail;
  } else if (have_uuid) {
    // With no __DWARF segment, the UUID is used to find a separate dSYM; on failure this returns
    // directly because the descriptor and command view are already released.
    if (!macho_add_dsym(state, filename, base_address, uuid, error_callback, data,
                        fileline_fn))
      return 0;
  }
  return 1;

// Releases whatever is still mapped and closes the descriptor unless it was already closed.
fail:
  for (backtrace_view &view : dwarf_views)
    if (view.base)
      backtrace_release_view(state, &view, error_callback, data);
  if (cmds_view.base)
    backtrace_release_view(state, &cmds_view, error_callback, data);
  if (descriptor >= 0)
    backtrace_close(descriptor, error_callback, data);
  return 0;
}

// Maps the arch records after the universal header, takes the first slice whose CPU type is ARM64
// and reads it through macho_add_file at the slice's offset. Records are 20 or 32 bytes, with a
// 32- or 64-bit slice offset.
static int macho_add_fat(backtrace_state *state, const char *filename, int descriptor,
                         uint64_t file_size, int swapped, uint64_t offset,
                         const unsigned char *match_uuid, uintptr_t base_address,
                         int skip_symtab, uint32_t nfat_arch, int is_64,
                         backtrace_fail_fn error_callback, void *data,
                         backtrace_fileline_fn *fileline_fn, int *found_sym) {
  uint64_t arch_size = is_64 ? 32 : 20;
  backtrace_view arch_view = {};
  // The size is computed in 64 bits; zero arches map nothing and fall through to the not-found
  // error.
  if (nfat_arch > 0 &&
      !macho_get_view(state, descriptor, file_size, offset, nfat_arch * arch_size,
                      error_callback, data, &arch_view)) {
    backtrace_close(descriptor, error_callback, data);
    return 0;
  }
  const unsigned char *arches = static_cast<const unsigned char *>(arch_view.data);
  for (uint32_t i = 0; i < nfat_arch; ++i) {
    const unsigned char *arch = arches + i * arch_size;
    uint32_t cputype = read32(arch);
    uint64_t slice_offset = is_64 ? read64(arch + 8) : read32(arch + 8);
    if (swapped) {
      cputype = __builtin_bswap32(cputype);
      slice_offset = is_64 ? __builtin_bswap64(slice_offset)
                           : __builtin_bswap32(static_cast<uint32_t>(slice_offset));
    }
    if (cputype == CPU_TYPE_ARM64) {
      // The arch view is released before recursing; the slice read owns the descriptor from here.
      backtrace_release_view(state, &arch_view, error_callback, data);
      return macho_add_file(state, filename, descriptor, slice_offset, true, match_uuid,
                            base_address, skip_symtab, error_callback, data, fileline_fn,
                            found_sym);
    }
  }
  error_callback(data, "could not find executable in fat file", 0);
  if (arch_view.base)
    backtrace_release_view(state, &arch_view, error_callback, data);
  backtrace_close(descriptor, error_callback, data);
  return 0;
}

// Always starts outside a universal file, so exactly one level of universal header is accepted.
int macho_add(backtrace_state *state, const char *filename, int descriptor, off_t offset,
              const unsigned char *match_uuid, uintptr_t base_address, int skip_symtab,
              backtrace_fail_fn error_callback, void *data,
              backtrace_fileline_fn *fileline_fn, int *found_sym) {
  return macho_add_file(state, filename, descriptor, offset, false, match_uuid,
                        base_address, skip_symtab, error_callback, data, fileline_fn,
                        found_sym);
}

// Reads every image dyld reports through macho_add at its slide, then publishes the symbol lookup
// and returns a file/line lookup. Images that fail to open or read are skipped, so it always
// returns 1.
int backtrace_initialize(backtrace_state *state, const char *filename, int descriptor,
                         backtrace_fail_fn error_callback, void *data,
                         backtrace_fileline_fn *fileline_fn) {
  backtrace_fileline_fn macho_fileline_fn = macho_nodebug;
  bool found_sym = false;
  bool took_descriptor = false;
  uint32_t count = _dyld_image_count();
  for (uint32_t i = 0; i < count; ++i) {
    const char *name = _dyld_get_image_name(i);
    if (!name)
      continue;
    int d;
    // The passed descriptor serves only the first image whose name equals filename; every other
    // image is opened by name.
    if (!took_descriptor && strcmp(name, filename) == 0) {
      d = descriptor;
      took_descriptor = true;
    } else {
      int does_not_exist;
      d = backtrace_open(name, error_callback, data, &does_not_exist);
      if (d < 0)
        continue;
    }
    uintptr_t base_address = _dyld_get_image_vmaddr_slide(i);
    backtrace_fileline_fn mff = macho_nodebug;
    int mfs = 0;
    if (!macho_add(state, name, d, 0, nullptr, base_address, 0, error_callback, data,
                   &mff, &mfs))
      continue;
    // When several images provide DWARF, the last one's lookup is kept.
    if (mff != macho_nodebug)
      macho_fileline_fn = mff;
    if (mfs)
      found_sym = true;
  }
  // If no image matched filename, the descriptor is still owned here and is closed.
  if (!took_descriptor)
    backtrace_close(descriptor, error_callback, data);

  // A found symbol table replaces any existing lookup; otherwise the no-symbols lookup is set only
  // when none is set yet. Threaded states do the same with an atomic store and a compare-and-swap
  // from null.
  if (!state->threaded) {
    if (found_sym)
      state->syminfo_fn = macho_syminfo;
    else if (!state->syminfo_fn)
      state->syminfo_fn = macho_nosyms;
  } else if (found_sym) {
    __atomic_store_n(&state->syminfo_fn, &macho_syminfo, __ATOMIC_SEQ_CST);
  } else {
    backtrace_symbol_fn expected = nullptr;
    __atomic_compare_exchange_n(&state->syminfo_fn, &expected, &macho_nosyms, false,
                                __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  }

  backtrace_fileline_fn current =
      state->threaded ? __atomic_load_n(&state->fileline_fn, __ATOMIC_ACQUIRE)
                      : state->fileline_fn;
  *fileline_fn = current && current != macho_nodebug ? current : macho_fileline_fn;
  return 1;
}
