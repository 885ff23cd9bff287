// Fuzz target: the first byte chooses the driver state (-pipe, -save-temps,
// response files, the second -fcompare-debug run, failing commands) and
// the rest is a spec. The spec must expand, or end in one of the fatal
// messages of the spec grammar; nothing may crash. A fatal error is caught
// in the diagnostic finalizer and jumps back here.
//
// Built with TOLVAR_SPEC_FUZZ_IN_PROCESS (the libFuzzer target) every input
// runs in this process; otherwise (the corpus replay) each runs in a child.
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
#include "diagnostics/diagnostic_text_format.h"
#include "driver/child_execution.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_functions.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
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
};

jmp_buf fatal_jump;
bool expanding = false;

void fuzz_finalizer(diagnostic_context *context, const diagnostic_info *diagnostic,
                    diagnostic_t orig_diag_kind) {
  default_diagnostic_finalizer(context, diagnostic, orig_diag_kind);
  if (diagnostic->kind != DIAG_FATAL)
    return;
  const char *message = diagnostic->message.format_string;
  bool known = false;
  for (const char *m : grammar_fatal_messages)
    known = known || strcmp(m, message) == 0;
  if (!known || !expanding)
    abort();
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
int run_command() { return failing_commands ? -1 : 0; }

std::string temp_dir;
std::vector<switchstr> initial_switches;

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
  static const char *argv[] = {
      "tolvar",  "-O2",   "-O0", "-fexceptions", "-fno-exceptions",
      "-Dfoo=1", "-D",    "bar", "-I",           "inc",
      "-o",      "out.o", "-v",  "-Wall",        "-Wno-all",
      "-mfoo",   "-c",    "a.c", nullptr};
  driver *d = new driver(false, false);
  d->set_progname(argv[0]);
  d->decode_argv(static_cast<int>(sizeof argv / sizeof *argv) - 1, argv);
  d->global_initializations();
  d->build_multilib_strings();
  d->set_up_specs();
  global_dc->finalizer_callback = fuzz_finalizer;
  spec_state.spec_functions = fuzz_functions;
  execute_hook = run_command;
  define_spec("asm", "-a %{O*:-x%*} %(cpp)");
  define_spec("cpp", "%{D*} %{I*&O*}");
  define_spec("link", "%{o*} %W{o*} %i");
  initial_switches.assign(cmdline.switches, cmdline.switches + cmdline.n_switches);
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
  dopts.use_pipes = flags & 1;
  dumps.save_temps_flag = (flags & 2) ? 1 : 0;
  // With -save-temps response files would land in the current directory.
  at_file_supplied = (flags & 6) == 4;
  dopts.compare_debug = (flags & 8) ? -1 : 0;
  failing_commands = flags & 16;
  std::copy(initial_switches.begin(), initial_switches.end(), cmdline.switches);
  cmdline.n_switches = static_cast<int>(initial_switches.size());
  cmdline.linker_options.truncate(0);
  spec_state.in_at_file = false;
  spec_state.processing_spec_function = 0;
  set_input("dir/a.c");

  expanding = true;
  if (setjmp(fatal_jump) == 0) {
    if (flags & 32)
      validate_switches(spec.c_str(), true, true);
    else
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
