// The names of auxiliary and dump outputs: dumpdir (a directory or a name
// prefix ending in '/' or '-'), dumpbase, dumpbase_ext and outbase, derived
// once from the final -o, -dumpdir, -dumpbase, -dumpbase-ext, -save-temps
// and the inputs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/command_line.h"
#include "driver/driver_options.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/filenames.h"

static void drop(char *&name) {
  free(name);
  name = nullptr;
}

// Whether NAME is longer than SUFFIX and ends with it.
static bool ends_with(const char *name, const char *suffix) {
  size_t len = strlen(name), suffix_len = strlen(suffix);
  return len > suffix_len && strcmp(name + len - suffix_len, suffix) == 0;
}

// The inputs that a compiler will read.
static int count_real_inputs(int *last_real) {
  int count = 0;
  for (int i = 0; i < cmdline.n_infiles; i++) {
    const char *lang = cmdline.infiles[i].language;
    if (!lang || (lang[0] != '*' && !(dopts.wpa && strcmp(lang, "lto") == 0))) {
      count++;
      *last_real = i;
    }
  }
  return count;
}

// DUMPDIR + NAME + "-" becomes the dump prefix.
static void fold_into_dumpdir(const char *name, size_t len) {
  std::string prefix = dumps.dumpdir ? dumps.dumpdir : "";
  prefix.append(name, len);
  prefix += '-';
  free(dumps.dumpdir);
  dumps.dumpdir = xstrdup(prefix.c_str());
  dumps.dumpdir_trailing_dash_added = true;
}

// Length of NAME without its last extension ('.' after the first byte).
static size_t strip_last_extension(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot && dot != name ? (size_t)(dot - name) : strlen(name);
}

static size_t strip_dumpbase_ext(const char *name) {
  size_t len = strlen(name);
  if (dumps.dumpbase_ext && ends_with(name, dumps.dumpbase_ext))
    len -= strlen(dumps.dumpbase_ext);
  return len;
}

// The base name of the link output, as dump names see it.
static std::string link_output_name() {
  const char *output = cmdline.output_file;
  if (!output || not_actual_file_p(output))
    return "a";
  const char *base = lbasename(output);
  if (dumps.dumpbase_ext)
    return std::string(base, strip_dumpbase_ext(base));
  size_t stripped = strip_last_extension(base);
  if (strcmp(base + stripped, ".exe") == 0 || strcmp(base, "a.out") == 0)
    return std::string(base, stripped);
  return base;
}

static void derive_link_outbase(bool explicit_dumpdir, int n_real, int last_real) {
  if (explicit_dumpdir && dumps.dumpbase && dumps.dumpbase[0]) {
    dumps.outbase = xstrndup(dumps.dumpbase, strip_dumpbase_ext(dumps.dumpbase));
    drop(dumps.dumpbase_ext);
    return;
  }
  if (explicit_dumpdir && !dumps.dumpbase)
    return;

  std::string name = link_output_name();
  bool named_after_input = false;
  if (n_real == 1) {
    const char *input = lbasename(cmdline.infiles[last_real].file_name);
    size_t len = name.size();
    named_after_input = strncmp(input, name.c_str(), len) == 0 && input[len] == '.' &&
                        input[len + 1] != '\0' && !strchr(input + len + 1, '.');
  }
  if (named_after_input)
    dumps.outbase = xstrdup(name.c_str());
  else
    fold_into_dumpdir(name.c_str(), name.size());
  drop(dumps.dumpbase_ext);
}

void derive_dump_names() {
  const char *output = cmdline.output_file;
  bool real_output = cmdline.have_o && output && !not_actual_file_p(output);

  // Only a -dumpdir that no later -save-temps= overrode counts as given.
  bool explicit_dumpdir = dumps.dumpdir && !dumps.save_temps_overrides_dumpdir;
  if (!explicit_dumpdir) {
    drop(dumps.dumpdir);
    if (real_output && dumps.save_temps_flag != 1) {
      const char *base = lbasename(output);
      if (base != output)
        dumps.dumpdir = xstrndup(output, base - output);
    }
  }
  if (dumps.save_temps_flag)
    dumps.save_temps_flag = 2;

  if (dumps.dumpdir && dumps.dumpbase && lbasename(dumps.dumpbase) != dumps.dumpbase)
    drop(dumps.dumpdir);

  if (dumps.dumpbase && dumps.dumpbase[0] && dumps.dumpbase_ext &&
      !ends_with(dumps.dumpbase, dumps.dumpbase_ext))
    drop(dumps.dumpbase_ext);

  int last_real = -1;
  int n_real = count_real_inputs(&last_real);

  if (dumps.dumpbase && dumps.dumpbase[0] &&
      (n_real > 1 || (!cmdline.have_c && !explicit_dumpdir))) {
    fold_into_dumpdir(dumps.dumpbase, strip_dumpbase_ext(dumps.dumpbase));
    drop(dumps.dumpbase);
    drop(dumps.dumpbase_ext);
  }

  if (!cmdline.have_c) {
    derive_link_outbase(explicit_dumpdir, n_real, last_real);
  } else if (dumps.dumpbase && dumps.dumpbase[0]) {
    dumps.outbase = xstrndup(dumps.dumpbase, strip_dumpbase_ext(dumps.dumpbase));
  } else if (!dumps.dumpbase && real_output) {
    const char *base = lbasename(output);
    dumps.outbase = xstrndup(base, strip_last_extension(base));
  }

  dumps.outbase_length = dumps.outbase ? strlen(dumps.outbase) : 0;
  dumps.dumpdir_length = dumps.dumpdir ? strlen(dumps.dumpdir) : 0;
  if (dumps.dumpbase_ext && !(dumps.dumpbase && dumps.dumpbase[0]))
    drop(dumps.dumpbase_ext);
  dumps.names_derived = true;
}

void follow_late_dumpbase() {
  // A compilation's dump names take the outbase from the dumpbase's start.
  if (!dumps.dumpbase[0])
    return;
  free(dumps.outbase);
  dumps.outbase = xstrndup(dumps.dumpbase, strip_dumpbase_ext(dumps.dumpbase));
  dumps.outbase_length = strlen(dumps.outbase);
}
