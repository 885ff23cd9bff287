// The functions that specs call with %:name(...).
#ifndef DRIVER_SPEC_FUNCTIONS_H
#define DRIVER_SPEC_FUNCTIONS_H

#include <string>

// A function a spec calls with %:name(...): a word count and the words in,
// a text to expand or null out.
struct spec_function {
  const char *name;
  const char *(*func)(int argc, const char **argv);
};

// The spec functions, ended by a row with a null name.
extern const spec_function static_spec_functions[];

// The sign of the comparison of two versions such as "10.9"; an invalid
// version is fatal.
int compare_version_strings(const char *v1, const char *v2);

// TEXT with a backslash before each character that has a spec meaning; the
// empty text becomes the empty-word spec.
std::string quote_spec(const char *text);

const char *getenv_spec_function(int argc, const char **argv);
const char *if_exists_spec_function(int argc, const char **argv);
const char *if_exists_else_spec_function(int argc, const char **argv);
const char *if_exists_then_else_spec_function(int argc, const char **argv);
const char *sanitize_spec_function(int argc, const char **argv);
const char *replace_outfile_spec_function(int argc, const char **argv);
const char *remove_outfile_spec_function(int argc, const char **argv);
const char *version_compare_spec_function(int argc, const char **argv);
const char *include_spec_function(int argc, const char **argv);
const char *find_file_spec_function(int argc, const char **argv);
const char *find_plugindir_spec_function(int argc, const char **argv);
const char *print_asm_header_spec_function(int argc, const char **argv);
const char *compare_debug_dump_opt_spec_function(int argc, const char **argv);
const char *compare_debug_self_opt_spec_function(int argc, const char **argv);
const char *pass_through_libs_spec_func(int argc, const char **argv);
const char *dumps_spec_func(int argc, const char **argv);
const char *greater_than_spec_func(int argc, const char **argv);
const char *debug_level_greater_than_spec_func(int argc, const char **argv);
const char *dwarf_version_greater_than_spec_func(int argc, const char **argv);
const char *find_fortran_preinclude_file(int argc, const char **argv);
const char *join_spec_func(int argc, const char **argv);

#endif
