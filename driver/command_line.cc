// Command-line processing: the installation prefixes, the search lists
// from the environment, every option handled in order, then the checks
// and derivations that need the final values.
#include "driver/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/config.h"
#include "driver/darwin_driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/personality.h"
#include "driver/relocation.h"
#include "driver/run_memory.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/common_handler.h"
#include "options/common_target_hooks.h"
#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/filenames.h"
#include "support/make_relative_prefix.h"

// Builds the driver's command-line record from the decoded options. process_command sets the
// version and machine suffixes and resolves the installation prefixes, either from
// TOLVAR_EXEC_PREFIX or from the program's own path. It lets the language personality rewrite the
// options, then adds search directories from COMPILER_PATH and, when not cross compiling, from
// LIBRARY_PATH and LPATH. Input files go straight to add_infile; every other option goes through
// read_cmdline_option with the driver, common and target handlers, and unknown or wrong-language
// options become saved switches. Checks and derivations that need the final values follow, and
// both arrays end with a zeroed terminator.
command_line_record cmdline;
dump_names_record dumps;

// Room for one more element: 16 at first, then twice as many.
template <typename T> static void grow(T *&array, int used, int &allocated) {
  // An empty array gets 16 slots and a full one doubles, e.g. 16 used of 16 becomes 32; with free
  // room nothing changes, so callers call this before each append.
  if (allocated == 0) {
    allocated = 16;
    array = (T *)xmalloc(allocated * sizeof(T));
  } else if (used == allocated) {
    allocated *= 2;
    array = (T *)xrealloc(array, allocated * sizeof(T));
  }
}

static void alloc_switch() {
  grow(cmdline.switches, cmdline.n_switches, cmdline.n_switches_alloc);
}

static void alloc_infile() {
  grow(cmdline.infiles, cmdline.n_infiles, cmdline.n_infiles_alloc);
}

void save_switch(const char *opt, size_t n_args, const char *const *args, bool validated,
                 bool known) {
  alloc_switch();
  switchstr &sw = cmdline.switches[cmdline.n_switches++];
  // The stored name skips the first character of OPT, so "-Wall" is kept as "Wall"; the name
  // points into OPT, which must outlive the switch table.
  sw.switch_name = opt + 1;
  if (n_args == 0) {
    sw.switch_args = nullptr;
  } else {
    // Shared by the copies of the switch list that compare-debug makes.
    const char **copy =
        (const char **)keep_for_run(xmalloc((n_args + 1) * sizeof(char *)));
    memcpy(copy, args, n_args * sizeof(const char *));
    // The null end lets readers walk the arguments without a count.
    copy[n_args] = nullptr;
    sw.switch_args = copy;
  }
  // A new switch has no live_state bits; the spec language sets them later.
  sw.live_state = 0;
  sw.validated = validated;
  sw.known = known;
  sw.ordering = false;
}

void add_infile(const char *name, const char *language) {
  alloc_infile();
  infile &in = cmdline.infiles[cmdline.n_infiles++];
  in.file_name = name;
  in.language = language;
  // Not yet matched to any compiler row.
  in.compiler_row = no_compiler;
  in.compiled = false;
}

bool not_actual_file_p(const char *name) {
  // Standard input and /dev/null are not real files, so check_output_file skips its same-file test
  // for them.
  return strcmp(name, "-") == 0 || strcmp(name, "/dev/null") == 0;
}

void add_preprocessor_option(const char *option, int len) {
  // xstrndup copies just LEN characters, so OPTION need not be null-terminated there.
  cmdline.preprocessor_options.safe_push(xstrndup(option, len));
}

void add_assembler_option(const char *option, int len) {
  cmdline.assembler_options.safe_push(xstrndup(option, len));
}

void add_linker_option(const char *option, int len) {
  cmdline.linker_options.safe_push(xstrndup(option, len));
}

