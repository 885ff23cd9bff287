// Specs set-up and multilib selection. Stub: the spec files, the multilib
// strings and the switch validation by the specs come with their own stage;
// only command-line processing runs here.
#include "driver/command_line.h"
#include "driver/driver.h"

void driver::build_multilib_strings() const {}

void driver::set_up_specs() const {
  process_command(decoded_options_count, decoded_options);
  // Until the specs validate the switches they mention, every switch the
  // option table knows counts as accepted; unknown ones are still reported.
  for (int i = 0; i < cmdline.n_switches; i++)
    if (cmdline.switches[i].known)
      cmdline.switches[i].validated = true;
}
