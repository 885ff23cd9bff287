// The spec conditional %{...}: its grammar and evaluation, switch matching
// and liveness, giving switches to commands, validation of the switches
// the specs mention, and self specs.
#include "driver/spec_conditionals.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/diagnostic_core.h"
#include "driver/builtin_spec_index.h"
#include "driver/builtin_specs.h"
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

struct atom_char_table {
  bool in[256] = {};
  constexpr atom_char_table() {
    for (int c = 'a'; c <= 'z'; c++)
      in[c] = in[c - 'a' + 'A'] = true;
    for (int c = '0'; c <= '9'; c++)
      in[c] = true;
    for (unsigned char c : {'_', '-', '+', '=', ',', '.', '@'})
      in[c] = true;
  }
};
constexpr atom_char_table atom_chars;

bool is_atom_char(char c) { return atom_chars.in[static_cast<unsigned char>(c)]; }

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

bool name_matches(const char *name, const char *atom, size_t length, bool starred) {
  // Most names differ in their first character.
  if (length > 0 && name[0] != atom[0])
    return false;
  return strncmp(name, atom, length) == 0 && (starred || name[length] == '\0');
}

// Whether a switch in force matches ATOM (LENGTH bytes); -D and -U also
// match the macro name given as their separate argument.
bool switch_matches(const char *atom, size_t n, bool starred) {
  // No switch name starts with the atom's first character: none matches.
  if (n >= 1 && spec_state.switch_initials &&
      !spec_state.switch_initials[static_cast<unsigned char>(atom[0])])
    return false;
  for (int i = 0; i < cmdline.n_switches; i++) {
    const switchstr &sw = cmdline.switches[i];
    if (name_matches(sw.switch_name, atom, n, starred) &&
        check_live_switch(i, starred ? static_cast<int>(n) : -1))
      return true;
    const char *name = sw.switch_name;
    if (n >= 1 && name[0] == atom[0] && sw.switch_args &&
        (name[0] == 'D' || name[0] == 'U')) {
      const char *arg = sw.switch_args[0];
      if (arg && strncmp(arg, atom + 1, n - 1) == 0 &&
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
  // The atom's text: in the spec, or in unescaped when it had backslashes.
  const char *text = "";
  size_t length = 0;
  std::string unescaped;

  bool empty() const { return !is_function && length == 0; }
  bool is_test() const { return is_suffix || is_language; }
  bool equals(const char *s) const {
    return strlen(s) == length && memcmp(s, text, length) == 0;
  }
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
  const char *run = p;
  while (is_atom_char(*p))
    p++;
  a.text = run;
  a.length = static_cast<size_t>(p - run);
  if (*p == '\\') {
    a.unescaped.assign(run, a.length);
    for (;;) {
      if (!p[1])
        fatal_error(NO_LOCATION, "braced spec %qs ends in escape", braced);
      a.unescaped += p[1];
      p += 2;
      run = p;
      while (is_atom_char(*p))
        p++;
      a.unescaped.append(run, static_cast<size_t>(p - run));
      if (*p != '\\')
        break;
    }
    a.text = a.unescaped.data();
    a.length = a.unescaped.size();
  }
  if (*p == '*') {
    if (a.is_test())
      invalid_at(braced, '*');
    a.starred = true;
    p++;
  }
  return p;
}

// Out of line: few atoms test the language, and inlined in the atom loop
// the test costs every other atom registers.
[[gnu::noinline]] bool language_test(const atom_t &a) {
  const compiler *row = compiler_at(spec_state.input_file_compiler);
  return row && row->suffix && row->suffix[0] == '@' && a.equals(row->suffix + 1);
}

bool atom_test(const atom_t &a) {
  const spec_expansion_record &s = spec_state;
  if (a.is_function)
    return a.function_matched;
  if (a.is_suffix)
    return s.input_suffix && a.equals(s.input_suffix);
  if (a.is_language)
    return language_test(a);
  return switch_matches(a.text, a.length, a.starred);
}

// Expands the body from START to END once, or once for each switch in
// force that ATOM starts when it substitutes. False when an expansion
// failed.
bool expand_body(const char *start, const char *end, bool substitutes,
                 const std::string &atom) {
  // Expanded as a text of its own, ending where the body ends. This runs
  // for most bodies of every input, and most are short: their copy stays on
  // the stack.
  const size_t length = static_cast<size_t>(end - start);
  char small[256];
  std::string large;
  const char *body = small;
  if (length < sizeof small) {
    memcpy(small, start, length);
    small[length] = '\0';
  } else {
    large.assign(start, length);
    body = large.c_str();
  }
  if (!substitutes)
    return do_spec_1_copy(body, length, start, nullptr) >= 0;
  for (int i = 0; i < cmdline.n_switches; i++) {
    const char *name = cmdline.switches[i].switch_name;
    if (strncmp(name, atom.c_str(), atom.size()) == 0 &&
        check_live_switch(i, static_cast<int>(atom.size()))) {
      if (do_spec_1_copy(body, length, start, name + atom.size()) < 0)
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
          if (name_matches(cmdline.switches[i].switch_name, a.text, a.length,
                           a.starred) &&
              check_live_switch(i, a.starred ? static_cast<int>(a.length) : -1))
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
          matched_atom.assign(a.text, a.length);
        }
      }
      p++;
      if (sep == '|')
        continue;
      break;
    }

    // The body, up to ";" or "}" at its own level.
    const char *body = p;
    bool substitutes = false;
    if (!indexed_body_end(body, &p, &substitutes) &&
        !scan_body_end(body, &p, &substitutes))
      invalid_body(body);
    const char *end_body = p;
    while (end_body > body && is_blank(end_body[-1]))
      end_body--;
    if (substitutes && (!alt_all_starred || alt_is_otherwise))
      invalid_body(body);
    if (alt_matched && !n_way_matched) {
      n_way_matched = true;
      if (!expand_body(body, end_body, substitutes, matched_atom))
        return nullptr;
    }
    if (*p++ == '}')
      return p;
    n_way_choice = true;
  }
}

bool scan_body_end(const char *body, const char **end, bool *substitutes) {
  int nesting = 0;
  *substitutes = false;
  for (const char *p = body;; p++) {
    if (!*p)
      return false;
    if (*p == '{') {
      nesting++;
    } else if (*p == '}') {
      if (nesting == 0) {
        *end = p;
        return true;
      }
      nesting--;
    } else if (*p == ';' && nesting == 0) {
      *end = p;
      return true;
    } else if (*p == '%' && p[1] == '*' && nesting == 0) {
      *substitutes = true;
    }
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

namespace {

// The atoms from START (after "%{" or "%<"), in bodies nested DEPTH deep
// (the stack floor taken when they got deep is *FLOOR, which lives with the
// outermost call); the position after what was read.
const char *scan_switch_atoms(const char *start, bool braced,
                              const switch_atom_visitor &visitor, int depth,
                              uintptr_t *floor) {
  // Bodies nest as deeply as a user's spec likes.
  if (spec_stack_exhausted(depth, spec_stack_check_depth, floor))
    fatal_error(NO_LOCATION, "spec nesting too deep");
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
    size_t length = static_cast<size_t>(p - atom);
    bool starred = false;
    if (*p == '*') {
      starred = true;
      p++;
    }
    if (!is_test)
      visitor.visit(atom, length, starred, visitor.data);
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
        p = scan_switch_atoms(p + 2, p[1] == '{', visitor, depth + 1, floor);
      else if (p[0] == '%' && (p[1] == 'W' || p[1] == '@') && p[2] == '{')
        p = scan_switch_atoms(p + 3, true, visitor, depth + 1, floor);
      else
        p++;
    }
    if (!*p)
      return p;
    if (*p++ == '}')
      return p;
  }
}

// Marks validated every switch that the atom NAME (LENGTH bytes) names:
// known ones, or any for a user's spec.
void validate_named(const char *name, size_t length, bool starred, bool user_spec) {
  for (int i = 0; i < cmdline.n_switches; i++) {
    switchstr &sw = cmdline.switches[i];
    if (name_matches(sw.switch_name, name, length, starred) && (sw.known || user_spec))
      sw.validated = true;
  }
}

void validate_visit(const char *name, size_t length, bool starred, void *user_spec) {
  validate_named(name, length, starred, *static_cast<bool *>(user_spec));
}

} // namespace

const char *validate_switches(const char *start, bool user_spec, bool braced) {
  switch_atom_visitor visitor = {validate_visit, &user_spec};
  uintptr_t floor = 0;
  return scan_switch_atoms(start, braced, visitor, 0, &floor);
}

void for_each_switch_atom(const char *spec, const switch_atom_visitor &visitor) {
  uintptr_t floor = 0;
  for (const char *p = spec; *p; p++) {
    if (p[0] != '%')
      continue;
    if (p[1] == '{' || p[1] == '<')
      p = scan_switch_atoms(p + 2, p[1] == '{', visitor, 0, &floor) - 1;
    else if ((p[1] == 'W' || p[1] == '@') && p[2] == '{')
      p = scan_switch_atoms(p + 3, true, visitor, 0, &floor) - 1;
    if (!*p)
      break;
  }
}

void validate_spec_switches(const char *spec, bool user_spec) {
  const builtin_text_info *text = builtin_text_at(spec);
  if (!text) {
    switch_atom_visitor visitor = {validate_visit, &user_spec};
    for_each_switch_atom(spec, visitor);
    return;
  }
  // The build read the built-in texts' atoms; only those that can name a
  // given switch are looked at.
  bool first[256] = {};
  for (int i = 0; i < cmdline.n_switches; i++)
    first[static_cast<unsigned char>(cmdline.switches[i].switch_name[0])] = true;
  for (unsigned i = 0; i < text->n_atoms; i++) {
    const builtin_switch_atom &a = builtin_switch_atoms[text->first_atom + i];
    if (a.length == 0 || first[static_cast<unsigned char>(a.name[0])])
      validate_named(a.name, a.length, a.starred, user_spec);
  }
}

namespace {

// Whether SPEC is a built-in self spec that can do nothing on this command
// line: the build found it made of conditionals over plain switch names and
// removals of such names alone, and no switch that it names is given (-D
// and -U count for every name that starts with their letter).
bool idle_self_spec(const char *spec) {
  const builtin_text_info *text = builtin_text_at(spec);
  if (!text || !text->inert_self_spec)
    return false;
  for (unsigned i = 0; i < text->n_atoms; i++) {
    const builtin_switch_atom &a = builtin_switch_atoms[text->first_atom + i];
    for (int j = 0; j < cmdline.n_switches; j++) {
      const char *name = cmdline.switches[j].switch_name;
      if (name_matches(name, a.name, a.length, a.starred) ||
          (a.length > 0 && (a.name[0] == 'D' || a.name[0] == 'U') &&
           name[0] == a.name[0]))
        return false;
    }
  }
  return true;
}

} // namespace

void do_self_spec(const char *spec) {
  // An idle one leaves the state an empty expansion leaves.
  do_spec_2(idle_self_spec(spec) ? "" : spec, nullptr);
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
