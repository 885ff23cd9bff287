// The multilib strings, the selection of the multilib directories from the
// switches in force, and the multilib queries.
#include "driver/multilib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/run_memory.h"
#include "options/common_target_hooks.h"
#include "support/alloc.h"
#include "support/filenames.h"

multilib_record multilibs;

namespace {

// A slice of a spec string given by start and length, with no terminating NUL, so it stays valid
// only while the string it points into is alive.
struct word {
  const char *p;
  int len;
};

// One entry of a select string: "DIR OPT OPT;".
struct select_entry {
  word path;
  std::vector<word> options;
};

// Reads the ';'-terminated rule at P into WORDS; the position after the
// ';', or null when the rule runs into the end.
const char *read_rule(const char *p, std::vector<word> &words) {
  // Words are separated by single or repeated blanks, and empty words are never stored; for
  // example "m64  !mx32;" gives "m64" and "!mx32". A newline inside a rule is kept as part of a
  // word.
  words.clear();
  while (*p != ';') {
    if (!*p)
      return nullptr;
    const char *arg = p;
    while (*p != ' ' && *p != ';') {
      if (!*p)
        return nullptr;
      p++;
    }
    if (p > arg)
      words.push_back({arg, (int)(p - arg)});
    if (*p == ' ')
      p++;
  }
  return p + 1;
}

// Reads the entry at P (past any newlines) into E; the position after its
// ';', or null when the entry runs into the end or has no blank.
const char *read_select_entry(const char *p, select_entry &e) {
  // The directory part is everything before the first blank and may hold ':'-separated parts; the
  // options after it are read as a rule.
  const char *start = p;
  while (*p != ' ') {
    if (!*p)
      return nullptr;
    p++;
  }
  e.path = {start, (int)(p - start)};
  return read_rule(p + 1, e.options);
}

// Words from read_rule are never empty, so the first byte can always be read.
bool negated(const word &w) { return w.p[0] == '!'; }

// Whether the option word W (with its '!' meaning absent) holds.
bool option_holds(const word &w) {
  // The '!' is dropped from both the pointer and the length before the lookup.
  if (negated(w))
    return !multilibs.used_arg(w.p + 1, w.len - 1);
  return multilibs.used_arg(w.p, w.len);
}

// The words of multilib_defaults, each copied with its length.
void build_mdswitches() {
  // Defaults are split at blanks and tabs. The array gets one spare slot, so it is allocated even
  // when there are no defaults; n_mdswitches alone bounds the valid entries.
  std::vector<mdswitchstr> words;
  const char *p = multilibs.multilib_defaults;
  while (*p) {
    while (*p == ' ' || *p == '\t')
      p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t')
      p++;
    if (p > start)
      words.push_back(
          {keep_for_run(xstrndup(start, (size_t)(p - start))), (int)(p - start)});
  }
  multilibs.n_mdswitches = (int)words.size();
  multilibs.mdswitches =
      (mdswitchstr *)keep_for_run(xmalloc((words.size() + 1) * sizeof(mdswitchstr)));
  for (size_t i = 0; i < words.size(); i++)
    multilibs.mdswitches[i] = words[i];
}

// Whether an exclusion rule holds, so that no multilib is chosen.
bool excluded() {
  // Each rule is a conjunction and the rules are alternatives: the first rule whose words all hold
  // excludes. A rule with no words (a bare ";") holds vacuously, and an empty exclusions string
  // never excludes.
  const char *p = multilibs.multilib_exclusions;
  std::vector<word> rule;
  while (*p) {
    if (*p == '\n') {
      p++;
      continue;
    }
    p = read_rule(p, rule);
    if (!p)
      fatal_error(NO_LOCATION, "multilib exclusions %qs is invalid",
                  multilibs.multilib_exclusions);
    bool holds = true;
    for (const word &w : rule)
      if (!option_holds(w)) {
        holds = false;
        break;
      }
    if (holds)
      return true;
  }
  return false;
}

} // namespace

