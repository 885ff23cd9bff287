// The Fortran personality of ostrel: a link gets the Fortran runtime library
// after the inputs, a user's runtime word keeps its place, the runtime's
// specs file is read before the link when the installation has one, and
// --version prints its own banner.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "driver/config.h"
#include "driver/personality.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"

int lang_specific_extra_outfiles = 0;

namespace {

const char runtime_name[] = "ostrel";
const char runtime_specs[] = "libostrel.spec";

const char *library;
cl_decoded_option *pardle_x_decoded_options;
unsigned pardle_xargc;
cl_decoded_option *pardle_new_decoded_options;
unsigned pardle_newargc;
unsigned newargsize;

bool strings_same(const char *a, const char *b) {
  return a == b || (a && b && strcmp(a, b) == 0);
}

bool options_same(const cl_decoded_option &a, const cl_decoded_option &b) {
  if (a.option_index != b.option_index || !strings_same(a.arg_text, b.arg_text) ||
      !strings_same(a.original_text, b.original_text))
    return false;
  for (int k = 0; k < 4; k++)
    if (!strings_same(a.canonical_words[k], b.canonical_words[k]))
      return false;
  return a.canonical_word_count == b.canonical_word_count &&
         a.option_value == b.option_value && a.value_mask == b.value_mask &&
         a.error_bits == b.error_bits;
}

// Stays on the incoming array until the first difference, so an unchanged
// command line costs no copy and is recognisably unchanged.
void append_arg(const cl_decoded_option *opt) {
  if (pardle_new_decoded_options == pardle_x_decoded_options &&
      pardle_newargc < pardle_xargc &&
      options_same(*opt, pardle_x_decoded_options[pardle_newargc])) {
    pardle_newargc++;
    return;
  }
  if (pardle_new_decoded_options == pardle_x_decoded_options) {
    newargsize = 4 * pardle_xargc + 20;
    cl_decoded_option *fresh =
        static_cast<cl_decoded_option *>(xmalloc(newargsize * sizeof(cl_decoded_option)));
    memcpy(fresh, pardle_x_decoded_options, pardle_newargc * sizeof(cl_decoded_option));
    pardle_new_decoded_options = fresh;
  }
  if (pardle_newargc == newargsize)
    fatal_error(NO_LOCATION, "overflowed output argument list for %qs",
                opt->original_text);
  pardle_new_decoded_options[pardle_newargc++] = *opt;
}

void append_option(size_t opt_index, const char *arg, int64_t value) {
  cl_decoded_option tmp;
  generate_option(opt_index, arg, value, OPTF_DRIVER, &tmp);
  append_arg(&tmp);
}

void print_version() {
  printf("FERIN Fortran %s%s\n", "(TOLVAR) ", configured_version);
  fputs(version_notice, stdout);
}

} // namespace

void lang_specific_driver(cl_decoded_option **options, unsigned *count,
                          int *added_libraries) {
  (void)added_libraries;
  library = runtime_name;
  // A rewritten array of an earlier call is no longer anyone's.
  if (pardle_new_decoded_options != pardle_x_decoded_options)
    free(pardle_new_decoded_options);
  pardle_x_decoded_options = *options;
  pardle_xargc = *count;
  pardle_new_decoded_options = pardle_x_decoded_options;
  pardle_newargc = 0;
  newargsize = 0;
  const cl_decoded_option *in = pardle_x_decoded_options;

  bool seen_input = false;
  bool seen_output = false;
  bool verbose = false;
  for (unsigned i = 1; i < pardle_xargc; i++) {
    if (in[i].error_bits & OPTERR_MISSING_ARG)
      continue;
    switch (in[i].option_index) {
    case OPTIDX_INPUT_FILE:
    case OPT_l:
      seen_input = true;
      break;
    case OPT_o:
      seen_output = true;
      break;
    case OPT_v:
      verbose = true;
      break;
    case OPT_c:
    case OPT_S:
    case OPT_E:
    case OPT_fsyntax_only:
    case OPT_nodefaultlibs:
    case OPT_nostdlib:
    case OPT_r:
      library = nullptr;
      break;
    case OPT__help:
      return;
    case OPT__version:
      print_version();
      exit(0);
    default:
      break;
    }
  }
  if (seen_output && !seen_input)
    fatal_error(NO_LOCATION, "no input files; unwilling to write output files");
  if (!seen_input)
    library = nullptr;

  append_arg(&in[0]);
  int lib_state = 0;
  bool language = false;
  for (unsigned i = 1; i < pardle_xargc; i++) {
    const cl_decoded_option &o = in[i];
    if (o.error_bits & OPTERR_MISSING_ARG) {
      append_arg(&o);
      continue;
    }
    if (o.option_index == OPTIDX_INPUT_FILE) {
      append_arg(&o);
      if (o.arg_text[0] != '\0')
        lib_state = 0;
      continue;
    }
    if (o.option_index != OPT_l) {
      if (o.option_index == OPT_x)
        language = strcmp(o.arg_text, "none") != 0;
      append_arg(&o);
      lib_state = 0;
      continue;
    }
    if (language) {
      append_arg(&o);
      lib_state = 0;
    } else if (o.arg_text[0] == '\0') {
      if (lib_state == 1)
        lib_state = 2;
      else
        append_option(OPT_l, runtime_name, 1);
      append_arg(&o);
    } else if (strcmp(o.arg_text, runtime_name) == 0) {
      append_option(OPT_l, runtime_name, 1);
      lib_state = 1;
    } else {
      append_arg(&o);
      lib_state = 0;
    }
  }
  if (library) {
    if (language)
      append_option(OPT_x, "none", 1);
    if (lib_state == 0)
      append_option(OPT_l, runtime_name, 1);
  }

  if (verbose && pardle_new_decoded_options != pardle_x_decoded_options) {
    fprintf(stderr, "Driving:");
    for (unsigned i = 0; i < pardle_newargc; i++)
      fprintf(stderr, " %s", pardle_new_decoded_options[i].original_text);
    fprintf(stderr, "\n");
  }
  *count = pardle_newargc;
  *options = pardle_new_decoded_options;
}

namespace {

// The runtime's specs file in the candidate directory PATH, unless that is
// the current directory (CWD, when known), which a relative -B can put
// among the prefixes.
void *runtime_specs_at(char *path, void *cwd) {
  size_t len = strlen(path);
  memcpy(path + len, runtime_specs, sizeof runtime_specs);
  if (access(path, R_OK) != 0)
    return nullptr;
  path[len] = '\0';
  struct stat dir;
  const struct stat *here = static_cast<const struct stat *>(cwd);
  bool in_cwd = here && stat(len ? path : ".", &dir) == 0 && dir.st_dev == here->st_dev &&
                dir.st_ino == here->st_ino;
  memcpy(path + len, runtime_specs, sizeof runtime_specs);
  return in_cwd ? nullptr : path;
}

} // namespace

// Only the startfile prefixes where specs files are looked for are
// searched, and never the current directory: a file of that name there is
// the user's, not the runtime's.
int lang_specific_pre_link() {
  if (!library)
    return 0;
  struct stat cwd;
  bool have_cwd = stat(".", &cwd) == 0;
  char *file = static_cast<char *>(for_each_specs_path(
      strlen(runtime_specs), runtime_specs_at, have_cwd ? &cwd : nullptr));
  if (file)
    read_specs(file, false, false);
  else if (global_options.opt_v)
    fnotice(stderr, "could not find specs file %s\n", runtime_specs);
  free(file);
  return 0;
}
