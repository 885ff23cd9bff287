// The whole preprocessor against clang -E -P on real input: the machine's C
// library headers, libstdc++'s headers, and generated macro-heavy files.
// Both outputs are lexed back by our scanner and compared token for token;
// for the headers the macro tables at the end (-dM) are compared too.
//
// Both sides see the same macros and directories:
//  - clang preprocesses for the harness's target (its char and wchar_t)
//    with -undef and -nostdinc; the headers are this machine's, so both get
//    the -D list of this machine's clang -dM output for the dialect and
//    -isystem for its search list.
//    The names our reader predefines itself are left out of the list:
//    __STDC__, __STDC_VERSION__, __STDC_HOSTED__, __STDC_UTF_16__,
//    __STDC_UTF_32__ and __cplusplus (clang keeps them under -undef; both
//    give them the same values in the dialects compared, but we define
//    __STDC_UTF_16__ and __STDC_UTF_32__ only from C11 and C++11, where
//    those literals exist, so the -dM comparison leaves them out).
// The differences by design, each with its rule:
//  1. The harness's host answers 0 to __has_attribute, __has_c_attribute,
//     __has_cpp_attribute, __has_builtin, __has_feature and
//     __has_extension: clang gets each as a -D macro of value 0.
//  2. clang's __is_identifier, which we do not have (libstdc++ tests it),
//     is undefined on clang's side.
//  3. Both print the pragmas they pass on as #pragma lines, but each
//     knows others (clang the ones it handles, the library its TOLVAR
//     ones): those lines are dropped from both. The fixture case
//     pragmas_passed_on compares the ones both pass on.
//  4. clang 14 gives C++23 a draft's __cplusplus: the C++ dialects
//     compared end at C++20.
//  5. In C90 clang passes the "//" comments of its own headers into its
//     output; lexed back in C90 they are comments again.
//  6. clang prints a character literal right after a number, and a
//     prefixed literal (L"w") right after a string or character literal,
//     where digit separators (C23, C++14) or literal suffixes (C++11) make
//     one token of them. The generated input spaces its literals, and the
//     macros that may begin with one, from the ")" before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/preprocessor/clang_compare.h"

namespace {

struct Dialect {
  c_lang lang;
  const char *std;
  bool cxx;
};

// Our macros of -D for a dialect: clang's predefined macros, less ours.
std::vector<std::string> predefined(const Dialect &d) {
  int rc = 0;
  std::string out = run_clang(
      "/",
      {"-dM", "-E", "-x", d.cxx ? "c++" : "c", std::string("-std=") + d.std, "/dev/null"},
      &rc, true);
  EXPECT_EQ(rc, 0);
  static const char *const ours[] = {"__STDC__",        "__STDC_VERSION__",
                                     "__STDC_HOSTED__", "__STDC_UTF_16__",
                                     "__STDC_UTF_32__", "__cplusplus"};
  std::vector<std::string> defs;
  size_t pos = 0;
  for (size_t end; (end = out.find('\n', pos)) != std::string::npos; pos = end + 1) {
    std::string line = out.substr(pos, end - pos);
    if (line.rfind("#define ", 0) != 0)
      continue;
    line.erase(0, 8);
    size_t space = line.find(' ');
    std::string name = line.substr(0, space);
    if (std::find(std::begin(ours), std::end(ours), name) != std::end(ours))
      continue;
    defs.push_back(space == std::string::npos ? name
                                              : name + "=" + line.substr(space + 1));
  }
  return defs;
}

// clang's <...> search list for C or C++.
std::vector<std::string> search_list(bool cxx) {
  ScratchDir dir;
  // -v reports on standard error; the scratch directory takes it.
  Result r =
      run("/usr/bin/env", {"clang", "-E", "-v", "-x", cxx ? "c++" : "c", "/dev/null"}, {},
          dir.path);
  EXPECT_EQ(r.exit_code(), 0);
  std::vector<std::string> dirs;
  size_t pos = r.err.find("#include <...> search starts here:\n");
  if (pos == std::string::npos)
    return dirs;
  pos = r.err.find('\n', pos) + 1;
  for (size_t end; (end = r.err.find('\n', pos)) != std::string::npos; pos = end + 1) {
    std::string line = r.err.substr(pos, end - pos);
    if (line.rfind(" ", 0) != 0)
      break;
    dirs.push_back(line.substr(1));
  }
  return dirs;
}

// Text with every "#pragma" line left out (rule 3).
std::string without_pragmas(const std::string &text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    size_t first = text.find_first_not_of(" \t", pos);
    if (first >= end || text.compare(first, 7, "#pragma") != 0)
      out.append(text, pos, end - pos);
    pos = end;
  }
  return out;
}

