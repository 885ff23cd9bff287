// Input files, per-file compilation and the link step. Stub: only the
// checks that end the run before anything would be compiled are here; the
// compiler table, the spec runs and the link come with their own stage.
#include <cstdlib>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/inputs_link.h"

inputs_record inputs;

bool driver::prepare_infiles() {
  if (cmdline.n_infiles == cmdline.added_libraries)
    fatal_error(NO_LOCATION, "no input files");
  if (seen_error())
    return true;
  linker_input_flags = (char *)calloc(cmdline.n_infiles, 1);
  return false;
}

void driver::do_spec_on_infiles() const {}

void driver::maybe_run_linker(const char *argv0) const { (void)argv0; }