bool driver_unknown_option_callback(const cl_decoded_option *decoded) {
  const char *opt = decoded->arg_text;
  // A -Wno- option is saved as known but unvalidated unless decoding marked it a negation error;
  // both saving paths return false, and only other options return true.
  if (strncmp(opt, "-Wno-", 5) == 0 && !(decoded->error_bits & OPTERR_NEGATED)) {
    // Warnings the compilers proper may know: theirs to judge.
    save_switch(decoded->canonical_words[0], decoded->canonical_word_count - 1,
                &decoded->canonical_words[1], false, true);
    return false;
  }
  if (decoded->option_index == OPTIDX_UNKNOWN) {
    // A specs file may still accept it.
    save_switch(decoded->canonical_words[0], decoded->canonical_word_count - 1,
                &decoded->canonical_words[1], false, false);
    return false;
  }
  return true;
}

void init_driver_option_handlers(cl_option_handlers *handlers) {
  *handlers = {};
  handlers->unknown_option_hook = driver_unknown_option_callback;
  handlers->wrong_language_hook = driver_wrong_lang_callback;
  // Three entries, each pairing a handler with the option flag it serves.
  handlers->handler_count = 3;
  handlers->handler_entries[0] = {driver_handle_option, OPTF_DRIVER};
  handlers->handler_entries[1] = {common_handle_option, OPTF_COMMON};
  handlers->handler_entries[2] = {target_handle_option, OPTF_TARGET};
}

void driver_wrong_lang_callback(const cl_decoded_option *decoded, unsigned lang_mask) {
  const cl_option &option = cl_options[decoded->option_index];
  // Options marked as rejected by the driver are errors; the rest are saved as known switches for
  // the compilers of other languages.
  if (option.argument_traits & OPTT_DRIVER_REJECTS)
    error("unrecognized command-line option %qs", decoded->original_text);
  else
    save_switch(decoded->canonical_words[0], decoded->canonical_word_count - 1,
                &decoded->canonical_words[1], false, true);
}

typedef char *(*relocate_fn)(const char *, const char *, const char *);

// Adds each ':'-separated directory of the variable NAME to LIST (and to
// ALSO when not null).
static void add_env_prefixes(const char *name, path_prefix *list, path_prefix *also,
                             int os_multilib) {
  const char *value = env.get(name);
  if (!value)
    return;
  const char *start = value;
  // The loop stops at each ':' and at the terminator, so the last directory is added before break.
  // An empty element becomes "./": "/x:" yields "/x/" then "./".
  for (const char *p = value;; p++) {
    if (*p != ':' && *p != '\0')
      continue;
    std::string dir = p == start ? std::string("./") : std::string(start, p - start);
    // "/usr/lib" and "/usr/lib/" are added alike.
    if (dir.back() != '/')
      dir += '/';
    add_env_prefix(list, dir.c_str(), nullptr, 1, 0, os_multilib);
    if (also)
      add_env_prefix(also, dir.c_str(), nullptr, 1, 0, os_multilib);
    if (*p == '\0')
      break;
    start = p + 1;
  }
}

static void set_installation_prefixes(relocate_fn relocate, const char *argv0) {
  // The default, kept when relocation yields null.
  prefixes.tolvar_libexec_prefix = standard_libexec_prefix;
  // With an exec prefix from the environment, only libexec is relocated from "<prefix>tolvar".
  // Otherwise both prefixes come from the program's own path, and the exec prefix is exported into
  // the environment.
  if (prefixes.tolvar_exec_prefix) {
    char *tmp = concat(prefixes.tolvar_exec_prefix, "tolvar", nullptr);
    char *libexec =
        keep_for_run(relocate(tmp, standard_exec_prefix, standard_libexec_prefix));
    free(tmp);
    if (libexec)
      prefixes.tolvar_libexec_prefix = libexec;
  } else {
    // The program's own name is resolved once for both.
    char *self = full_program_name(argv0, relocate == make_relative_prefix);
    // Both use the link-ignoring variant, whichever relocate was chosen.
    prefixes.tolvar_exec_prefix = keep_for_run(make_relative_prefix_ignore_links(
        self, standard_bindir_prefix, standard_exec_prefix));
    prefixes.tolvar_libexec_prefix = keep_for_run(make_relative_prefix_ignore_links(
        self, standard_bindir_prefix, standard_libexec_prefix));
    free(self);
    if (!prefixes.tolvar_libexec_prefix)
      prefixes.tolvar_libexec_prefix = standard_libexec_prefix;
    if (prefixes.tolvar_exec_prefix)
      xputenv(concat("TOLVAR_EXEC_PREFIX=", prefixes.tolvar_exec_prefix, nullptr));
  }
}

