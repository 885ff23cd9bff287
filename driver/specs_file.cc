// Reading a specs file: named specs, compiler rows, the link command and
// the %include, %include_noerr and %rename directives.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/run_memory.h"
#include "driver/search_prefixes.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/safe_ctype.h"

// The specs files being read, outermost first, by file identity: a file
// that includes itself, directly or through others, would be read forever.
struct open_specs_file {
  dev_t dev;
  ino_t ino;
};
static std::vector<open_specs_file> open_specs_files;
// Far deeper than any real installation nests its files. The stack may
// still run out first (a user's low stack limit), so past
// specs_file_stack_check_depth files, where no installation goes, the
// stack left is checked too, against the floor taken at that depth.
static const size_t max_specs_file_nesting = 200;
static const int specs_file_stack_check_depth = 8;
static uintptr_t specs_file_stack_floor;

// Refuses FILENAME, of status ST, when reading it would never end or
// would take more stack than is left.
static void check_nesting(const char *filename, const struct stat &st) {
  for (const open_specs_file &f : open_specs_files)
    if (f.dev == st.st_dev && f.ino == st.st_ino)
      fatal_error(NO_LOCATION, "specs file %qs includes itself", filename);
  size_t depth = open_specs_files.size();
  if (depth >= max_specs_file_nesting)
    fatal_error(NO_LOCATION, "specs file nesting too deep");
  if (spec_stack_exhausted(int(depth), specs_file_stack_check_depth,
                           &specs_file_stack_floor))
    fatal_error(NO_LOCATION, "specs file nesting too deep");
}

// FILENAME whole, NUL-terminated, with its line ends made newlines; its
// status in *ST.
static char *load_specs(const char *filename, struct stat *st) {
  int fd = open(filename, O_RDONLY);
  if (fd < 0 || fstat(fd, st) != 0)
    fatal_error(NO_LOCATION, "cannot read spec file %qs: %m", filename);
  check_nesting(filename, *st);
  size_t size = (size_t)st->st_size;
  char *raw = (char *)xmalloc(size + 1);
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, raw + got, size - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      fatal_error(NO_LOCATION, "cannot read spec file %qs: %m", filename);
    got += (size_t)n;
  }
  close(fd);
  // A CR next to a newline goes; any other CR is a newline.
  char *text = (char *)xmalloc(size + 1);
  char *out = text;
  for (size_t i = 0; i < size; i++) {
    if (raw[i] != '\r')
      *out++ = raw[i];
    else if (!((i > 0 && raw[i - 1] == '\n') || (i + 1 < size && raw[i + 1] == '\n')))
      *out++ = '\n';
  }
  *out = '\0';
  free(raw);
  return text;
}

// Past blanks, tabs, newlines and comment lines, stopping on the second of
// three newlines so that a blank line still ends a body.
static const char *skip_whitespace(const char *p) {
  for (;;) {
    if (p[0] == '\n' && p[1] == '\n' && p[2] == '\n')
      return p + 1;
    if (*p == '\n' || *p == ' ' || *p == '\t') {
      p++;
    } else if (*p == '#') {
      while (*p && *p != '\n')
        p++;
      if (*p)
        p++;
    } else {
      return p;
    }
  }
}

static const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t')
    p++;
  return p;
}

static const char *line_end(const char *p) {
  while (*p && *p != '\n')
    p++;
  return p;
}

// Whether the line at P is DIRECTIVE followed by a blank or a tab.
static bool directive_p(const char *p, const char *directive) {
  size_t len = strlen(directive);
  return strncmp(p, directive, len) == 0 && (p[len] == ' ' || p[len] == '\t');
}

// %include <FILE> and %include_noerr <FILE>: P is past the directive word.
static void include_directive(const char *buffer, const char *p, bool noerr,
                              bool user_p) {
  p = skip_blanks(p);
  const char *end = line_end(p);
  if (*p != '<' || end - p < 2 || end[-1] != '>')
    fatal_error(NO_LOCATION, "specs %%include syntax malformed after %td characters",
                p - buffer);
  char *name = xstrndup(p + 1, (size_t)(end - p - 2));
  char *found = find_specs_file(name);
  if (found)
    read_specs(found, false, user_p);
  else if (!noerr)
    read_specs(name, false, user_p);
  else if (global_options.opt_v)
    fnotice(stderr, "could not find specs file %s\n", escaped_text(name).c_str());
  free(found);
  free(name);
}

// One name of a %rename line: a letter, then up to a blank, tab or newline.
static const char *rename_name(const char *buffer, const char *p) {
  if (!ISALPHA(*p))
    fatal_error(NO_LOCATION, "specs %%rename syntax malformed after %td characters",
                p - buffer);
  while (*p && *p != ' ' && *p != '\t' && *p != '\n')
    p++;
  return p;
}