void build_multilib_strings() {
  // The single entry "." with no options always fits, and "." leaves multilib_dir null, so by
  // default the default multilib is used.
  multilibs.multilib_select = ". ;";
  multilibs.multilib_matches = "";
  multilibs.multilib_exclusions = "";
  multilibs.multilib_reuse = "";
  multilibs.multilib_defaults = "";
}

// Only an exact match counts: the lengths must be equal as well as the bytes, so "m6" does not
// match a default "m64".
bool default_arg(const char *p, int len) {
  for (int i = 0; i < multilibs.n_mdswitches; i++)
    if (len == multilibs.mdswitches[i].len &&
        strncmp(p, multilibs.mdswitches[i].str, len) == 0)
      return true;
  return false;
}

bool used_arg_t::operator()(const char *p, int len) {
  // The cache is built on the first call and reused until finalize. The buffer always has at least
  // one slot, so a non-null pointer marks it as built even when nothing matched.
  if (!mswitches) {
    // The matches string: "OPTION REPLACEMENT;" pairs.
    std::vector<std::pair<word, word>> matches;
    const char *q = multilibs.multilib_matches;
    while (*q) {
      const char *start = q;
      while (*q != ' ') {
        if (*q == '\0')
          fatal_error(NO_LOCATION, "multilib spec %qs is invalid",
                      multilibs.multilib_matches);
        q++;
      }
      // Each pair is "OPTION REPLACEMENT;": the option runs to the first blank, and the
      // replacement runs to the ';' and may not contain a blank.
      word option = {start, (int)(q - start)};
      q++;
      start = q;
      while (*q != ';') {
        if (*q == '\0' || *q == ' ')
          fatal_error(NO_LOCATION, "multilib spec %qs is invalid",
                      multilibs.multilib_matches);
        q++;
      }
      matches.push_back({option, {start, (int)(q - start)}});
      q++;
    }

    // Each switch adds at most one entry because of the break below, and each default adds at most
    // one, so this count bounds n_mswitches.
    int room = cmdline.n_switches + multilibs.n_mdswitches;
    mswitches = (used_arg_entry *)xmalloc((room ? room : 1) * sizeof(used_arg_entry));
    for (int i = 0; i < cmdline.n_switches; i++) {
      const switchstr &sw = cmdline.switches[i];
      if (sw.live_state & SWITCH_IGNORE)
        continue;
      for (auto &[option, rep] : matches)
        if ((int)strlen(sw.switch_name) == option.len &&
            strncmp(sw.switch_name, option.p, option.len) == 0) {
          // Only the first matching pair is recorded. For example, with matches "mcpu=a ma;" and a
          // live switch named "mcpu=a", a later call with "ma" returns true.
          mswitches[n_mswitches++] = {option.p, rep.p, option.len, rep.len};
          break;
        }
    }

    // A default word counts unless another alternative of its group in
    // multilib_options is given.
    for (int i = 0; i < multilibs.n_mdswitches; i++) {
      const mdswitchstr &d = multilibs.mdswitches[i];
      const char *r = multilibs.multilib_options;
      bool other_given = false;
      // multilib_options is a blank-separated list of groups whose alternatives are separated by
      // '/'. Only the first group holding the default is consulted. For options "m32/m64" and
      // default "m64", a given "m32" keeps "m64" out; a default in no group is always added.
      while (*r) {
        while (*r == ' ')
          r++;
        const char *group = r;
        while (*r && *r != ' ')
          r++;
        std::vector<word> alternatives;
        for (const char *a = group; a < r;) {
          const char *start = a;
          while (a < r && *a != '/')
            a++;
          alternatives.push_back({start, (int)(a - start)});
          if (a < r)
            a++;
        }
        bool in_group = false;
        for (const word &alt : alternatives)
          if (alt.len == d.len && strncmp(alt.p, d.str, d.len) == 0)
            in_group = true;
        if (!in_group)
          continue;
        for (const word &alt : alternatives)
          for (int j = 0; j < n_mswitches; j++)
            if (mswitches[j].rep_len == alt.len &&
                strncmp(mswitches[j].rep, alt.p, alt.len) == 0)
              other_given = true;
        break;
      }
      if (!other_given)
        mswitches[n_mswitches++] = {d.str, d.str, d.len, d.len};
    }
  }

  // A matched switch stands for its replacement, the word the select
  // strings test.
  for (int i = 0; i < n_mswitches; i++)
    if (len == mswitches[i].rep_len && strncmp(p, mswitches[i].rep, len) == 0)
      return true;
  return false;
}

