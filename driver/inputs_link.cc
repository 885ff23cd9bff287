// Input files: a compiler row for each, one compilation per input (with the
// compare-debug second run), and the link step or the warnings about
// linker inputs left unused.
#include "driver/inputs_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/builtin_specs.h"
#include "driver/child_execution.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/personality.h"
#include "driver/search_prefixes.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

inputs_record inputs;

// With -c, -S or -E, one -o file takes the output of one compilation, or of
// one run that takes all the inputs.
static void check_one_output_file() {
  if (!inputs.combine_inputs && cmdline.have_c && cmdline.have_o && inputs.n_compiled > 1)
    fatal_error(
        NO_LOCATION,
        "cannot specify %<-o%> with %<-c%>, %<-S%> or %<-E%> with multiple files");
}

bool driver::prepare_infiles() {
  if (cmdline.n_infiles == cmdline.added_libraries)
    fatal_error(NO_LOCATION, "no input files");
  if (seen_error())
    return true;

  // The personality's extra outputs follow the inputs' slots (a %w
  // expanded by its pre-link hook names the first), and the link step has
  // one more slot after them for a %w or %V in its own spec: %o does not
  // read it, so the link command's own output never becomes one of its
  // inputs.
  int n_slots = cmdline.n_infiles + lang_specific_extra_outfiles + 1;
  inputs.outfiles = (const char **)xcalloc(n_slots, sizeof(const char *));
  linker_input_flags = (char *)xcalloc(cmdline.n_infiles ? cmdline.n_infiles : 1, 1);
  inputs.combine_inputs = cmdline.have_o || dopts.wpa;

  // Every input that gets a compiler row is counted, also one whose own -x
  // picked another row: each would write the one -o file.
  int &n_compiled = inputs.n_compiled;
  n_compiled = 0;
  int &current = spec_state.input_file_compiler;
  current = no_compiler;
  for (int i = 0; i < cmdline.n_infiles; i++) {
    infile &in = cmdline.infiles[i];
    compiler *c = lookup_compiler(in.file_name, strlen(in.file_name), in.language);
    if (c && !c->combinable)
      inputs.combine_inputs = false;
    int row = compiler_index(c);
    in.compiler_row = row;
    if (c) {
      n_compiled++;
      if (!(current != no_compiler && row != current && in.language &&
            in.language[0] != '*'))
        current = row;
    } else {
      linker_input_flags[i] = 1;
    }
    in.compiled = false;
  }

  check_one_output_file();
  return false;
}

// Reads the whole of a compare-debug dump through stdio, for when it cannot
// be mapped.
static bool read_dump(const char *name, const char *file, std::string &text) {
  FILE *f = fopen(file, "r");
  if (!f) {
    error("%s: could not open compare-debug file %s", escaped_text(name).c_str(),
          escaped_text(file).c_str());
    return false;
  }
  int c;
  while ((c = fgetc(f)) != EOF)
    text += (char)c;
  fclose(f);
  return true;
}

bool compare_files(const char *name, char *cmpfile[2]) {
  struct stat st[2];
  for (int i = 0; i < 2; i++)
    if (stat(cmpfile[i], &st[i]) != 0 || !S_ISREG(st[i].st_mode)) {
      error("%s: could not determine length of compare-debug file %s",
            escaped_text(name).c_str(), escaped_text(cmpfile[i]).c_str());
      return false;
    }
  if (st[0].st_size != st[1].st_size) {
    error("%s: %<-fcompare-debug%> failure (length)", escaped_text(name).c_str());
    return false;
  }
  size_t length = (size_t)st[0].st_size;

  int fd[2] = {-1, -1};
  void *map[2] = {MAP_FAILED, MAP_FAILED};
  bool opened = true;
  for (int i = 0; i < 2 && opened; i++) {
    fd[i] = open(cmpfile[i], O_RDONLY);
    if (fd[i] < 0) {
      error("%s: could not open compare-debug file %s", escaped_text(name).c_str(),
            escaped_text(cmpfile[i]).c_str());
      opened = false;
    } else if (length) {
      map[i] = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd[i], 0);
    }
  }
  bool equal = false, compared = false;
  if (opened && (length == 0 || (map[0] != MAP_FAILED && map[1] != MAP_FAILED))) {
    equal = length == 0 || memcmp(map[0], map[1], length) == 0;
    compared = true;
  }
  for (int i = 0; i < 2; i++) {
    if (map[i] != MAP_FAILED)
      munmap(map[i], length);
    if (fd[i] >= 0)
      close(fd[i]);
  }
  if (!opened)
    return false;
  if (!compared) {
    std::string text[2];
    if (!read_dump(name, cmpfile[0], text[0]) || !read_dump(name, cmpfile[1], text[1]))
      return false;
    equal = text[0] == text[1];
  }
  if (!equal)
    error("%s: %<-fcompare-debug%> failure", escaped_text(name).c_str());
  return equal;
}