// The "#define" lines of -dM output sorted by name, less the names in SKIP.
std::string definitions(const std::string &text, const std::vector<std::string> &skip) {
  std::vector<std::pair<std::string, std::string>> lines;
  size_t pos = 0;
  for (size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
    std::string line = text.substr(pos, end - pos);
    if (line.rfind("#define ", 0) != 0)
      continue;
    std::string name = line.substr(8, line.find_first_of(" (", 8) - 8);
    if (std::find(skip.begin(), skip.end(), name) == skip.end())
      lines.push_back({name, line});
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (auto &l : lines)
    out += l.second + "\n";
  return out;
}

// Where A and B first differ, in a file made of parts that each start
// with a name beginning with PREFIX: the last such name in A before it.
std::string part_of_difference(const std::vector<Tok> &a, const std::vector<Tok> &b,
                               const std::string &prefix) {
  auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
  while (at != a.begin())
    if ((--at)->spelling.rfind(prefix, 0) == 0)
      return at->spelling;
  return "the start";
}

// DIR/main.c (or main.cc) preprocessed by both with the same macros and
// directories, compared token for token; our run must give no error. With
// MACROS the macro tables at the end (-dM) are compared too. With PARTS, a
// difference names the part it is in.
void compare(const Dialect &d, const std::string &dir, const std::string &main_file,
             const std::vector<std::string> &isystem, bool macros = false,
             const char *parts = nullptr) {
  SCOPED_TRACE(std::string(d.std) + " " + main_file);
  std::vector<std::string> defs = predefined(d);
  std::vector<std::string> ours = {std::string("-lang=") + cpp_harness_lang_name(d.lang),
                                   "-P"};
  std::vector<std::string> theirs = {
      "-undef", "-nostdinc", "-x", d.cxx ? "c++" : "c", std::string("-std=") + d.std,
      "-E"};
  if (d.cxx)
    theirs.push_back("-nostdinc++");
  for (const char *q : {"__has_attribute", "__has_c_attribute", "__has_cpp_attribute",
                        "__has_builtin", "__has_feature", "__has_extension"})
    theirs.push_back(std::string("-D") + q + "(x)=0");
  theirs.push_back("-U__is_identifier");
  for (auto &i : isystem)
    for (auto *args : {&ours, &theirs})
      args->insert(args->end(), {"-isystem", i});
  for (auto &def : defs)
    for (auto *args : {&ours, &theirs})
      args->insert(args->end(), {"-D", def});
  ours.push_back(main_file);
  theirs.push_back(main_file);

  harness_output mine = run_harness(dir, ours);
  EXPECT_FALSE(mine.has_errors()) << mine.diagnostics[0];
  int rc = 0;
  theirs.insert(theirs.end() - 1, "-P");
  std::string clangs = without_pragmas(run_clang(dir, theirs, &rc));
  EXPECT_EQ(rc, 0);
  std::vector<Tok> a = relex(d.lang, without_pragmas(mine.text)),
                   b = relex(d.lang, clangs);
  EXPECT_GT(b.size(), 0u);
  std::string difference = token_difference(a, b);
  EXPECT_EQ(difference, "") << (parts && !difference.empty()
                                    ? "in " + part_of_difference(a, b, parts)
                                    : "");
  if (!macros)
    return;

  // The macro tables, less the names clang was given for rule 1 and the
  // __STDC_UTF_ ones.
  SCOPED_TRACE("-dM");
  ours[1] = "-dM";
  theirs[theirs.size() - 2] = "-dM";
  std::vector<std::string> skip = {
      "__has_attribute", "__has_c_attribute", "__has_cpp_attribute", "__has_builtin",
      "__has_feature",   "__has_extension",   "__STDC_UTF_16__",     "__STDC_UTF_32__"};
  harness_output table = run_harness(dir, ours);
  std::string clang_table = run_clang(dir, theirs, &rc);
  a = relex(d.lang, definitions(table.text, skip));
  b = relex(d.lang, definitions(clang_table, skip));
  EXPECT_GT(b.size(), 1000u);
  EXPECT_EQ(token_difference(a, b), "");
}

// Lines of the main file before the headers: __has_include must find what
// clang finds, and character constants in #if (as in an EBCDIC test) must
// compare the same.
const char has_include_lines[] =
    R"(#if __has_include(<stddef.h>) && !__has_include(<no/such/header.h>)
has_include_agrees
#endif
#if __has_include("main.c") || __has_include("main.cc")
has_include_quoted
#endif
#define HEADER <limits.h>
#if __has_include(HEADER)
has_include_macro
#endif
#if ' ' == 0x40 || 'a' != 97 || '\377' > 0
not_ascii_or_unsigned_char
#endif
)";