void used_arg_t::finalize() {
  // Afterwards the next call rebuilds the cache from the switches then in force.
  free(mswitches);
  mswitches = nullptr;
  n_mswitches = 0;
}

void set_multilib_dir() {
  // default_arg and used_arg both depend on mdswitches, so these must be built before any entry is
  // tested. An exclusion returns early, which also skips the target hook below.
  build_mdswitches();
  if (excluded())
    return;

  std::string select = multilibs.multilib_select;
  if (*multilibs.multilib_reuse)
    select += multilibs.multilib_reuse;
  const char *p = select.c_str();
  select_entry e;
  bool dir_chosen = false;
  while (*p) {
    if (*p == '\n') {
      p++;
      continue;
    }
    p = read_select_entry(p, e);
    if (!p)
      fatal_error(NO_LOCATION, "multilib select %qs %qs is invalid",
                  multilibs.multilib_select, multilibs.multilib_reuse);
    // A word fits when it holds by the options in force or, with any '!' stripped, is a default.
    // fully_given stays true only when every word held by the options in force.
    bool fits = true, fully_given = true;
    for (const word &w : e.options) {
      bool by_used = option_holds(w);
      const word bare = negated(w) ? word{w.p + 1, w.len - 1} : w;
      if (!by_used && !default_arg(bare.p, bare.len)) {
        fits = false;
        break;
      }
      if (!by_used)
        fully_given = false;
    }
    if (!fits)
      continue;
    std::string path(e.path.p, (size_t)e.path.len);
    size_t colon = path.find(':');
    // The first entry that fits sets multilib_dir, even when it fits only through defaults. The
    // scan then goes on to the first fully given entry that has an OS part, and only that entry
    // sets the OS and multiarch directories.
    if (!dir_chosen) {
      dir_chosen = true;
      std::string dir = path.substr(0, colon);
      if (dir != ".")
        multilibs.multilib_dir = keep_for_run(xstrdup(dir.c_str()));
    }
    if (fully_given && colon != std::string::npos) {
      // For a path "64:../lib64:m", the directory is "64", the OS directory "../lib64" and the
      // multiarch directory "m". An empty OS part becomes ".".
      std::string rest = path.substr(colon + 1);
      size_t second = rest.find(':');
      std::string os_dir = rest.substr(0, second);
      multilibs.multilib_os_dir =
          keep_for_run(xstrdup(os_dir.empty() ? "." : os_dir.c_str()));
      if (second != std::string::npos)
        multilibs.multiarch_dir = keep_for_run(xstrdup(rest.substr(second + 1).c_str()));
      break;
    }
  }

  // The target hook receives the chosen directory and all the strings, and its answer replaces
  // multilib_dir.
  multilibs.multilib_dir = targetm_common.compute_multilib(
      cmdline.switches, cmdline.n_switches, multilibs.multilib_dir,
      multilibs.multilib_defaults, multilibs.multilib_select, multilibs.multilib_matches,
      multilibs.multilib_exclusions, multilibs.multilib_reuse);
  // Without a multilib directory, an OS directory of "." is dropped. With a multilib directory but
  // no OS directory, the OS directory defaults to the multilib directory.
  if (!multilibs.multilib_dir && multilibs.multilib_os_dir &&
      strcmp(multilibs.multilib_os_dir, ".") == 0) {
    multilibs.multilib_os_dir = nullptr;
  } else if (multilibs.multilib_dir && !multilibs.multilib_os_dir) {
    multilibs.multilib_os_dir = multilibs.multilib_dir;
  }
}

