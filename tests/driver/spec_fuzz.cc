// Fuzz target: the first byte chooses the driver state (-pipe, -save-temps,
// response files, the second -fcompare-debug run, failing commands) and
// where the rest, a spec, runs; nothing may crash. A fatal error is caught
// in the diagnostic finalizer and jumps back here.
//
// Bits 6 and 7 choose the place. Neither: a compile spec for one input,
// with spec functions of the target's own, which must expand or end in one
// of the fatal messages of the spec grammar (bit 5: its switches are
// validated instead). Bit 6: the self spec, before any input exists, with
// the driver's own spec functions; the dump options among its words are
// applied as a self spec would. Bit 7: the driver's own stages for the
// inputs, the spec expanded in each input's compile spec and then as the
// link command. Both: the self spec, then the stages. In these places any
// fatal error may end the spec, and the internal errors the spec language
// keeps for its own functions' misuse jump back too.
//
// Built with TOLVAR_SPEC_FUZZ_IN_PROCESS (the libFuzzer target) every input
// runs in this process; otherwise (the corpus replay) each runs in a child.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_text_format.h"
#include "driver/child_execution.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/inputs_link.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_functions.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "tests/driver/spec_harness.h"
#include "tests/support/fuzz_scratch_dir.h"

namespace {

const char *const grammar_fatal_messages[] = {
    "spec %qs invalid",
    "spec %qs has invalid %<%%0%c%>",
    "spec %qs has invalid %<%%W%c%>",
    "spec %qs has invalid %<%%@%c%>",
    "spec %qs has invalid %<%%x%c%>",
    "malformed spec function name",
    "no arguments for spec function",
    "malformed spec function arguments",
    "unknown spec function %qs",
    "error in arguments to spec function %qs",
    "cannot open nested response file",
    "cannot close nonexistent response file",
    "braced spec %qs ends in escape",
    "braced spec %qs is invalid at %qc",
    "braced spec body %qs is invalid",
    "spec %qs expands itself",
    "spec nesting too deep",
    "spec expansion produces more than %zu bytes of command text",
    "spec %qs ends a command in the arguments of a spec function",
};

// The functions whose internal errors are the spec language's own answer
// to a spec that misuses them: a wrong argument count, a number that is
// none, an empty operator, %b or %B without an input.
const char *const expected_internal_errors[] = {
    "replace_outfile_spec_function",
    "remove_outfile_spec_function",
    "include_spec_function",
    "find_file_spec_function",
    "find_plugindir_spec_function",
    "greater_than_spec_func",
    "spec_number",
    "version_compare_spec_function",
    "base_name_escape",
    "host_detect_local_cpu",
    "aarch64_rewrite_mcpu",
};

jmp_buf fatal_jump;
bool expanding = false;
// The spec runs where the driver's own functions and stages run: any fatal
// error may end it.
bool any_fatal_error = false;

void fuzz_finalizer(diagnostic_context *context, const diagnostic_info *diagnostic,
                    diagnostic_t orig_diag_kind) {
  default_diagnostic_finalizer(context, diagnostic, orig_diag_kind);
  if (diagnostic->kind != DIAG_FATAL)
    return;
  const char *message = diagnostic->message.format_string;
  bool known = any_fatal_error;
  for (const char *m : grammar_fatal_messages)
    known = known || strcmp(m, message) == 0;
  if (!known || !expanding)
    abort();
  longjmp(fatal_jump, 1);
}

// Returning aborts: any other internal error is a finding.
void fuzz_internal_error(const char *, int, const char *function) {
  bool expected = false;
  for (const char *name : expected_internal_errors)
    expected = expected || strcmp(name, function) == 0;
  if (expected && expanding && any_fatal_error)
    longjmp(fatal_jump, 1);
}

const char *join_words(int argc, const char **argv) {
  static std::string text;
  text.clear();
  for (int i = 0; i < argc; i++)
    text += argv[i];
  return text.c_str();
}

const char *count_words(int argc, const char **) {
  static std::string text;
  text = std::to_string(argc);
  return text.c_str();
}

const char *nothing(int, const char **) { return nullptr; }
const char *empty(int, const char **) { return ""; }

const spec_function fuzz_functions[] = {
    {"join", join_words}, {"count", count_words}, {"nothing", nothing},
    {"empty", empty},     {nullptr, nullptr},
};

int failing_commands;
int run_command() {
  // As a command run counts: the link step knows it ran.
  execution_count++;
  return failing_commands ? -1 : 0;
}

std::string temp_dir;
std::vector<switchstr> initial_switches;
driver *the_driver;
int initial_n_compilers;
const char *initial_link_command;
spec_entry *cpp_entry;
const char *initial_cpp;
dump_names_record initial_dumps;

// %:include reads only the files made for it: ".rows.specs" (compiler
// rows, which move the table) as "rows", ".fz.specs" (a named spec) as
// "fz"; any other name reads nothing. Wrong argument counts go to the
// driver's own function.
const char *fuzz_include(int argc, const char **argv) {
  if (argc != 1)
    return include_spec_function(argc, argv);
  std::string file;
  if (strcmp(argv[0], "rows") == 0)
    file = temp_dir + "/.rows.specs";
  else if (strcmp(argv[0], "fz") == 0)
    file = temp_dir + "/.fz.specs";
  else
    return nullptr;
  const char *name = file.c_str();
  return include_spec_function(1, &name);
}

// The driver's spec functions, %:include as above.
std::vector<spec_function> driver_functions;

char *copy_or_null(const char *text) { return text ? xstrdup(text) : nullptr; }

// The dump names as the set-up left them (the link step and self specs
// change them).
void restore_dumps() {
  free(dumps.dumpdir);
  free(dumps.dumpbase);
  free(dumps.dumpbase_ext);
  free(dumps.outbase);
  dumps = initial_dumps;
  dumps.dumpdir = copy_or_null(initial_dumps.dumpdir);
  dumps.dumpbase = copy_or_null(initial_dumps.dumpbase);
  dumps.dumpbase_ext = copy_or_null(initial_dumps.dumpbase_ext);
  dumps.outbase = copy_or_null(initial_dumps.outbase);
}

void write_file(const std::string &name, const char *text) {
  if (FILE *f = fopen(name.c_str(), "w")) {
    fputs(text, f);
    fclose(f);
  }
}

void init_driver() {
  static bool ready = false;
  if (ready)
    return;
  ready = true;
  // The driver's temporary files go to a private directory, removed
  // with the process however it ends.
  temp_dir = fuzz_scratch_dir("tolvar-spec-fuzz");
  if (temp_dir.empty())
    abort();
  setenv("TMPDIR", temp_dir.c_str(), 1);
  write_file(temp_dir + "/.rows.specs", ".fz0:\n@c\n\n.fz1:\n@c\n\n.fz2:\n@c\n\n");
  write_file(temp_dir + "/.fz.specs", "*fz:\n-DFZ %{c:%i}\n\n");
  // An object file follows the source: a linker input without a row.
  static const char *argv[] = {
      "tolvar",  "-O2",   "-O0", "-fexceptions", "-fno-exceptions",
      "-Dfoo=1", "-D",    "bar", "-I",           "inc",
      "-o",      "out.o", "-v",  "-Wall",        "-Wno-all",
      "-mfoo",   "-c",    "a.c", "b.o",          nullptr};
  the_driver = new driver(false, false);
  driver *d = the_driver;
  d->set_progname(argv[0]);
  d->decode_argv(static_cast<int>(sizeof argv / sizeof *argv) - 1, argv);
  d->global_initializations();
  d->build_multilib_strings();
  d->set_up_specs();
  global_dc->finalizer_callback = fuzz_finalizer;
  set_fancy_abort_handler(fuzz_internal_error);
  for (const spec_function *f = static_spec_functions; f->name; f++)
    driver_functions.push_back(
        {f->name, strcmp(f->name, "include") == 0 ? fuzz_include : f->func});
  driver_functions.push_back({nullptr, nullptr});
  execute_hook = run_command;
  define_spec("asm", "-a %{O*:-x%*} %(cpp)");
  define_spec("cpp", "%{D*} %{I*&O*}");
  define_spec("link", "%{o*} %W{o*} %i");
  cpp_entry = find_spec("cpp", 3);
  initial_cpp = *cpp_entry->value;
  initial_switches.assign(cmdline.switches, cmdline.switches + cmdline.n_switches);
  initial_n_compilers = n_compilers;
  initial_link_command = link_command_spec;
  initial_dumps = dumps;
  initial_dumps.dumpdir = copy_or_null(dumps.dumpdir);
  initial_dumps.dumpbase = copy_or_null(dumps.dumpbase);
  initial_dumps.dumpbase_ext = copy_or_null(dumps.dumpbase_ext);
  initial_dumps.outbase = copy_or_null(dumps.outbase);
}

// The state of a self spec: no input chosen, no outputs made, no row.
void as_before_any_input() {
  spec_expansion_record &s = spec_state;
  s.tolvar_input_filename = nullptr;
  s.input_filename_length = 0;
  s.input_basename = nullptr;
  s.suffixed_basename_length = 0;
  s.basename_length = 0;
  s.input_suffix = nullptr;
  s.input_file_number = 0;
  s.input_file_compiler = no_compiler;
  free(inputs.outfiles);
  inputs.outfiles = nullptr;
}

// SPEC as a self spec: expanded, then its dump options applied as the
// driver applies a self spec's options (the others would change the
// process for every later input).
void run_self_spec(const std::string &spec) {
  as_before_any_input();
  do_spec_2(spec.c_str(), nullptr);
  do_spec_1(" ", 0, nullptr);
  std::vector<char *> argv = {const_cast<char *>("")};
  for (const char *word : spec_state.argbuf)
    argv.push_back(const_cast<char *>(word));
  argv.push_back(nullptr);
  cl_decoded_option *decoded;
  unsigned count;
  decode_cmdline_options_to_array(static_cast<unsigned>(argv.size() - 1), argv.data(),
                                  OPTF_DRIVER, &decoded, &count);
  cl_option_handlers handlers;
  init_driver_option_handlers(&handlers);
  for (unsigned i = 1; i < count; i++) {
    size_t code = decoded[i].option_index;
    if (code == OPT_dumpdir || code == OPT_dumpbase || code == OPT_dumpbase_ext)
      read_cmdline_option(&global_options, &global_options_set, &decoded[i], NO_LOCATION,
                          OPTF_DRIVER, &handlers, global_dc);
  }
  free(decoded);
}

// The driver's stages for the inputs, SPEC in each compile spec and then
// the link command.
void run_stages(const std::string &spec) {
  global_dc->kind_counts[DIAG_ERROR] = 0;
  global_dc->kind_counts[DIAG_SORRY] = 0;
  free(inputs.outfiles);
  inputs.outfiles = nullptr;
  *cpp_entry->value = spec.c_str();
  if (the_driver->prepare_infiles())
    return;
  the_driver->do_spec_on_infiles();
  link_command_spec = spec.c_str();
  the_driver->maybe_run_linker("tolvar");
}

void remove_temp_files() {
  delete_temp_files();
  if (DIR *dir = opendir(temp_dir.c_str())) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.')
        unlink((temp_dir + "/" + entry->d_name).c_str());
    closedir(dir);
  }
}

