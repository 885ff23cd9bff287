// Relocation of a configured installation directory to where the running
// program really is.
#ifndef SUPPORT_MAKE_RELATIVE_PREFIX_H
#define SUPPORT_MAKE_RELATIVE_PREFIX_H

// Maps prefix, configured relative to bin_prefix, to the same place
// relative to the directory of progname (searched in PATH when it has no
// '/'). Null when there is nothing to relocate: a null argument, the
// program in its configured bin directory, or no common leading directory.
// The result is a heap string owned by the caller.
char *make_relative_prefix(const char *progname, const char *bin_prefix,
                           const char *prefix);
// The same without resolving symbolic links in the program's name.
char *make_relative_prefix_ignore_links(const char *progname, const char *bin_prefix,
                                        const char *prefix);

// The program's full name: progname, or the first executable regular file
// of that name in PATH when it has no '/', with symbolic links resolved
// when asked. A heap string owned by the caller; null when allocation
// fails. make_relative_prefix_ignore_links of the resolved name gives what
// make_relative_prefix gives, so a program relocating several prefixes
// resolves its own name once.
char *full_program_name(const char *progname, bool resolve_links);

// Splits path after each '/' (a run of '/' stays with its component; a last
// component without '/' is kept). Null-terminated, malloc'ed; null when an
// allocation fails. *count, when not null, gets the number of components.
char **split_directories(const char *path, int *count);
// Frees the list and its strings; null is allowed.
void free_split_directories(char **dirs);

#endif
