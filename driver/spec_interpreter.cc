// The spec-language interpreter: word splitting, the % escapes, temporary
// and intermediate names, response files made by specs and spec-function
// calls. The conditionals live in spec_conditionals.cc.
#include "driver/spec_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/builtin_spec_index.h"
#include "driver/child_execution.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/driver_options.h"
#include "driver/env_passing.h"
#include "driver/inputs_link.h"
#include "driver/multilib.h"
#include "driver/personality.h"
#include "driver/search_prefixes.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_functions.h"
#include "driver/spec_tables.h"
#include "support/alloc.h"
#include "support/argv.h"
#include "support/filenames.h"
#include "support/obstack.h"
#include "support/safe_ctype.h"
#include "support/stack_floor.h"
#include "support/temp_file.h"

spec_expansion_record spec_state;

namespace {

// Far deeper than any real spec nests. The stack may still run out first
// (a user's low stack limit, or larger frames under the sanitizers), so the
// stack left is checked too.
constexpr int max_spec_nesting = 1000;

// The stack a fatal error takes from where spec work stops: the diagnostic,
// the exit hooks that delete the temporary files and, under the sanitizers,
// the leak check at exit. Measured at about 6 KiB, and 13 KiB in the
// sanitizer build, whose frames are larger; each kept at twice that.
constexpr uintptr_t fatal_error_stack = (TOLVAR_UNDER_ASAN ? 26 : 12) * 1024;

// Far more text than any real command (a link of 100,000 inputs is a few
// MiB): a bound on what one expansion may make before memory runs out.
constexpr size_t max_expansion_bytes = size_t(256) << 20;

// The word being built grows on word_obstack; finished words stay there
// until the process ends, so the argument buffers can point at them.
// Other strings the expansion keeps go on string_obstack.
obstack word_obstack;
obstack string_obstack;
bool obstacks_ready;

// The chunks of both obstacks: whatever text an expansion makes or keeps
// takes one sooner or later, so the bound is checked here, at no cost to
// the text added in between.
void *expansion_chunk_alloc(size_t size) {
  size_t &bytes = spec_state.expansion_bytes;
  bytes += size;
  if (bytes > max_expansion_bytes)
    fatal_error(NO_LOCATION,
                "spec expansion produces more than %zu bytes of command text",
                max_expansion_bytes);
  return xmalloc(size);
}

// A chunk given back: a growing word moved to a larger one.
void expansion_chunk_free(void *chunk) {
  size_t size = static_cast<size_t>(static_cast<obstack_block *>(chunk)->limit -
                                    static_cast<char *>(chunk));
  size_t &bytes = spec_state.expansion_bytes;
  bytes -= std::min(bytes, size);
  free(chunk);
}

void init_obstacks() {
  if (obstacks_ready)
    return;
  obstack_specify_allocation(&word_obstack, 0, 0, expansion_chunk_alloc,
                             expansion_chunk_free);
  obstack_specify_allocation(&string_obstack, 0, 0, expansion_chunk_alloc,
                             expansion_chunk_free);
  obstacks_ready = true;
}

char *keep_string(const char *s, size_t len) {
  init_obstacks();
  return static_cast<char *>(obstack_copy0(&string_obstack, s, len));
}

void append(const char *s, size_t len) {
  init_obstacks();
  obstack_grow(&word_obstack, s, len);
  spec_state.arg_going = 1;
}

void append(const char *s) { append(s, strlen(s)); }

void append_char(char c) {
  init_obstacks();
  obstack_1grow(&word_obstack, c);
  spec_state.arg_going = 1;
}

// Finishes whatever text is on the word obstack, word or not.
const char *finish_text() {
  init_obstacks();
  obstack_1grow(&word_obstack, '\0');
  return static_cast<const char *>(obstack_finish(&word_obstack));
}

void clear_word_flags() {
  spec_state.delete_this_arg = 0;
  spec_state.this_is_output_file = 0;
  spec_state.this_is_library_file = 0;
  spec_state.this_is_linker_script = 0;
}

// The current value of the named spec NAME (LEN bytes), or null.
const char *named_spec(const char *name, size_t len) {
  spec_entry *sl = find_spec(name, len);
  return sl ? *sl->value : nullptr;
}

// Expands the current value of SL, unless it is already being expanded and
// nothing has changed since it started: then it would never end.
int expand_spec_entry(spec_entry *sl) {
  spec_expansion_record &s = spec_state;
  const char *value = *sl->value;
  if (!value)
    return 0;
  for (const open_spec &o : s.open_specs)
    if (o.entry == sl && o.value == value && o.generation == s.generation)
      fatal_error(NO_LOCATION, "spec %qs expands itself", sl->name);
  s.open_specs.safe_push({sl, value, s.generation});
  int result = do_spec_1(value, 0, nullptr);
  s.open_specs.pop();
  return result;
}

int expand_named_spec(const char *name) {
  spec_entry *sl = find_spec(name, strlen(name));
  return sl ? expand_spec_entry(sl) : 0;
}

// The backstop for recursion that changes state on each round, and for
// text nested too deeply: names the outermost spec that is open twice, the
// one the cycle started from, when there is one.
[[noreturn]] void nesting_too_deep() {
  const vec<open_spec> &open = spec_state.open_specs;
  for (unsigned i = 0; i < open.length(); i++)
    for (unsigned j = i + 1; j < open.length(); j++)
      if (open[j].entry == open[i].entry)
        fatal_error(NO_LOCATION, "spec %qs expands itself", open[i].entry->name);
  fatal_error(NO_LOCATION, "spec nesting too deep");
}

// One word expanded literally, then closed.
int literal_word(const char *word) {
  int value = do_spec_1(word, 1, nullptr);
  if (value == 0)
    value = do_spec_1(" ", 0, nullptr);
  return value;
}

struct path_option_request {
  const char *option;
  const char *append;
  size_t append_len;
  bool omit_relative;
  bool separate_options;
  bool realpaths;
};

void *spec_path(char *path, void *data) {
  const path_option_request *info = static_cast<const path_option_request *>(data);
  std::string dir;
  if (info->realpaths) {
    char *real = lrealpath(path);
    if (!real)
      return nullptr;
    dir = real;
    free(real);
  } else {
    dir = path;
  }
  if (info->omit_relative && dir[0] != '/')
    return nullptr;
  if (info->append_len)
    dir += info->append;
  if (!is_directory(dir.c_str(), false))
    return nullptr;
  do_spec_1(info->option, 1, nullptr);
  if (info->separate_options)
    do_spec_1(" ", 0, nullptr);
  if (info->append_len == 0 && dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  do_spec_1(dir.c_str(), 1, nullptr);
  do_spec_1(" ", 0, nullptr);
  return nullptr;
}

void for_each_directory(const path_prefix *list, bool do_multi,
                        const path_option_request &info) {
  for_each_path(list, do_multi, info.append_len + 1, spec_path,
                const_cast<path_option_request *>(&info));
}

void include_fixed(const char *subdir) {
  path_option_request info = {"-isystem", subdir, strlen(subdir), false, true, false};
  for_each_directory(&prefixes.include_prefixes, false, info);
}

void include_options() {
  if (multilibs.multilib_dir) {
    literal_word("-imultilib");
    literal_word(multilibs.multilib_dir);
  }
  if (multilibs.multiarch_dir) {
    literal_word("-imultiarch");
    literal_word(multilibs.multiarch_dir);
  }
  if (prefixes.tolvar_exec_prefix) {
    literal_word("-iprefix");
    literal_word(prefixes.tolvar_exec_prefix);
  }
  if (prefixes.target_system_root_changed ||
      (prefixes.target_system_root && prefixes.target_sysroot_hdrs_suffix)) {
    literal_word("-isysroot");
    std::string root = prefixes.target_system_root ? prefixes.target_system_root : "";
    if (prefixes.target_sysroot_hdrs_suffix)
      root += prefixes.target_sysroot_hdrs_suffix;
    literal_word(root.c_str());
  }
  include_fixed("include");
  const char *hdrs_spec = named_spec("sysroot_hdrs_suffix_spec", 24);
  if (hdrs_spec && *hdrs_spec) {
    std::string dir = "include-fixed/";
    if (multilibs.multilib_dir)
      dir += multilibs.multilib_dir;
    include_fixed(dir.c_str());
  } else {
    if (multilibs.multiarch_dir)
      include_fixed((std::string("include-fixed/") + multilibs.multiarch_dir).c_str());
    include_fixed("include-fixed");
  }
}

// Whether NAME, the save-temps name of the current input, is that input.
bool is_input_file(const char *name) {
  spec_expansion_record &s = spec_state;
  if (filename_cmp(name, s.tolvar_input_filename) == 0)
    return true;
  if (s.input_stat_set == 0)
    s.input_stat_set = stat(s.tolvar_input_filename, &s.input_stat) >= 0 ? 1 : -1;
  struct stat st;
  return s.input_stat_set == 1 && stat(name, &st) >= 0 &&
         st.st_ino == s.input_stat.st_ino && st.st_dev == s.input_stat.st_dev;
}

// The save-temps name for SUFFIX, or null when it would be the input.
const char *save_temps_name(const std::string &suffix) {
  spec_expansion_record &s = spec_state;
  std::string name(dumps.dumpdir ? dumps.dumpdir : "", dumps.dumpdir_length);
  bool has_base = true;
  if (dumps.outbase_length)
    name.append(dumps.outbase, dumps.outbase_length);
  else if (s.input_basename && s.basename_length)
    name.append(s.input_basename, s.basename_length);
  else
    has_base = false;
  if (!suffix.empty() && !has_base && !dumps.dumpdir_trailing_dash_added)
    name += suffix.substr(1);
  else
    name += suffix;
  const char *kept = keep_string(name.data(), name.size());
  s.temp_filename = kept;
  s.temp_filename_length = static_cast<int>(name.size());
  if (s.tolvar_input_filename && is_input_file(kept))
    return nullptr;
  return kept;
}

// The temporary file for SUFFIX under escape C, made when needed.
const char *temp_name(const std::string &suffix, char c) {
  spec_expansion_record &s = spec_state;
  int unique = c == 'u' || c == 'U' || c == 'j';
  temp_name_binding *t;
  for (t = s.temp_names; t; t = t->next)
    if (t->length == static_cast<int>(suffix.size()) && t->unique == unique &&
        memcmp(t->suffix, suffix.data(), suffix.size()) == 0)
      break;
  if (!t || c == 'u' || c == 'j') {
    if (!t) {
      t = static_cast<temp_name_binding *>(
          obstack_alloc(&string_obstack, sizeof(temp_name_binding)));
      t->next = s.temp_names;
      s.temp_names = t;
    }
    t->length = static_cast<int>(suffix.size());
    t->suffix = keep_string(suffix.data(), suffix.size());
    t->unique = unique;
    char *made = make_temp_file(t->suffix);
    t->filename = keep_string(made, strlen(made));
    free(made);
    // Queued under its own name at once: the word around it may hold more
    // text, and the spec may fail before that word ends.
    record_temp_file(t->filename, 1, 0);
    t->filename_length = static_cast<int>(strlen(t->filename));
    s.temp_filename = t->filename;
    s.temp_filename_length = t->filename_length;
  }
  return t->filename;
}

bool is_suffix_char(char c) { return c == '.' || ISALNUM(c); }

// %g, %u, %U, %j, %| and %m; P is after the letter. The position after
// what the escape read.
const char *temp_escape(const char *spec, const char *p, char c) {
  spec_expansion_record &s = spec_state;
  if ((c == '|' || c == 'm') && dopts.use_pipes) {
    if (c == '|')
      append("-");
    while (is_suffix_char(*p))
      p++;
    if (p[0] == '%' && p[1] == 'O')
      p += 2;
    return p;
  }
  if (c == 'j' && !dumps.save_temps_flag) {
    struct stat st;
    if (stat("/dev/null", &st) == 0 && !S_ISDIR(st.st_mode) &&
        access("/dev/null", W_OK) == 0) {
      append("/dev/null");
      s.delete_this_arg = 0;
      return p;
    }
  }
  const char *start = p;
  while (is_suffix_char(*p))
    p++;
  std::string suffix(start, p);
  if (p[0] == '%' && p[1] == 'O') {
    p += 2;
    if (is_suffix_char(*p))
      fatal_error(NO_LOCATION, "spec %qs has invalid %<%%0%c%>", spec, *p);
    suffix += ".o";
  }
  if (dopts.compare_debug < 0)
    suffix = ".gk" + suffix;
  // %j names output nobody keeps: under -save-temps too it is a fresh
  // temporary file, never a name beside the input.
  if (dumps.save_temps_flag && c != 'j') {
    if (const char *name = save_temps_name(suffix)) {
      append(name);
      s.delete_this_arg = 0;
      return p;
    }
  }
  append(temp_name(suffix, c));
  s.delete_this_arg = 1;
  return p;
}

// %b and %B.
void base_name_escape(bool with_suffix) {
  spec_expansion_record &s = spec_state;
  if (!s.tolvar_input_filename)
    tolvar_unreachable();
  if (!s.this_is_output_file && dumps.dumpdir_length)
    append(dumps.dumpdir, dumps.dumpdir_length);
  if (s.this_is_output_file || dumps.outbase_length == 0)
    append(s.input_basename, s.basename_length);
  else
    append(dumps.outbase, dumps.outbase_length);
  if (dopts.compare_debug < 0)
    append(".gk");
  if (with_suffix)
    append(s.input_basename + s.basename_length,
           s.suffixed_basename_length - s.basename_length);
}

void input_files_escape(const char *spec) {
  spec_expansion_record &s = spec_state;
  if (!inputs.combine_inputs) {
    // A self spec runs before any input is chosen.
    if (!s.tolvar_input_filename)
      fatal_error(NO_LOCATION, "spec %qs uses %<%%i%> with no input file", spec);
    append(s.tolvar_input_filename);
    return;
  }
  if (at_file_supplied)
    open_at_file();
  for (int i = 0; i < cmdline.n_infiles; i++) {
    infile &in = cmdline.infiles[i];
    if ((!in.language || in.language[0] != '*') &&
        in.compiler_row == s.input_file_compiler) {
      store_arg(in.file_name, 0, 0);
      in.compiled = true;
    }
  }
  if (at_file_supplied)
    close_at_file();
}

void output_files_escape() {
  if (!inputs.outfiles)
    return;
  if (at_file_supplied)
    open_at_file();
  for (int i = 0; i < cmdline.n_infiles + lang_specific_extra_outfiles; i++)
    if (inputs.outfiles[i])
      store_arg(inputs.outfiles[i], 0, 0);
  if (at_file_supplied)
    close_at_file();
}

// %< and %>: P is at the switch text.
const char *remove_switches(const char *p, char c) {
  const char *start = p;
  while (*p && *p != ' ' && *p != '\t')
    p++;
  size_t len = static_cast<size_t>(p - start);
  bool starred = len > 0 && start[len - 1] == '*';
  size_t cmp_len = starred ? len - 1 : len;
  unsigned bits = c == '<' ? SWITCH_IGNORE : SWITCH_IGNORE | SWITCH_KEEP_FOR_TOLVAR;
  for (int i = 0; i < cmdline.n_switches; i++) {
    switchstr &sw = cmdline.switches[i];
    if (strncmp(sw.switch_name, start, cmp_len) == 0 &&
        (starred || sw.switch_name[cmp_len] == '\0')) {
      if ((sw.live_state | bits) != sw.live_state)
        spec_state.generation++;
      sw.live_state |= bits;
      if (sw.known)
        sw.validated = true;
    }
  }
  return p;
}

// %x{OPT}: P is after the "{". Sets *DONE when OPT is already a linker
// option.
const char *linker_option_escape(const char *p, bool *done) {
  const char *start = p;
  while (*p && *p != '}')
    p++;
  std::string option(start, p);
  if (*p)
    p++;
  for (char *existing : cmdline.linker_options)
    if (option == existing) {
      *done = true;
      return p;
    }
  add_linker_option(option.data(), static_cast<int>(option.size()));
  spec_state.generation++;
  return p;
}

void require_brace(const char *spec, const char *p, const char *message) {
  if (*p != '{')
    fatal_error(NO_LOCATION, message, spec, *p);
}

const char *make_at_file() {
  static int fileno_counter = 0;
  if (!dumps.save_temps_flag) {
    char *made = make_temp_file("");
    const char *kept = keep_string(made, strlen(made));
    free(made);
    record_temp_file(kept, 1, 1);
    return kept;
  }
  std::string base;
  bool base_is_dumpdir = false;
  if (dumps.dumpbase && *dumps.dumpbase) {
    base = dumps.dumpbase;
  } else if (dumps.dumpdir && *dumps.dumpdir) {
    base = dumps.dumpdir;
    base_is_dumpdir = true;
  } else {
    base = "a";
  }
  char tail[32];
  snprintf(tail, sizeof tail, ".args.%d", fileno_counter++);
  base += (base_is_dumpdir && dumps.dumpdir_trailing_dash_added) ? tail + 1 : tail;
  return keep_string(base.data(), base.size());
}

} // namespace

// What the work below the deepest expansion needs (a command run, a specs
// file read, a fatal error reported) is kept, or half of the stack left
// when that is less, since a stack that small serves shallow specs all the
// same; but never less than the error itself needs, which is then reported
// at once when even that is not left.
static uintptr_t spec_stack_floor() {
  constexpr uintptr_t margin = 128 * 1024;
  uintptr_t low = stack_floor(0);
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (low == 0 || here <= low)
    return 0;
  return low + std::max(fatal_error_stack, std::min(margin, (here - low) / 2));
}

bool spec_stack_exhausted(int depth, int check_depth, uintptr_t *floor) {
  if (depth < check_depth)
    return false;
  if (depth == check_depth)
    *floor = spec_stack_floor();
  return stack_below(*floor);
}

void alloc_args() {
  spec_state.argbuf.release();
  spec_state.argbuf.create(10);
  spec_state.at_file_argbuf.release();
  spec_state.at_file_argbuf.create(10);
}

void finish_spec_expansion() {
  spec_state.argbuf.release();
  spec_state.at_file_argbuf.release();
  spec_state.open_specs.release();
  if (obstacks_ready) {
    obstack_free(&word_obstack, nullptr);
    obstack_free(&string_obstack, nullptr);
    obstacks_ready = false;
  }
  spec_state = spec_expansion_record();
}

void clear_args() {
  spec_state.argbuf.truncate(0);
  spec_state.at_file_argbuf.truncate(0);
}

char *save_string(const char *s, int len) {
  char *result = static_cast<char *>(xmalloc(static_cast<size_t>(len) + 1));
  memcpy(result, s, static_cast<size_t>(len));
  result[len] = '\0';
  return result;
}

bool quote_spec_char_p(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '|' || c == '%' || c == '\\';
}

bool whitespace_to_convert_p(char c) { return c == ' ' || c == '\t'; }

void store_arg(const char *arg, int delete_always, int delete_failure) {
  // The text is counted with the chunk that holds it.
  spec_state.expansion_bytes += sizeof arg;
  if (spec_state.in_at_file)
    spec_state.at_file_argbuf.safe_push(arg);
  else
    spec_state.argbuf.safe_push(arg);
  if (delete_always || delete_failure) {
    const char *p;
    // For -o=FILE and the like, the file is what follows the '='.
    if (arg[0] == '-' && (p = strrchr(arg, '=')))
      arg = p + 1;
    record_temp_file(arg, delete_always, delete_failure);
  }
}

void end_going_arg() {
  spec_expansion_record &s = spec_state;
  if (!s.arg_going)
    return;
  const char *string = finish_text();
  s.arg_going = 0;
  if (s.this_is_library_file)
    string = find_file(string);
  if (s.this_is_linker_script) {
    char *full = find_a_file(&prefixes.startfile_prefixes, string, R_OK, true);
    if (!full) {
      error("unable to locate default linker script %qs in the library search paths",
            string);
      return;
    }
    store_arg("--script", false, false);
    string = full;
  }
  store_arg(string, s.delete_this_arg, s.this_is_output_file);
  if (s.this_is_output_file) {
    if (inputs.outfiles)
      inputs.outfiles[s.input_file_number] = string;
    const char *list = env.get("_TOLVAR_WRITE_OUTFILES");
    if (list && *list) {
      if (FILE *f = fopen(list, "a")) {
        fprintf(f, "%s\n", string);
        fclose(f);
      }
    }
  }
}

void open_at_file() {
  if (spec_state.in_at_file)
    fatal_error(NO_LOCATION, "cannot open nested response file");
  spec_state.in_at_file = true;
}

void close_at_file() {
  spec_expansion_record &s = spec_state;
  if (!s.in_at_file)
    fatal_error(NO_LOCATION, "cannot close nonexistent response file");
  s.in_at_file = false;
  unsigned n = s.at_file_argbuf.length();
  if (n == 0)
    return;
  char **argv = static_cast<char **>(malloc((n + 1) * sizeof(char *)));
  for (unsigned i = 0; i < n; i++)
    argv[i] = const_cast<char *>(s.at_file_argbuf[i]);
  argv[n] = nullptr;
  s.at_file_argbuf.truncate(0);
  const char *temp_file = make_at_file();
  std::string at_argument = std::string("@") + temp_file;
  FILE *f = fopen(temp_file, "w");
  if (!f)
    fatal_error(NO_LOCATION, "could not open temporary response file %s",
                escaped_text(temp_file).c_str());
  int status = writeargv(argv, f);
  free(argv);
  // A response file written in part (a full disk) is of use to nobody; the
  // -save-temps one is not queued, so it goes here.
  if (status) {
    fclose(f);
    delete_if_ordinary(temp_file);
    fatal_error(NO_LOCATION, "could not write to temporary response file %s",
                escaped_text(temp_file).c_str());
  }
  if (fclose(f) == EOF) {
    delete_if_ordinary(temp_file);
    fatal_error(NO_LOCATION, "could not close temporary response file %s",
                escaped_text(temp_file).c_str());
  }
  store_arg(keep_string(at_argument.data(), at_argument.size()), 0, 0);
}

void set_input(const char *filename) {
  spec_expansion_record &s = spec_state;
  s.tolvar_input_filename = filename;
  s.input_filename_length = static_cast<int>(strlen(filename));
  s.input_basename = lbasename(filename);
  s.suffixed_basename_length = static_cast<int>(strlen(s.input_basename));
  s.basename_length = s.suffixed_basename_length;
  s.input_suffix = "";
  const char *dot = strrchr(s.input_basename, '.');
  if (dot && dot != s.input_basename) {
    s.basename_length = static_cast<int>(dot - s.input_basename);
    s.input_suffix = dot + 1;
  }
  s.input_stat_set = 0;
}

int do_specs_vec(const vec<char *> &options) {
  for (const char *option : options) {
    int value = literal_word(option);
    if (value)
      return value;
  }
  return 0;
}

namespace {

int expand_text(const char *spec, const char *soft_matched_part,
                const spec_text_view *view);

// The view of a copy of the LENGTH bytes at SOURCE in the text being
// expanded now.
spec_text_view view_of_copy(const char *copy, size_t length, const char *source) {
  spec_text_view v;
  v.text = copy;
  v.length = length;
  const spec_text_view *outer = spec_state.view;
  if (outer && outer->origin && source >= outer->text &&
      static_cast<size_t>(source - outer->text) + length <= outer->length)
    v.origin = outer->origin + (source - outer->text);
  return v;
}

int do_spec_2_in(const char *spec, const char *soft_matched_part,
                 const spec_text_view *view) {
  spec_expansion_record &s = spec_state;
  clear_args();
  s.arg_going = 0;
  clear_word_flags();
  s.suffix_subst = nullptr;
  bool initials[256] = {};
  for (int i = 0; i < cmdline.n_switches; i++)
    initials[static_cast<unsigned char>(cmdline.switches[i].switch_name[0])] = true;
  const bool *outer = s.switch_initials;
  s.switch_initials = initials;
  int result = expand_text(spec, soft_matched_part, view);
  end_going_arg();
  s.switch_initials = outer;
  return result;
}

} // namespace

int do_spec_2(const char *spec, const char *soft_matched_part) {
  // A spec function may expand a spec of its own within the expansion: it
  // adds to that expansion's text.
  if (spec_state.nesting_depth == 0)
    spec_state.expansion_bytes = 0;
  return do_spec_2_in(spec, soft_matched_part, nullptr);
}

int do_spec(const char *spec) {
  int value = do_spec_2(spec, nullptr);
  if (value == 0) {
    vec<const char *> &argbuf = spec_state.argbuf;
    if (argbuf.length() > 0 && strcmp(argbuf.last(), "|") == 0)
      argbuf.pop();
    set_collect_tolvar_options();
    if (argbuf.length() > 0)
      value = execute();
  }
  return value;
}

const char *handle_spec_function(const char *p, bool *retval_nonnull,
                                 const char *soft_matched_part) {
  spec_expansion_record &s = spec_state;
  s.processing_spec_function++;

  const char *endp = p;
  while (*endp && *endp != '(') {
    if (!ISALNUM(*endp) && *endp != '-' && *endp != '_')
      fatal_error(NO_LOCATION, "malformed spec function name");
    endp++;
  }
  if (*endp != '(')
    fatal_error(NO_LOCATION, "no arguments for spec function");
  std::string name(p, endp);
  const char *args_start = ++endp;
  int count = 0;
  for (; *endp; endp++) {
    if (*endp == '(') {
      count++;
    } else if (*endp == ')') {
      if (count == 0)
        break;
      count--;
    }
  }
  if (!*endp)
    fatal_error(NO_LOCATION, "malformed spec function arguments");
  std::string args(args_start, endp);
  endp++;

  const spec_function *sf = s.spec_functions;
  while (sf->name && name != sf->name)
    sf++;
  if (!sf->name)
    fatal_error(NO_LOCATION, "unknown spec function %qs", name.c_str());

  // The arguments are expanded into buffers of their own; the command
  // being built and its word in progress are put aside meanwhile.
  vec<const char *> saved_argbuf = s.argbuf;
  vec<const char *> saved_at_file_argbuf = s.at_file_argbuf;
  int saved_arg_going = s.arg_going;
  int saved_delete_this_arg = s.delete_this_arg;
  int saved_this_is_output_file = s.this_is_output_file;
  int saved_this_is_library_file = s.this_is_library_file;
  int saved_this_is_linker_script = s.this_is_linker_script;
  const char *saved_suffix_subst = s.suffix_subst;
  const char *saved_word = finish_text();

  s.argbuf = vec<const char *>();
  s.at_file_argbuf = vec<const char *>();
  alloc_args();
  spec_text_view args_view = view_of_copy(args.c_str(), args.size(), args_start);
  if (do_spec_2_in(args.c_str(), soft_matched_part, &args_view) < 0)
    fatal_error(NO_LOCATION, "error in arguments to spec function %qs", name.c_str());
  const char *funcval = sf->func(static_cast<int>(s.argbuf.length()), s.argbuf.address());
  // A function may read specs files, change the outputs or test files.
  s.generation++;
  // A function's text lives for the run: some return their arguments or
  // constants, so none is freed, but each stays reachable.
  static vec<const char *> results;
  if (funcval)
    results.safe_push(funcval);

  s.argbuf.release();
  s.at_file_argbuf.release();
  s.argbuf = saved_argbuf;
  s.at_file_argbuf = saved_at_file_argbuf;
  s.arg_going = saved_arg_going;
  s.delete_this_arg = saved_delete_this_arg;
  s.this_is_output_file = saved_this_is_output_file;
  s.this_is_library_file = saved_this_is_library_file;
  s.this_is_linker_script = saved_this_is_linker_script;
  s.suffix_subst = saved_suffix_subst;
  obstack_grow(&word_obstack, saved_word, strlen(saved_word));

  if (funcval && do_spec_1(funcval, 0, nullptr) < 0)
    endp = nullptr;
  if (retval_nonnull)
    *retval_nonnull = funcval != nullptr;
  // Also after a failed result, so that later commands may still run.
  s.processing_spec_function--;
  return endp;
}

namespace {

// One escape of the spec language being expanded: the handlers read what
// follows the escape letter and leave P past it.
struct escape_call {
  const char *spec; // the whole text, for messages
  const char *p;
  char c; // the escape letter
  const char *soft_matched_part;
  bool finished; // the whole expansion ends here, successfully
};

// A newline ends a command: run it, unless -pipe joins the next one to it.
int end_of_command() {
  spec_expansion_record &s = spec_state;
  end_going_arg();
  if (s.argbuf.length() > 0 && strcmp(s.argbuf.last(), "|") == 0) {
    if (dopts.use_pipes)
      return 0;
    s.argbuf.pop();
  }
  set_collect_tolvar_options();
  if (s.argbuf.length() > 0) {
    // The words are a spec function's arguments, no command.
    if (s.processing_spec_function)
      fatal_error(NO_LOCATION,
                  "spec %qs ends a command in the arguments of a spec function",
                  s.view->text);
    int value = execute();
    s.generation++;
    s.commands_run++;
    if (value)
      return value;
  }
  clear_args();
  s.arg_going = 0;
  clear_word_flags();
  return 0;
}

int escape_at_end(escape_call &e) {
  fatal_error(NO_LOCATION, "spec %qs invalid", e.spec);
}

int escape_percent(escape_call &) {
  append_char('%');
  return 0;
}

// %": an empty argument.
int escape_empty_argument(escape_call &) {
  end_going_arg();
  spec_state.arg_going = 1;
  end_going_arg();
  return 0;
}

// %(NAME)
int escape_named_spec(escape_call &e) {
  const char *name = e.p;
  while (*e.p && *e.p != ')')
    e.p++;
  spec_entry *sl = find_spec(name, static_cast<size_t>(e.p - name));
  if (*e.p)
    e.p++;
  return sl ? expand_spec_entry(sl) : 0;
}

// %*: the part of the switch a starred pattern matched.
int escape_soft_matched_part(escape_call &e) {
  if (!e.soft_matched_part) {
    error("spec failure: %<%%*%> has not been initialized by pattern match");
    return 0;
  }
  int value;
  if (e.soft_matched_part[0] && (value = do_spec_1(e.soft_matched_part, 1, nullptr)))
    return value;
  if ((*e.p == '\0' || *e.p == '}') && (value = do_spec_1(" ", 0, nullptr)))
    return value;
  return 0;
}

// %.SUFFIX
int escape_suffix(escape_call &e) {
  const char *start = e.p - 1;
  while (*e.p && *e.p != '%' && *e.p != ' ')
    e.p++;
  spec_state.suffix_subst = keep_string(start, static_cast<size_t>(e.p - start));
  return 0;
}

// The letters that stand for a spec of the table.
int escape_table_spec(escape_call &e) {
  static const char *const names[][2] = {
      {"1", "brask"},     {"2", "braskplus"}, {"a", "asm"},
      {"A", "asm_final"}, {"E", "endfile"},   {"G", "libtolvar"},
      {"l", "link"},      {"L", "lib"},       {"S", "startfile"},
  };
  for (const auto &row : names)
    if (row[0][0] == e.c)
      return expand_named_spec(row[1]);
  return 0;
}

// %C: the input's own preprocessor spec, or the table's.
int escape_cpp_spec(escape_call &) {
  const compiler *row = compiler_at(spec_state.input_file_compiler);
  return row && row->cpp_spec ? do_spec_1(row->cpp_spec, 0, nullptr)
                              : expand_named_spec("cpp");
}

// %:NAME(ARGS)
int escape_spec_function(escape_call &e) {
  e.p = handle_spec_function(e.p, nullptr, e.soft_matched_part);
  return e.p ? 0 : -1;
}

int escape_remove_switches(escape_call &e) {
  e.p = remove_switches(e.p, e.c);
  return 0;
}

// %@{...}: the words go through a response file when one is supplied.
int escape_at_file(escape_call &e) {
  spec_expansion_record &s = spec_state;
  require_brace(e.spec, e.p, "spec %qs has invalid %<%%@%c%>");
  if (at_file_supplied)
    open_at_file();
  e.p = handle_braces(e.p + 1);
  if (!e.p) {
    // Later commands must not lose their words to a dead response file.
    s.in_at_file = false;
    s.at_file_argbuf.truncate(0);
    return -1;
  }
  if (at_file_supplied)
    close_at_file();
  return 0;
}

int escape_base_name(escape_call &e) {
  base_name_escape(e.c == 'B');
  return 0;
}

int escape_delete(escape_call &) {
  spec_state.delete_this_arg = 2;
  return 0;
}

// %D: -L for each library directory.
int escape_library_directories(escape_call &) {
  path_option_request info = {"-L", nullptr, 0, false, false, false};
  for_each_directory(&prefixes.startfile_prefixes, true, info);
  return 0;
}

// %P: -rpath for each library directory.
int escape_rpath_directories(escape_call &) {
  path_option_request info = {"-rpath", nullptr, 0, false, true, true};
  for_each_directory(&prefixes.startfile_prefixes, true, info);
  return 0;
}

// %eTEXT is an error, %nTEXT a note.
int escape_message(escape_call &e) {
  const char *start = e.p;
  while (*e.p && *e.p != '\n')
    e.p++;
  std::string text(start, e.p);
  if (e.c == 'e') {
    error("%s", text.c_str());
    return -1;
  }
  inform(NO_LOCATION, "%s", text.c_str());
  if (*e.p)
    e.p++;
  return 0;
}

int escape_temp_name(escape_call &e) {
  e.p = temp_escape(e.spec, e.p, e.c);
  return 0;
}

int escape_input_files(escape_call &e) {
  input_files_escape(e.spec);
  return 0;
}

int escape_include_options(escape_call &) {
  include_options();
  return 0;
}

// %M: the multilib's directory for the operating system's libraries.
int escape_multilib_os_dir(escape_call &) {
  const char *dir = multilibs.multilib_os_dir ? multilibs.multilib_os_dir : ".";
  obstack_grow(&word_obstack, dir, strlen(dir));
  return 0;
}

int escape_output_files(escape_call &) {
  output_files_escape();
  return 0;
}

int escape_object_suffix(escape_call &) {
  append(".o");
  return 0;
}

// %R: the target's system root with its suffix.
int escape_system_root(escape_call &) {
  if (const char *root = prefixes.target_system_root) {
    obstack_grow(&word_obstack, root, strlen(root));
    if (const char *suffix = prefixes.target_sysroot_suffix)
      obstack_grow(&word_obstack, suffix, strlen(suffix));
  }
  return 0;
}

int escape_library_file(escape_call &) {
  spec_state.this_is_library_file = 1;
  return 0;
}

int escape_linker_script(escape_call &) {
  spec_state.this_is_linker_script = 1;
  return 0;
}

// %V: this input's output is not linked.
int escape_no_output(escape_call &) {
  if (inputs.outfiles)
    inputs.outfiles[spec_state.input_file_number] = nullptr;
  return 0;
}

int escape_output_file(escape_call &) {
  spec_state.this_is_output_file = 1;
  return 0;
}

// %W{...}
int escape_delete_on_failure(escape_call &e) {
  spec_expansion_record &s = spec_state;
  require_brace(e.spec, e.p, "spec %qs has invalid %<%%W%c%>");
  unsigned cur_index = s.argbuf.length();
  unsigned commands = s.commands_run;
  e.p = handle_braces(e.p + 1);
  if (!e.p)
    return -1;
  end_going_arg();
  // The output the braces named goes if this compilation fails. A newline
  // in them ran the command before: what is there now is theirs.
  if (s.argbuf.length() > (s.commands_run == commands ? cur_index : 0))
    record_temp_file(s.argbuf.last(), 0, 1);
  return 0;
}

// %x{OPT}
int escape_linker_option(escape_call &e) {
  require_brace(e.spec, e.p, "spec %qs has invalid %<%%x%c%>");
  e.p = linker_option_escape(e.p + 1, &e.finished);
  return 0;
}

// %X, %Y, %Z: the options collected for the linker, assembler, preprocessor.
int escape_passed_options(escape_call &e) {
  const vec<char *> &options = e.c == 'X'   ? cmdline.linker_options
                               : e.c == 'Y' ? cmdline.assembler_options
                                            : cmdline.preprocessor_options;
  return do_specs_vec(options);
}

int escape_braces(escape_call &e) {
  e.p = handle_braces(e.p);
  return e.p ? 0 : -1;
}

int escape_unknown(escape_call &e) {
  error("spec failure: unrecognized spec option %qc", e.c);
  return 0;
}

int expand_escape(escape_call &e) {
  // clang-format off
  switch (e.c) {
  case '\0': return escape_at_end(e);
  case '%': return escape_percent(e);
  case '"': return escape_empty_argument(e);
  case '(': return escape_named_spec(e);
  case '*': return escape_soft_matched_part(e);
  case '.': return escape_suffix(e);
  case '1': case '2': case 'a': case 'A': case 'E': case 'G': case 'l': case 'L': case 'S':
    return escape_table_spec(e);
  case 'C': return escape_cpp_spec(e);
  case ':': return escape_spec_function(e);
  case '<': case '>': return escape_remove_switches(e);
  case '@': return escape_at_file(e);
  case 'b': case 'B': return escape_base_name(e);
  case 'd': return escape_delete(e);
  case 'D': return escape_library_directories(e);
  case 'P': return escape_rpath_directories(e);
  case 'e': case 'n': return escape_message(e);
  case 'g': case 'u': case 'U': case 'j': case '|': case 'm': return escape_temp_name(e);
  case 'i': return escape_input_files(e);
  case 'I': return escape_include_options(e);
  case 'M': return escape_multilib_os_dir(e);
  case 'o': return escape_output_files(e);
  case 'O': return escape_object_suffix(e);
  case 'R': return escape_system_root(e);
  case 's': return escape_library_file(e);
  case 'T': return escape_linker_script(e);
  case 'V': return escape_no_output(e);
  case 'w': return escape_output_file(e);
  case 'W': return escape_delete_on_failure(e);
  case 'x': return escape_linker_option(e);
  case 'X': case 'Y': case 'Z': return escape_passed_options(e);
  case '{': return escape_braces(e);
  default: return escape_unknown(e);
  }
  // clang-format on
}

int expand(const char *spec, const char *soft_matched_part) {
  const char *p = spec;
  int value;
  while (char c = *p++) {
    switch (c) {
    case '\n':
      if ((value = end_of_command()))
        return value;
      break;
    case '|':
      end_going_arg();
      append_char('|');
      break;
    case '\t':
    case ' ':
      end_going_arg();
      clear_word_flags();
      break;
    case '\\':
      if (*p)
        append_char(*p++);
      break;
    case '%': {
      escape_call e = {spec, p + 1, *p, soft_matched_part, false};
      value = expand_escape(e);
      if (value || e.finished)
        return value;
      p = e.p;
      break;
    }
    default:
      append_char(c);
      break;
    }
  }
  if (spec_state.processing_spec_function)
    end_going_arg();
  return 0;
}

} // namespace

namespace {

// Expands SPEC (not literally), read through VIEW when given; a built-in
// text is its own view.
int expand_text(const char *spec, const char *soft_matched_part,
                const spec_text_view *view) {
  spec_expansion_record &s = spec_state;
  init_obstacks();
  if (s.nesting_depth >= max_spec_nesting)
    nesting_too_deep();
  if (spec_stack_exhausted(s.nesting_depth, spec_stack_check_depth, &s.stack_floor))
    nesting_too_deep();
  spec_text_view own;
  if (!view) {
    own.text = spec;
    if (in_builtin_spec_text(spec)) {
      own.length = static_cast<size_t>(-1);
      own.origin = spec;
    }
    view = &own;
  }
  const spec_text_view *outer = s.view;
  s.view = view;
  s.nesting_depth++;
  int value = expand(spec, soft_matched_part);
  s.nesting_depth--;
  s.view = outer;
  return value;
}

} // namespace

int do_spec_1(const char *spec, int inswitch, const char *soft_matched_part) {
  spec_expansion_record &s = spec_state;
  if (inswitch) {
    // Switch names and arguments reach the command as they are.
    init_obstacks();
    s.arg_going = 1;
    obstack_grow(&word_obstack, spec, strlen(spec));
    if (s.processing_spec_function)
      end_going_arg();
    return 0;
  }
  return expand_text(spec, soft_matched_part, nullptr);
}

int do_spec_1_copy(const char *copy, size_t length, const char *source,
                   const char *soft_matched_part) {
  spec_text_view view = view_of_copy(copy, length, source);
  return expand_text(copy, soft_matched_part, &view);
}

bool indexed_body_end(const char *body, const char **end, bool *substitutes) {
  const spec_text_view *v = spec_state.view;
  if (!v || !v->origin || body < v->text)
    return false;
  size_t at = static_cast<size_t>(body - v->text);
  const char *found;
  if (at >= v->length || !builtin_body_end(v->origin + at, &found, substitutes))
    return false;
  // A copy ends where its source may go on: past that, only a scan of the
  // copy tells.
  size_t end_at = static_cast<size_t>(found - v->origin);
  if (end_at >= v->length)
    return false;
  *end = v->text + end_at;
  return true;
}
