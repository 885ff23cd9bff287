// Stand-ins for the interpreter and the conditionals that the spec
// functions call, until those stages are built: the current input, switch
// liveness, and the few expansions the compare-debug functions ask for.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/command_line.h"
#include "driver/spec_functions_imports.h"
#include "support/alloc.h"
#include "support/concat.h"

// Filled by do_spec_2 with the words of one expansion. It is truncated at each call, so it holds
// only the most recent result.
vec<const char *> argbuf;
const char *input_basename = "";
size_t basename_length = 0;

// The basename is the text after the last '/'. Its length stops at the last '.', unless that dot
// is the basename's first character. For "dir/a.b.c" the basename is "a.b.c" with length 3
// ("a.b"); for ".rc" the length is 3.
void set_input(const char *filename) {
  const char *slash = strrchr(filename, '/');
  input_basename = slash ? slash + 1 : filename;
  const char *dot = strrchr(input_basename, '.');
  basename_length = dot && dot != input_basename ? size_t(dot - input_basename)
                                                 : strlen(input_basename);
}

// Nonzero unless the switch's live_state has the SWITCH_FALSE or SWITCH_IGNORE bit set. The second
// argument is ignored.
int check_live_switch(int switchnum, int) {
  return !(cmdline.switches[switchnum].live_state & (SWITCH_FALSE | SWITCH_IGNORE));
}

bool quote_spec_char_p(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '|' || c == '%' || c == '\\';
}

// This is a prefix match, so "save-temps" also matches "save-temps=obj".
static bool have_switch(const char *prefix) {
  for (int i = 0; i < cmdline.n_switches; i++)
    if (strncmp(cmdline.switches[i].switch_name, prefix, strlen(prefix)) == 0)
      return true;
  return false;
}

// Only these three spec strings are recognised, and any other aborts. The fdump-final-insns case
// pushes the text after '=' of every matching switch, which may be none.
int do_spec_2(const char *spec, const char *) {
  argbuf.truncate(0);
  std::string base(input_basename, basename_length);
  if (strcmp(spec, "%{fdump-final-insns=*:%*}") == 0) {
    for (int i = 0; i < cmdline.n_switches; i++)
      if (strncmp(cmdline.switches[i].switch_name, "fdump-final-insns=", 18) == 0)
        argbuf.safe_push(cmdline.switches[i].switch_name + 18);
  } else if (strcmp(spec, "%B.gkd") == 0) {
    argbuf.safe_push(concat(base.c_str(), ".gkd", nullptr));
  } else if (strcmp(spec, "%{!save-temps*:%g.gkd}%{save-temps*:%B.gkd}") == 0) {
    // With a save-temps switch the name comes from the input basename; otherwise it is a fixed
    // name, copied so that every pushed word is heap-allocated.
    argbuf.safe_push(have_switch("save-temps") ? concat(base.c_str(), ".gkd", nullptr)
                                               : xstrdup("/tmp/cc-temp.gkd"));
  } else {
    abort();
  }
  return 0;
}

// Only a single blank is accepted; anything else aborts.
int do_spec_1(const char *spec, int, const char *) {
  if (strcmp(spec, " ") != 0)
    abort();
  return 0;
}