// %rename OLD NEW: P is past the directive word.
static void rename_directive(const char *filename, const char *buffer, const char *p,
                             bool user_p) {
  const char *old_start = skip_blanks(p);
  const char *old_end = rename_name(buffer, old_start);
  const char *new_start = skip_blanks(old_end);
  if (new_start == old_end)
    fatal_error(NO_LOCATION, "specs %%rename syntax malformed after %td characters",
                new_start - buffer);
  const char *new_end = rename_name(buffer, new_start);
  if (*new_end && *new_end != '\n')
    fatal_error(NO_LOCATION, "specs %%rename syntax malformed after %td characters",
                new_end - buffer);
  char *old_name = xstrndup(old_start, (size_t)(old_end - old_start));
  char *new_name = xstrndup(new_start, (size_t)(new_end - new_start));
  spec_entry *sl = find_spec(old_name, strlen(old_name));
  if (!sl)
    fatal_error(NO_LOCATION, "specs %s spec was not found to be renamed",
                escaped_text(old_name).c_str());
  if (strcmp(old_name, new_name) != 0) {
    if (find_spec(new_name, strlen(new_name)))
      fatal_error(NO_LOCATION,
                  "%s: attempt to rename spec %qs to already defined spec %qs",
                  escaped_text(filename).c_str(), old_name, new_name);
    if (global_options.opt_v)
      fnotice(stderr, "rename spec %s to %s\n", escaped_text(old_name).c_str(),
              escaped_text(new_name).c_str());
    set_spec(new_name, *sl->value, user_p);
    // The new name has its own copy; the old text stays for the run, as
    // any replaced spec text does.
    if (sl->alloc_p)
      keep_for_run(const_cast<char *>(*sl->value));
    *sl->value = "";
    sl->alloc_p = false;
  }
  free(old_name);
  free(new_name);
}

// The body from START to END without backslash-newlines and "#" comments.
static char *clean_body(const char *start, const char *end) {
  char *body = (char *)xmalloc((size_t)(end - start) + 1);
  char *out = body;
  for (const char *p = start; p < end;) {
    if (p[0] == '\\' && p + 1 < end && p[1] == '\n') {
      p += 2;
    } else if (*p == '#') {
      while (p < end && *p != '\n')
        p++;
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return body;
}

// The row's texts live for the run. The table doubles when full, so a
// specs file of many rows is not copied once per row.
static void add_compiler(char *suffix, char *spec) {
  keep_for_run(suffix);
  keep_for_run(spec);
  if (n_compilers + 2 > compilers_capacity) {
    compilers_capacity = std::max(2 * compilers_capacity, n_compilers + 2);
    compilers =
        (compiler *)xrealloc(compilers, (size_t)compilers_capacity * sizeof(compiler));
  }
  compilers[n_compilers] = compiler{suffix, spec, nullptr, 0, 0};
  n_compilers++;
  compilers[n_compilers] = compiler{};
}

void read_specs(const char *filename, bool main_p, bool user_p) {
  if (global_options.opt_v)
    fnotice(stderr, "Reading specs from %s\n", escaped_text(filename).c_str());
  struct stat st;
  char *buffer = load_specs(filename, &st);
  open_specs_files.push_back({st.st_dev, st.st_ino});
  const char *p = buffer;
  for (;;) {
    p = skip_whitespace(p);
    if (!*p)
      break;

    // In the installation's main file a "%" line is a definition.
    if (*p == '%' && !main_p) {
      if (directive_p(p, "%include"))
        include_directive(buffer, p + strlen("%include"), false, user_p);
      else if (directive_p(p, "%include_noerr"))
        include_directive(buffer, p + strlen("%include_noerr"), true, user_p);
      else if (directive_p(p, "%rename"))
        rename_directive(filename, buffer, p + strlen("%rename"), user_p);
      else
        fatal_error(NO_LOCATION, "specs unknown %% command after %td characters",
                    p - buffer);
      p = line_end(p);
      continue;
    }

    const char *colon = p;
    while (*colon && *colon != ':' && *colon != '\n')
      colon++;
    if (*colon != ':')
      fatal_error(NO_LOCATION, "specs file malformed after %td characters",
                  colon - buffer);
    const char *name_end = colon;
    while (name_end > p && (name_end[-1] == ' ' || name_end[-1] == '\t'))
      name_end--;
    char *name = xstrndup(p, (size_t)(name_end - p));

    p = skip_whitespace(colon + 1);
    if (!p[0] || !p[1])
      fatal_error(NO_LOCATION, "specs file malformed after %td characters", p - buffer);
    const char *end = p;
    while (*end && !(end[0] == '\n' && (end[1] == '\n' || end[1] == '\0')))
      end++;
    char *body = clean_body(p, end);
    p = end;

    if (strcmp(name, "*link_command") == 0) {
      // A later definition replaces it; this one stays for the run.
      link_command_spec = keep_for_run(body);
      free(name);
    } else if (name[0] == '*') {
      set_spec(name + 1, body, user_p);
      free(body);
      free(name);
    } else {
      add_compiler(name, body);
      if (!name[0])
        link_command_spec = body;
    }
  }
  free(buffer);
  open_specs_files.pop_back();
  if (!link_command_spec)
    fatal_error(NO_LOCATION, "spec file has no spec for linking");
}
