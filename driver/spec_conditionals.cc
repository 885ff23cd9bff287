// The spec conditional %{...}: its grammar and evaluation, switch matching
// and liveness, giving switches to commands, validation of the switches
// the specs mention, and self specs.
#include "driver/spec_conditionals.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/diagnostic_core.h"
#include "driver/command_line.h"
#include "driver/run_memory.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"
#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/option_handle.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"

namespace {

bool is_atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-' || c == '+' || c == '=' || c == ',' || c == '.' || c == '@';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p) {
  while (is_blank(*p))
    p++;
  return p;
}

[[noreturn]] void invalid_at(const char *braced, char c) {
  fatal_error(NO_LOCATION, "braced spec %qs is invalid at %qc", braced, c);
}

[[noreturn]] void invalid_body(const char *body) {
  fatal_error(NO_LOCATION, "braced spec body %qs is invalid", body);
}

bool name_matches(const char *name, const std::string &atom, bool starred) {
  return strncmp(name, atom.c_str(), atom.size()) == 0 &&
         (starred || name[atom.size()] == '\0');
}

// Whether a switch in force matches ATOM; -D and -U also match the macro
// name given as their separate argument.
bool switch_matches(const std::string &atom, bool starred) {
  size_t n = atom.size();
  for (int i = 0; i < cmdline.n_switches; i++) {
    const switchstr &sw = cmdline.switches[i];
    if (name_matches(sw.switch_name, atom, starred) &&
        check_live_switch(i, starred ? static_cast<int>(n) : -1))
      return true;
    const char *name = sw.switch_name;
    if (n >= 1 && sw.switch_args && (name[0] == 'D' || name[0] == 'U') &&
        name[0] == atom[0]) {
      const char *arg = sw.switch_args[0];
      if (arg && strncmp(arg, atom.c_str() + 1, n - 1) == 0 &&
          (starred || (name[1] == '\0' && strlen(arg) == n - 1)) &&
          check_live_switch(i, starred ? 1 : -1))
        return true;
    }
  }
  return false;
}

// One atom as read.
struct atom_t {
  bool negated = false;
  bool is_function = false;
  bool function_matched = false;
  bool is_suffix = false;
  bool is_language = false;
  bool starred = false;
  std::string text;

  bool empty() const { return !is_function && text.empty(); }
  bool is_test() const { return is_suffix || is_language; }
};

// Reads the atom at P; null when a spec function in it failed.
const char *read_atom(const char *p, const char *braced, atom_t &a) {
  if (*p == '!') {
    a.negated = true;
    p = skip_blanks(p + 1);
  }
  if (p[0] == '%' && p[1] == ':') {
    a.is_function = true;
    return handle_spec_function(p + 2, &a.function_matched, nullptr);
  }
  if (*p == '.') {
    a.is_suffix = true;
    p++;
  } else if (*p == ',') {
    a.is_language = true;
    p++;
  }
  for (;;) {
    if (*p == '\\') {
      if (!p[1])
        fatal_error(NO_LOCATION, "braced spec %qs ends in escape", braced);
      a.text += p[1];
      p += 2;
    } else if (is_atom_char(*p)) {
      a.text += *p++;
    } else {
      break;
    }
  }
  if (*p == '*') {
    if (a.is_test())
      invalid_at(braced, '*');
    a.starred = true;
    p++;
  }
  return p;
}

bool atom_test(const atom_t &a) {
  const spec_expansion_record &s = spec_state;
  if (a.is_function)
    return a.function_matched;
  if (a.is_suffix)
    return s.input_suffix && a.text == s.input_suffix;
  if (a.is_language)
    return s.input_file_compiler && s.input_file_compiler->suffix &&
           s.input_file_compiler->suffix[0] == '@' &&
           a.text == s.input_file_compiler->suffix + 1;
  return switch_matches(a.text, a.starred);
}

// Expands a body once, or once for each switch in force that ATOM starts
// when it substitutes. False when an expansion failed.
bool expand_body(const std::string &body, bool substitutes, const std::string &atom) {
  if (!substitutes)
    return do_spec_1(body.c_str(), 0, nullptr) >= 0;
  for (int i = 0; i < cmdline.n_switches; i++) {
    const char *name = cmdline.switches[i].switch_name;
    if (strncmp(name, atom.c_str(), atom.size()) == 0 &&
        check_live_switch(i, static_cast<int>(atom.size()))) {
      if (do_spec_1(body.c_str(), 0, name + atom.size()) < 0)
        return false;
      give_switch(i, 1);
      spec_state.suffix_subst = nullptr;
    }
  }
  return true;
}

void give_ordered_switches() {
  for (int i = 0; i < cmdline.n_switches; i++)
    if (cmdline.switches[i].ordering) {
      cmdline.switches[i].ordering = false;
      give_switch(i, 0);
    }
}

} // namespace

