// Queries answered before compiling. Partly a stub: the search-list and
// lookup queries are answered; the multilib, system-root, --help,
// --version and -v answers come with their own stage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/config.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/multilib.h"
#include "driver/search_prefixes.h"

int driver::maybe_print_and_exit() const {
  if (dopts.print_search_dirs) {
    if (prefixes.tolvar_exec_prefix)
      printf("install: %s%s\n", prefixes.tolvar_exec_prefix, "");
    else
      printf("install: %s%s\n", standard_exec_prefix, prefixes.machine_suffix);
    char *programs = build_search_list(&prefixes.exec_prefixes, "", false, false);
    char *libraries = build_search_list(&prefixes.startfile_prefixes, "", false, true);
    printf("programs: %s\n", programs);
    printf("libraries: %s\n", libraries);
    free(programs);
    free(libraries);
    return 0;
  }
  if (dopts.print_file_name) {
    const char *found = find_file(dopts.print_file_name);
    printf("%s\n", found);
    if (found != dopts.print_file_name)
      free(const_cast<char *>(found));
    return 0;
  }
  if (dopts.print_prog_name) {
    std::string name = dopts.print_prog_name;
    if (dopts.use_ld && name == "ld")
      name += dopts.use_ld;
    char *found = find_a_program(name.c_str());
    printf("%s\n", found ? found : name.c_str());
    free(found);
    return 0;
  }
  if (dopts.print_multi_lib) {
    print_multilib_info();
    return 0;
  }
  if (dopts.print_multi_directory) {
    print_multi_directory();
    return 0;
  }
  if (dopts.print_multiarch) {
    print_multiarch();
    return 0;
  }
  // -print-sysroot comes here, before -print-multi-os-directory.
  if (dopts.print_multi_os_directory) {
    print_multi_os_directory();
    return 0;
  }
  return 1;
}
