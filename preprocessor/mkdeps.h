// Dependency collection and output: Make rules, P1689R5 module
// dependencies, and the list saved into a precompiled header.
#ifndef PREPROCESSOR_MKDEPS_H
#define PREPROCESSOR_MKDEPS_H

#include <cstddef>
#include <cstdio>

struct cpp_reader;

// A growable array of owned strings.
struct deps_vec {
  const char **items;
  size_t count;
  size_t alloc;
};

struct deps_velt {
  const char *str;
  size_t len;
};

struct mkdeps {
  deps_vec target_list;
  deps_vec dep_list;
  const char *main_output;
  deps_vec other_outputs;
  deps_velt *vpath_list;
  size_t vpath_count, vpath_alloc;
  deps_vec required_modules;
  const char *provided_module;
  const char *module_cmi;
  bool is_unit;
  bool is_export;
  unsigned short quote_from;
};

mkdeps *deps_init();
void deps_free(mkdeps *d);
void deps_add_target(mkdeps *d, const char *target, bool quote);
void deps_add_default_target(mkdeps *d, const char *main_file);
void fdeps_add_target(mkdeps *d, const char *output, bool primary);
void deps_add_dep(mkdeps *d, const char *file);
void deps_add_vpath(mkdeps *d, const char *list);
void deps_add_module_target(mkdeps *d, const char *module, const char *cmi,
                            bool is_header, bool is_exported);
void deps_add_module_dep(mkdeps *d, const char *module);

// The Make quoting of NAME with TRAIL appended, in a buffer the next call
// overwrites; null when Make cannot carry the name (a line break, ";" or
// "=" anywhere, or a backslash at its end).
const char *munge(const char *name, const char *trail = nullptr);

// Both writers return false when the stream reports an error; names that
// cannot be written are reported through the reader (Make) or written as
// null and answered with false (P1689R5).
bool deps_write(cpp_reader *pfile, FILE *stream, unsigned int colmax);
bool deps_write_p1689r5(const mkdeps *d, FILE *stream);

int deps_save(mkdeps *d, FILE *stream);
int deps_restore(mkdeps *d, FILE *stream, const char *self);

#endif