// The personality rewrites the command line as the user gave it: the
// options the macOS start-up appended come after whatever it adds, so that
// they never stand between a user's last word and the personality's.
static void call_personality(cl_decoded_option **options, unsigned *count) {
  unsigned platform = darwin_appended_options;
  // The platform's additions are the last darwin_appended_options entries, and the personality
  // sees only the rest: 7 options with 2 appended gives it 5.
  unsigned user_count = *count - platform;
  cl_decoded_option *rewritten = *options;
  unsigned n = user_count;
  lang_specific_driver(&rewritten, &n, &cmdline.added_libraries);
  if (platform == 0) {
    *options = rewritten;
    *count = n;
    return;
  }
  // Unchanged: the additions still follow in place.
  if (rewritten == *options && n == user_count)
    return;
  // A changed rewrite is copied into a new array, with the platform tail copied after it from the
  // old array, e.g. 6 plus 2 gives 8.
  cl_decoded_option *joined =
      (cl_decoded_option *)xmalloc((n + platform) * sizeof(cl_decoded_option));
  memcpy(joined, rewritten, n * sizeof(cl_decoded_option));
  memcpy(joined + n, *options + user_count, platform * sizeof(cl_decoded_option));
  // Any array joined on an earlier call is freed; cmdline owns only the latest.
  free(cmdline.joined_options);
  cmdline.joined_options = joined;
  *options = joined;
  *count = n + platform;
}

static void add_installation_prefixes() {
  const char *exec_prefix = prefixes.tolvar_exec_prefix;
  if (!exec_prefix)
    return;
  static const char tail[] = "/lib/tolvar/";
  size_t tail_len = sizeof tail - 1;
  size_t len = strlen(exec_prefix);
  // A prefix ending in "/lib/tolvar/" is cut back to its root, so "/opt/t/lib/tolvar/" passes the
  // length of "/opt/t". A prefix no longer than that tail is used whole.
  if (len > tail_len && filename_ncmp(exec_prefix + len - tail_len, tail, tail_len) == 0)
    len -= tail_len;
  set_std_prefix(exec_prefix, len);
  add_prefix(&prefixes.exec_prefixes, prefixes.tolvar_libexec_prefix, "TOLVAR", 1, 0, 0);
  add_exec_prefix_dir(&prefixes.startfile_prefixes, exec_prefix, "TOLVAR", 1, 0, 0);
}

static bool warn_hardened_enabled() {
  // Enabled unless switched off; the last of -Whardened and -Wno-hardened in switch order decides.
  bool enabled = true;
  for (int i = 0; i < cmdline.n_switches; i++) {
    const char *name = cmdline.switches[i].switch_name;
    if (strcmp(name, "Whardened") == 0)
      enabled = true;
    else if (strcmp(name, "Wno-hardened") == 0)
      enabled = false;
  }
  return enabled;
}

