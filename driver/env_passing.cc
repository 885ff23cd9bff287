// The environment manager and the variables the driver exports to its
// children: COLLECT_TOLVAR, COLLECT_TOLVAR_OPTIONS, COLLECT_AS_OPTIONS,
// COLLECT_TESSALY, OFFLOAD_TARGET_NAMES and the cleaned MAKEFLAGS.
#include "driver/env_passing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/jobserver.h"
#include "options/option_handle.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"

env_manager env;
char *offload_targets;

void env_manager::init(bool can_restore, bool debug) {
  m_can_restore = can_restore;
  m_debug = debug;
}

const char *env_manager::get(const char *name) {
  const char *result = getenv(name);
  if (m_debug)
    fprintf(stderr, "env_manager::getenv (%s) -> %s\n", name, result ? result : "(null)");
  return result;
}

void env_manager::xput(char *string) {
  if (m_debug)
    fprintf(stderr, "env_manager::xput (%s)\n", string);
  if (global_options.opt_v)
    fnotice(stderr, "%s\n", string);

  // The same text again (every command exports its options): the
  // environment holds it already.
  if (!m_can_restore)
    for (char *exported : m_exported)
      if (strcmp(exported, string) == 0) {
        free(string);
        return;
      }

  // When restoring is possible every put saves the value it replaces, even for a repeated text, so
  // restore, walking m_keys backwards, ends at the value the name had before its first put.
  if (m_can_restore) {
    const char *equals = strchr(string, '=');
    tolvar_assert(equals);
    kv kv;
    kv.name = xstrndup(string, equals - string);
    const char *cur_value = getenv(kv.name);
    if (m_debug)
      fprintf(stderr, "saving old value: %s\n", cur_value ? cur_value : "(null)");
    kv.value = cur_value ? xstrdup(cur_value) : nullptr;
    m_keys.safe_push(kv);
  }
  // POSIX putenv keeps STRING itself in the environment rather than a copy, which is why it is
  // recorded in m_exported and not freed here.
  putenv(string);

  // The environment no longer points at an earlier string of this name.
  size_t name_len = strcspn(string, "=") + 1;
  // The comparison length includes the '=', so an earlier "PATH=..." matches a new "PATH=x"
  // (name_len 5) but an earlier "PATHS=..." does not.
  for (unsigned i = 0; i < m_exported.length(); i++)
    if (strncmp(m_exported[i], string, name_len) == 0) {
      free(m_exported[i]);
      // The order of m_exported does not matter, and it holds at most one string per name, so the
      // loop stops at the first match.
      m_exported.unordered_remove(i);
      break;
    }
  m_exported.safe_push(string);
}

void env_manager::restore() {
  tolvar_assert(m_can_restore);
  // Reverse order undoes repeated puts of one name: X unset, put X=1 (saves null), put X=2 (saves
  // "1"); restoring sets X=1 and then unsets X.
  for (unsigned i = m_keys.length(); i-- > 0;) {
    kv &item = m_keys[i];
    if (m_debug)
      printf("restoring saved key: %s value: %s\n", item.name,
             item.value ? item.value : "(null)");
    if (item.value)
      setenv(item.name, item.value, 1);
    else
      unsetenv(item.name);
    free(item.name);
    free(item.value);
  }
  m_keys.truncate(0);
  // setenv made copies, unsetenv dropped the names: ours are free.
  for (char *exported : m_exported)
    free(exported);
  m_exported.truncate(0);
}

void xputenv(char *string) { env.xput(string); }

// WORD's text inside single quotes, each quote in it as '\''.
static void append_quoted_text(std::string &out, const char *word) {
  // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes it'\''s,
  // which append_quoted_word wraps as 'it'\''s'.
  for (const char *quote; (quote = strchr(word, '\'')); word = quote + 1) {
    out.append(word, size_t(quote - word));
    out += "'\\''";
  }
  out += word;
}

void append_quoted_word(std::string &out, const char *word) {
  out += '\'';
  append_quoted_text(out, word);
  out += '\'';
}

void set_collect_tolvar_options() {
  std::string text = "COLLECT_TOLVAR_OPTIONS=";
  bool first_time = true;
  for (int i = 0; i < cmdline.n_switches; i++) {
    const switchstr &sw = cmdline.switches[i];
    // The separator is written before the ignore test, so an ignored switch still adds its space.
    if (!first_time)
      text += ' ';
    first_time = false;
    // A switch removed from the commands leaves an empty item.
    if ((sw.live_state & SWITCH_IGNORE) && !(sw.live_state & SWITCH_KEEP_FOR_TOLVAR))
      continue;
    // The leading '-' goes inside the quotes with the name, so switch "c" is written as '-c'.
    text += "'-";
    append_quoted_text(text, sw.switch_name);
    text += '\'';
    if (sw.switch_args)
      for (const char *const *args = sw.switch_args; *args; args++) {
        text += ' ';
        append_quoted_word(text, *args);
      }
  }
  if (dumps.dumpdir) {
    if (!first_time)
      text += ' ';
    // The dumpdir travels as two quoted words, '-dumpdir' and the directory, after all the
    // switches.
    text += "'-dumpdir' ";
    append_quoted_word(text, dumps.dumpdir);
  }
  xputenv(xstrdup(text.c_str()));
}

