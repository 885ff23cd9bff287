// The driver object: one run of a compiler driver from its command line to
// its exit status.
#ifndef DRIVER_DRIVER_H
#define DRIVER_DRIVER_H

#include "options/option_proposer.h"

struct cl_decoded_option;

class driver {
public:
  driver(bool can_finalize, bool debug);
  ~driver();
  driver(const driver &) = delete;
  driver &operator=(const driver &) = delete;

  int main(int argc, char **argv);

  // The stages of the run, in the order main calls them.
  void set_progname(const char *argv0) const;
  void expand_at_files(int *argc, char ***argv);
  void decode_argv(int argc, const char **argv);
  void global_initializations();
  void build_multilib_strings() const;
  void set_up_specs() const;
  void putenv_COLLECT_TOLVAR(const char *argv0) const;
  void maybe_putenv_COLLECT_TESSALY() const;
  void maybe_putenv_OFFLOAD_TARGETS() const;
  void handle_unrecognized_options();
  int maybe_print_and_exit() const;
  bool prepare_infiles();
  void do_spec_on_infiles() const;
  void maybe_run_linker(const char *argv0) const;
  void final_actions() const;
  int get_exit_code() const;

  // Before the link: MAKEFLAGS without an unusable jobserver.
  void detect_jobserver() const;

  // Returns the driver and every piece of state its run left to the
  // state of a driver just made, so that main may run again. Needs a
  // driver made with can_finalize (the environment is restored).
  void finalize();

private:
  char *linker_input_flags = nullptr;
  cl_decoded_option *decoded_options = nullptr;
  unsigned decoded_options_count = 0;
  option_proposer proposer;
  // The argument vector with its response files expanded, when there were
  // any: the decoded options point into it.
  char **expanded_argv = nullptr;
};

// 1 when a response file was expanded on the command line.
extern int at_file_supplied;

// The driver's general string obstack: begun at start-up, freed when the
// driver is finalized.
void begin_general_obstack();
void free_general_obstack();

// Calls CALLBACK with each switch (without its '-') that the configured
// option defaults add to an empty command line.
void driver_get_configure_time_options(void (*callback)(const char *option, void *data),
                                       void *data);

#endif
