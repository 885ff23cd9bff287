// The backtrace reader's Mach-O side: images, their symbol tables and
// their debug-symbol bundles.
#ifndef SUPPORT_BACKTRACE_MACHO_H
#define SUPPORT_BACKTRACE_MACHO_H

#include "support/backtrace/backtrace_internal.h"

// Reads one Mach-O file, or the 64-bit Arm slice of a universal file, at
// `offset`; with match_uuid, only a file of that UUID counts. Always
// consumes the descriptor.
int macho_add(backtrace_state *state, const char *filename, int descriptor, off_t offset,
              const unsigned char *match_uuid, uintptr_t base_address, int skip_symtab,
              backtrace_fail_fn error_callback, void *data,
              backtrace_fileline_fn *fileline_fn, int *found_sym);

// Builds the sorted table of an image's local symbols and appends it to
// the state's list; the offsets and sizes are checked against the file.
int macho_add_symtab(backtrace_state *state, int descriptor, uint64_t file_size,
                     uintptr_t base_address, int is_64, uint64_t symoff, uint64_t nsyms,
                     uint64_t stroff, uint64_t strsize, backtrace_fail_fn error_callback,
                     void *data);
void macho_syminfo(backtrace_state *state, uintptr_t addr, backtrace_syminfo_fn callback,
                   backtrace_fail_fn error_callback, void *data);
void macho_nosyms(backtrace_state *state, uintptr_t addr, backtrace_syminfo_fn callback,
                  backtrace_fail_fn error_callback, void *data);

// Reads the debug-symbol bundle beside an image that has a UUID but no
// DWARF; a missing bundle is no failure.
int macho_add_dsym(backtrace_state *state, const char *filename, uintptr_t base_address,
                   const unsigned char *uuid, backtrace_fail_fn error_callback,
                   void *data, backtrace_fileline_fn *fileline_fn);

// A view of [offset, offset + size) of a file of `file_size` bytes; a range
// outside the file is refused like a failed mapping.
int macho_get_view(backtrace_state *state, int descriptor, uint64_t file_size,
                   uint64_t offset, uint64_t size, backtrace_fail_fn error_callback,
                   void *data, backtrace_view *view);

#endif