static void forget_debug_check_files() {
  for (char *&name : inputs.debug_check_temp_file) {
    free(name);
    name = nullptr;
  }
}

static void use_debug_check_switches(int which) {
  cmdline.switches = inputs.switches_debug_check[which];
  cmdline.n_switches = inputs.n_switches_debug_check[which];
  cmdline.n_switches_alloc = inputs.n_switches_alloc_debug_check[which];
}

// The second compilation of -fcompare-debug and the comparison of the two
// dumps; false when the input failed.
static bool compare_debug_run(const char *name, int row) {
  if (global_options.opt_v)
    inform(NO_LOCATION, "recompiling with %<-fcompare-debug%>");
  dopts.compare_debug = -dopts.compare_debug;
  use_debug_check_switches(1);
  int value = do_spec(compilers[row].spec);
  dopts.compare_debug = -dopts.compare_debug;
  use_debug_check_switches(0);
  if (value < 0) {
    error("during %<-fcompare-debug%> recompilation");
    return false;
  }
  // The specs and options name the dumps: a user's may leave the second
  // compilation without one, or give both the same file.
  char **dump = inputs.debug_check_temp_file;
  if (!dump[1]) {
    error("%s: the %<-fcompare-debug%> recompilation named no final insns dump",
          escaped_text(name).c_str());
    return false;
  }
  if (strcmp(dump[0], dump[1]) == 0) {
    error("%s: both %<-fcompare-debug%> compilations name the final insns dump %s",
          escaped_text(name).c_str(), escaped_text(dump[0]).c_str());
    return false;
  }
  if (global_options.opt_v)
    inform(NO_LOCATION, "comparing final insns dumps");
  bool same = compare_files(name, inputs.debug_check_temp_file);
  forget_debug_check_files();
  return same;
}

void driver::do_spec_on_infiles() const {
  for (int i = 0; i < cmdline.n_infiles; i++) {
    infile &in = cmdline.infiles[i];
    spec_state.input_file_number = i;
    set_input(in.file_name);
    if (in.compiled)
      continue;
    inputs.outfiles[i] = in.file_name;
    // A language that found no row was reported when the inputs were
    // prepared; asking again would report it twice.
    compiler *c = nullptr;
    if (in.compiler_row != no_compiler || !in.language)
      c = lookup_compiler(in.file_name, strlen(in.file_name), in.language);
    // The spec may read a specs file that moves the table.
    int row = compiler_index(c);
    spec_state.input_file_compiler = row;
    // An earlier input's spec may have read rows since the inputs were
    // prepared: the row found now compiles the input, so %i finds it under
    // that row. One prepared as a linker input is one no more, but one more
    // compilation of its own (a combined run has run without it), which -o
    // with -c must refuse before it runs.
    in.compiler_row = row;
    if (c) {
      if (linker_input_flags[i]) {
        linker_input_flags[i] = 0;
        inputs.n_compiled++;
        inputs.combine_inputs = false;
      }
      if (!c->combinable)
        inputs.combine_inputs = false;
      check_one_output_file();
    }

    bool failed = false;
    if (!c) {
      linker_input_flags[i] = 1;
    } else if (c->spec[0] == '#') {
      error("%s: %s compiler not installed on this system",
            escaped_text(in.file_name).c_str(), c->spec + 1);
      failed = true;
    } else {
      if (dopts.compare_debug)
        forget_debug_check_files();
      int value = do_spec(c->spec);
      in.compiled = true;
      if (value < 0)
        failed = true;
      else if (dopts.compare_debug && inputs.debug_check_temp_file[0])
        failed = !compare_debug_run(in.file_name, row);
    }
    if (failed) {
      delete_failure_queue();
      global_dc->kind_counts[DIAG_ERROR]++;
    }
    clear_failure_queue();
  }

  // The link spec takes its base name from the first compiled input.
  for (int i = 0; i < cmdline.n_infiles; i++) {
    const infile &in = cmdline.infiles[i];
    if (in.compiler_row != no_compiler || (in.language && in.language[0] != '*')) {
      set_input(in.file_name);
      break;
    }
  }
  if (seen_error())
    return;
  spec_state.input_file_number = cmdline.n_infiles;
  if (lang_specific_pre_link())
    global_dc->kind_counts[DIAG_ERROR]++;
}

