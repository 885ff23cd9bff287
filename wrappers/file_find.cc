// Program search along the wrappers' prefix lists.
#include "wrappers/file_find.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "support/alloc.h"

static bool debug = false;

void find_file_set_debug(bool on) { debug = on; }

char *find_a_file(const path_prefix *list, const char *name, int mode) {
  if (debug)
    fprintf(stderr, "Looking for '%s'\n", name);

  // An absolute name skips the list entirely; a fresh copy is returned only when access(mode)
  // succeeds.
  if (name[0] == '/') {
    if (access(name, mode) == 0) {
      if (debug)
        fprintf(stderr, "  - found: absolute path\n");
      return xstrdup(name);
    }
    if (debug)
      fprintf(stderr, "  - failed to locate using absolute path\n");
    return nullptr;
  }

  if (!list->plist) {
    if (debug)
      fprintf(stderr, "  - failed: no entries in prefix list\n");
    return nullptr;
  }

  size_t name_len = strlen(name);
  // One buffer serves every candidate: max_len covers the longest prefix added, so prefix plus
  // name plus NUL always fits, and on success this buffer itself is handed to the caller.
  char *temp = static_cast<char *>(xmalloc(list->max_len + name_len + 1));
  for (const search_prefix_node *pl = list->plist; pl; pl = pl->next) {
    struct stat st;
    strcpy(temp, pl->prefix);
    strcat(temp, name);
    // stat comes first so that a directory passing access(mode), such as a subdirectory named like
    // the program, is skipped rather than returned.
    if (stat(temp, &st) == 0 && !S_ISDIR(st.st_mode) && access(temp, mode) == 0)
      return temp;
  }
  free(temp);
  return nullptr;
}

static void do_add_prefix(path_prefix *list, const char *prefix, bool at_front) {
  // Kept current here because find_a_file sizes its buffer from it.
  int len = strlen(prefix);
  if (len > list->max_len)
    list->max_len = len;

  search_prefix_node *node =
      static_cast<search_prefix_node *>(xmalloc(sizeof(search_prefix_node)));
  node->prefix = xstrdup(prefix);
  // Front insertion lets a -B directory be searched before every prefix added earlier.
  if (at_front) {
    node->next = list->plist;
    list->plist = node;
    return;
  }
  node->next = nullptr;
  search_prefix_node **tail = &list->plist;
  while (*tail)
    tail = &(*tail)->next;
  *tail = node;
}

void add_prefix(path_prefix *list, const char *prefix) {
  do_add_prefix(list, prefix, false);
}

void add_prefix_begin(path_prefix *list, const char *prefix) {
  do_add_prefix(list, prefix, true);
}

void prefix_from_string(const char *text, path_prefix *list) {
  const char separator = ':';
  if (debug)
    fprintf(stderr, "Convert string '%s' into prefixes, separator = '%c'\n", text,
            separator);

  // Room for the longest piece, a '/' and the NUL.
  char *piece = static_cast<char *>(xmalloc(strlen(text) + 3));
  const char *start = text;
  for (;;) {
    const char *end = strchr(start, separator);
    size_t len = end ? size_t(end - start) : strlen(start);
    // An empty piece, such as the trailing one in "/usr/bin:", becomes "./", so that text adds
    // "/usr/bin/" and then "./".
    if (len == 0) {
      strcpy(piece, "./");
    } else {
      memcpy(piece, start, len);
      if (start[len - 1] != '/')
        piece[len++] = '/';
      piece[len] = '\0';
    }
    if (debug)
      fprintf(stderr, "  - add prefix: %s\n", piece);
    add_prefix(list, piece);
    if (!end)
      break;
    // Step past the ':' just found; the loop ends after the piece that has no separator following
    // it.
    start = end + 1;
  }
  free(piece);
}

void prefix_from_env(const char *name, path_prefix *list) {
  const char *value = getenv(name);
  if (value)
    prefix_from_string(value, list);
}

void free_prefix_list(path_prefix *list) {
  search_prefix_node *node = list->plist;
  while (node) {
    search_prefix_node *next = node->next;
    free(node->prefix);
    free(node);
    node = next;
  }
  // Resetting both fields lets the same list be filled again.
  list->plist = nullptr;
  list->max_len = 0;
}