// Whether every option of RULE is an option of the entry or a default one.
static bool rule_matches(const std::vector<word> &rule, const select_entry &e) {
  // Default words count as present. A word of the rule is compared literally, so a '!' word
  // matches only the same '!' word among the entry's options.
  for (const word &r : rule) {
    bool found = default_arg(r.p, r.len);
    for (const word &o : e.options)
      if (!found && o.len == r.len && strncmp(o.p, r.p, r.len) == 0)
        found = true;
    if (!found)
      return false;
  }
  return true;
}

void print_multilib_info() {
  const char *p = multilibs.multilib_select;
  select_entry e;
  std::vector<word> rule;
  word last = {nullptr, 0};
  while (*p) {
    if (*p == '\n') {
      p++;
      continue;
    }
    p = read_select_entry(p, e);
    if (!p)
      fatal_error(NO_LOCATION, "multilib select %qs is invalid",
                  multilibs.multilib_select);
    const word &path = e.path;
    // ".:OSDIR" entries only name an OS directory for the default multilib.
    if (path.len >= 2 && path.p[0] == '.' && path.p[1] == ':' &&
        !(path.len >= 3 && path.p[2] == ':'))
      continue;

    bool skip = false;
    // An entry is hidden when any exclusion rule's words are all among its options or the
    // defaults.
    for (const char *x = multilibs.multilib_exclusions; *x && !skip;) {
      if (*x == '\n') {
        x++;
        continue;
      }
      x = read_rule(x, rule);
      if (!x)
        fatal_error(NO_LOCATION, "multilib exclusion %qs is invalid",
                    multilibs.multilib_exclusions);
      skip = rule_matches(rule, e);
    }
    if (skip)
      continue;

    // Only entries that reach this point update last, so the duplicate check covers neighbouring
    // listed entries with the same directory.
    bool same_as_last =
        last.p && last.len == path.len && filename_ncmp(last.p, path.p, path.len) == 0;
    last = path;
    if (same_as_last)
      continue;

    // The default multilib itself is listed as ".".
    bool has_required = false, all_required_default = true, negated_default = false;
    // With defaults "m64", the entry "64 m64;" is skipped because "." already stands for it. The
    // entry ". ;" has no required options and is printed as ".;".
    for (const word &o : e.options) {
      if (negated(o)) {
        negated_default = negated_default || default_arg(o.p + 1, o.len - 1);
      } else {
        has_required = true;
        all_required_default = all_required_default && default_arg(o.p, o.len);
      }
    }
    if (has_required && all_required_default && !negated_default)
      continue;

    std::string line(path.p, (size_t)path.len);
    // The path is cut at its first ':', and negated options are left out. For example,
    // "64:../lib64 m64 !mx32;" with multilib_extra "fpic" prints "64;@m64@fpic".
    line = line.substr(0, line.find(':')) + ";";
    for (const word &o : e.options)
      if (!negated(o))
        line += "@" + std::string(o.p, (size_t)o.len);
    for (const char *x = multilibs.multilib_extra; *x;) {
      while (*x == ' ')
        x++;
      const char *start = x;
      while (*x && *x != ' ')
        x++;
      if (x > start)
        line += "@" + std::string(start, x);
    }
    printf("%s\n", line.c_str());
  }
}

void print_multi_directory() {
  // A null result prints ".", which names the default directory.
  printf("%s\n", multilibs.multilib_dir ? multilibs.multilib_dir : ".");
}

void print_multi_os_directory() {
  printf("%s\n", multilibs.multilib_os_dir ? multilibs.multilib_os_dir : ".");
}

void print_multiarch() {
  // With no multiarch directory an empty line is printed.
  printf("%s\n", multilibs.multiarch_dir ? multilibs.multiarch_dir : "");
}
