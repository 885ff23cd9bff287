// The reset of the driver's state after a run, so that the same driver may
// run again, and the switches that the configured option defaults add.
#include <cstdlib>

#include "diagnostics/diagnostic.h"
#include "driver/child_execution.h"
#include "driver/command_line.h"
#include "driver/config.h"
#include "driver/darwin_driver.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/inputs_link.h"
#include "driver/multilib.h"
#include "driver/relocation.h"
#include "driver/run_memory.h"
#include "driver/search_prefixes.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
#include "options/option_state.h"
#include "support/argv.h"
#include "support/obstack.h"

static void free_words(vec<char *> &words) {
  for (char *word : words)
    free(word);
  words.release();
}

// The switch arrays: the command line's and, under -fcompare-debug, the
// copy for the second compilation (either may be the current one).
static void free_switch_arrays() {
  switchstr *arrays[] = {cmdline.switches, inputs.switches_debug_check[0],
                         inputs.switches_debug_check[1]};
  for (int i = 0; i < 3; i++) {
    bool seen = false;
    for (int j = 0; j < i; j++)
      seen = seen || arrays[j] == arrays[i];
    if (!seen)
      free(arrays[i]);
  }
}

void driver::finalize() {
  env.restore();
  global_dc->finish();

  for (user_specs *u = dopts.user_specs_head; u;) {
    user_specs *next = u->next;
    free(u);
    u = next;
  }
  if (dopts.report_times_to_file)
    fclose(dopts.report_times_to_file);
  dopts = driver_options_record();

  path_prefix_reset(&prefixes.exec_prefixes);
  path_prefix_reset(&prefixes.startfile_prefixes);
  path_prefix_reset(&prefixes.include_prefixes);
  prefixes = search_prefixes_record();
  prefixes.target_system_root = configured_system_root;
  std_prefix = configured_prefix;

  free(dumps.dumpdir);
  free(dumps.dumpbase);
  free(dumps.dumpbase_ext);
  free(dumps.outbase);
  dumps = dump_names_record();

  delete_temp_files();
  clear_failure_queue();
  greatest_status = 1;
  signal_count = 0;
  execution_count = 0;

  // The multilib strings are specs: they go back with them.
  finish_specs();
  multilibs.used_arg.finalize();
  multilibs = multilib_record();

  free_words(cmdline.preprocessor_options);
  free_words(cmdline.assembler_options);
  free_words(cmdline.linker_options);
  free_switch_arrays();
  free(cmdline.infiles);
  free(cmdline.joined_options);
  cmdline = command_line_record();
  free(inputs.outfiles);
  free(inputs.debug_check_temp_file[0]);
  free(inputs.debug_check_temp_file[1]);
  inputs = inputs_record();
  finish_spec_expansion();

  at_file_supplied = 0;
  free(offload_targets);
  offload_targets = nullptr;
  darwin_appended_options = 0;

  free(linker_input_flags);
  linker_input_flags = nullptr;
  free(decoded_options);
  decoded_options = nullptr;
  decoded_options_count = 0;
  freeargv(expanded_argv);
  expanded_argv = nullptr;

  // Last: the decoded texts and everything kept for the run.
  free_general_obstack();
  obstack_free(&opts_obstack, nullptr);
  free_run_memory();
}

void driver_get_configure_time_options(void (*callback)(const char *option, void *data),
                                       void *data) {
  begin_general_obstack();
  init_opts_obstack();
  cmdline.n_switches = 0;

  do_option_default_specs();
  for (int i = 0; i < cmdline.n_switches; i++)
    callback(cmdline.switches[i].switch_name, data);

  free_general_obstack();
  obstack_free(&opts_obstack, nullptr);
  free(cmdline.switches);
  cmdline.switches = nullptr;
  cmdline.n_switches = 0;
  cmdline.n_switches_alloc = 0;
}
