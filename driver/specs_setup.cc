// Specs set-up: the command-line pass, the compiler table, the specs files,
// the self specs, the remaining search prefixes, the validation of the
// switches the specs mention, and the multilib selection, in that order
// (each step sees what the earlier ones did).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "driver/builtin_specs.h"
#include "driver/command_line.h"
#include "driver/config.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/inputs_link.h"
#include "driver/multilib.h"
#include "driver/run_memory.h"
#include "driver/search_prefixes.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
#include "support/alloc.h"
#include "support/concat.h"

void driver::build_multilib_strings() const { ::build_multilib_strings(); }

// Reads the installation's specs file NAME (a file of the startfile
// prefixes, or a full path) when it is there.
static bool read_installation_specs(const char *path) {
  if (!path || access(path, R_OK) != 0)
    return false;
  read_specs(path, true, false);
  return true;
}

// The single word SPEC expands to, for the system-root suffix (or with
// HEADERS the headers suffix).
static const char *sysroot_suffix(const char *spec, bool headers) {
  if (!*spec || do_spec_2(spec, nullptr) != 0)
    return nullptr;
  if (spec_state.argbuf.length() > 1) {
    if (headers)
      error("spec failure: more than one argument to %<SYSROOT_HEADERS_SUFFIX_SPEC%>");
    else
      error("spec failure: more than one argument to %<SYSROOT_SUFFIX_SPEC%>");
    return nullptr;
  }
  if (spec_state.argbuf.length() == 1)
    return keep_for_run(xstrdup(spec_state.argbuf[0]));
  return nullptr;
}

static void add_startfile_prefixes() {
  path_prefix *list = &prefixes.startfile_prefixes;
  bool native = strcmp(cross_compile, "0") == 0;
  if (*startfile_prefix_spec && do_spec_2(startfile_prefix_spec, nullptr) == 0 &&
      do_spec_1(" ", 0, nullptr) == 0) {
    for (unsigned i = 0; i < spec_state.argbuf.length(); i++)
      add_sysrooted_prefix(list, spec_state.argbuf[i], "MERROW", 1, 0, 1);
    return;
  }
  if (!native && !prefixes.target_system_root)
    return;
  if (*md_startfile_prefix)
    add_sysrooted_prefix(list, md_startfile_prefix, "TOLVAR", 1, 0, 1);
  if (*md_startfile_prefix_1)
    add_sysrooted_prefix(list, md_startfile_prefix_1, "TOLVAR", 1, 0, 1);
  if (native) {
    const char *base =
        prefixes.tolvar_exec_prefix ? prefixes.tolvar_exec_prefix : standard_exec_prefix;
    char *dir = concat(base, prefixes.machine_suffix, "../../../", nullptr);
    add_exec_prefix_dir(list, dir, nullptr, 1, 0, 1);
    free(dir);
  }
}

// Saves the switch array as compare-debug set WHICH.
static void save_switches(int which) {
  inputs.switches_debug_check[which] = cmdline.switches;
  inputs.n_switches_debug_check[which] = cmdline.n_switches;
  inputs.n_switches_alloc_debug_check[which] = cmdline.n_switches_alloc;
}

// Makes compare-debug set WHICH the switch array.
static void use_switches(int which) {
  cmdline.switches = inputs.switches_debug_check[which];
  cmdline.n_switches = inputs.n_switches_debug_check[which];
  cmdline.n_switches_alloc = inputs.n_switches_alloc_debug_check[which];
}