// clang-format off
const Dialect c_dialects[] = {
    {STDC89, "c89", false}, {STDC99, "c99", false}, {STDC11, "c11", false},
    {FERINC17, "gnu17", false}, {STDC23, "c2x", false},
};
// clang-format on

TEST(PreprocessClang, CLibraryHeaders) {
  std::vector<std::string> dirs = search_list(false);
  ASSERT_FALSE(dirs.empty());
  std::string text = has_include_lines;
  for (const char *h :
       {"assert.h",     "complex.h",   "ctype.h",  "errno.h",  "fenv.h",
        "float.h",      "inttypes.h",  "iso646.h", "limits.h", "locale.h",
        "math.h",       "setjmp.h",    "signal.h", "stdarg.h", "stdatomic.h",
        "stdbool.h",    "stddef.h",    "stdint.h", "stdio.h",  "stdlib.h",
        "string.h",     "tgmath.h",    "time.h",   "uchar.h",  "wchar.h",
        "wctype.h",     "pthread.h",   "unistd.h", "fcntl.h",  "sys/stat.h",
        "sys/socket.h", "netinet/in.h"})
    text += std::string("#include <") + h + ">\n";
  ScratchDir dir;
  dir.write("main.c", text);
  for (const Dialect &d : c_dialects)
    compare(d, dir.path, "main.c", dirs, true);
}

// clang-format off
const Dialect cxx_dialects[] = {
    {CXX98, "c++98", true}, {FERINCXX11, "gnu++11", true}, {CXX17, "c++17", true},
    {FERINCXX20, "gnu++20", true},
};
// clang-format on

TEST(PreprocessClang, CxxStandardHeaders) {
  std::vector<std::string> dirs = search_list(true);
  ASSERT_FALSE(dirs.empty());
  if (dirs.size() == search_list(false).size())
    GTEST_SKIP() << "clang finds no C++ standard library";
  std::string text = has_include_lines;
  text += R"(#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#if __cplusplus >= 201103L
#include <chrono>
#include <functional>
#include <tuple>
#include <unordered_map>
#endif
#if __cplusplus >= 201703L
#include <optional>
#include <variant>
#endif
)";
  ScratchDir dir;
  dir.write("main.cc", text);
  for (const Dialect &d : cxx_dialects)
    compare(d, dir.path, "main.cc", dirs, true);
}

// Random macro definitions and invocations where the two must agree: every
// call has the right number of arguments, "(" never follows a function-like
// name by accident, "#" applies to parameters only, and a pasted parameter
// is given only arguments whose pastes form valid tokens (a name, a whole
// number or nothing; a digit where it completes a macro's name). Macros of
// level L use those of level L - 1, so that expansions stay small; R0,
// R1/R2 and RF refer to themselves. #if expressions use the N macros.
struct MacroGen {
  enum ArgKind { ANY, WORD, INDEX };
  struct Macro {
    std::string name;
    bool function = false, variadic = false;
    std::vector<ArgKind> params;
  };
  std::mt19937 rng;
  bool va_opt, gnu_comma;
  bool newlines = true; // not inside a #define
  std::vector<Macro> fixed = {{"R0", false, false, {}},
                              {"R1", false, false, {}},
                              {"R2", false, false, {}},
                              {"RF", true, false, {ANY}}};
  std::vector<std::vector<Macro>> levels;
  std::vector<Macro> aliases; // object-like names of a function-like macro
  std::string out;

