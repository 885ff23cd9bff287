// The list of named specs, the compiler table lookup and -dumpspecs.
#include "driver/spec_tables.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/builtin_specs.h"
#include "driver/config.h"
#include "driver/driver_options.h"
#include "driver/run_memory.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"

spec_entry *specs;
compiler *compilers;
int n_compilers;
int compilers_capacity;

const char *spec_machine = configured_target;

// The link command before any specs file replaced it (constant-initialized,
// so already set when this is read).
static const char *const default_link_command_spec = link_command_spec;
// The extra specs' entries, one block, once init_spec made them.
static spec_entry *extra_specs_block;

// Chains the built-in entries in table order in front of TAIL.
static void chain_static_specs(spec_entry *tail) {
  for (int i = 0; i < n_static_specs; i++)
    static_specs[i].next = i + 1 < n_static_specs ? &static_specs[i + 1] : tail;
  specs = &static_specs[0];
}

void init_spec() {
  if (specs)
    return;
  if (global_options.opt_v)
    fnotice(stderr, "Using built-in specs.\n");
  spec_entry *extra = (spec_entry *)xcalloc(n_extra_specs, sizeof(spec_entry));
  extra_specs_block = extra;
  for (int i = 0; i < n_extra_specs; i++) {
    spec_entry &sl = extra[i];
    sl.name = extra_specs_1[i].name;
    sl.own_value = extra_specs_1[i].value;
    sl.default_ptr = extra_specs_1[i].value;
    sl.name_len = (int)strlen(sl.name);
    sl.value = &sl.own_value;
    sl.next = i + 1 < n_extra_specs ? &extra[i + 1] : nullptr;
  }
  chain_static_specs(extra);
}

static bool static_entry_p(const spec_entry *sl) {
  return sl >= static_specs && sl < static_specs + n_static_specs;
}

static bool extra_entry_p(const spec_entry *sl) {
  return extra_specs_block && sl >= extra_specs_block &&
         sl < extra_specs_block + n_extra_specs;
}

void finish_specs() {
  for (spec_entry *sl = specs; sl;) {
    spec_entry *next = sl->next;
    if (sl->alloc_p)
      free(const_cast<char *>(*sl->value));
    if (!static_entry_p(sl) && !extra_entry_p(sl)) {
      free(const_cast<char *>(sl->name));
      free(sl);
    }
    sl = next;
  }
  // Also the built-in variables the driver set directly.
  for (spec_entry &sl : static_specs) {
    *sl.value = sl.default_ptr;
    sl.alloc_p = false;
    sl.user_p = false;
    sl.next = nullptr;
  }
  free(extra_specs_block);
  extra_specs_block = nullptr;
  specs = nullptr;
  free(compilers);
  compilers = nullptr;
  n_compilers = 0;
  compilers_capacity = 0;
  link_command_spec = default_link_command_spec;
  spec_machine = configured_target;
}

spec_entry *find_spec(const char *name, size_t length) {
  for (spec_entry *sl = specs; sl; sl = sl->next)
    if ((size_t)sl->name_len == length && memcmp(sl->name, name, length) == 0)
      return sl;
  return nullptr;
}

void set_spec(const char *name, const char *spec, bool user_p) {
  // An installation specs file read instead of the built-in specs starts
  // from the named specs alone.
  if (!specs)
    chain_static_specs(nullptr);
  size_t name_len = strlen(name);
  spec_entry *sl = find_spec(name, name_len);
  if (!sl) {
    sl = (spec_entry *)xcalloc(1, sizeof(spec_entry));
    sl->name = xstrdup(name);
    sl->name_len = (int)name_len;
    sl->value = &sl->own_value;
    sl->own_value = "";
    sl->next = specs;
    specs = sl;
  }
  const char *old = *sl->value;
  if (spec[0] == '+' && spec[1] && strchr(" \t\n\v\f\r", spec[1]))
    *sl->value = concat(old ? old : "", spec + 1, nullptr);
  else
    *sl->value = xstrdup(spec);
  // The old text stays for the run: an expansion may still be reading it
  // (a %:include that redefines the spec being expanded).
  if (sl->alloc_p)
    keep_for_run(const_cast<char *>(old));
  sl->user_p = user_p;
  sl->alloc_p = true;
}

void set_static_spec(const char **spec, const char *value, bool alloc_p) {
  spec_entry *sl = nullptr;
  for (int i = 0; i < n_static_specs && !sl; i++)
    if (static_specs[i].value == spec)
      sl = &static_specs[i];
  if (!sl)
    fancy_abort(__FILE__, __LINE__, __func__);
  // Like set_spec, keeps the replaced text for expansions still reading it.
  if (sl->alloc_p)
    keep_for_run(const_cast<char *>(*spec));
  *spec = value;
  sl->alloc_p = alloc_p;
}

// The row of LANGUAGE; NAME is the input, when there is one.
static compiler *lookup_language(const char *name, size_t length, const char *language) {
  for (compiler *cp = compilers + n_compilers - 1; cp >= compilers; cp--) {
    if (cp->suffix[0] != '@' || strcmp(cp->suffix + 1, language) != 0)
      continue;
    if (name && length == 1 && name[0] == '-' && !dopts.have_E &&
        (strcmp(cp->suffix, "@c-header") == 0 || strcmp(cp->suffix, "@c++-header") == 0))
      fatal_error(NO_LOCATION,
                  "cannot use %<-%> as input filename for a precompiled header");
    return cp;
  }
  error("language %s not recognized", escaped_text(language).c_str());
  return nullptr;
}

compiler *lookup_compiler(const char *name, size_t length, const char *language) {
  // A linker input.
  if (language && language[0] == '*')
    return nullptr;
  if (language)
    return lookup_language(name, length, language);
  for (compiler *cp = compilers + n_compilers - 1; cp >= compilers; cp--) {
    const char *suffix = cp->suffix;
    bool match;
    if (suffix[0] == '-' && suffix[1] == '\0') {
      match = length == 1 && name[0] == '-';
    } else {
      size_t suffix_len = strlen(suffix);
      // Most rows differ from the name in its last character.
      match = suffix_len < length &&
              (suffix_len == 0 ||
               (suffix[suffix_len - 1] == name[length - 1] &&
                memcmp(suffix, name + length - suffix_len, suffix_len - 1) == 0));
    }
    if (!match)
      continue;
    if (cp->spec[0] == '@')
      return lookup_language(nullptr, 0, cp->spec + 1);
    return cp;
  }
  return nullptr;
}

void dump_specs(FILE *out) {
  // The values built at start-up are not there yet when -dumpspecs runs.
  for (spec_entry *sl = specs; sl; sl = sl->next)
    fprintf(out, "*%s:\n%s\n\n", sl->name, *sl->value ? *sl->value : "");
  if (link_command_spec)
    fprintf(out, "*link_command:\n%s\n\n", link_command_spec);
}
