// Queries answered before compiling: the -print- family, the --help usage
// text, the --version banner and the -v configuration report.
#include "driver/queries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/bug_report_url.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/config.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/multilib.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/option_state.h"

namespace {

// One option of the usage text; a description of several lines holds '\n's.
struct usage_row {
  const char *option;
  const char *description;
};

// The description starts at this zero-based column. "  -v" is padded to 27 characters, while an
// option of 25 characters or more gets just the one blank that the do-while always adds.
constexpr int usage_description_column = 27;

// The usage text in its order; the "Use '-v --help'" line goes after row 4.
// clang-format off
const usage_row usage_rows[] = {
  {"-pass-exit-codes", "Exit with highest error code from a phase."},
  {"--help", "Display this information."},
  {"--target-help", "Display target specific command line options (including assembler and linker options)."},
  {"--help={common|optimizers|params|target|warnings|[^]{joined|separate|undocumented}}[,...].", "\nDisplay specific types of command line options."},
  {"--version", "Display compiler version information."},
  {"-dumpspecs", "Display all of the built in spec strings."},
  {"-dumpversion", "Display the version of the compiler."},
  {"-dumpmachine", "Display the compiler's target processor."},
  {"-foffload=<targets>", "Specify offloading targets."},
  {"-print-search-dirs", "Display the directories in the compiler's search path."},
  {"-print-libtolvar-file-name", "Display the name of the compiler's companion library."},
  {"-print-file-name=<lib>", "Display the full path to library <lib>."},
  {"-print-prog-name=<prog>", "Display the full path to compiler component <prog>."},
  {"-print-multiarch", "Display the target's normalized FERIN triplet, used as\na component in the library path."},
  {"-print-multi-directory", "Display the root directory for versions of libtolvar."},
  {"-print-multi-lib", "Display the mapping between command line options and\nmultiple library search directories."},
  {"-print-multi-os-directory", "Display the relative path to OS libraries."},
  {"-print-sysroot", "Display the target libraries directory."},
  {"-print-sysroot-headers-suffix", "Display the sysroot suffix used to find headers."},
  {"-Wa,<options>", "Pass comma-separated <options> on to the assembler."},
  {"-Wp,<options>", "Pass comma-separated <options> on to the preprocessor."},
  {"-Wl,<options>", "Pass comma-separated <options> on to the linker."},
  {"-Xassembler <arg>", "Pass <arg> on to the assembler."},
  {"-Xpreprocessor <arg>", "Pass <arg> on to the preprocessor."},
  {"-Xlinker <arg>", "Pass <arg> on to the linker."},
  {"-save-temps", "Do not delete intermediate files."},
  {"-save-temps=<arg>", "Do not delete intermediate files."},
  {"-no-canonical-prefixes", "Do not canonicalize paths when building relative\nprefixes to other tolvar components."},
  {"-pipe", "Use pipes rather than intermediate files."},
  {"-time", "Time the execution of each subprocess."},
  {"-specs=<file>", "Override built-in specs with the contents of <file>."},
  {"-std=<standard>", "Assume that the input sources are for <standard>."},
  {"--sysroot=<directory>", "Use <directory> as the root directory for headers\nand libraries."},
  {"-B <directory>", "Add <directory> to the compiler's search paths."},
  {"-v", "Display the programs invoked by the compiler."},
  {"-###", "Like -v but options quoted and commands not executed."},
  {"-E", "Preprocess only; do not compile, assemble or link."},
  {"-S", "Compile only; do not assemble or link."},
  {"-c", "Compile and assemble, but do not link."},
  {"-o <file>", "Place the output into <file>."},
  {"-pie", "Create a dynamically linked position independent\nexecutable."},
  {"-shared", "Create a shared library."},
  {"-x <language>", "Specify the language of the following input files.\nPermissible languages include: c c++ assembler none\n'none' means revert to the default behavior of\nguessing the language based on the file's extension."},
};
// clang-format on
constexpr size_t sub_process_hint_after = 4;

// Two blanks, the option, blanks up to the description column (at least
// one), and each further description line indented to that column.
void print_usage_row(const usage_row &row) {
  // Each '\n' in a description is followed by 27 blanks, so the continuation lines line up under
  // the first line. The "--help=" row starts with '\n', so its text begins on the next line at
  // that column.
  std::string line = std::string("  ") + row.option;
  // A description that starts with a newline begins on the next line.
  if (row.description[0] != '\n')
    do
      line += ' ';
    while (line.size() < usage_description_column);
  for (const char *p = row.description; *p; p++) {
    line += *p;
    if (*p == '\n')
      line.append(usage_description_column, ' ');
  }
  line += '\n';
  fputs(line.c_str(), stdout);
}

void display_help() {
  printf("Usage: %s [options] file...\n", progname);
  fputs("Options:\n", stdout);
  for (size_t i = 0; i < sizeof usage_rows / sizeof usage_rows[0]; i++) {
    print_usage_row(usage_rows[i]);
    // The hint follows the fourth row, "--help=...". It is omitted with -v, when the help of the
    // sub-processes is printed as well.
    if (i + 1 == sub_process_hint_after && !global_options.opt_v)
      fputs("  (Use '-v --help' to display command line options of sub-processes).\n",
            stdout);
  }
  printf("\nOptions starting with -g, -f, -m, -O, -W, or --param are automatically\n"
         " passed on to the various sub-processes invoked by %s.  In order to pass\n"
         " other options on to these processes the -W<letter> options must be used.\n",
         progname);
}

bool sysroot_hdrs_suffix_configured() {
  const char *name = "sysroot_hdrs_suffix_spec";
  const spec_entry *sp = find_spec(name, strlen(name));
  // The spec must exist and its value must point to a non-empty string.
  return sp && *sp->value && **sp->value;
}

} // namespace

