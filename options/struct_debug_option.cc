// The parser of -femit-struct-debug-detailed= arguments.
#include "options/struct_debug_option.h"

#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "options/options_record.h"

namespace {

// Indices of the usage arrays: the definition, direct and indirect uses.
enum { USAGE_DFN, USAGE_DIR_USE, USAGE_IND_USE, USAGE_COUNT };
// What may be described in detail, from nothing to everything.
enum { STRUCT_NONE, STRUCT_BASE, STRUCT_SYS, STRUCT_ANY };

// Advances SPEC past WORD only when SPEC starts with it, so a failed test leaves SPEC where it was
// for the next alternative.
bool skip(const char *&spec, const char *word) {
  size_t n = strlen(word);
  if (strncmp(spec, word, n) != 0)
    return false;
  spec += n;
  return true;
}

} // namespace

void set_struct_debug_option(tolvar_options *opts, location_t loc, const char *spec) {
  for (;;) {
    // With no usage prefix the item sets all three usages; an item such as "base" sets every
    // ordinary and generic entry.
    int usage = USAGE_COUNT; // all of them
    if (skip(spec, "dfn:"))
      usage = USAGE_DFN;
    else if (skip(spec, "dir:"))
      usage = USAGE_DIR_USE;
    else if (skip(spec, "ind:"))
      usage = USAGE_IND_USE;

    bool ordinary = true, generic = true;
    if (skip(spec, "ord:"))
      generic = false;
    else if (skip(spec, "gen:"))
      ordinary = false;

    int files;
    if (skip(spec, "none")) {
      files = STRUCT_NONE;
    } else if (skip(spec, "base")) {
      files = STRUCT_BASE;
    } else if (skip(spec, "sys")) {
      files = STRUCT_SYS;
    } else if (skip(spec, "any")) {
      files = STRUCT_ANY;
    } else {
      // The word stays, so the trailing-text error below reports it too.
      error_at(loc, "argument %qs to %<-femit-struct-debug-detailed%> not recognized",
               spec);
      files = STRUCT_ANY;
    }

    // Example: "dir:gen:sys" writes only debug_struct_generic[USAGE_DIR_USE] = STRUCT_SYS; entries
    // that no item names keep their earlier values.
    for (int u = 0; u < USAGE_COUNT; u++) {
      if (usage != USAGE_COUNT && u != usage)
        continue;
      if (ordinary)
        opts->debug_struct_ordinary[u] = files;
      if (generic)
        opts->debug_struct_generic[u] = files;
    }

    // Only a comma continues the list; any other character ends it and is reported below as
    // trailing text, e.g. "base;x" gives ";x".
    if (*spec != ',')
      break;
    spec++;
  }
  if (*spec != '\0')
    error_at(loc, "argument %qs to %<-femit-struct-debug-detailed%> unknown", spec);

  // The check relies on the enum order none < base < sys < any: "dir:none,ind:any" leaves
  // ordinary[DIR] = 0 below ordinary[IND] = 3 and errors.
  if (opts->debug_struct_ordinary[USAGE_DIR_USE] <
          opts->debug_struct_ordinary[USAGE_IND_USE] ||
      opts->debug_struct_generic[USAGE_DIR_USE] <
          opts->debug_struct_generic[USAGE_IND_USE])
    error_at(loc,
             "%<-femit-struct-debug-detailed=dir:...%> must allow at least as much as "
             "%<-femit-struct-debug-detailed=ind:...%>");
}