const char *handle_braces(const char *p) {
  const char *braced = p;
  bool ordered_set = false;
  bool disjunct_set = false;
  bool n_way_choice = false;
  bool n_way_matched = false;
  bool otherwise_seen = false;

  for (;;) { // each alternative
    bool alt_matched = false;
    bool alt_all_starred = true;
    bool alt_is_otherwise = false;
    std::string matched_atom;

    for (;;) { // each atom of the alternative
      p = skip_blanks(p);
      if (otherwise_seen)
        invalid_at(braced, *p);
      atom_t a;
      p = read_atom(p, braced, a);
      if (!p)
        return nullptr;
      p = skip_blanks(p);
      char sep = *p;

      if (sep == '&' || sep == '}') {
        if (disjunct_set || n_way_choice || a.negated || a.is_test() || a.is_function ||
            a.empty())
          invalid_at(braced, sep);
        ordered_set = true;
        for (int i = 0; i < cmdline.n_switches; i++)
          if (name_matches(cmdline.switches[i].switch_name, a.text, a.starred) &&
              check_live_switch(i, a.starred ? static_cast<int>(a.text.size()) : -1))
            cmdline.switches[i].ordering = true;
        p++;
        if (sep == '}') {
          give_ordered_switches();
          return p;
        }
        continue;
      }

      if (sep != '|' && sep != ':')
        invalid_at(braced, sep);
      if (ordered_set)
        invalid_at(braced, sep);
      disjunct_set = true;
      bool otherwise = a.empty();
      if (otherwise) {
        if (sep != ':' || !n_way_choice || a.negated || a.is_test() || a.starred)
          invalid_at(braced, sep);
        otherwise_seen = true;
        alt_is_otherwise = true;
      }
      if (!a.starred)
        alt_all_starred = false;
      if (!alt_matched && !n_way_matched) {
        if (otherwise || atom_test(a) != a.negated) {
          alt_matched = true;
          matched_atom = a.text;
        }
      }
      p++;
      if (sep == '|')
        continue;
      break;
    }

    // The body, up to ";" or "}" at its own level.
    const char *body = p;
    int nesting = 0;
    bool substitutes = false;
    for (;; p++) {
      if (!*p)
        invalid_body(body);
      if (*p == '{') {
        nesting++;
      } else if (*p == '}') {
        if (nesting == 0)
          break;
        nesting--;
      } else if (*p == ';' && nesting == 0) {
        break;
      } else if (*p == '%' && p[1] == '*' && nesting == 0) {
        substitutes = true;
      }
    }
    const char *end_body = p;
    while (end_body > body && is_blank(end_body[-1]))
      end_body--;
    if (substitutes && (!alt_all_starred || alt_is_otherwise))
      invalid_body(body);
    if (alt_matched && !n_way_matched) {
      n_way_matched = true;
      if (!expand_body(std::string(body, end_body), substitutes, matched_atom))
        return nullptr;
    }
    if (*p++ == '}')
      return p;
    n_way_choice = true;
  }
}

int check_live_switch(int switchnum, int prefix_length) {
  switchstr &sw = cmdline.switches[switchnum];
  const char *name = sw.switch_name;

  if (sw.live_state != 0)
    return (sw.live_state & SWITCH_LIVE) &&
           !(sw.live_state & (SWITCH_FALSE | SWITCH_IGNORE_PERMANENTLY));

  // A prefix this short can't tell a cancelling switch from this one.
  if (prefix_length >= 0 && prefix_length <= 1)
    return 1;

  switch (name[0]) {
  case 'O':
    for (int i = switchnum + 1; i < cmdline.n_switches; i++)
      if (cmdline.switches[i].switch_name[0] == 'O') {
        sw.validated = true;
        sw.live_state = SWITCH_FALSE;
        return 0;
      }
    break;

  case 'W':
  case 'f':
  case 'm':
  case 'g':
    for (int i = switchnum + 1; i < cmdline.n_switches; i++) {
      const char *later = cmdline.switches[i].switch_name;
      bool cancels;
      if (strncmp(name + 1, "no-", 3) == 0)
        cancels = later[0] == name[0] && strcmp(later + 1, name + 4) == 0;
      else
        cancels = later[0] == name[0] && strncmp(later + 1, "no-", 3) == 0 &&
                  strcmp(later + 4, name + 1) == 0;
      if (cancels) {
        if (sw.known)
          sw.validated = true;
        sw.live_state = SWITCH_FALSE;
        return 0;
      }
    }
    break;

  default:
    break;
  }

  sw.live_state |= SWITCH_LIVE;
  return 1;
}

void give_switch(int switchnum, int omit_first_word) {
  switchstr &sw = cmdline.switches[switchnum];
  if (sw.live_state & SWITCH_IGNORE)
    return;
  if (!omit_first_word) {
    do_spec_1("-", 0, nullptr);
    do_spec_1(sw.switch_name, 1, nullptr);
  }
  if (sw.switch_args) {
    for (const char *const *q = sw.switch_args; *q; q++) {
      const char *arg = *q;
      do_spec_1(" ", 0, nullptr);
      if (const char *suffix = spec_state.suffix_subst) {
        // The argument's own suffix, if any, gives way to the new one.
        size_t length = strlen(arg);
        for (size_t j = length; j > 0 && arg[j - 1] != '/'; j--)
          if (arg[j - 1] == '.') {
            length = j - 1;
            break;
          }
        do_spec_1(std::string(arg, length).c_str(), 1, nullptr);
        do_spec_1(suffix, 1, nullptr);
      } else {
        do_spec_1(arg, 1, nullptr);
      }
    }
  }
  do_spec_1(" ", 0, nullptr);
  sw.validated = true;
}

