// The named specs, the compiler table and specs files.
#ifndef DRIVER_SPEC_TABLES_H
#define DRIVER_SPEC_TABLES_H

#include <cstddef>
#include <cstdio>

// One named spec, a node of the list that starts at specs.
struct spec_entry {
  const char *name;
  const char *own_value; // for specs without a variable of their own
  const char **value;    // where the current value lives
  spec_entry *next;
  int name_len;
  bool user_p;             // last set from a user specs file
  bool alloc_p;            // *value is owned
  const char *default_ptr; // the value at start-up
};

// One row of the compiler table.
struct compiler {
  const char *suffix;
  const char *spec;
  const char *cpp_spec; // replaces the named spec cpp for %C, or null
  int combinable;
  int needs_preprocessing;
};

// The head of the list of named specs.
extern spec_entry *specs;
// The live compiler table; an all-zero row follows the last one. A specs
// file read while a spec expands (%:include) appends rows and may move the
// table, so a row is held by its index, which stays.
extern compiler *compilers;
extern int n_compilers;
// Rows the table has room for, its all-zero row included.
extern int compilers_capacity;
constexpr int no_compiler = -1;
// The index of ROW of the live table, or no_compiler for null.
inline int compiler_index(const compiler *row) {
  return row ? static_cast<int>(row - compilers) : no_compiler;
}
// The row at INDEX, or null for no_compiler.
inline compiler *compiler_at(int index) {
  return index == no_compiler ? nullptr : &compilers[index];
}
// The spec of the link step.
extern const char *link_command_spec;

// The target triplet spec.
extern const char *spec_machine;
// "0" when this is a native configuration.
extern const char *cross_compile;
// The path of the link-time optimisation wrapper, escaped.
extern const char *tessaly_spec;

// Sets up the built-in specs.
void init_spec();
// Frees every spec set or made at run time, gives the built-in ones their
// defaults again and frees the compiler table.
void finish_specs();
// Defines NAME, replaces its value, or appends to it when SPEC starts with
// "+" and a white-space character.
void set_spec(const char *name, const char *spec, bool user_p);
// Replaces the value of the built-in spec held in *SPEC. Every value the
// driver gives a built-in spec once a specs file may have set it goes
// through here or set_spec: a direct store would lose the text the table
// owns, or leave the table owning one it does not.
void set_static_spec(const char **spec, const char *value, bool alloc_p);
// The named spec NAME of LENGTH bytes, or null.
spec_entry *find_spec(const char *name, size_t length);
void read_specs(const char *filename, bool main_p, bool user_p);
// The row for an input, or null; valid until a specs file adds rows.
compiler *lookup_compiler(const char *name, size_t length, const char *language);
// Every spec of the spec list as "*NAME:\nVALUE\n\n", then link_command.
void dump_specs(FILE *out);

#endif
