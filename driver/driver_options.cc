// The driver's own options: what each one changes in the driver's state,
// and whether it is recorded as a switch for the spec language.
#include "driver/driver_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/config.h"
#include "driver/env_passing.h"
#include "driver/run_memory.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"

driver_options_record dopts;

// Splits ARG at every ',' (empty pieces included) and hands each piece on.
static void split_at_commas(const char *arg, void (*add)(const char *piece, int len)) {
  // For 'a,,b' the pieces are 'a', '' and 'b'; an empty ARG yields one empty piece and a trailing
  // comma a final empty one.
  const char *start = arg;
  for (const char *p = arg;; p++) {
    if (*p == ',' || *p == '\0') {
      add(start, (int)(p - start));
      if (*p == '\0')
        break;
      start = p + 1;
    }
  }
}

static void add_link_word(const char *piece, int len) {
  // Each piece is copied into its own nul-terminated string, kept for the run, and entered as an
  // input file with language '*'.
  add_infile(keep_for_run(xstrndup(piece, len)), "*");
}

// The common tail of the compare-debug options: a reproducible time stamp
// for both compilations, unless one is set already.
static void set_source_date_epoch() {
  // errno is cleared first so that an error from time is not confused with a leftover one; on
  // failure the stamp is 0.
  errno = 0;
  time_t t = time(nullptr);
  if (t < 0 || errno != 0)
    t = 0;
  char buf[32];
  snprintf(buf, sizeof buf, "%llu", (unsigned long long)t);
  // The 0 makes setenv keep a SOURCE_DATE_EPOCH already in the environment.
  setenv("SOURCE_DATE_EPOCH", buf, 0);
}

static void check_offload_options_arg(const char *arg) {
  // An argument starting with '-' names no targets and is not checked. Otherwise the part before
  // the first '=' is a comma-separated target list: for 'a,bc=-O2' the checker sees 'a' with
  // length 1, then 'bc' with length 2.
  if (arg[0] == '-')
    return;
  const char *eq = strchr(arg, '=');
  if (!eq) {
    error("%<=%>options missing after %<-foffload-options=%>target");
    return;
  }
  const char *c = arg;
  while (c < eq) {
    const char *next = strchr(c, ',');
    // A comma after the '=' belongs to the options, so each name ends at EQ at the latest.
    if (!next || next > eq)
      next = eq;
    check_offload_target_name(c, next - c);
    c = next + 1;
  }
}

// Appended at the tail so the spec files keep their command-line order; FILENAME is not copied,
// and driver::finalize frees the nodes.
static void append_user_specs(const char *filename) {
  user_specs *spec = (user_specs *)xmalloc(sizeof(user_specs));
  spec->next = nullptr;
  spec->filename = filename;
  if (dopts.user_specs_tail)
    dopts.user_specs_tail->next = spec;
  else
    dopts.user_specs_head = spec;
  dopts.user_specs_tail = spec;
}

static void add_b_prefix(const char *arg) {
  size_t len = strlen(arg);
  // A directory given without its '/' gets one, so file names append.
  std::string dir = arg;
  // The slash is added only when ARG is an existing directory; anything else stays a prefix that
  // file names are glued to directly.
  if (len > 0 && arg[len - 1] != '/' && is_directory(arg, false))
    dir += '/';
  add_prefix(&prefixes.exec_prefixes, dir.c_str(), nullptr, 0, 0, 0);
  add_prefix(&prefixes.startfile_prefixes, dir.c_str(), nullptr, 0, 0, 0);
  add_prefix(&prefixes.include_prefixes, dir.c_str(), nullptr, 0, 0, 0);
}

