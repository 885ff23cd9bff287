// Search-prefix lists: insertion with relocation, enumeration of candidate
// directories with machine and multilib suffixes, and file lookup.
#include "driver/search_prefixes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic_core.h"
#include "driver/lookup_epoch.h"
#include "driver/multilib.h"
#include "driver/relocation.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/filenames.h"

// The one record of prefix lists; insert_prefix and path_prefix_reset compare a list's address
// with its exec_prefixes member to know when cached program lookups go stale.
search_prefixes_record prefixes;

// Bumped whenever the exec prefixes change.
static unsigned exec_prefixes_version;

// Links a new node into LIST, which stays sorted by ascending priority, and returns it. The node
// owns the relocated text from update_path, and path_prefix_reset frees it. Changing the exec list
// bumps exec_prefixes_version, so find_a_program drops its remembered answers.
static prefix_node *insert_prefix(path_prefix *list, const char *prefix,
                                  const char *component, int priority,
                                  int require_machine_suffix, int os_multilib) {
  if (list == &prefixes.exec_prefixes)
    exec_prefixes_version++;
  prefix_node **prev = &list->plist;
  // Using "<=" puts the new node after every node of equal priority, so equal priorities keep the
  // order they were added in. For example, adding priority 2 to 0, 2, 2 places it fourth.
  while (*prev && (*prev)->priority <= priority)
    prev = &(*prev)->next;

  int len = (int)strlen(prefix);
  if (len > list->max_len)
    list->max_len = len;

  prefix_node *pl = (prefix_node *)xmalloc(sizeof(prefix_node));
  pl->prefix = update_path(prefix, component);
  pl->require_machine_suffix = require_machine_suffix;
  pl->priority = priority;
  pl->os_multilib = os_multilib;
  pl->relative_from_env = false;
  pl->next = *prev;
  *prev = pl;
  // Relocation may have made the text longer than the one given.
  len = (int)strlen(pl->prefix);
  if (len > list->max_len)
    list->max_len = len;
  return pl;
}

void add_prefix(path_prefix *list, const char *prefix, const char *component,
                int priority, int require_machine_suffix, int os_multilib) {
  insert_prefix(list, prefix, component, priority, require_machine_suffix, os_multilib);
}

void add_env_prefix(path_prefix *list, const char *prefix, const char *component,
                    int priority, int require_machine_suffix, int os_multilib) {
  prefix_node *pl = insert_prefix(list, prefix, component, priority,
                                  require_machine_suffix, os_multilib);
  // Only a prefix that is still relative after relocation is marked; for_each_specs_path passes
  // such nodes by.
  pl->relative_from_env = pl->prefix[0] != '/';
}

void add_exec_prefix_dir(path_prefix *list, const char *dir, const char *component,
                         int priority, int require_machine_suffix, int os_multilib) {
  // Whether the directory counts as coming from the environment follows from how
  // tolvar_exec_prefix was set.
  if (prefixes.tolvar_exec_prefix_from_env)
    add_env_prefix(list, dir, component, priority, require_machine_suffix, os_multilib);
  else
    add_prefix(list, dir, component, priority, require_machine_suffix, os_multilib);
}

void add_sysrooted_prefix(path_prefix *list, const char *prefix, const char *component,
                          int priority, int require_machine_suffix, int os_multilib) {
  if (prefix[0] != '/')
    fatal_error(NO_LOCATION, "system path %qs is not absolute", prefix);

  const char *root = prefixes.target_system_root;
  if (root) {
    // A trailing '/' of the root is dropped because PREFIX always starts with one. For example,
    // root "/sys/" with suffix "/m" and prefix "/usr/lib/" gives "/sys/m/usr/lib/".
    std::string text(root);
    if (!text.empty() && text.back() == '/')
      text.pop_back();
    if (prefixes.target_sysroot_suffix)
      text += prefixes.target_sysroot_suffix;
    text += prefix;
    char *sysrooted = xstrdup(text.c_str());
    add_prefix(list, sysrooted, "TOLVAR", priority, require_machine_suffix, os_multilib);
    // The node holds its own copy from update_path, so this temporary can go.
    free(sysrooted);
    return;
  }
  add_prefix(list, prefix, component, priority, require_machine_suffix, os_multilib);
}

