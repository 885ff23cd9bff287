// The reader's life cycle: creation for a language, options, predefined
// macros, the main file, finishing and destruction; identifier lookup.
#ifndef PREPROCESSOR_CPP_INIT_H
#define PREPROCESSOR_CPP_INIT_H

#include <cstdio>

#include "preprocessor/cpp_reader.h"

struct cpp_hashnode;
struct mkdeps;

// The trigraph replacements, filled when the first reader is created.
extern unsigned char _cpp_trigraph_map[256];

cpp_reader *cpp_create_reader(c_lang lang, ht *table, line_maps *line_table,
                              ht *extra_table = nullptr);
void cpp_set_lang(cpp_reader *pfile, c_lang lang);
void cpp_set_line_map(cpp_reader *pfile, line_maps *line_table);
void cpp_post_options(cpp_reader *pfile);
void cpp_init_special_builtins(cpp_reader *pfile);
void cpp_init_builtins(cpp_reader *pfile, int hosted);
// Marks NAME again when it is one of the special built-ins.
void _cpp_restore_special_builtin(cpp_reader *pfile, const char *name);
const char *cpp_read_main_file(cpp_reader *pfile, const char *fname,
                               bool injecting = false);
location_t cpp_main_loc(const cpp_reader *pfile);
void cpp_finish(cpp_reader *pfile, FILE *deps_stream, FILE *fdeps_stream = nullptr);
void cpp_destroy(cpp_reader *pfile);
// The dependency collector, made on first use when dependencies are wanted.
mkdeps *cpp_get_deps(cpp_reader *pfile);

// The name of the C++ named operator with token type TYPE, or null.
const char *cpp_named_operator2name(int type);

cpp_hashnode *cpp_lookup(cpp_reader *pfile, const unsigned char *str, unsigned int len);
bool cpp_defined(cpp_reader *pfile, const unsigned char *str, int len);
typedef int (*cpp_cb)(cpp_reader *pfile, cpp_hashnode *node, void *data);
void cpp_forall_identifiers(cpp_reader *pfile, cpp_cb cb, void *data);
void _cpp_init_hashtable(cpp_reader *pfile, ht *table, ht *extra_table);
void _cpp_destroy_hashtable(cpp_reader *pfile);

#endif
