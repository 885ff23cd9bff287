// Input files, per-file compilation and the link step.
#ifndef DRIVER_INPUTS_LINK_H
#define DRIVER_INPUTS_LINK_H

// Written by the inputs stage and by specs while each input is compiled.
struct inputs_record {
  // What represents each input at the link step; null drops it.
  const char **outfiles = nullptr;
  // Several inputs of one compiler row go to one compiler run.
  bool combine_inputs = false;
  // The compare-debug dump files of the first and the second compilation.
  char *debug_check_temp_file[2] = {nullptr, nullptr};
};
extern inputs_record inputs;

#endif
