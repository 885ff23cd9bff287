// The demangler against llvm-cxxfilt, a different demangler, over a corpus
// of real names (demangle_names.txt, rebuilt by make_demangle_names.sh).
// Differences of form are normalised or excluded by the rules below, one
// each; every other difference fails.
#include "support/demangle/demangle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> read_lines(FILE *f) {
  std::vector<std::string> lines;
  std::string line;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else
      line += static_cast<char>(c);
  }
  return lines;
}

void replace_all(std::string &s, const std::string &from, const std::string &to) {
  for (size_t at = s.find(from); at != std::string::npos;
       at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool starts_with(const std::string &s, const char *prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// LLVM numbers lambdas and unnamed types 'lambda', 'lambda0', ...
std::string llvm_number(long n) { return n > 1 ? std::to_string(n - 2) : ""; }

// Rule 1: "{lambda(P)#N}" is LLVM's "'lambda'(P)", "{unnamed type#N}" its
// "'unnamed'", and a generic lambda's "auto:N" its "auto".
std::string normalise_lambdas(const std::string &s) {
  std::string out;
  size_t i = 0;
  for (;;) {
    size_t lambda = s.find("{lambda(", i);
    size_t unnamed = s.find("{unnamed type#", i);
    if (lambda == std::string::npos && unnamed == std::string::npos)
      break;
    if (unnamed < lambda) {
      size_t end = s.find('}', unnamed);
      long n = strtol(s.c_str() + unnamed + 14, nullptr, 10);
      out += s.substr(i, unnamed - i) + "'unnamed" + llvm_number(n) + "'";
      i = end + 1;
      continue;
    }
    size_t p = lambda + 7;
    int depth = 0;
    for (; p < s.size(); p++) {
      if (s[p] == '(')
        depth++;
      else if (s[p] == ')' && --depth == 0)
        break;
    }
    // p is at the ")" before "#N}".
    size_t close = s.find('}', p);
    if (p >= s.size() || close == std::string::npos || s[p + 1] != '#')
      return s;
    long n = strtol(s.c_str() + p + 2, nullptr, 10);
    out += s.substr(i, lambda - i) + "'lambda" + llvm_number(n) + "'" +
           normalise_lambdas(s.substr(lambda + 7, p + 1 - (lambda + 7)));
    i = close + 1;
  }
  out += s.substr(i);
  for (size_t at = out.find("auto:"); at != std::string::npos;
       at = out.find("auto:", at)) {
    size_t end = at + 5;
    while (end < out.size() && isdigit(static_cast<unsigned char>(out[end])))
      end++;
    out.erase(at + 4, end - (at + 4));
  }
  return out;
}

// Rule 9: expression parameters print as "{parm#N}" here, "fp", "fp0", ...
// in LLVM.
std::string normalise_parms(const std::string &s) {
  std::string out;
  size_t i = 0;
  for (size_t at = s.find("{parm#"); at != std::string::npos; at = s.find("{parm#", i)) {
    size_t end = s.find('}', at);
    long n = strtol(s.c_str() + at + 6, nullptr, 10);
    out += s.substr(i, at - i) + "fp" + llvm_number(n);
    i = end + 1;
  }
  return out + s.substr(i);
}

std::string normalise_ours(std::string s) {
  s = normalise_lambdas(s);
  // Rule 2: clone suffixes.
  for (size_t at = s.find(" [clone "); at != std::string::npos; at = s.find(" [clone ")) {
    size_t end = s.find(']', at);
    s = s.substr(0, at) + " (" + s.substr(at + 8, end - at - 8) + ")" + s.substr(end + 1);
  }
  // Rule 3: TLS functions.
  replace_all(s, "TLS wrapper function for ", "thread-local wrapper routine for ");
  replace_all(s, "TLS init function for ", "thread-local initialization routine for ");
  // Rule 4: vector types.
  for (size_t at = s.find(" __vector("); at != std::string::npos;
       at = s.find(" __vector(")) {
    size_t end = s.find(')', at);
    s = s.substr(0, at) + " vector[" + s.substr(at + 10, end - at - 10) + "]" +
        s.substr(end + 1);
  }
  // Rule 5: the type of nullptr.
  replace_all(s, "decltype(nullptr)", "std::nullptr_t");
  // Rule 6: complex and imaginary types.
  replace_all(s, " _Complex", " complex");
  replace_all(s, " _Imaginary", " imaginary");
  // Rule 7: the blank between an operator name ending in "<" and its
  // template arguments.
  replace_all(s, "operator<< <", "operator<<<");
  replace_all(s, "operator< <", "operator<<");
  // Rule 9: expressions.
  replace_all(s, "decltype (", "decltype(");
  return normalise_parms(s);
}

std::string normalise_theirs(std::string s) {
  // Rule 8: LLVM writes a blank between nested declarator parentheses.
  replace_all(s, "(* (", "(*(");
  return s;
}

// Rule 9: parentheses and blanks around operands, and the "::" of a
// global new, differ in expressions.
std::string strip_expression_form(std::string s) {
  replace_all(s, "::new", "new");
  std::string out;
  for (char c : s)
    if (c != '(' && c != ')' && c != ' ')
      out += c;
  return out;
}

bool has_expression(const std::string &mangled) {
  return mangled.find("DT") != std::string::npos ||
         mangled.find("Dt") != std::string::npos ||
         mangled.find('X') != std::string::npos;
}

// Rule 11: a lambda whose parameters name template parameters.
bool has_generic_lambda(const std::string &mangled) {
  for (size_t at = mangled.find("Ul"); at != std::string::npos;
       at = mangled.find("Ul", at + 2)) {
    size_t end = mangled.find('E', at);
    if (end != std::string::npos && mangled.find('T', at) < end)
      return true;
  }
  return false;
}

enum verdict { SAME, EXCLUDED, DIFFERENT };

verdict compare(const std::string &mangled, const std::string &raw_ours,
                const std::string &raw_theirs) {
  if (raw_ours == raw_theirs)
    return SAME;
  bool ours_ok = raw_ours != mangled;
  // Rules 12 and 13: names LLVM 14 cannot read: transaction clones, and
  // literals of the types char8_t and nullptr_t.
  if (raw_theirs == mangled && ours_ok &&
      (starts_with(mangled, "_ZGT") || mangled.find("LDu") != std::string::npos ||
       mangled.find("LDn") != std::string::npos))
    return EXCLUDED;
  // Rule 14: LLVM 14 prints no constructor or destructor name after an
  // ABI-tagged class.
  if (ours_ok && (raw_theirs.find("]::(") != std::string::npos ||
                  raw_theirs.find("]::~(") != std::string::npos))
    return EXCLUDED;
  std::string ours = normalise_ours(raw_ours);
  std::string theirs = normalise_theirs(raw_theirs);
  if (ours == theirs)
    return SAME;
  // Rule 10: the enclosing function of a local name prints without its
  // return type here.
  bool local = mangled.find('Z', 2) != std::string::npos;
  if (local && theirs.size() > ours.size() &&
      theirs.compare(theirs.size() - ours.size() - 1, std::string::npos, " " + ours) == 0)
    return SAME;
  if (has_expression(mangled) &&
      strip_expression_form(ours) == strip_expression_form(theirs))
    return SAME;
  // Rule 11: LLVM prints "auto" for a generic lambda's template parameter
  // named from outside the lambda; only success is compared.
  if (has_generic_lambda(mangled) && ours_ok && raw_theirs != mangled)
    return EXCLUDED;
  return DIFFERENT;
}

TEST(DemangleDifferential, AgreesWithLlvmCxxfilt) {
  FILE *corpus = fopen(DEMANGLE_NAMES, "r");
  ASSERT_NE(corpus, nullptr) << DEMANGLE_NAMES;
  std::vector<std::string> names = read_lines(corpus);
  fclose(corpus);
  ASSERT_GT(names.size(), 1000u);

  std::string command = std::string("llvm-cxxfilt < '") + DEMANGLE_NAMES + "'";
  FILE *oracle = popen(command.c_str(), "r");
  ASSERT_NE(oracle, nullptr);
  std::vector<std::string> theirs = read_lines(oracle);
  ASSERT_EQ(pclose(oracle), 0) << command;
  ASSERT_EQ(theirs.size(), names.size());

  int same = 0, excluded = 0, different = 0;
  for (size_t i = 0; i < names.size(); i++) {
    char *r = cplus_demangle_v3(names[i].c_str(), DEMANGLE_OPT_PARAMS);
    std::string ours = r ? r : names[i];
    free(r);
    switch (compare(names[i], ours, theirs[i])) {
    case SAME:
      same++;
      break;
    case EXCLUDED:
      excluded++;
      break;
    case DIFFERENT:
      different++;
      ADD_FAILURE() << names[i] << "\n  ours:   " << ours << "\n  theirs: " << theirs[i];
      break;
    }
  }
  printf("%d names agree, %d excluded by a rule, %d differ\n", same, excluded, different);
  EXPECT_EQ(different, 0);
  // The exclusions stay a small part of the corpus.
  EXPECT_LT(excluded * 20, same);
}

// The rules themselves, on small fixtures.
TEST(DemangleDifferential, RulesNormaliseOnlyForm) {
  EXPECT_EQ(normalise_ours("f()::{lambda(auto:1&&)#2}::operator()"),
            "f()::'lambda0'(auto&&)::operator()");
  EXPECT_EQ(normalise_ours("g({lambda((anonymous namespace)::A)#1})"),
            "g('lambda'((anonymous namespace)::A))");
  EXPECT_EQ(normalise_ours("A::{unnamed type#1}"), "A::'unnamed'");
  EXPECT_EQ(normalise_ours("foo() [clone .cold]"), "foo() (.cold)");
  EXPECT_EQ(normalise_ours("decltype ({parm#1}+{parm#2})"), "decltype(fp+fp0)");
  EXPECT_EQ(compare("_Z1fv", "f()", "f(int)"), DIFFERENT);
  EXPECT_EQ(compare("_ZGTt1fv", "transaction clone for f()", "_ZGTt1fv"), EXCLUDED);
  EXPECT_EQ(compare("_ZGTt1fv", "_ZGTt1fv", "_ZGTt1fv"), SAME);
  EXPECT_EQ(compare("_ZZ1gvE1x", "g()::x", "void g()::x"), SAME);
  EXPECT_EQ(compare("_Z1gv", "g()", "void g()"), DIFFERENT);
}

} // namespace
