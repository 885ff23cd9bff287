// The wrappers' search lists: directories tried in order to find a program.
#ifndef WRAPPERS_FILE_FIND_H
#define WRAPPERS_FILE_FIND_H

struct search_prefix_node {
  char *prefix; // owned, ends in '/'
  search_prefix_node *next;
};

struct path_prefix {
  search_prefix_node *plist;
  int max_len; // length of the longest prefix
};

// Prints each search step on stderr.
void find_file_set_debug(bool on);

// The first prefix + name that is a file (not a directory) passing
// access(mode); an absolute name is checked alone. Owned by the caller;
// null when nothing qualifies.
char *find_a_file(const path_prefix *list, const char *name, int mode);

// Append a copy of prefix / put it in front.
void add_prefix(path_prefix *list, const char *prefix);
void add_prefix_begin(path_prefix *list, const char *prefix);

// Appends each ':'-separated piece of text, with a '/' added when missing;
// an empty piece means "./".
void prefix_from_string(const char *text, path_prefix *list);
// prefix_from_string of the variable's value, when it is set.
void prefix_from_env(const char *name, path_prefix *list);

// Frees every node; the list is empty afterwards.
void free_prefix_list(path_prefix *list);

#endif