// Frees every node and its prefix text and leaves an empty list whose max_len is 0.
void path_prefix_reset(path_prefix *list) {
  if (list == &prefixes.exec_prefixes)
    exec_prefixes_version++;
  prefix_node *iter = list->plist;
  while (iter) {
    prefix_node *next = iter->next;
    free(iter->prefix);
    free(iter);
    iter = next;
  }
  list->plist = nullptr;
  list->max_len = 0;
}

static size_t length_or_zero(const char *s) { return s ? strlen(s) : 0; }

// Each candidate is a prefix followed by a suffix, built in one buffer. That buffer has room for
// the longest prefix, EXTRA_SPACE bytes for the callback and the longest suffix. For each node,
// the order tried is: machine plus multilib suffix; the target-only suffix (when
// require_machine_suffix is 2); the multiarch directory; then the bare or multilib directory (the
// last two only when require_machine_suffix is 0).
void *for_each_path(const path_prefix *list, bool do_multi, size_t extra_space,
                    void *(*callback)(char *path, void *data), void *callback_info) {
  const char *machine = prefixes.machine_suffix ? prefixes.machine_suffix : "";
  const char *just_machine =
      prefixes.just_machine_suffix ? prefixes.just_machine_suffix : "";
  char *multi_dir = nullptr;
  char *multi_os_dir = nullptr;
  char *multiarch_suffix = nullptr;
  char *multi_suffix = xstrdup(machine);
  char *just_multi_suffix = xstrdup(just_machine);
  bool skip_multi_dir = false;
  bool skip_multi_os_dir = false;
  void *ret = nullptr;
  char *path = nullptr;

  // A multilib directory of "." means the default library, and it adds no suffix.
  if (do_multi && multilibs.multilib_dir && strcmp(multilibs.multilib_dir, ".") != 0) {
    multi_dir = concat(multilibs.multilib_dir, "/", nullptr);
    // The multilib directory goes below the machine suffix. For example, "x86_64-linux/13/" and
    // "32/" give "x86_64-linux/13/32/".
    multi_suffix = reconcat(multi_suffix, multi_suffix, multi_dir, nullptr);
    just_multi_suffix =
        reconcat(just_multi_suffix, just_multi_suffix, multi_dir, nullptr);
  }
  if (do_multi && multilibs.multilib_os_dir &&
      strcmp(multilibs.multilib_os_dir, ".") != 0)
    multi_os_dir = concat(multilibs.multilib_os_dir, "/", nullptr);
  if (multilibs.multiarch_dir)
    multiarch_suffix = concat(multilibs.multiarch_dir, "/", nullptr);

  // At most two passes are made. The second one only happens when a multilib part existed, and
  // after it both parts are null, so the check below ends the loop.
  for (;;) {
    size_t room = strlen(multi_suffix);
    room = std::max(room, strlen(just_multi_suffix));
    room = std::max(room, length_or_zero(multi_dir));
    room = std::max(room, length_or_zero(multi_os_dir));
    room = std::max(room, length_or_zero(multiarch_suffix));
    path = (char *)xmalloc(list->max_len + extra_space + room + 1);

    const prefix_node *pl;
    for (pl = list->plist; pl; pl = pl->next) {
      size_t len = strlen(pl->prefix);
      memcpy(path, pl->prefix, len);

      if (!skip_multi_dir) {
        strcpy(path + len, multi_suffix);
        if ((ret = callback(path, callback_info)))
          break;
      }
      if (!skip_multi_dir && pl->require_machine_suffix == 2) {
        strcpy(path + len, just_multi_suffix);
        if ((ret = callback(path, callback_info)))
          break;
      }
      if (!skip_multi_dir && !pl->require_machine_suffix && multiarch_suffix) {
        strcpy(path + len, multiarch_suffix);
        if ((ret = callback(path, callback_info)))
          break;
      }
      // An os_multilib node uses the OS multilib directory and its own skip flag; other nodes use
      // the multilib directory.
      if (!pl->require_machine_suffix &&
          !(pl->os_multilib ? skip_multi_os_dir : skip_multi_dir)) {
        const char *this_multi = pl->os_multilib ? multi_os_dir : multi_dir;
        strcpy(path + len, this_multi ? this_multi : "");
        if ((ret = callback(path, callback_info)))
          break;
      }
    }
    // A node left non-null means the loop broke out because a callback returned a result.
    if (pl)
      break;
    if (!multi_dir && !multi_os_dir)
      break;

    // Once more without the multilib parts; candidates that had none were
    // already tried.
    if (multi_dir) {
      free(multi_dir);
      multi_dir = nullptr;
      free(multi_suffix);
      free(just_multi_suffix);
      multi_suffix = xstrdup(machine);
      just_multi_suffix = xstrdup(just_machine);
    } else {
      // With no multilib directory, the candidates that depend on it were already tried bare in
      // the first pass.
      skip_multi_dir = true;
    }
    if (multi_os_dir) {
      free(multi_os_dir);
      multi_os_dir = nullptr;
    } else {
      skip_multi_os_dir = true;
    }
    free(path);
    path = nullptr;
  }

  free(multi_dir);
  free(multi_os_dir);
  free(multiarch_suffix);
  free(multi_suffix);
  free(just_multi_suffix);
  // A callback may return the path buffer itself, as file_at_path does. Ownership then passes to
  // the caller, so the buffer is not freed here.
  if (ret != path)
    free(path);
  return ret;
}