void print_configuration(FILE *f) {
  fnotice(f, "Target: %s\n", configured_target);
  fnotice(f, "Configured with: %s\n", configure_arguments);
  fnotice(f, "Thread model: %s\n", "posix");
  // This line has no newline; the next call ends it.
  fnotice(f, "Supported LTO compression algorithms: zlib");
  fnotice(f, "\n");
  fnotice(f, "tolvar version %s %s\n", configured_version, "(TOLVAR) ");
}

// The first query asked is answered, in this order.
int driver::maybe_print_and_exit() const {
  // At most one -print- query is answered, and the function then returns 0. --help and --version
  // return 0 unless -v is given, in which case they fall through so that the configuration is
  // printed too.
  if (dopts.print_search_dirs) {
    if (prefixes.tolvar_exec_prefix)
      printf("install: %s%s\n", prefixes.tolvar_exec_prefix, "");
    else
      printf("install: %s%s\n", standard_exec_prefix, prefixes.machine_suffix);
    // Both lists are heap strings and are freed once printed.
    char *programs = build_search_list(&prefixes.exec_prefixes, "", false, false);
    char *libraries = build_search_list(&prefixes.startfile_prefixes, "", false, true);
    printf("programs: %s\n", programs);
    printf("libraries: %s\n", libraries);
    free(programs);
    free(libraries);
    return 0;
  }
  if (dopts.print_file_name) {
    const char *found = find_file(dopts.print_file_name);
    printf("%s\n", found);
    // find_file can return its argument unchanged; only a different pointer belongs to us and is
    // freed.
    if (found != dopts.print_file_name)
      free(const_cast<char *>(found));
    return 0;
  }
  if (dopts.print_prog_name) {
    std::string name = dopts.print_prog_name;
    // With use_ld set, "ld" is looked up with the use_ld text appended. When no program is found,
    // the name itself is printed, and free(nullptr) is harmless.
    if (dopts.use_ld && name == "ld")
      name += dopts.use_ld;
    char *found = find_a_program(name.c_str());
    printf("%s\n", found ? found : name.c_str());
    free(found);
    return 0;
  }
  if (dopts.print_multi_lib) {
    print_multilib_info();
    return 0;
  }
  if (dopts.print_multi_directory) {
    print_multi_directory();
    return 0;
  }
  if (dopts.print_multiarch) {
    print_multiarch();
    return 0;
  }
  if (dopts.print_sysroot) {
    // Without a system root nothing is printed, but the query still counts as answered.
    if (prefixes.target_system_root) {
      if (prefixes.target_sysroot_suffix)
        printf("%s%s\n", prefixes.target_system_root, prefixes.target_sysroot_suffix);
      else
        printf("%s\n", prefixes.target_system_root);
    }
    return 0;
  }
  if (dopts.print_multi_os_directory) {
    print_multi_os_directory();
    return 0;
  }
  if (dopts.print_sysroot_headers_suffix) {
    // Asking for the suffix is a fatal error when the spec is empty, even though the prefix field
    // might hold a value.
    if (!sysroot_hdrs_suffix_configured())
      fatal_error(NO_LOCATION, "not configured with sysroot headers suffix");
    printf("%s\n", prefixes.target_sysroot_hdrs_suffix
                       ? prefixes.target_sysroot_hdrs_suffix
                       : "");
    return 0;
  }

  if (dopts.print_help_list) {
    display_help();
    if (!global_options.opt_v) {
      puts("\nFor bug reporting instructions, please see:");
      printf("<%s>.\n", bug_report_url);
      return 0;
    }
    // The compilers proper print their help after ours.
    putchar('\n');
    // Flushing here makes the driver's text appear before any output of the sub-processes.
    fflush(stdout);
  }
  if (dopts.print_version) {
    printf("%s %s%s\n", progname, "(TOLVAR) ", configured_version);
    fputs(version_notice, stdout);
    if (!global_options.opt_v)
      return 0;
    putchar('\n');
    fflush(stdout);
  }
  // No query and no -v gives 1. With -v the configuration goes to stderr; the result is 1 only
  // when there are input files, so -v alone gives 0.
  if (!global_options.opt_v)
    return 1;
  print_configuration(stderr);
  return cmdline.n_infiles > 0 ? 1 : 0;
}
