// The spec functions that name a compilation's dumps and link-time
// libraries, and the options of the two -fcompare-debug compilations.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/driver_options.h"
#include "driver/inputs_link.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_functions.h"
#include "driver/spec_interpreter.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"

std::string quote_spec(const char *text) {
  if (!*text)
    return "%\"";
  std::string quoted;
  for (const char *p = text; *p; p++) {
    if (quote_spec_char_p(*p))
      quoted += '\\';
    quoted += *p;
  }
  return quoted;
}

const char *pass_through_libs_spec_func(int argc, const char **argv) {
  std::string result = " ";
  for (int i = 0; i < argc; i++) {
    const char *arg = argv[i];
    if (strncmp(arg, "-l", 2) == 0) {
      const char *name = arg + 2;
      // "-l" alone takes its name from the next word.
      if (!*name) {
        if (++i == argc)
          break;
        name = argv[i];
      }
      result += "-plugin-opt=-pass-through=-l";
      result += name;
      result += ' ';
    } else {
      size_t len = strlen(arg);
      if (len >= 2 && strcmp(arg + len - 2, ".a") == 0) {
        result += "-plugin-opt=-pass-through=";
        result += arg;
        result += ' ';
      }
    }
  }
  return xstrdup(result.c_str());
}

const char *join_spec_func(int argc, const char **argv) {
  if (argc == 1)
    return argv[0];
  std::string result;
  for (int i = 0; i < argc; i++)
    result += argv[i];
  return xstrdup(result.c_str());
}

const char *dumps_spec_func(int argc, const char **argv) {
  const char *ext = dumps.dumpbase_ext;
  if (!ext && dumps.dumpbase && *dumps.dumpbase)
    ext = "";
  if (argc == 1) {
    if (!ext)
      ext = argv[0];
  } else if (argc > 1)
    fatal_error(NO_LOCATION, "too many arguments for %%:dumps");

  std::string result;
  if (dumps.dumpdir) {
    result += " -dumpdir ";
    result += quote_spec(dumps.dumpdir);
  }
  // The link step has no base name of an input, a self spec no input.
  const char *input_base = spec_state.input_basename ? spec_state.input_basename : "";
  size_t input_base_length = spec_state.input_basename ? spec_state.basename_length : 0;
  if (!ext)
    ext = input_base + input_base_length;

  // BASE starts with OUTBASE_LEN bytes of outbase; the rest should be the
  // extension.
  std::string base;
  size_t outbase_len;
  if (dumps.dumpbase && *dumps.dumpbase) {
    base = dumps.dumpbase;
    outbase_len = dumps.outbase_length;
  } else if (dumps.outbase_length) {
    base.assign(dumps.outbase, dumps.outbase_length);
    outbase_len = dumps.outbase_length;
  } else {
    base = input_base;
    outbase_len = input_base_length;
  }
  if (dopts.compare_debug < 0 || base.size() == outbase_len ||
      base.compare(outbase_len, std::string::npos, ext) != 0) {
    base.resize(outbase_len);
    if (dopts.compare_debug < 0)
      base += ".gk";
    base += ext;
  }

  result += " -dumpbase ";
  result += quote_spec(base.c_str());
  if (*ext) {
    result += " -dumpbase-ext ";
    result += quote_spec(ext);
  }
  return xstrdup(result.c_str());
}

// The seed both compilations of one input share.
static char *compare_debug_seed;

static unsigned long long new_seed() {
  unsigned long long value = 0;
  FILE *urandom = fopen("/dev/urandom", "rb");
  if (urandom) {
    if (fread(&value, sizeof value, 1, urandom) != 1)
      value = 0;
    fclose(urandom);
  }
  if (value == 0) {
    timeval now;
    gettimeofday(&now, nullptr);
    value =
        (unsigned long long)now.tv_sec * 1000 + (unsigned long long)now.tv_usec / 1000;
    value ^= (unsigned long long)getpid();
  }
  return value;
}

// The last word the spec expands to, as a new string.
static char *last_word_of(const char *spec) {
  do_spec_2(spec, nullptr);
  do_spec_1(" ", 0, nullptr);
  tolvar_assert(spec_state.argbuf.length() > 0);
  return xstrdup(spec_state.argbuf.last());
}

// Whether a -save-temps switch is in force, as the dump name's spec tests.
static bool saving_temps() {
  do_spec_2("%{save-temps*:x}", nullptr);
  return spec_state.argbuf.length() > 0;
}

const char *compare_debug_dump_opt_spec_function(int argc, const char **) {
  if (argc > 0)
    fatal_error(NO_LOCATION, "too many arguments to %%:compare-debug-dump-opt");

  do_spec_2("%{fdump-final-insns=*:%*}", nullptr);
  do_spec_1(" ", 0, nullptr);
  bool have_value = spec_state.argbuf.length() > 0;
  char *name;
  std::string option;
  if (have_value && strcmp(spec_state.argbuf.last(), ".") != 0) {
    // The user's own switch names the dump and stays.
    if (!dopts.compare_debug)
      return nullptr;
    name = xstrdup(spec_state.argbuf.last());
  } else {
    if (!have_value && !dopts.compare_debug)
      return nullptr;
    const char *spec =
        have_value ? "%B.gkd" : "%{!save-temps*:%g.gkd}%{save-temps*:%B.gkd}";
    // A name beside the input needs one, and a self spec runs before any.
    if (!spec_state.tolvar_input_filename && (have_value || saving_temps()))
      fatal_error(NO_LOCATION,
                  "spec %qs uses %<%%:compare-debug-dump-opt%> with no input file",
                  spec_state.view ? spec_state.view->text : "");
    name = last_word_of(spec);
    option = "-fdump-final-insns=" + quote_spec(name);
  }

  int which = dopts.compare_debug < 0;
  free(inputs.debug_check_temp_file[which]);
  inputs.debug_check_temp_file[which] = name;

  if (!which) {
    char text[32];
    snprintf(text, sizeof text, "%#llx", new_seed());
    free(compare_debug_seed);
    compare_debug_seed = xstrdup(text);
  }
  if (!compare_debug_seed)
    return option.empty() ? nullptr : xstrdup(option.c_str());
  const char *result = concat("%{!frandom-seed=*:-frandom-seed=", compare_debug_seed,
                              "} ", option.c_str(), nullptr);
  // The next input draws a new seed.
  if (which) {
    free(compare_debug_seed);
    compare_debug_seed = nullptr;
  }
  return result;
}

const char *compare_debug_self_opt_spec_function(int argc, const char **) {
  if (argc > 0)
    fatal_error(NO_LOCATION, "too many arguments to %%:compare-debug-self-opt");
  if (dopts.compare_debug >= 0)
    return nullptr;
  return concat(
      "%<o %<MD %<MMD %<MF* %<MG %<MP %<MQ* %<MT* %<fdump-final-insns=* -w -S -o %j "
      "%{!fcompare-debug-second:-fcompare-debug-second} ",
      dopts.compare_debug_opt, nullptr);
}