  MacroGen(uint32_t seed, bool va_opt, bool gnu_comma)
      : rng(seed), va_opt(va_opt), gnu_comma(gnu_comma) {}
  unsigned pick(size_t n) { return static_cast<unsigned>(rng() % n); }
  template <size_t N> const char *one_of(const char *const (&pool)[N]) {
    return pool[pick(N)];
  }

  static constexpr const char *names[] = {"a", "b", "c", "x", "y", "e", "p", "E"};
  static constexpr const char *words[] = {"a", "x", "e", "P", "1", "42", "0x1f", "7"};
  static constexpr const char *numbers[] = {"0",   "1",  "42",  "0x1f",
                                            "1.5", "07", "1e3", "2u"};
  static constexpr const char *puncts[] = {"+",  "-",  "*",  "/",  "%",   "<",  ">",
                                           "<<", ">>", "=",  "==", "!",   "~",  "&",
                                           "&&", "|",  "^",  "?",  ":",   ";",  ".",
                                           "[",  "]",  "{",  "}",  "...", "->", "++",
                                           "--", "<=", ">=", "!=", "+="};
  static constexpr const char *literals[] = {"\"s\"",   "\"a\\\"b\"", "'c'",     "'\\n'",
                                             "L\"w\"",  "\"\"",       "u8\"u\"", "U'c'",
                                             "\"s\"_x", "'c'_y"};

  std::string arg(ArgKind kind, int top, int depth) {
    if (kind == INDEX)
      return std::to_string(pick(8));
    if (kind == WORD)
      return pick(5) == 0 ? "" : one_of(words);
    return pick(6) == 0 ? "" : text(top, depth - 1, 3, false, false);
  }

  std::string call(const Macro &m, int top, int depth) {
    std::string s = m.name + (newlines && pick(8) == 0 ? "\n(" : "(");
    size_t n = m.params.size() + (m.variadic ? pick(3) : 0);
    for (size_t i = 0; i < n; i++) {
      if (i)
        s += newlines && pick(6) == 0 ? ",\n" : ", ";
      s += arg(i < m.params.size() ? m.params[i] : ANY, top, depth);
    }
    return s + ")";
  }

  // A macro of levels up to TOP, or of TOP only, or one of the fixed ones.
  const Macro *some_macro(int top, bool only_top) {
    if (top < 0)
      return nullptr;
    if (!only_top && pick(5) == 0)
      return &fixed[pick(fixed.size())];
    size_t level =
        only_top ? static_cast<size_t>(top) : pick(static_cast<size_t>(top) + 1);
    return &levels[level][pick(levels[level].size())];
  }

  // Up to MAX items of text with macros of levels up to TOP (of TOP only in
  // a body); commas only where they separate no arguments. Calls nest to
  // DEPTH; no item starts with "(".
  std::string text(int top, int depth, unsigned max, bool commas, bool only_top) {
    std::string s;
    for (unsigned n = pick(max) + 1; n; n--) {
      // A plain name, number or punctuator follows a call's ")" with no
      // space: the printer decides. Literals and macros, whose expansion
      // may start with one, are spaced (rule 6).
      unsigned k = pick(depth > 0 ? 10 : 6);
      if (!s.empty() && (s.back() != ')' || k >= 4))
        s += " ";
      const Macro *m = k >= 6 ? some_macro(top, only_top) : nullptr;
      if (k < 2)
        s += one_of(names);
      else if (k == 2)
        s += one_of(numbers);
      else if (k == 3)
        s += commas && pick(3) == 0 ? "," : one_of(puncts);
      else if (k == 4)
        s += one_of(literals);
      else if (k == 5 && depth > 0)
        s += "+ (" + text(top, depth - 1, 3, true, only_top) + ")";
      else if (k == 5 || !m)
        s += one_of(numbers);
      else if (m->function && k > 6 && depth >= 2)
        s += call(*m, top, depth);
      else
        s += m->name;
    }
    return s;
  }

