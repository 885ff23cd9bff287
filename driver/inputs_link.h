// Input files, per-file compilation and the link step.
#ifndef DRIVER_INPUTS_LINK_H
#define DRIVER_INPUTS_LINK_H

struct switchstr;

// Written by the inputs stage and by specs while each input is compiled.
struct inputs_record {
  // What represents each input at the link step; null drops it.
  const char **outfiles = nullptr;
  // Several inputs of one compiler row go to one compiler run.
  bool combine_inputs = false;
  // The inputs that have a compiler row: more than one may not write one
  // -o file with -c, -S or -E unless they are combined.
  int n_compiled = 0;
  // The compare-debug dump files of the first and the second compilation.
  char *debug_check_temp_file[2] = {nullptr, nullptr};
  // The switch sets of the compare-debug runs: 0 the normal run, 1 the
  // second run (filled while the specs are set up).
  switchstr *switches_debug_check[2] = {nullptr, nullptr};
  int n_switches_debug_check[2] = {0, 0};
  int n_switches_alloc_debug_check[2] = {0, 0};
};
extern inputs_record inputs;

// Whether the two compare-debug dumps of input NAME are equal; reports
// the difference or the failure to read them.
bool compare_files(const char *name, char *cmpfile[2]);

#endif
