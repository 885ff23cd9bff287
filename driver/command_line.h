// The driver's record of its command line: switches, inputs, option-word
// vectors, output name and dump names, and the pass that fills them.
#ifndef DRIVER_COMMAND_LINE_H
#define DRIVER_COMMAND_LINE_H

#include <cstddef>

#include "support/vec.h"

struct cl_decoded_option;

// live_state bits, kept by the spec language.
constexpr unsigned SWITCH_LIVE = 1;
constexpr unsigned SWITCH_FALSE = 2;
constexpr unsigned SWITCH_IGNORE = 4;
constexpr unsigned SWITCH_IGNORE_PERMANENTLY = 8;
constexpr unsigned SWITCH_KEEP_FOR_TOLVAR = 16;

struct switchstr {
  const char *switch_name;  // without its '-'
  const char **switch_args; // null-terminated, or null
  unsigned live_state;
  bool known;
  bool validated;
  bool ordering;
};

struct infile {
  const char *file_name;
  const char *language; // "*" for a link-step word
  int compiler_row;     // index in the compiler table, or no_compiler
  bool compiled;
};

// Written by process_command and the option handlers; read by every later
// stage.
struct command_line_record {
  switchstr *switches = nullptr;
  int n_switches = 0;
  int n_switches_alloc = 0;
  infile *infiles = nullptr;
  int n_infiles = 0;
  int n_infiles_alloc = 0;
  int added_libraries = 0;

  vec<char *> preprocessor_options;
  vec<char *> assembler_options;
  vec<char *> linker_options;

  const char *compiler_version = nullptr;
  bool have_c = false;
  bool have_o = false;
  const char *output_file = nullptr;
  const char *spec_lang = nullptr;
  int last_language_n_infiles = -1;
  bool spec_undefvar_allowed = false;
  // The decoded options the user gave, program name included: the count
  // before the start-up edits added or removed any.
  unsigned user_options_count = 0;
  // The personality's rewrite followed by the start-up additions, when
  // the two had to be joined into a new array; owned.
  cl_decoded_option *joined_options = nullptr;
};
extern command_line_record cmdline;

// The names of auxiliary and dump outputs (see dump_names.cc).
struct dump_names_record {
  char *dumpdir = nullptr;
  char *dumpbase = nullptr;
  char *dumpbase_ext = nullptr;
  size_t dumpdir_length = 0;
  bool dumpdir_trailing_dash_added = false;
  char *outbase = nullptr;
  size_t outbase_length = 0;
  // 0 none, 1 current directory, 2 next to dump outputs, 3 next to the
  // object file; only 0 and 2 remain after process_command.
  int save_temps_flag = 0;
  bool save_temps_overrides_dumpdir = false;
  // Set once derive_dump_names ran: a dump option after it comes from a
  // self spec.
  bool names_derived = false;
};
extern dump_names_record dumps;

void process_command(unsigned decoded_options_count, cl_decoded_option *decoded_options);

void save_switch(const char *opt, size_t n_args, const char *const *args, bool validated,
                 bool known);
void add_infile(const char *name, const char *language);
bool not_actual_file_p(const char *name);

void add_preprocessor_option(const char *option, int len);
void add_assembler_option(const char *option, int len);
void add_linker_option(const char *option, int len);

// The driver's option handlers and callbacks, as for its command line.
struct cl_option_handlers;
void init_driver_option_handlers(cl_option_handlers *handlers);

bool driver_unknown_option_callback(const cl_decoded_option *decoded);
void driver_wrong_lang_callback(const cl_decoded_option *decoded, unsigned lang_mask);

// Derives dumpdir, dumpbase, dumpbase_ext and outbase once every option
// has been handled.
void derive_dump_names();
// After a -dumpbase that a self spec gave: the outbase is its start again.
void follow_late_dumpbase();

#endif
