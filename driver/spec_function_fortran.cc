// The Fortran personality's pre-include file lookup.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "driver/config.h"
#include "driver/search_prefixes.h"
#include "driver/spec_functions.h"
#include "support/concat.h"

// The finclude directory below the system root, or the host's own.
static std::string system_finclude_dir() {
  // Starts from the configured system root and drops one trailing slash so that joining the
  // headers suffix does not double it. For example, root "/sr/" with suffix "/h" gives
  // "/sr/h/usr/include/finclude/".
  std::string dir = prefixes.target_system_root;
  if (!dir.empty() && dir.back() == '/')
    dir.pop_back();
  if (prefixes.target_sysroot_hdrs_suffix)
    dir += prefixes.target_sysroot_hdrs_suffix;
  return dir + "/usr/include/finclude/";
}

// Needs exactly three words: the option text, the file name and a directory. Any other count
// yields nothing. On success it returns the option text joined directly to the found path.
const char *find_fortran_preinclude_file(int argc, const char **argv) {
  if (argc != 3)
    return nullptr;
  const char *option = argv[0], *file = argv[1], *dir = argv[2];
  char *path = find_a_file(&prefixes.include_prefixes, file, R_OK, false);
  // The include prefixes are searched first. Only when they fail is a temporary list built and
  // searched in order: the given directory, then the installed finclude directory reached from the
  // configured prefix, then the system one.
  if (!path) {
    path_prefix fallback{nullptr, 0, "preinclude"};
    add_prefix(&fallback, dir, nullptr, 0, 0, 0);
    char *installed = concat(configured_prefix, "/lib/tolvar/", configured_target, "/",
                             configured_version, "/../../../../", configured_target,
                             "/include/finclude/", nullptr);
    add_prefix(&fallback, installed, nullptr, 0, 0, 0);
    free(installed);
    if (prefixes.target_system_root)
      add_prefix(&fallback, system_finclude_dir().c_str(), "TOLVAR", 0, 0, 0);
    else
      add_prefix(&fallback, "/usr/include/finclude/", nullptr, 0, 0, 0);
    path = find_a_file(&fallback, file, R_OK, false);
    // The fallback list is local, so its entries are released here before it goes out of scope.
    path_prefix_reset(&fallback);
  }
  if (!path)
    return nullptr;
  const char *result = concat(option, path, nullptr);
  // concat copies the path into the result, so the found path can be freed.
  free(path);
  return result;
}