  // A body for M of LEVEL: text, parameters, "#", "##" and the variadic
  // forms; marks the parameters whose arguments are pasted.
  std::string body(Macro &m, int level) {
    std::string s;
    std::string va = "__VA_ARGS__";
    size_t np = m.params.size();
    auto param = [](size_t i) { return "p" + std::to_string(i); };
    for (unsigned n = pick(4) + 1; n; n--) {
      if (!s.empty())
        s += " ";
      unsigned k = m.function ? pick(11) : 0;
      size_t i = np ? pick(np) : 0;
      if (k < 3 || (np == 0 && k < 8)) {
        s += text(level - 1, 2, 2, false, true);
      } else if (k == 3) {
        s += param(i);
      } else if (k == 4) {
        s += "#" + param(i);
      } else if (k == 5) {
        // A parameter pasted with a word or with another parameter.
        size_t j = pick(np);
        bool both = pick(2);
        std::string other = both ? param(j) : one_of(words);
        s += pick(2) ? param(i) + " ## " + other : other + " ## " + param(i);
        m.params[i] = std::max(m.params[i], WORD);
        if (both)
          m.params[j] = std::max(m.params[j], WORD);
      } else if (k == 6 && level > 0) {
        // Completes the name of a macro of the level below.
        s += "M" + std::to_string(level - 1) + "_ ## " + param(i);
        m.params[i] = INDEX;
      } else if (k <= 7) {
        s += param(i) + " " + one_of(puncts) + " " + param(i);
      } else if (!m.variadic) {
        s += param(i);
      } else if (k == 8) {
        s += pick(3) ? va : "#" + va;
      } else if (k == 9 && va_opt) {
        s += "f(" + param(i) + " __VA_OPT__(, " + va + "))";
      } else if (k == 9 && gnu_comma) {
        s += "g(" + param(i) + ", ## " + va + ")";
      } else {
        s += "h(" + va + ")";
      }
    }
    return s;
  }

  void define(Macro &m, int level) {
    m.function = level > 0 ? pick(3) != 0 : pick(2) != 0;
    m.variadic = m.function && pick(3) == 0;
    m.params.assign(m.function ? pick(3) + (m.variadic ? 0 : 1) : 0, ANY);
    newlines = false;
    std::string b = body(m, level);
    newlines = true;
    std::string head = m.name;
    if (m.function) {
      head += "(";
      for (size_t i = 0; i < m.params.size(); i++)
        head += (i ? ", p" : "p") + std::to_string(i);
      if (m.variadic)
        head += m.params.empty() ? "..." : ", ...";
      head += ")";
    }
    out += "#define " + head + " " + b + "\n";
  }

  // Lines of text, some of them calls through an alias.
  void lines(unsigned count) {
    for (unsigned i = 0; i < count; i++) {
      if (pick(5) == 0 && !aliases.empty())
        out += call(aliases[pick(aliases.size())], 3, 2) + "\n";
      else
        out += text(3, 3, 6, true, false) + "\n";
    }
  }

  // An #if expression over small numbers and the N macros: no division, a
  // shift only by a small count (a negative or too large one is undefined
  // in C, and clang and we take it differently), values far from overflow; "defined" not
  // in a macro's argument, where it would be expanded.
  std::string expr(int depth, bool in_arg = false) {
    static constexpr const char *leaves[] = {"0",
                                             "1",
                                             "7",
                                             "0x10",
                                             "07",
                                             "2u",
                                             "'a'",
                                             "N0",
                                             "N1",
                                             "NU",
                                             "nothing",
                                             "defined N0",
                                             "defined(M2_1)",
                                             "defined nothing"};
    static constexpr const char *binary[] = {
        "+", "-", "*", "<", ">", "<=", ">=", "==", "!=", "&&", "||", "&", "|", "^"};
    unsigned k = depth > 0 ? pick(10) : 0;
    if (k < 3)
      return leaves[pick(std::size(leaves) - (in_arg ? 3 : 0))];
    if (k == 3)
      return std::string(pick(2) ? "- " : pick(2) ? "!" : "~") + expr(depth - 1, in_arg);
    if (k == 4)
      return "N2(" + expr(depth - 1, true) + ")";
    if (k == 5)
      return "N3(" + expr(depth - 1, true) + ", " + expr(depth - 1, true) + ")";
    if (k == 6)
      return "(" + expr(depth - 1, in_arg) + " ? " + expr(depth - 1, in_arg) + " : " +
             expr(depth - 1, in_arg) + ")";
    if (k == 7)
      return "(" + expr(depth - 1, in_arg) + (pick(2) ? " << " : " >> ") +
             std::to_string(pick(6)) + ")";
    return "(" + expr(depth - 1, in_arg) + " " + one_of(binary) + " " +
           expr(depth - 1, in_arg) + ")";
  }