const char *validate_switches(const char *start, bool user_spec, bool braced) {
  const char *p = start;
  for (;;) {
    p = skip_blanks(p);
    if (*p == '!')
      p = skip_blanks(p + 1);
    bool is_test = false;
    if (*p == '.' || *p == ',') {
      is_test = true;
      p++;
    }
    const char *atom = p;
    while (is_atom_char(*p))
      p++;
    std::string text(atom, p);
    bool starred = false;
    if (*p == '*') {
      starred = true;
      p++;
    }
    if (!is_test)
      for (int i = 0; i < cmdline.n_switches; i++) {
        switchstr &sw = cmdline.switches[i];
        if (name_matches(sw.switch_name, text, starred) && (sw.known || user_spec))
          sw.validated = true;
      }
    if (!braced)
      return p;
    if (*p == '&' || *p == '|') {
      p++;
      continue;
    }
    if (*p == '}')
      return p + 1;
    if (*p != ':')
      return p;
    p++;
    // The body, with the switches of nested conditionals.
    while (*p && *p != ';' && *p != '}') {
      if (p[0] == '%' && (p[1] == '{' || p[1] == '<'))
        p = validate_switches(p + 2, user_spec, p[1] == '{');
      else if (p[0] == '%' && (p[1] == 'W' || p[1] == '@') && p[2] == '{')
        p = validate_switches(p + 3, user_spec, true);
      else
        p++;
    }
    if (!*p)
      return p;
    if (*p++ == '}')
      return p;
  }
}

void do_self_spec(const char *spec) {
  do_spec_2(spec, nullptr);
  do_spec_1(" ", 0, nullptr);

  // What a self spec removed never comes back.
  for (int i = 0; i < cmdline.n_switches; i++)
    if (cmdline.switches[i].live_state & SWITCH_IGNORE)
      cmdline.switches[i].live_state |= SWITCH_IGNORE_PERMANENTLY;

  vec<const char *> &argbuf = spec_state.argbuf;
  if (argbuf.length() > 0) {
    unsigned argc = argbuf.length() + 1;
    // Kept for the run: the switches saved below point into them.
    char **argv =
        static_cast<char **>(keep_for_run(xmalloc((argc + 1) * sizeof(char *))));
    argv[0] = const_cast<char *>("");
    for (unsigned i = 0; i < argbuf.length(); i++)
      argv[i + 1] = const_cast<char *>(argbuf[i]);
    argv[argc] = nullptr;
    cl_decoded_option *decoded;
    unsigned decoded_count;
    decode_cmdline_options_to_array(argc, argv, OPTF_DRIVER, &decoded, &decoded_count);
    keep_for_run(decoded);

    cl_option_handlers handlers;
    init_driver_option_handlers(&handlers);

    for (unsigned j = 1; j < decoded_count; j++) {
      const cl_decoded_option &option = decoded[j];
      switch (option.option_index) {
      case OPTIDX_INPUT_FILE:
        if (strcmp(option.arg_text, "-") == 0)
          fatal_error(NO_LOCATION, "spec-generated switch is just %<-%>");
        fatal_error(NO_LOCATION, "switch %qs does not start with %<-%>", option.arg_text);

      case OPT_fcompare_debug_second:
      case OPT_fcompare_debug:
      case OPT_fcompare_debug_eq:
      case OPT_o:
        // Saved as they are, so that they are not handled twice.
        save_switch(option.canonical_words[0], option.canonical_word_count - 1,
                    &option.canonical_words[1], false, true);
        break;

      default:
        read_cmdline_option(&global_options, &global_options_set, &option, NO_LOCATION,
                            OPTF_DRIVER, &handlers, global_dc);
        break;
      }
    }
  }

  if (cmdline.n_switches == cmdline.n_switches_alloc) {
    cmdline.n_switches_alloc =
        cmdline.n_switches_alloc ? 2 * cmdline.n_switches_alloc : 16;
    cmdline.switches = static_cast<switchstr *>(
        xrealloc(cmdline.switches, cmdline.n_switches_alloc * sizeof(switchstr)));
  }
  cmdline.switches[cmdline.n_switches] = switchstr{};
}

void do_option_spec(const char *name, const char *spec) {
  // The one option default this configuration has.
  if (strcmp(name, "cpu") != 0)
    return;
  const std::string value = "apple-m1";
  std::string text = spec;
  const std::string key = "%(VALUE)";
  for (size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  do_self_spec(text.c_str());
}

void do_option_default_specs() {
  do_option_spec("arch", "%{!march=*:%{!mcpu=*:-march=%(VALUE)}}");
  do_option_spec("cpu", "%{!march=*:%{!mcpu=*:-mcpu=%(VALUE)}}");
  do_option_spec("tune", "%{!mcpu=*:%{!mtune=*:%{!march=native:-mtune=%(VALUE)}}}");
}
