// The driver's gateway to the environment, and the variables it exports
// for the programs it runs.
#ifndef DRIVER_ENV_PASSING_H
#define DRIVER_ENV_PASSING_H

#include <cstddef>
#include <string>

#include "support/vec.h"

// Every environment read and write of the driver goes through the one
// instance `env`, so that writes can be traced and undone.
class env_manager {
public:
  void init(bool can_restore, bool debug);
  const char *get(const char *name);
  // STRING is NAME=VALUE from malloc; the manager owns it from now on.
  void xput(char *string);
  void restore();

private:
  struct kv {
    char *name;
    char *value;
  };
  bool m_can_restore = false;
  bool m_debug = false;
  vec<kv> m_keys;
  // What the environment holds of ours: one string per name, freed once
  // the name is put again or the environment is restored.
  vec<char *> m_exported;
};

extern env_manager env;

// Exports STRING (NAME=VALUE, from malloc, owned by env from now on).
void xputenv(char *string);

// The ':'-separated -foffload= targets; "" disables offloading, null means
// no explicit list.
extern char *offload_targets;

// Exports COLLECT_TOLVAR_OPTIONS from the recorded switches and dumpdir.
void set_collect_tolvar_options();

// The export string "COLLECT_AS_OPTIONS=..." for WORDS.
char *collect_as_options_string(const vec<char *> &words);
// Exports it when there is at least one word.
void maybe_putenv_COLLECT_AS_OPTIONS(const vec<char *> &words);

// Appends WORD in single quotes, each embedded quote written as '\''.
void append_quoted_word(std::string &out, const char *word);

struct path_prefix;
// Exports VAR as the existing directories of PATHS (COMPILER_PATH and
// LIBRARY_PATH before the link).
void putenv_from_prefixes(const path_prefix *paths, const char *var, bool do_multi);

bool check_offload_target_name(const char *target, ptrdiff_t len);
// The target-list update of -foffload=ARG.
void handle_foffload_option(const char *arg);

#endif