int access_check(const char *name, int mode) {
  // A directory passes an X_OK access test, so for programs it is turned away first.
  if (mode == X_OK) {
    struct stat st;
    if (stat(name, &st) < 0 || S_ISDIR(st.st_mode))
      return -1;
  }
  return access(name, mode);
}

namespace {
// The file name appended to each candidate directory, its length, and the access mode to test.
struct file_at_path_info {
  const char *name;
  size_t name_len;
  int mode;
};
} // namespace

static void *file_at_path(char *path, void *data) {
  file_at_path_info *info = (file_at_path_info *)data;
  size_t len = strlen(path);
  // The name fills the EXTRA_SPACE that find_a_file asked for, including its terminating NUL.
  memcpy(path + len, info->name, info->name_len + 1);
  if (access_check(path, info->mode) == 0)
    return path;
  return nullptr;
}

char *find_a_file(const path_prefix *list, const char *name, int mode, bool do_multi) {
  // An absolute name is tested as it is and never looked up along the list; the result is still a
  // new copy.
  if (name[0] == '/')
    return access(name, mode) == 0 ? xstrdup(name) : nullptr;
  file_at_path_info info = {name, strlen(name), mode};
  return (char *)for_each_path(list, do_multi, info.name_len, file_at_path, &info);
}

// Whatever file a user's build happens to leave in the working directory
// must not take over the driver: a specs file can replace any command it
// runs. So the relative directories the environment names are passed by.
void *for_each_specs_path(size_t extra_space, void *(*callback)(char *path, void *data),
                          void *callback_info) {
  const path_prefix &all = prefixes.startfile_prefixes;
  // Usually there is none to pass by, and no copy is made.
  const prefix_node *relative = all.plist;
  while (relative && !relative->relative_from_env)
    relative = relative->next;
  if (!relative)
    return for_each_path(&all, true, extra_space, callback, callback_info);
  // The filtered list keeps the full list's max_len, which is still an upper bound for the buffer.
  path_prefix kept = {nullptr, all.max_len, all.name};
  // The nodes are shallow copies that share the original prefix texts. They are relinked inside
  // the vector and vanish with it, so the original list is untouched.
  std::vector<prefix_node> nodes;
  for (const prefix_node *pl = all.plist; pl; pl = pl->next)
    if (!pl->relative_from_env)
      nodes.push_back(*pl);
  for (size_t i = 0; i < nodes.size(); i++)
    nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
  kept.plist = nodes.empty() ? nullptr : nodes.data();
  return for_each_path(&kept, true, extra_space, callback, callback_info);
}

char *find_specs_file(const char *name) {
  if (name[0] == '/')
    return access(name, R_OK) == 0 ? xstrdup(name) : nullptr;
  file_at_path_info info = {name, strlen(name), R_OK};
  return (char *)for_each_specs_path(info.name_len, file_at_path, &info);
}