// Quotes are escaped here as in COLLECT_TOLVAR_OPTIONS: unescaped, a quote
// inside a word would split it into several for the reader.
char *collect_as_options_string(const vec<char *> &words) {
  std::string text = "COLLECT_AS_OPTIONS=";
  for (unsigned i = 0; i < words.length(); i++) {
    if (i)
      text += ' ';
    append_quoted_word(text, words[i]);
  }
  return xstrdup(text.c_str());
}

void maybe_putenv_COLLECT_AS_OPTIONS(const vec<char *> &words) {
  if (!words.is_empty())
    xputenv(collect_as_options_string(words));
}

void driver::putenv_COLLECT_TOLVAR(const char *argv0) const {
  xputenv(concat("COLLECT_TOLVAR=", argv0, nullptr));
}

void driver::maybe_putenv_COLLECT_TESSALY() const {
  if (cmdline.have_c)
    return;
  char *tessaly = find_a_program("tessaly");
  if (!tessaly)
    return;
  std::string quoted;
  for (const char *p = tessaly; *p; p++) {
    if (*p == ' ' || *p == '\t')
      quoted += '\\';
    quoted += *p;
  }
  free(tessaly);
  // Through the spec table, which keeps a text a specs file gave the spec
  // for the run and frees this one when the driver is finalized.
  set_static_spec(&tessaly_spec, xstrdup(quoted.c_str()), true);
  xputenv(concat("COLLECT_TESSALY=", quoted.c_str(), nullptr));
}

void driver::maybe_putenv_OFFLOAD_TARGETS() const {
  // An empty list means offloading is disabled and exports nothing; the list is freed either way,
  // so a later call exports nothing.
  if (offload_targets && offload_targets[0] != '\0')
    xputenv(concat("OFFLOAD_TARGET_NAMES=", offload_targets, nullptr));
  free(offload_targets);
  offload_targets = nullptr;
}

void driver::detect_jobserver() const {
  jobserver_info jinfo;
  // MAKEFLAGS is exported only when jinfo reports no active jobserver and has a nonempty cleaned
  // text.
  if (!jinfo.active && !jinfo.cleaned_makeflags.empty())
    xputenv(xstrdup(jinfo.cleaned_makeflags.c_str()));
}

void putenv_from_prefixes(const path_prefix *paths, const char *var, bool do_multi) {
  xputenv(build_search_list(paths, var, true, do_multi));
}

bool check_offload_target_name(const char *target, ptrdiff_t len) {
  // An empty name is accepted without a diagnostic.
  if (len == 0)
    return true;
  // No offload target is configured.
  char *name = xstrndup(target, len);
  // With no target configured, any nonempty name is rejected, and only "default" and "disable" are
  // offered as valid.
  error("TOLVAR is not configured to support %qs as %<-foffload=%> argument", name);
  auto_vec<const char *> candidates;
  candidates.safe_push("default");
  candidates.safe_push("disable");
  char *list;
  const char *hint = candidates_list_and_hint(name, &list, &candidates);
  if (hint)
    inform(NO_LOCATION, "valid %<-foffload=%> arguments are: %s; did you mean %qs?", list,
           hint);
  else
    inform(NO_LOCATION, "valid %<-foffload=%> arguments are: %s", list);
  free(list);
  free(name);
  return false;
}

void handle_foffload_option(const char *arg) {
  // An argument starting with '-' names no targets and leaves the list unchanged.
  if (arg[0] == '-')
    return;
  // Only the text before the first '=' lists targets: for "a,b=-O2" the names are "a" and "b".
  const char *end = strchr(arg, '=');
  if (!end)
    end = arg + strlen(arg);
  const char *c = arg;
  while (c < end) {
    const char *next = strchr(c, ',');
    if (!next || next > end)
      next = end;
    size_t len = next - c;
    // "default" drops any explicit list; names after it in the same argument start a new one.
    if (len == 7 && strncmp(c, "default", 7) == 0) {
      free(offload_targets);
      offload_targets = nullptr;
    } else if ((len == 7 && strncmp(c, "disable", 7) == 0) ||
               !check_offload_target_name(c, len)) {
      free(offload_targets);
      offload_targets = xstrdup("");
      break;
    } else {
      std::string target(c, len);
      if (!offload_targets) {
        offload_targets = xstrdup(target.c_str());
      } else {
        // Wrapping both sides in colons prevents substring matches: for the list "ab" and target
        // "a", ":ab:" does not contain ":a:", so "a" is appended.
        std::string list = std::string(":") + offload_targets + ":";
        if (list.find(":" + target + ":") == std::string::npos) {
          char *joined = concat(offload_targets, ":", target.c_str(), nullptr);
          free(offload_targets);
          offload_targets = joined;
        }
      }
    }
    // At the last name next is end, so c passes end and the loop stops.
    c = next + 1;
  }
}
