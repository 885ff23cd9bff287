// The run of a compiler driver: its sixteen steps in order, process-wide
// start-up, the report of options nothing accepted, the clean-up and the
// exit code.
#include "driver/driver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/bug_report_url.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/child_execution.h"
#include "driver/command_line.h"
#include "driver/config.h"
#include "driver/darwin_driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/spec_interpreter.h"
#include "driver/tolvar_urlifier.h"
#include "options/diagnostic_option_hooks.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/argv.h"
#include "support/fd_utils.h"
#include "support/memory_block_pool.h"
#include "support/obstack.h"
#include "support/stack_limit.h"

int at_file_supplied;

// The driver's general string obstack.
struct obstack obstack;

driver::driver(bool can_finalize, bool debug) { env.init(can_finalize, debug); }

driver::~driver() {
  free(linker_input_flags);
  free(decoded_options);
  freeargv(expanded_argv);
}

int driver::main(int argc, char **argv) {
  set_progname(argv[0]);
  expand_at_files(&argc, &argv);
  decode_argv(argc, const_cast<const char **>(argv));
  global_initializations();
  build_multilib_strings();
  set_up_specs();
  maybe_putenv_COLLECT_AS_OPTIONS(cmdline.assembler_options);
  putenv_COLLECT_TOLVAR(argv[0]);
  maybe_putenv_COLLECT_TESSALY();
  maybe_putenv_OFFLOAD_TARGETS();
  handle_unrecognized_options();
  if (dopts.completion) {
    proposer.suggest_completion(dopts.completion);
    return 0;
  }
  if (maybe_print_and_exit() == 0)
    return 0;
  if (prepare_infiles())
    return get_exit_code();
  do_spec_on_infiles();
  maybe_run_linker(argv[0]);
  final_actions();
  return get_exit_code();
}

void driver::set_progname(const char *argv0) const {
  const char *p = argv0 + strlen(argv0);
  while (p != argv0 && p[-1] != '/')
    p--;
  progname = p;
  xmalloc_set_program_name(progname);
}

void driver::expand_at_files(int *argc, char ***argv) {
  char **old_argv = *argv;
  expandargv(argc, argv);
  if (*argv != old_argv) {
    at_file_supplied = 1;
    // Ours, unlike the caller's: freed with the driver.
    freeargv(expanded_argv);
    expanded_argv = *argv;
  }
}

void driver::decode_argv(int argc, const char **argv) {
  free(decoded_options);
  init_opts_obstack();
  init_options_struct(&global_options, &global_options_set);
  decode_cmdline_options_to_array(argc, const_cast<char **>(argv), OPTF_DRIVER,
                                  &decoded_options, &decoded_options_count);
  cmdline.user_options_count = decoded_options_count;
}

// The diagnostics' view of option state: whether a warning's option is on.
static int driver_option_enabled(int option_index, unsigned lang_mask, void *opts) {
  return option_enabled(option_index, lang_mask, (const tolvar_options *)opts);
}

// A signal the parent ignored (a background job's SIGINT) stays ignored.
static void install_fatal_signal(int signum) {
  if (signal(signum, SIG_IGN) != SIG_IGN)
    signal(signum, fatal_signal);
}

void driver::global_initializations() {
  unlock_std_streams();

  // Library routines warn under option indices (the sanitizer parser under
  // -Wattributes), so the context knows every option and its state.
  global_dc->initialize(cl_options_count);
  global_dc->set_option_hooks(driver_option_enabled, &global_options, option_name,
                              get_option_url, OPTF_DRIVER);
  global_dc->color_init(-1);
  global_dc->urls_init(-1);
  global_dc->set_urlifier(make_tolvar_urlifier(0));

  darwin_driver_init(&decoded_options_count, &decoded_options);

  if (atexit(delete_temp_files) != 0)
    fatal_error(NO_LOCATION, "atexit failed");

  install_fatal_signal(SIGINT);
  install_fatal_signal(SIGHUP);
  install_fatal_signal(SIGTERM);
  install_fatal_signal(SIGPIPE);
  // abort() (an allocation the C++ library cannot make) ends the run even
  // when SIGABRT is ignored, so the files go first whatever the parent set.
  signal(SIGABRT, fatal_signal);
  signal(SIGCHLD, SIG_DFL);

  stack_limit_increase(64 * 1024 * 1024);
  alloc_args();
  begin_general_obstack();
}

// Default-size chunks, which the pool's functions pass to the heap (they
// pool only 64 KiB chunks), the first taken at the first use: a run that
// makes no string here touches no page for it.
void begin_general_obstack() {
  obstack_specify_allocation_lazily(&obstack, 0, 0, mempool_obstack_chunk_alloc,
                                    mempool_obstack_chunk_free);
}

void free_general_obstack() { obstack_free(&obstack, nullptr); }

void driver::handle_unrecognized_options() {
  for (int i = 0; i < cmdline.n_switches; i++) {
    const switchstr &sw = cmdline.switches[i];
    if (sw.validated)
      continue;
    const char *hint = proposer.suggest_option(sw.switch_name);
    if (hint)
      error("unrecognized command-line option %<-%s%>; did you mean %<-%s%>?",
            escaped_text(sw.switch_name).c_str(), hint);
    else
      error("unrecognized command-line option %<-%s%>",
            escaped_text(sw.switch_name).c_str());
  }
}

void driver::final_actions() const {
  if (seen_error())
    delete_failure_queue();
  delete_temp_files();
  if (dopts.print_help_list) {
    puts("\nFor bug reporting instructions, please see:");
    printf("<%s>\n", bug_report_url);
  }
}

int driver::get_exit_code() const {
  if (signal_count)
    return 2;
  if (!seen_error())
    return 0;
  return dopts.pass_exit_codes ? greatest_status : 1;
}