// The switch sets of the two compare-debug compilations: the second run's
// gets what %:compare-debug-self-opt() adds, the first run's does not.
static void set_up_compare_debug_switches() {
  if (!dopts.compare_debug_second) {
    switchstr *copy = (switchstr *)xmalloc(cmdline.n_switches_alloc * sizeof(switchstr));
    memcpy(copy, cmdline.switches, cmdline.n_switches_alloc * sizeof(switchstr));
    inputs.switches_debug_check[1] = copy;
    inputs.n_switches_debug_check[1] = cmdline.n_switches;
    inputs.n_switches_alloc_debug_check[1] = cmdline.n_switches_alloc;
    do_self_spec("%:compare-debug-self-opt()");
    save_switches(0);
    use_switches(1);
  }
  // The temporary names of %j must not be saved ones this early.
  int save_temps = dumps.save_temps_flag;
  dumps.save_temps_flag = 0;
  dopts.compare_debug = -dopts.compare_debug;
  do_self_spec("%:compare-debug-self-opt()");
  dumps.save_temps_flag = save_temps;
  if (!dopts.compare_debug_second) {
    save_switches(1);
    dopts.compare_debug = -dopts.compare_debug;
    use_switches(0);
  }
}

static void validate_all_switches() {
  for (int i = 0; i < n_compilers; i++)
    validate_spec_switches(compilers[i].spec, false);
  for (spec_entry *sl = specs; sl; sl = sl->next)
    if (*sl->value)
      validate_spec_switches(*sl->value, sl->user_p);
  validate_spec_switches(link_command_spec, false);
}

static void write_outfiles_record() {
  if (!cmdline.have_o)
    return;
  const char *record = env.get("_TOLVAR_WRITE_OUTFILES");
  if (!record || !*record)
    return;
  if (FILE *f = fopen(record, "a")) {
    fprintf(f, "%s\n", cmdline.output_file);
    fclose(f);
  }
}

void driver::set_up_specs() const {
  process_command(decoded_options_count, decoded_options);

  compilers = (compiler *)xmalloc(sizeof default_compilers);
  memcpy(compilers, default_compilers, sizeof default_compilers);
  n_compilers = n_default_compilers;
  compilers_capacity = n_default_compilers + 1;

  // The installation's own specs replace the built-in ones. The bare name
  // is one found in the current directory.
  char *main_specs = find_specs_file("specs");
  if (main_specs && strcmp(main_specs, "specs") == 0) {
    free(main_specs);
    main_specs = nullptr;
  }
  if (!read_installation_specs(main_specs))
    init_spec();
  free(main_specs);
  char *target_specs =
      concat(standard_exec_prefix, prefixes.just_machine_suffix, "specs", nullptr);
  read_installation_specs(target_specs);
  free(target_specs);

  do_option_default_specs();
  for (const char *self : driver_self_specs)
    do_self_spec(self);

  if (strcmp(cross_compile, "0") == 0 && *md_exec_prefix)
    add_prefix(&prefixes.exec_prefixes, md_exec_prefix, "TOLVAR", 1, 0, 0);
  if (!dopts.no_sysroot_suffix)
    if (const char *suffix = sysroot_suffix(sysroot_suffix_spec, false))
      prefixes.target_sysroot_suffix = suffix;
  if (prefixes.target_system_root) {
    char *link = concat("%(sysroot_spec) ", link_spec, nullptr);
    set_spec("link", link, false); // keeps a copy
    free(link);
  }
  if (const char *suffix = sysroot_suffix(sysroot_hdrs_suffix_spec, true))
    prefixes.target_sysroot_hdrs_suffix = suffix;
  add_startfile_prefixes();

  for (user_specs *u = dopts.user_specs_head; u; u = u->next) {
    char *found = find_specs_file(u->filename);
    read_specs(found ? found : u->filename, false, true);
    free(found);
  }
  for (spec_entry *sl = specs; sl; sl = sl->next)
    if (strcmp(sl->name, "self_spec") == 0)
      do_self_spec(*sl->value);

  if (dopts.compare_debug)
    set_up_compare_debug_switches();

  if (prefixes.tolvar_exec_prefix)
    prefixes.tolvar_exec_prefix =
        keep_for_run(concat(prefixes.tolvar_exec_prefix, configured_target, "/",
                            cmdline.compiler_version, "/", nullptr));

  validate_all_switches();
  set_multilib_dir();
  write_outfiles_record();
}