// Names compare after links are resolved; a hard link has a name of its
// own, so the files themselves are compared too.
static bool same_file(const char *a, const char *b) {
  if (canonical_filename_eq(a, b))
    return true;
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

static void check_output_file() {
  if (!cmdline.have_o)
    return;
  const char *output = cmdline.output_file;
  if (!not_actual_file_p(output))
    for (int i = 0; i < cmdline.n_infiles; i++) {
      const infile &in = cmdline.infiles[i];
      // Link-step words, whose language starts with '*', are skipped.
      if ((!in.language || in.language[0] != '*') && same_file(in.file_name, output))
        fatal_error(NO_LOCATION, "input file %qs is the same as output file", output);
    }
  // This test comes after the loop, so an empty name first goes through the same-file comparison.
  if (output[0] == '\0')
    fatal_error(NO_LOCATION, "output filename may not be empty");
}

static void read_compare_debug_env() {
  // An explicit setting wins. A value starting with '-' is itself the option (mode 2), any other
  // non-empty value except "0" selects -gtoggle (mode 3), and a negative setting ends as 0.
  if (dopts.compare_debug == 0) {
    const char *value = env.get("TOLVAR_COMPARE_DEBUG");
    if (value && value[0] == '-') {
      dopts.compare_debug = 2;
      dopts.compare_debug_opt = value;
    } else if (value && value[0] && strcmp(value, "0") != 0) {
      dopts.compare_debug = 3;
      dopts.compare_debug_opt = "-gtoggle";
    }
  }
  if (dopts.compare_debug < 0)
    dopts.compare_debug = 0;
}

static void add_standard_prefixes() {
  // With no exec prefix, the standard libexec and exec directories are searched in its place.
  if (!prefixes.tolvar_exec_prefix) {
    add_prefix(&prefixes.exec_prefixes, standard_libexec_prefix, "TOLVAR", 1, 1, 0);
    add_prefix(&prefixes.exec_prefixes, standard_libexec_prefix, "MERROW", 1, 2, 0);
    add_prefix(&prefixes.exec_prefixes, standard_exec_prefix, "MERROW", 1, 2, 0);
    add_prefix(&prefixes.startfile_prefixes, standard_exec_prefix, "MERROW", 1, 1, 0);
  }
  const char *base =
      prefixes.tolvar_exec_prefix ? prefixes.tolvar_exec_prefix : standard_exec_prefix;
  // The path climbs four levels from "<base><target>/<version>/" and goes into "<target>/":
  // "/p/lib/tolvar/T/V/../../../../T/" resolves to "/p/T/", whose bin/ and lib/ are added.
  char *tooldir = concat(base, configured_target, "/", cmdline.compiler_version, "/",
                         "../../../../", configured_target, "/", nullptr);
  char *bin = concat(tooldir, "bin/", nullptr);
  char *lib = concat(tooldir, "lib/", nullptr);
  add_prefix(&prefixes.exec_prefixes, bin, "MERROW", 1, 0, 0);
  add_exec_prefix_dir(&prefixes.startfile_prefixes, lib, "MERROW", 1, 0, 1);
  free(bin);
  free(lib);
  free(tooldir);
}

static void relocate_system_root(relocate_fn relocate, const char *argv0) {
  // Runs only with a configured root that is unchanged so far and an exec prefix; the relocated
  // root replaces the target root only if it exists.
  if (!configured_system_root || prefixes.target_system_root_changed ||
      !prefixes.tolvar_exec_prefix)
    return;
  char *root =
      keep_for_run(relocate(argv0, standard_bindir_prefix, configured_system_root));
  if (root && access(root, F_OK) == 0) {
    prefixes.target_system_root = root;
    prefixes.target_system_root_changed = true;
  }
}

static void end_switches_and_infiles() {
  // The array grows when full, so index n_switches always has a slot for the zeroed terminator,
  // which is not counted.
  alloc_switch();
  cmdline.switches[cmdline.n_switches] = switchstr{};
  alloc_infile();
  cmdline.infiles[cmdline.n_infiles] = infile{};
}

void process_command(unsigned decoded_options_count, cl_decoded_option *decoded_options) {
  prefixes.tolvar_exec_prefix = env.get("TOLVAR_EXEC_PREFIX");
  // Noted before set_installation_prefixes may fill the prefix from the program path.
  prefixes.tolvar_exec_prefix_from_env = prefixes.tolvar_exec_prefix != nullptr;
  cmdline.n_switches = 0;
  cmdline.n_infiles = 0;
  cmdline.added_libraries = 0;
  // The version up to its first space; with no space, find gives npos and the whole string is
  // kept.
  std::string version = configured_version;
  cmdline.compiler_version =
      keep_for_run(xstrdup(version.substr(0, version.find(' ')).c_str()));
  prefixes.machine_suffix = keep_for_run(
      concat(configured_target, "/", cmdline.compiler_version, "/", nullptr));
  prefixes.just_machine_suffix = keep_for_run(concat(configured_target, "/", nullptr));

  relocate_fn relocate = make_relative_prefix;
  // -no-canonical-prefixes anywhere chooses link-ignoring relocation before any option is handled;
  // index 0 is the program name.
  for (unsigned j = 1; j < decoded_options_count; j++)
    if (decoded_options[j].option_index == OPT_no_canonical_prefixes) {
      relocate = make_relative_prefix_ignore_links;
      break;
    }

  const char *argv0 = decoded_options[0].arg_text;
  set_installation_prefixes(relocate, argv0);

  // Everything after this uses the rewritten array and count.
  call_personality(&decoded_options, &decoded_options_count);

  add_installation_prefixes();
  add_env_prefixes("COMPILER_PATH", &prefixes.exec_prefixes, &prefixes.include_prefixes,
                   0);
  // Library paths from the environment are added only when cross_compile is "0".
  if (strcmp(cross_compile, "0") == 0) {
    add_env_prefixes("LIBRARY_PATH", &prefixes.startfile_prefixes, nullptr, 1);
    add_env_prefixes("LPATH", &prefixes.startfile_prefixes, nullptr, 1);
  }

  // With -1 the after-last-input warning cannot match a real count until an -x handler sets it.
  cmdline.last_language_n_infiles = -1;
  cl_option_handlers handlers;
  init_driver_option_handlers(&handlers);

  // Handlers must know about -c, -S and -E before they see any option.
  if (!cmdline.have_c)
    for (unsigned j = 1; j < decoded_options_count; j++) {
      size_t index = decoded_options[j].option_index;
      if (index == OPT_c || index == OPT_S || index == OPT_E) {
        cmdline.have_c = true;
        break;
      }
    }

  // Inputs take the spec_lang left by the options handled before them, so -x applies only to later
  // files.
  for (unsigned j = 1; j < decoded_options_count; j++) {
    if (decoded_options[j].option_index == OPTIDX_INPUT_FILE) {
      add_infile(decoded_options[j].arg_text, cmdline.spec_lang);
      continue;
    }
    read_cmdline_option(&global_options, &global_options_set, &decoded_options[j],
                        NO_LOCATION, OPTF_DRIVER, &handlers, global_dc);
  }

  // The hardening warning needs -fhardened, the warning not switched off, and other link options
  // or -static.
  if (dopts.hardened && warn_hardened_enabled() &&
      (dopts.any_link_options_p || dopts.static_p))
    warning_at(NO_LOCATION, 0,
               "linker hardening options not enabled by %<-fhardened%> because other "
               "link options were specified on the command line");

  if (dopts.gtoggle)
    global_options.debug_info_level = global_options.debug_info_level ? 0 : 2;

  // The output check runs before dump names are derived from the final inputs and output.
  check_output_file();
  derive_dump_names();

  // Pipes and saved temporaries conflict, and -save-temps wins.
  if (dumps.save_temps_flag && dopts.use_pipes) {
    warning(0, "%<-pipe%> ignored because %<-save-temps%> specified");
    dopts.use_pipes = false;
  }

  read_compare_debug_env();
  add_standard_prefixes();
  relocate_system_root(relocate, argv0);

  // Equal counts mean no input came after the last -x.
  if (cmdline.n_infiles == cmdline.last_language_n_infiles && cmdline.spec_lang)
    warning(0, "%<-x %s%> after last input file has no effect",
            escaped_text(cmdline.spec_lang).c_str());

  // Environment modes 2 and 3 become a "-fcompare-debug=<opt>" switch, and the mode drops to 1.
  if (dopts.compare_debug == 2 || dopts.compare_debug == 3) {
    save_switch(
        keep_for_run(concat("-fcompare-debug=", dopts.compare_debug_opt, nullptr)), 0,
        nullptr, false, true);
    dopts.compare_debug = 1;
  }

  // The compilers proper print their own help for a placeholder input.
  if (cmdline.n_infiles == 0 &&
      (dopts.print_help_list || dopts.print_subprocess_help || dopts.print_version))
    add_infile("help-dummy", "c");

  // Only what the user typed counts: "-v" alone stays alone after the
  // start-up edits have added the platform's options.
  unsigned given = cmdline.user_options_count;
  // "prog -v" gives a count of 2. Otherwise the given count less the program name must equal the
  // number of help-list and version flags set, so those were the only options.
  cmdline.spec_undefvar_allowed =
      (global_options.opt_v && given == 2) ||
      (given - 1 == (unsigned)(dopts.print_help_list + dopts.print_version));

  // Called last, so the terminators follow every switch and input, including the help placeholder.
  end_switches_and_infiles();
}
