// Relocation of configured installation directories.
#include "support/make_relative_prefix.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "support/filenames.h"

namespace {

// A PATH candidate shorter than this is built on the stack.
constexpr size_t candidate_stack_size = 4032;

// Requires both execute permission and a regular file, so a searchable directory that has the
// program's name is skipped.
bool executable_file(const char *name) {
  struct stat st;
  return access(name, X_OK) == 0 && stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// PATH is searched only when lbasename finds no '/' in progname and PATH is set. When no element
// holds an executable file, progname itself is used as given.
char *full_program_name(const char *progname, bool resolve_links) {
  const char *path = getenv("PATH");
  if (lbasename(progname) != progname || !path)
    return resolve_links ? lrealpath(progname) : strdup(progname);

  size_t progname_len = strlen(progname);
  // The longest element (or "./" for an empty one), an added '/', the name
  // and the NUL.
  size_t needed = strlen(path) + 2 + progname_len + 1;
  char stack_buffer[candidate_stack_size];
  char *candidate = stack_buffer;
  if (needed >= candidate_stack_size) {
    candidate = static_cast<char *>(malloc(needed));
    if (!candidate)
      return nullptr;
  }

  const char *found = progname;
  // An empty element, as in "::" or a leading ':', stands for the current directory. start = end
  // followed by ++start steps past the ':'.
  for (const char *start = path;; ++start) {
    const char *end = strchr(start, ':');
    if (!end)
      end = start + strlen(start);
    char *out = candidate;
    if (end == start) {
      *out++ = '.';
      *out++ = '/';
    } else {
      memcpy(out, start, size_t(end - start));
      out += end - start;
      // Reading out[-1] is in bounds because this branch has end > start.
      if (out[-1] != '/')
        *out++ = '/';
    }
    // Copies the terminating NUL too.
    memcpy(out, progname, progname_len + 1);
    if (executable_file(candidate)) {
      found = candidate;
      break;
    }
    if (*end == '\0')
      break;
    start = end;
  }

  // found may point into candidate, so it is copied before candidate is freed.
  char *full = resolve_links ? lrealpath(found) : strdup(found);
  if (candidate != stack_buffer)
    free(candidate);
  return full;
}

namespace {

size_t joined_length(char *const *dirs, int from, int to) {
  size_t len = 0;
  for (int i = from; i < to; ++i)
    len += strlen(dirs[i]);
  return len;
}

// Joins the program's directories, a "../" for each bin directory below the
// part shared with prefix, and the rest of prefix.
char *relocate(char *const *prog_dirs, int prog_num, char *const *bin_dirs, int bin_num,
               char *const *prefix_dirs, int prefix_num) {
  // A program in its configured directory has nothing to relocate.
  if (prog_num == bin_num) {
    // When every directory matches the configured bin directory, the result is null.
    int same = 0;
    while (same < bin_num && strcmp(prog_dirs[same], bin_dirs[same]) == 0)
      ++same;
    if (same == bin_num)
      return nullptr;
  }

  // Counts the leading components that bin_prefix and prefix share. If they share none, there is
  // nothing to relocate.
  int common = 0;
  int shorter = bin_num < prefix_num ? bin_num : prefix_num;
  while (common < shorter && strcmp(bin_dirs[common], prefix_dirs[common]) == 0)
    ++common;
  if (common == 0)
    return nullptr;

  // Example: program dirs "/","opt/","tool/","bin/", bin "/","usr/","bin/", prefix
  // "/","usr/","lib/". Then common is 2 and ups is 1, giving "/opt/tool/bin/../lib/" in 14 + 3 + 4
  // + 1 = 22 bytes.
  int ups = bin_num - common;
  size_t len = joined_length(prog_dirs, 0, prog_num) + size_t(ups) * 3 +
               joined_length(prefix_dirs, common, prefix_num) + 1;
  char *result = static_cast<char *>(malloc(len));
  if (!result)
    return nullptr;
  char *out = result;
  *out = '\0';
  for (int i = 0; i < prog_num; ++i)
    out = stpcpy(out, prog_dirs[i]);
  for (int i = 0; i < ups; ++i)
    out = stpcpy(out, "../");
  for (int i = common; i < prefix_num; ++i)
    out = stpcpy(out, prefix_dirs[i]);
  return result;
}

char *make_relative_prefix_1(const char *progname, const char *bin_prefix,
                             const char *prefix, bool resolve_links) {
  if (!progname || !bin_prefix || !prefix)
    return nullptr;

  char *full_progname = full_program_name(progname, resolve_links);
  if (!full_progname)
    return nullptr;
  int prog_num = 0, bin_num = 0, prefix_num = 0;
  // split_directories copies each component, so full_progname can be freed right after.
  char **prog_dirs = split_directories(full_progname, &prog_num);
  free(full_progname);
  char **bin_dirs = split_directories(bin_prefix, &bin_num);
  char **prefix_dirs = split_directories(prefix, &prefix_num);

  char *result = nullptr;
  // The last component of the program's name is its own file name.
  if (prog_dirs && bin_dirs && prefix_dirs)
    result = relocate(prog_dirs, prog_num > 0 ? prog_num - 1 : 0, bin_dirs, bin_num,
                      prefix_dirs, prefix_num);
  // Null lists are accepted, so each list is freed whatever failed.
  free_split_directories(prog_dirs);
  free_split_directories(bin_dirs);
  free_split_directories(prefix_dirs);
  return result;
}

} // namespace

char **split_directories(const char *path, int *count) {
  // One component per '/'-run plus a possible last one without '/'.
  int num = 1;
  for (const char *p = path; *p; ++p)
    if (*p == '/' && p[1] != '/')
      ++num;

  char **dirs = static_cast<char **>(malloc((size_t(num) + 1) * sizeof(char *)));
  if (!dirs)
    return nullptr;
  int n = 0;
  const char *p = path;
  while (*p) {
    const char *start = p;
    while (*p && *p != '/')
      ++p;
    while (*p == '/')
      ++p;
    dirs[n] = strndup(start, size_t(p - start));
    // On failure dirs[n] is already null, so the free stops there after releasing the earlier
    // components.
    if (!dirs[n]) {
      free_split_directories(dirs);
      return nullptr;
    }
    ++n;
  }
  dirs[n] = nullptr;
  if (count)
    *count = n;
  return dirs;
}

void free_split_directories(char **dirs) {
  if (!dirs)
    return;
  for (char **p = dirs; *p; ++p)
    free(*p);
  free(dirs);
}

char *make_relative_prefix(const char *progname, const char *bin_prefix,
                           const char *prefix) {
  // Resolves symbolic links in the program's name.
  return make_relative_prefix_1(progname, bin_prefix, prefix, true);
}

char *make_relative_prefix_ignore_links(const char *progname, const char *bin_prefix,
                                        const char *prefix) {
  // Does not resolve symbolic links in the program's name.
  return make_relative_prefix_1(progname, bin_prefix, prefix, false);
}
