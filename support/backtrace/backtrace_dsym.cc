// Debug-symbol bundles: the DWARF of an image kept beside it in
// NAME.dSYM/Contents/Resources/DWARF/NAME, matched by UUID.
#include <cstring>

#include "support/backtrace/backtrace_macho.h"

int macho_add_dsym(backtrace_state *state, const char *filename, uintptr_t base_address,
                   const unsigned char *uuid, backtrace_fail_fn error_callback,
                   void *data, backtrace_fileline_fn *fileline_fn) {
  static const char dsym_suffix[] = ".dSYM/Contents/Resources/DWARF/";
  // The directory is everything before the last slash, or "." without one. "/a.out" gives an empty
  // directory and "/a.out.dSYM/Contents/Resources/DWARF/a.out", while "a.out" gives
  // "./a.out.dSYM/Contents/Resources/DWARF/a.out".
  const char *slash = strrchr(filename, '/');
  const char *dir = slash ? filename : ".";
  size_t dir_len = slash ? static_cast<size_t>(slash - filename) : 1;
  const char *base = slash ? slash + 1 : filename;
  size_t base_len = strlen(base);

  // Counts the directory, a slash, the base name, the suffix, the base name again and the
  // terminating NUL.
  size_t size = dir_len + 1 + base_len + strlen(dsym_suffix) + base_len + 1;
  char *path = static_cast<char *>(backtrace_alloc(state, size, error_callback, data));
  if (!path)
    return 0;
  char *p = path;
  memcpy(p, dir, dir_len);
  p += dir_len;
  *p++ = '/';
  memcpy(p, base, base_len);
  p += base_len;
  memcpy(p, dsym_suffix, strlen(dsym_suffix));
  p += strlen(dsym_suffix);
  // Copies the base name's terminating NUL along with it.
  memcpy(p, base, base_len + 1);

  int does_not_exist;
  int descriptor = backtrace_open(path, error_callback, data, &does_not_exist);
  // A bundle that cannot be opened is not an error: 1 is returned unless macho_add itself reports
  // failure.
  int ret = 1;
  if (descriptor >= 0) {
    int found_sym = 0;
    ret = macho_add(state, path, descriptor, 0, uuid, base_address, 1, error_callback,
                    data, fileline_fn, &found_sym);
  }
  backtrace_free(state, path, size, error_callback, data);
  return ret;
}
