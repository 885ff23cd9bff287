// Ordered lists of directory prefixes and the searches for programs and
// files along them.
#ifndef DRIVER_SEARCH_PREFIXES_H
#define DRIVER_SEARCH_PREFIXES_H

#include <cstddef>

struct prefix_node {
  char *prefix; // owned; normally ends in '/'
  prefix_node *next;
  // 0: tried with and without the target subdirectories; 1: only below the
  // machine suffix; 2: below the machine suffix and the target suffix.
  int require_machine_suffix;
  int priority; // lower first; -B prefixes use 0
  int os_multilib;
  // A relative directory the environment named (an empty piece of
  // LIBRARY_PATH is the current directory): no specs file is read from it.
  bool relative_from_env;
};

struct path_prefix {
  prefix_node *plist = nullptr;
  int max_len = 0;
  const char *name;
};

// The installation directories and the search lists built from them.
struct search_prefixes_record {
  path_prefix exec_prefixes{nullptr, 0, "exec"};
  path_prefix startfile_prefixes{nullptr, 0, "startfile"};
  path_prefix include_prefixes{nullptr, 0, "include"};
  const char *tolvar_exec_prefix = nullptr;
  bool tolvar_exec_prefix_from_env = false; // TOLVAR_EXEC_PREFIX named it
  const char *tolvar_libexec_prefix = nullptr;
  const char *machine_suffix = nullptr;      // "TRIPLET/VERSION/"
  const char *just_machine_suffix = nullptr; // "TRIPLET/"
  const char *target_system_root = nullptr;
  bool target_system_root_changed = false;
  const char *target_sysroot_suffix = nullptr;
  const char *target_sysroot_hdrs_suffix = nullptr;
};
extern search_prefixes_record prefixes;

void add_prefix(path_prefix *list, const char *prefix, const char *component,
                int priority, int require_machine_suffix, int os_multilib);
// add_prefix for a directory taken from the environment.
void add_env_prefix(path_prefix *list, const char *prefix, const char *component,
                    int priority, int require_machine_suffix, int os_multilib);
// add_prefix for a directory below tolvar_exec_prefix, which counts as taken
// from the environment when the prefix was.
void add_exec_prefix_dir(path_prefix *list, const char *dir, const char *component,
                         int priority, int require_machine_suffix, int os_multilib);
void add_sysrooted_prefix(path_prefix *list, const char *prefix, const char *component,
                          int priority, int require_machine_suffix, int os_multilib);
void path_prefix_reset(path_prefix *list);

// Hands CALLBACK each candidate directory of LIST (in a buffer with EXTRA
// bytes of spare room) until it returns non-null; returns that result.
void *for_each_path(const path_prefix *list, bool do_multi, size_t extra_space,
                    void *(*callback)(char *path, void *data), void *callback_info);

// A new full path of NAME along LIST with MODE access, or null.
char *find_a_file(const path_prefix *list, const char *name, int mode, bool do_multi);

// for_each_path over the startfile prefixes where specs files are looked
// for: all but the relative directories the environment named.
void *for_each_specs_path(size_t extra_space, void *(*callback)(char *path, void *data),
                          void *callback_info);
// The readable specs file NAME along those prefixes, or null.
char *find_specs_file(const char *name);
char *find_a_program(const char *name);
// The start file NAME found, or NAME itself.
const char *find_file(const char *name);

int access_check(const char *name, int mode);
bool is_directory(const char *path1, bool linker);

// "NAME=" and the directories of LIST joined by ':'; with CHECK_DIR_P only
// existing directories.
char *build_search_list(const path_prefix *list, const char *prefix, bool check_dir_p,
                        bool do_multi);

#endif