void run_one(uint8_t flags, const std::string &spec) {
  init_driver();
  restore_dumps();
  dopts.use_pipes = flags & 1;
  dumps.save_temps_flag = (flags & 2) ? 1 : 0;
  // With -save-temps response files would land in the current directory.
  at_file_supplied = (flags & 6) == 4;
  bool self_spec = flags & 64;
  bool stages = flags & 128;
  // The second compilation exists only within an input's compilation.
  dopts.compare_debug = (flags & 8) && !self_spec && !stages ? -1 : 0;
  failing_commands = flags & 16;
  std::copy(initial_switches.begin(), initial_switches.end(), cmdline.switches);
  cmdline.n_switches = static_cast<int>(initial_switches.size());
  cmdline.linker_options.truncate(0);
  // Rows a specs file added go; their texts stay for the run.
  n_compilers = initial_n_compilers;
  compilers[n_compilers] = compiler{};
  link_command_spec = initial_link_command;
  *cpp_entry->value = initial_cpp;
  free(inputs.outfiles);
  inputs.outfiles = nullptr;
  spec_state.in_at_file = false;
  spec_state.processing_spec_function = 0;
  spec_state.input_file_number = 0;
  spec_state.input_file_compiler = no_compiler;
  set_input("dir/a.c");
  any_fatal_error = self_spec || stages;
  spec_state.spec_functions = any_fatal_error ? driver_functions.data() : fuzz_functions;

  expanding = true;
  if (setjmp(fatal_jump) == 0) {
    if (self_spec)
      run_self_spec(spec);
    if (stages)
      run_stages(spec);
    else if (!self_spec && (flags & 32))
      validate_switches(spec.c_str(), true, true);
    else if (!self_spec)
      do_spec(spec.c_str());
  } else {
    // The jump left the diagnostic context and the word in progress.
    global_dc->lock_depth = 0;
    spec_state.in_at_file = false;
    spec_state.processing_spec_function = 0;
    spec_state.nesting_depth = 0;
    spec_state.open_specs.truncate(0);
    spec_state.view = nullptr;
    spec_state.switch_initials = nullptr;
    do_spec_2("", nullptr);
  }
  expanding = false;
  remove_temp_files();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  std::string spec(reinterpret_cast<const char *>(data + 1), size - 1);
  spec.resize(strlen(spec.c_str()));
#ifdef TOLVAR_SPEC_FUZZ_IN_PROCESS
  run_one(data[0], spec);
#else
  // Made before the fork, so that every child shares it and it goes with
  // the test.
  if (fuzz_scratch_dir("tolvar-spec-fuzz").empty())
    abort();
  pid_t pid = fork();
  if (pid == 0) {
    // The expansion's errors and notes are not what is tested.
    if (!freopen("/dev/null", "w", stderr))
      _exit(3);
    run_one(data[0], spec);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    abort();
#endif
  return 0;
}