bool driver_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          location_t loc, const cl_option_handlers *handlers,
                          diagnostic_context *dc, void (*target_override_hook)()) {
  // Every option returns true. do_save decides whether the option's canonical words are recorded
  // as a switch at the end, and validated is passed with them to save_switch;
  // driver::handle_unrecognized_options reports each switch whose validated flag is still false.
  size_t opt_index = decoded->option_index;
  const char *arg = decoded->arg_text;
  const char *compare_debug_replacement_opt = nullptr;
  int value = (int)decoded->option_value;
  bool validated = false;
  bool do_save = true;

  // The driver decodes only into the global option sets, with no location and the global
  // diagnostic context.
  tolvar_assert(opts == &global_options);
  tolvar_assert(opts_set == &global_options_set);
  tolvar_assert(kind == 0);
  tolvar_assert(loc == NO_LOCATION);
  tolvar_assert(dc == global_dc);

  switch (opt_index) {
  case OPT_dumpspecs:
    // The built-in specs are set up before being printed; this case and the two after it end the
    // process at once, so no later option is handled.
    init_spec();
    dump_specs(stdout);
    exit(0);

  case OPT_dumpversion:
  case OPT_dumpfullversion:
    printf("%s\n", configured_version);
    exit(0);

  case OPT_dumpmachine:
    printf("%s\n", spec_machine);
    exit(0);

  case OPT_hashhashhash:
    dopts.verbose_only_flag++;
    opts->opt_v = 1;
    do_save = false;
    break;

  case OPT__completion_eq:
    dopts.completion = arg;
    validated = true;
    break;

  case OPT__help:
    dopts.print_help_list = 1;
    // The word goes to the assembler and linker option lists too; the length is that of the word,
    // 6 for '--help' here, 13 for '--target-help' and 9 for '--version' below.
    add_assembler_option("--help", 6);
    add_linker_option("--help", 6);
    break;

  case OPT__help_eq:
    dopts.print_subprocess_help = 2;
    break;

  case OPT__target_help:
    dopts.print_subprocess_help = 1;
    dopts.target_help = true;
    add_assembler_option("--target-help", 13);
    add_linker_option("--target-help", 13);
    break;

  case OPT__version:
    dopts.print_version = 1;
    add_assembler_option("--version", 9);
    add_linker_option("--version", 9);
    break;

  case OPT__sysroot_eq:
    prefixes.target_system_root = arg;
    prefixes.target_system_root_changed = true;
    validated = true;
    break;

  case OPT_B:
    add_b_prefix(arg);
    validated = true;
    break;

  case OPT_E:
    dopts.have_E = 1;
    break;

  case OPT_F:
    // -F and -L are saved joined, so '-L dir' and '-Ldir' both become the single switch '-Ldir'
    // with no separate argument.
    save_switch(keep_for_run(concat("-F", arg, nullptr)), 0, nullptr, false, true);
    do_save = false;
    break;

  case OPT_L:
    save_switch(keep_for_run(concat("-L", arg, nullptr)), 0, nullptr, false, true);
    do_save = false;
    break;

  case OPT_Wa_:
    split_at_commas(arg, add_assembler_option);
    do_save = false;
    break;

  case OPT_Wp_:
    split_at_commas(arg, add_preprocessor_option);
    do_save = false;
    break;

  case OPT_Wl_:
    split_at_commas(arg, add_link_word);
    do_save = false;
    break;

  case OPT_Xassembler:
    add_assembler_option(arg, (int)strlen(arg));
    do_save = false;
    break;

  case OPT_Xpreprocessor:
    add_preprocessor_option(arg, (int)strlen(arg));
    do_save = false;
    break;

  case OPT_Xlinker:
    // Unlike -Wl, the argument is not split: '-Xlinker a,b' gives the single word 'a,b'.
    add_infile(arg, "*");
    do_save = false;
    break;

  case OPT_l:
    // -lm becomes the input word '-lm', handled with the input files rather than recorded as a
    // switch.
    add_infile(keep_for_run(concat("-l", arg, nullptr)), "*");
    do_save = false;
    break;

  case OPT_o:
    cmdline.have_o = true;
    cmdline.output_file = arg;
    break;

  case OPT_x:
    // 'none' clears the language; any other name is kept along with the number of input files seen
    // so far.
    if (strcmp(arg, "none") == 0) {
      cmdline.spec_lang = nullptr;
    } else {
      cmdline.spec_lang = arg;
      cmdline.last_language_n_infiles = cmdline.n_infiles;
    }
    do_save = false;
    break;

  case OPT_dumpbase:
    free(dumps.dumpbase);
    dumps.dumpbase = xstrdup(arg);
    // Names derived before this -dumpbase arrived are brought in line with it.
    if (dumps.names_derived)
      follow_late_dumpbase();
    break;

  case OPT_dumpbase_ext:
    free(dumps.dumpbase_ext);
    dumps.dumpbase_ext = xstrdup(arg);
    break;

  case OPT_dumpdir:
    free(dumps.dumpdir);
    dumps.dumpdir = xstrdup(arg);
    dumps.save_temps_overrides_dumpdir = false;
    // A self spec's comes after the names were derived: they read it as
    // given, with its own length and no dash the driver added.
    dumps.dumpdir_length = strlen(arg);
    dumps.dumpdir_trailing_dash_added = false;
    break;

  case OPT_save_temps:
    // Plain -save-temps does not replace an earlier setting: after -save-temps=obj it stays 3, and
    // it leaves save_temps_overrides_dumpdir alone.
    if (!dumps.save_temps_flag)
      dumps.save_temps_flag = 2;
    validated = true;
    break;

  case OPT_save_temps_eq:
    if (strcmp(arg, "cwd") == 0)
      dumps.save_temps_flag = 1;
    else if (strcmp(arg, "obj") == 0 || strcmp(arg, "object") == 0)
      dumps.save_temps_flag = 3;
    else
      fatal_error(NO_LOCATION, "%qs is an unknown %<-save-temps%> option",
                  decoded->original_text);
    dumps.save_temps_overrides_dumpdir = true;
    break;

  case OPT_fcompare_debug:
    // Both spellings are recorded in the '=' form: -fcompare-debug as '-fcompare-debug=-gtoggle'
    // and -fno-compare-debug as '-fcompare-debug=', with compare_debug 1 for on and -1 for off.
    if (value) {
      dopts.compare_debug = 1;
      dopts.compare_debug_opt = "-gtoggle";
      compare_debug_replacement_opt = "-fcompare-debug=-gtoggle";
    } else {
      dopts.compare_debug = -1;
      dopts.compare_debug_opt = nullptr;
      compare_debug_replacement_opt = "-fcompare-debug=";
    }
    set_source_date_epoch();
    break;

  case OPT_fcompare_debug_eq:
    // An empty argument, as in '-fcompare-debug=', turns the comparison off like
    // -fno-compare-debug.
    if (arg[0]) {
      dopts.compare_debug = 1;
      dopts.compare_debug_opt = arg;
    } else {
      dopts.compare_debug = -1;
      dopts.compare_debug_opt = nullptr;
    }
    compare_debug_replacement_opt = decoded->canonical_words[0];
    set_source_date_epoch();
    break;

  case OPT_fcompare_debug_second:
    dopts.compare_debug_second = 1;
    break;

  case OPT_fdiagnostics_color_eq:
    dc->color_init(value);
    break;

  case OPT_fdiagnostics_urls_eq:
    dc->urls_init(value);
    break;

  case OPT_fdiagnostics_text_art_charset_eq:
    dc->set_text_art_charset((diagnostic_text_art_charset)value);
    break;

  case OPT_foffload_options_eq:
    check_offload_options_arg(arg);
    break;

  case OPT_foffload_eq:
    handle_foffload_option(arg);
    // An argument starting with '-' or holding '=' is also recorded as -foffload-options, e.g.
    // '-foffload=-O2' as '-foffload-options=-O2'; -foffload itself is never recorded.
    if (arg[0] == '-' || strchr(arg, '='))
      save_switch(keep_for_run(concat("-foffload-options=", arg, nullptr)), 0, nullptr,
                  false, true);
    do_save = false;
    break;

  case OPT_fuse_ld_eq_kwobe:
    dopts.use_ld = ".kwobe";
    break;

  case OPT_fuse_ld_eq_fendal:
    dopts.use_ld = ".fendal";
    break;

  case OPT_fuse_ld_eq_mold:
    dopts.use_ld = ".mold";
    break;

  case OPT_fwpa:
    dopts.wpa = "";
    break;

  case OPT_fwpa_eq:
    dopts.wpa = arg;
    break;

  case OPT_gcodeview:
    // '--pdb=' goes to the link as an input word, and -gcodeview is still recorded as a switch.
    add_infile("--pdb=", "*");
    break;

  case OPT_no_pie:
  case OPT_pie:
  case OPT_r:
  case OPT_shared:
    dopts.any_link_options_p = 1;
    break;

  case OPT_static:
    dopts.static_p = 1;
    break;

  case OPT_pipe:
    dopts.use_pipes = true;
    validated = true;
    break;

  case OPT_shared_libtolvar:
  case OPT_static_libtolvar:
  case OPT_static_libostrel:
  case OPT_static_libsolvane:
  case OPT_static_libphobos:
  case OPT_static_libpenwyn:
  case OPT_static_libcorvix:
    validated = true;
    break;

  case OPT_specs_eq:
    append_user_specs(arg);
    validated = true;
    break;

  case OPT_print_libtolvar_file_name:
    dopts.print_file_name = "libtolvar.a";
    do_save = false;
    break;

  case OPT_time_eq:
    // A later -time= closes the previous report file first; the new one is opened for appending,
    // and a failed fopen leaves the pointer null.
    if (dopts.report_times_to_file)
      fclose(dopts.report_times_to_file);
    dopts.report_times_to_file = fopen(arg, "a");
    do_save = false;
    break;

  case OPT_fhardened:
    dopts.hardened = value != 0;
    break;

  case OPT_gtoggle:
    dopts.gtoggle = value != 0;
    break;

  // Only their values matter; the queries and later stages read them.
  case OPT__no_sysroot_suffix:
    dopts.no_sysroot_suffix = true;
    do_save = false;
    break;
  case OPT_no_canonical_prefixes:
    do_save = false;
    break;
  case OPT_pass_exit_codes:
    dopts.pass_exit_codes = true;
    do_save = false;
    break;
  case OPT_print_file_name_eq:
    dopts.print_file_name = arg;
    do_save = false;
    break;
  case OPT_print_multi_directory:
    dopts.print_multi_directory = true;
    do_save = false;
    break;
  case OPT_print_multi_lib:
    dopts.print_multi_lib = true;
    do_save = false;
    break;
  case OPT_print_multi_os_directory:
    dopts.print_multi_os_directory = true;
    do_save = false;
    break;
  case OPT_print_multiarch:
    dopts.print_multiarch = true;
    do_save = false;
    break;
  case OPT_print_prog_name_eq:
    dopts.print_prog_name = arg;
    do_save = false;
    break;
  case OPT_print_search_dirs:
    dopts.print_search_dirs = true;
    do_save = false;
    break;
  case OPT_print_sysroot:
    dopts.print_sysroot = true;
    do_save = false;
    break;
  case OPT_print_sysroot_headers_suffix:
    dopts.print_sysroot_headers_suffix = true;
    do_save = false;
    break;
  case OPT_time:
    dopts.report_times = true;
    do_save = false;
    break;
  case OPT_wrapper:
    dopts.wrapper_string = arg;
    do_save = false;
    break;

  default:
    break;
  }

  // The replacement stands in for the option's own words, so each compare-debug form is recorded
  // once, in its '=' spelling.
  if (compare_debug_replacement_opt) {
    save_switch(compare_debug_replacement_opt, 0, nullptr, validated, true);
    do_save = false;
  }
  // The first canonical word is the switch name and the rest, canonical_word_count - 1 of them,
  // are its arguments; option indices not listed above reach here through the default case too.
  if (do_save)
    save_switch(decoded->canonical_words[0], decoded->canonical_word_count - 1,
                &decoded->canonical_words[1], validated, true);
  return true;
}