// The dump prefix of the link step: OUTBASE followed by '.'.
static void set_link_dumpdir() {
  if (dumps.outbase && *dumps.outbase) {
    const char *dir = dumps.dumpdir ? dumps.dumpdir : "";
    char *joined = (char *)xmalloc(strlen(dir) + strlen(dumps.outbase) + 2);
    sprintf(joined, "%s%s.", dir, dumps.outbase);
    free(dumps.dumpdir);
    dumps.dumpdir = joined;
    dumps.dumpdir_length = strlen(joined) - 1;
    dumps.dumpdir_trailing_dash_added = true;
  } else if (dumps.dumpdir_trailing_dash_added) {
    size_t len = strlen(dumps.dumpdir);
    tolvar_assert(len > 0 && dumps.dumpdir[len - 1] == '-');
    dumps.dumpdir[len - 1] = '.';
    dumps.dumpdir_length--;
  }
  free(dumps.outbase);
  dumps.outbase = nullptr;
  dumps.outbase_length = 0;
  spec_state.input_basename = nullptr;
  spec_state.basename_length = 0;
  spec_state.suffixed_basename_length = 0;
}

void driver::maybe_run_linker(const char *argv0) const {
  int num_linker_inputs = 0;
  for (int i = 0; i < cmdline.n_infiles; i++)
    if (linker_input_flags[i] || inputs.outfiles[i])
      num_linker_inputs++;

  set_link_dumpdir();
  // The link step's own slot, after the personality's extra outputs.
  spec_state.input_file_number = cmdline.n_infiles + lang_specific_extra_outfiles;

  if (num_linker_inputs > 0 && !seen_error() && dopts.print_subprocess_help < 2) {
    int executions_before = execution_count;
    detect_jobserver();
    if (!cmdline.have_c) {
      // Both specs may hold a specs file's text by now: set through the
      // spec table, which keeps that text for the run and owns none of
      // these.
      if (strcmp(linker_name_spec, "gathrin") == 0) {
        char *found = find_a_program("gathrin");
        if (!found)
          set_static_spec(&linker_name_spec, "ld", false);
        free(found);
      }
      set_static_spec(&lto_tolvar_spec, argv0, false);
    }
    putenv_from_prefixes(&prefixes.exec_prefixes, "COMPILER_PATH", false);
    putenv_from_prefixes(&prefixes.startfile_prefixes, "LIBRARY_PATH", true);
    if (dopts.target_help) {
      printf("%s\n", "\nLinker options\n==============\n");
      printf("%s\n", "Use \"-Wl,OPTION\" to pass \"OPTION\" to the linker.\n");
      fflush(stdout);
    }
    if (do_spec(link_command_spec) < 0)
      global_dc->kind_counts[DIAG_ERROR] = 1;
    if (execution_count != executions_before)
      return;
  }

  if (seen_error())
    return;
  for (int i = 0; i < cmdline.n_infiles; i++) {
    const infile &in = cmdline.infiles[i];
    if (!linker_input_flags[i] || (in.language && in.language[0] == '*'))
      continue;
    // A spec took it out of the link: it is no linker input any more.
    if (!inputs.outfiles[i])
      continue;
    // Names print as %qs would print them: no raw control bytes.
    std::string name = escaped_text(inputs.outfiles[i]);
    warning(0, "%s: linker input file unused because linking not done", name.c_str());
    if (access(inputs.outfiles[i], F_OK) < 0)
      error("%s: linker input file not found: %m", name.c_str());
  }
}