  // Conditionals on such expressions, with #elif and nesting.
  void conditionals(unsigned count) {
    for (unsigned i = 0; i < count; i++) {
      out += "#if " + expr(4) + "\nyes" + std::to_string(i) + "\n";
      if (pick(2))
        out += "#elif " + expr(3) + "\nelif" + std::to_string(i) + "\n";
      out += "#else\n";
      if (pick(2))
        out += "#ifdef M0_" + std::to_string(pick(8)) + "\nin\n#endif\n";
      out += "no" + std::to_string(i) + "\n#endif\n";
    }
  }

  // An #undef line for every name generate() may define, so that text
  // generated after it starts from no macros of ours.
  static std::string undefine_all() {
    std::string s;
    for (const char *name : {"R0", "R1", "R2", "RF", "N0", "N1", "N2", "N3", "NU", "NC"})
      s += std::string("#undef ") + name + "\n";
    for (int level = 0; level < 4; level++)
      for (int i = 0; i < 8; i++)
        s += "#undef M" + std::to_string(level) + "_" + std::to_string(i) + "\n";
    for (int i = 0; i < 4; i++)
      s += "#undef AL" + std::to_string(i) + "\n";
    return s;
  }

  std::string generate() {
    out = "#define R0 R0 + 1\n#define R1 R2 * 2\n#define R2 R1 - 1\n"
          "#define RF(p0) RF(p0) + p0\n"
          "#define N0 3\n#define N1 (N0 + 2)\n#define N2(a) ((a) * 2 + N0)\n"
          "#define N3(a, b) ((a) - (b))\n#define NU 5u\n#define NC 'z'\n";
    levels.assign(4, {});
    for (int level = 0; level < 4; level++)
      for (int i = 0; i < 8; i++) {
        Macro m;
        m.name = "M" + std::to_string(level) + "_" + std::to_string(i);
        define(m, level);
        levels[level].push_back(m);
      }
    for (int i = 0; i < 4; i++) {
      const Macro &f = levels[1 + pick(3)][pick(8)];
      if (!f.function)
        continue;
      Macro a = f;
      a.name = "AL" + std::to_string(i);
      out += "#define " + a.name + " " + f.name + "\n";
      aliases.push_back(a);
    }
    lines(40);
    // New bodies for names of the top level, which no body uses; the
    // aliases may name them.
    for (int i = 0; i < 6; i++) {
      Macro &m = levels[3][pick(8)];
      out += "#undef " + m.name + "\n";
      define(m, 3);
    }
    aliases.clear();
    lines(40);
    conditionals(30);
    return out;
  }
};

// clang-format off
const Dialect generated_dialects[] = {
    {STDC99, "c99", false}, {FERINC17, "gnu17", false}, {STDC23, "c2x", false},
    {CXX11, "c++11", true}, {FERINCXX17, "gnu++17", true}, {CXX20, "c++20", true},
};
// clang-format on

// Seeds 1 to 16; TOLVAR_GEN_SEEDS=N runs N of them, and TOLVAR_GEN_KEEP=DIR
// keeps the generated files there. A dialect's seeds go into one file, each
// after a line naming it and followed by the #undef of all its macros: a
// run of clang costs far more than a seed's text.
TEST(PreprocessClang, GeneratedMacros) {
  ScratchDir dir;
  const char *seeds = getenv("TOLVAR_GEN_SEEDS"), *keep = getenv("TOLVAR_GEN_KEEP");
  uint32_t count = seeds ? static_cast<uint32_t>(atoi(seeds)) : 16;
  for (const Dialect &d : generated_dialects) {
    bool va_opt = d.lang == STDC23 || d.lang == CXX20;
    bool gnu_comma = d.lang == FERINC17 || d.lang == FERINCXX17;
    std::string text;
    for (uint32_t seed = 1; seed <= count; seed++)
      text += "tolvar_seed_" + std::to_string(seed) + "\n" +
              MacroGen(seed, va_opt, gnu_comma).generate() + MacroGen::undefine_all();
    std::string name = std::string("gen_") + d.std + ".c";
    if (keep)
      std::ofstream(std::string(keep) + "/" + name) << text;
    dir.write(name, text);
    compare(d, dir.path, name, {}, false, "tolvar_seed_");
  }
}

} // namespace
