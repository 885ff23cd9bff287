// Relocation of configured directories: "@KEY" and "$VAR" prefixes resolved
// from the environment or the standard prefix, and "dir/../" folded where
// dir cannot be entered.
#include "driver/relocation.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "driver/config.h"
#include "driver/env_passing.h"
#include "driver/lookup_epoch.h"
#include "driver/run_memory.h"
#include "options/common_target_hooks.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/filenames.h"

const char *std_prefix = configured_prefix;

// A variable that leads back to itself would be resolved forever; after
// this many rounds the string is used as it stands.
static const int max_translate_rounds = 32;

char *translate_name(char *name) {
  for (int round = 0; round < max_translate_rounds; round++) {
    char code = name[0];
    if (code != '@' && code != '$')
      break;
    const char *key = name + 1;
    size_t keylen = strcspn(key, "/");
    char *var = xstrndup(key, keylen);
    const char *value;
    if (code == '@') {
      char *root_var = concat(var, "_ROOT", nullptr);
      value = env.get(root_var);
      free(root_var);
      if (!value)
        value = std_prefix ? std_prefix : configured_prefix;
    } else {
      value = env.get(var);
      if (!value)
        value = configured_prefix;
    }
    free(var);
    char *old = name;
    name = concat(value, key + keylen, nullptr);
    free(old);
  }
  return name;
}

// Whether DIR can be entered. Start-up asks it of the same directory for
// every installation prefix; the last answer holds while nothing has run
// (for an absolute name: a relative one depends on the directory we are
// in).
static bool can_enter(const char *dir) {
  static std::string last;
  static bool last_answer;
  static unsigned last_epoch;
  static bool known;
  if (dir[0] != '/')
    return access(dir, X_OK) == 0;
  if (known && last_epoch == lookup_epoch() && last == dir)
    return last_answer;
  last = dir;
  last_answer = access(dir, X_OK) == 0;
  last_epoch = lookup_epoch();
  known = true;
  return last_answer;
}

// Removes "component/../" where the directory before ".." cannot be
// entered; stops for good at the first one that can. Each removal
// shortens the text and the scan never passes its end, so this ends on
// every input, also when a removal leaves nothing.
static void fold_dotdot(char *result) {
  char *p = result;
  while (*p != '\0') {
    // Only a ".." that follows a '/' counts, never one at the very start.
    if (p == result || p[-1] != '/' || strncmp(p, "../", 3) != 0) {
      p++;
      continue;
    }
    char saved = *p;
    *p = '\0';
    bool enterable = can_enter(result);
    *p = saved;
    if (!targetm_common.strip_dotdot_always && enterable)
      return;
    // Step back to the component before "/..", skipping "." and ".."
    // components.
    char *q = p - 1;
    for (;;) {
      while (q > result && *q == '/')
        q--;
      while (q > result && q[-1] != '/')
        q--;
      if (*q != '.' || q == result)
        break;
      q--;
    }
    if (*q == '.' || *q == '/')
      return;
    char *src = p + 2;
    while (*src == '/')
      src++;
    memmove(q, src, strlen(src) + 1);
    // Go on where the removed text began: what follows may fold too.
    p = q;
  }
}

char *update_path(const char *path, const char *key) {
  size_t len = strlen(std_prefix);
  char *result;
  if (key && filename_ncmp(path, std_prefix, len) == 0 &&
      (path[len] == '/' || path[len] == '\0')) {
    if (key[0] == '$')
      result = concat(key, path + len, nullptr);
    else
      result = concat("@", key, path + len, nullptr);
    result = translate_name(result);
  } else {
    result = xstrdup(path);
  }
  fold_dotdot(result);
  return result;
}

void set_std_prefix(const char *prefix, size_t len) {
  std_prefix = keep_for_run(xstrndup(prefix, len));
}