namespace {

// A program looked up, and the path found.
struct known_program {
  std::string name;
  bool found;
  std::string path;
};

// The programs looked up since the last change that could alter an
// answer: to the exec prefixes, to the suffixes they are tried with, or to
// the file system through a child. Every input runs the same few programs;
// under -### nothing runs, so each is searched once.
struct program_memo {
  std::vector<known_program> known;
  unsigned epoch = 0;
  unsigned prefixes_version = 0;
  // Kept for the run, so never reused for another text.
  const char *machine_suffix = nullptr;
  const char *just_machine_suffix = nullptr;
  const char *multiarch_dir = nullptr;

  // Only the listed state can change an answer. The suffix texts are kept for the run, so
  // comparing pointers tells when they changed.
  bool current() const {
    return epoch == lookup_epoch() && prefixes_version == exec_prefixes_version &&
           machine_suffix == prefixes.machine_suffix &&
           just_machine_suffix == prefixes.just_machine_suffix &&
           multiarch_dir == multilibs.multiarch_dir;
  }
  // Forgets every answer and records the state they will hold for.
  void restart() {
    known.clear();
    epoch = lookup_epoch();
    prefixes_version = exec_prefixes_version;
    machine_suffix = prefixes.machine_suffix;
    just_machine_suffix = prefixes.just_machine_suffix;
    multiarch_dir = multilibs.multiarch_dir;
  }
};

program_memo programs;

} // namespace

char *find_a_program(const char *name) {
  if (!programs.current())
    programs.restart();
  // A remembered hit is returned as a fresh copy, so the caller owns the result either way; a
  // remembered miss gives null without searching.
  for (const known_program &k : programs.known)
    if (k.name == name)
      return k.found ? xstrdup(k.path.c_str()) : nullptr;
  char *found = find_a_file(&prefixes.exec_prefixes, name, X_OK, false);
  // Misses are remembered too, so a missing program is not searched for again until the state
  // changes.
  programs.known.push_back({name, found != nullptr, found ? found : ""});
  return found;
}

const char *find_file(const char *name) {
  char *found = find_a_file(&prefixes.startfile_prefixes, name, R_OK, true);
  // When nothing is found, NAME itself comes back, so the result is not always a new heap string.
  return found ? found : name;
}

// Whether PATH (of LEN bytes) is NAME, with or without a final '/'.
static bool is_dir_named(const char *path, size_t len, const char *name) {
  size_t name_len = strlen(name);
  // For example, "/lib" and "/lib/" both match "/lib", but "/libx" does not.
  return (len == name_len || (len == name_len + 1 && path[name_len] == '/')) &&
         filename_ncmp(path, name, name_len) == 0;
}

// stat is made of PATH1 with "/." appended ("dir" becomes "dir/.", "dir/" becomes "dir/."), so
// only a name that can be entered as a directory passes. For the linker, "/lib" and "/usr/lib"
// always answer false.
bool is_directory(const char *path1, bool linker) {
  size_t len1 = strlen(path1);
  std::string path(path1);
  if (len1 > 0 && path1[len1 - 1] == '/')
    path += ".";
  else
    path += "/.";

  // The linker searches these itself.
  if (linker && path1[0] == '/' &&
      (is_dir_named(path1, len1, "/lib") || is_dir_named(path1, len1, "/usr/lib")))
    return false;

  struct stat st;
  return stat(path.c_str(), &st) >= 0 && S_ISDIR(st.st_mode);
}

namespace {
// The text being built, whether to keep only existing directories, and whether the next entry
// needs a ':' before it.
struct add_to_obstack_info {
  std::string *text;
  bool check_dir;
  bool first_time;
};
} // namespace

static void *add_to_obstack(char *path, void *data) {
  add_to_obstack_info *info = (add_to_obstack_info *)data;
  if (info->check_dir && !is_directory(path, false))
    return nullptr;
  if (!info->first_time)
    *info->text += ':';
  *info->text += path;
  info->first_time = false;
  // It always returns null, so for_each_path hands over every candidate.
  return nullptr;
}

// For example, prefix "P" with candidates "/x/" and "/y/" gives "P=/x/:/y/". An empty list gives
// just "P=".
char *build_search_list(const path_prefix *list, const char *prefix, bool check_dir_p,
                        bool do_multi) {
  std::string text(prefix);
  text += '=';
  add_to_obstack_info info = {&text, check_dir_p, true};
  for_each_path(list, do_multi, 0, add_to_obstack, &info);
  return xstrdup(text.c_str());
}
