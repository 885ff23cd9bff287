// The spec-function table, and the functions on the environment, files,
// link inputs and specs files.
#include "driver/spec_functions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/env_passing.h"
#include "driver/host_detect_local_cpu.h"
#include "driver/inputs_link.h"
#include "driver/run_memory.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/aarch64_common.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"
#include "support/filenames.h"

// clang-format off
const spec_function static_spec_functions[] = {
  {"getenv", getenv_spec_function},
  {"if-exists", if_exists_spec_function},
  {"if-exists-else", if_exists_else_spec_function},
  {"if-exists-then-else", if_exists_then_else_spec_function},
  {"sanitize", sanitize_spec_function},
  {"replace-outfile", replace_outfile_spec_function},
  {"remove-outfile", remove_outfile_spec_function},
  {"version-compare", version_compare_spec_function},
  {"include", include_spec_function},
  {"find-file", find_file_spec_function},
  {"find-plugindir", find_plugindir_spec_function},
  {"print-asm-header", print_asm_header_spec_function},
  {"compare-debug-dump-opt", compare_debug_dump_opt_spec_function},
  {"compare-debug-self-opt", compare_debug_self_opt_spec_function},
  {"pass-through-libs", pass_through_libs_spec_func},
  {"dumps", dumps_spec_func},
  {"gt", greater_than_spec_func},
  {"debug-level-gt", debug_level_greater_than_spec_func},
  {"dwarf-version-gt", dwarf_version_greater_than_spec_func},
  {"fortran-preinclude-file", find_fortran_preinclude_file},
  {"join", join_spec_func},
  {"local_cpu_detect", host_detect_local_cpu},
  {"rewrite_mcpu", aarch64_rewrite_mcpu},
  {nullptr, nullptr},
};
// clang-format on

const char *getenv_spec_function(int argc, const char **argv) {
  // Exactly two words: a variable name and a suffix appended after the value.
  if (argc != 2)
    return nullptr;
  const char *varname = argv[0];
  const char *value = env.get(varname);
  // An undefined variable is harmless when nothing will be run.
  if (!value && cmdline.spec_undefvar_allowed)
    return concat("/", varname, nullptr);
  // Unless undefined variables are allowed, an unset variable stops the driver.
  if (!value)
    fatal_error(NO_LOCATION, "environment variable %qs not defined", varname);
  // Every character escaped, so the value expands to itself.
  std::string result;
  for (const char *p = value; *p; p++) {
    result += '\\';
    result += *p;
  }
  result += argv[1];
  return xstrdup(result.c_str());
}

// Only absolute names can pass. A relative name fails even when the file is readable.
static bool readable_absolute(const char *file) {
  return file[0] == '/' && access(file, R_OK) == 0;
}

const char *if_exists_spec_function(int argc, const char **argv) {
  if (argc == 1 && readable_absolute(argv[0]))
    return argv[0];
  return nullptr;
}

const char *if_exists_else_spec_function(int argc, const char **argv) {
  if (argc != 2)
    return nullptr;
  // Only the first name is tested; the second is returned unchecked.
  return readable_absolute(argv[0]) ? argv[0] : argv[1];
}

const char *if_exists_then_else_spec_function(int argc, const char **argv) {
  if (argc != 2 && argc != 3)
    return nullptr;
  // The second word is returned if the first exists, otherwise the third, or nothing when there
  // are only two words.
  if (readable_absolute(argv[0]))
    return argv[1];
  return argc == 3 ? argv[2] : nullptr;
}

// The link inputs: one outfiles entry per input. A self spec runs before
// they are made, and finds none.
const char *replace_outfile_spec_function(int argc, const char **argv) {
  // Every entry equal to the old name, compared with the host's filename rules, gets a copy of the
  // new name that is kept for the run. The function itself expands to nothing.
  tolvar_assert(argc == 2);
  for (int i = 0; inputs.outfiles && i < cmdline.n_infiles; i++)
    if (inputs.outfiles[i] && filename_cmp(argv[0], inputs.outfiles[i]) == 0)
      inputs.outfiles[i] = keep_for_run(xstrdup(argv[1]));
  return nullptr;
}

const char *remove_outfile_spec_function(int argc, const char **argv) {
  tolvar_assert(argc == 1);
  // Every matching entry is set to null, and a missing outfiles array is simply skipped.
  for (int i = 0; inputs.outfiles && i < cmdline.n_infiles; i++)
    if (inputs.outfiles[i] && filename_cmp(argv[0], inputs.outfiles[i]) == 0)
      inputs.outfiles[i] = nullptr;
  return nullptr;
}

const char *include_spec_function(int argc, const char **argv) {
  tolvar_assert(argc == 1);
  // If no specs file of that name is found, the name is read as given. free on a null result does
  // nothing.
  char *file = find_specs_file(argv[0]);
  read_specs(file ? file : argv[0], false, false);
  free(file);
  return nullptr;
}

const char *find_file_spec_function(int argc, const char **argv) {
  tolvar_assert(argc == 1);
  return find_file(argv[0]);
}

const char *find_plugindir_spec_function(int argc, const char **) {
  tolvar_assert(argc == 0);
  // The plugin directory's lookup result is joined directly after the option.
  return concat("-iplugindir=", find_file("plugin"), nullptr);
}

const char *print_asm_header_spec_function(int, const char **) {
  printf("Assembler options\n=================\n\n");
  printf("Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n");
  // Flushed at once, so the heading leaves the stdio buffer before any later output; nothing is
  // expanded into the spec.
  fflush(stdout);
  return nullptr;
}
