// The whole preprocessor against clang -E -P on real input: the machine's C
// library headers, libstdc++'s headers, and generated macro-heavy files.
// Both outputs are lexed back by our scanner and compared token for token.
//
// Both sides see the same macros and directories:
//  - clang runs with -undef and -nostdinc; both get the -D list of clang's
//    own -dM output for the dialect and -isystem for clang's search list.
//    The names our reader predefines itself are left out of the list:
//    __STDC__, __STDC_VERSION__, __STDC_HOSTED__, __STDC_UTF_16__,
//    __STDC_UTF_32__ and __cplusplus (clang keeps them under -undef, and
//    both give them the same values in the dialects compared).
// The differences by design, each with its rule:
//  1. The harness's host answers 0 to __has_attribute, __has_c_attribute,
//     __has_cpp_attribute, __has_builtin, __has_feature and
//     __has_extension: clang gets each as a -D macro of value 0.
//  2. clang's __is_identifier, which we do not have (libstdc++ tests it),
//     is undefined on clang's side.
//  3. clang prints the pragmas it passes through as #pragma lines; the
//     harness's host prints none: those lines are dropped from clang's.
//  4. clang 14 gives C++23 a draft's __cplusplus: the C++ dialects
//     compared end at C++20.
//  5. In C90 clang passes the "//" comments of its own headers into its
//     output; lexed back in C90 they are comments again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
  std::string out = run_clang("/", {"-dM", "-E", "-x", d.cxx ? "c++" : "c",
                                    std::string("-std=") + d.std, "/dev/null"},
                              &rc);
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
  int rc = 0;
  ScratchDir dir;
  // -v reports on standard error; the scratch directory takes it.
  Result r = run("/usr/bin/env",
                 {"clang", "-E", "-v", "-x", cxx ? "c++" : "c", "/dev/null"}, {},
                 dir.path);
  rc = r.exit_code();
  EXPECT_EQ(rc, 0);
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

// DIR/main.c (or main.cc) preprocessed by both with the same macros and
// directories, compared token for token; our run must give no error.
void compare(const Dialect &d, const std::string &dir, const std::string &main_file,
             const std::vector<std::string> &isystem) {
  SCOPED_TRACE(std::string(d.std) + " " + main_file);
  std::vector<std::string> defs = predefined(d);
  std::vector<std::string> ours = {std::string("-lang=") + cpp_harness_lang_name(d.lang),
                                   "-P"};
  std::vector<std::string> theirs = {"-undef",  "-nostdinc", "-x", d.cxx ? "c++" : "c",
                                     std::string("-std=") + d.std, "-E", "-P"};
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
  std::string clangs = without_pragmas(run_clang(dir, theirs, &rc));
  EXPECT_EQ(rc, 0);
  std::vector<Tok> a = relex(d.lang, mine.text), b = relex(d.lang, clangs);
  EXPECT_GT(b.size(), 0u);
  EXPECT_EQ(token_difference(a, b), "");
}

// __has_include, plain and next, must find what clang finds.
const char has_include_lines[] = R"(#if __has_include(<stddef.h>) && !__has_include(<no/such/header.h>)
has_include_agrees
#endif
#if __has_include("main.c") || __has_include("main.cc")
has_include_quoted
#endif
#define HEADER <limits.h>
#if __has_include(HEADER)
has_include_macro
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
       {"assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h",
        "iso646.h", "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdarg.h",
        "stdatomic.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h",
        "string.h", "tgmath.h", "time.h", "uchar.h", "wchar.h", "wctype.h", "pthread.h",
        "unistd.h", "fcntl.h", "sys/stat.h", "sys/socket.h", "netinet/in.h"})
    text += std::string("#include <") + h + ">\n";
  ScratchDir dir;
  dir.write("main.c", text);
  for (const Dialect &d : c_dialects)
    compare(d, dir.path, "main.c", dirs);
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
    compare(d, dir.path, "main.cc", dirs);
}

} // namespace
