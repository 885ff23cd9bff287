// Comparing preprocessed text with clang's: both texts are lexed back into
// tokens by our scanner, so that white space and line breaks do not count
// and kind and spelling do. Runs the harness in-process and clang as a
// program.
#ifndef TESTS_PREPROCESSOR_CLANG_COMPARE_H
#define TESTS_PREPROCESSOR_CLANG_COMPARE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/cpp_harness.h"
#include "tests/preprocessor/harness_run.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

struct Tok {
  std::string kind, spelling;
  bool operator==(const Tok &o) const { return kind == o.kind && spelling == o.spelling; }
};

inline std::ostream &operator<<(std::ostream &os, const Tok &t) {
  return os << t.kind << " '" << t.spelling << "'";
}

inline bool quiet_diagnostic(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason,
                             rich_location *, const char *, va_list *) {
  return true;
}

// TEXT's tokens, lexed in LANG; diagnostics of the lexing are not wanted.
inline std::vector<Tok> relex(c_lang lang, const std::string &text) {
  ScratchDir dir;
  std::string path = dir.write("out.i", text);
  owned_line_table table(0);
  cpp_reader *pfile = cpp_create_reader(lang, nullptr, &table.set);
  pfile->cb.diagnostic = quiet_diagnostic;
  cpp_post_options(pfile);
  std::vector<Tok> tokens;
  if (cpp_read_main_file(pfile, path.c_str())) {
    for (;;) {
      const cpp_token *t = _cpp_lex_direct(pfile);
      if (t->type == CPP_EOF)
        break;
      tokens.push_back({token_spellings[t->type].name,
                        reinterpret_cast<const char *>(cpp_token_as_text(pfile, t))});
    }
  }
  cpp_destroy(pfile);
  return tokens;
}

// Where two token lists first differ, with a little context; empty when
// they are the same.
inline std::string token_difference(const std::vector<Tok> &ours,
                                    const std::vector<Tok> &theirs) {
  size_t i = 0;
  while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
    i++;
  if (i == ours.size() && i == theirs.size())
    return "";
  auto context = [i](const std::vector<Tok> &v) {
    std::string s;
    for (size_t k = i > 8 ? i - 8 : 0; k < v.size() && k < i + 8; k++)
      s += (k == i ? " >>" : " ") + v[k].spelling;
    return s;
  };
  return "token " + std::to_string(i) + " of " + std::to_string(ours.size()) + "/" +
         std::to_string(theirs.size()) + ":\n  ours: " + context(ours) +
         "\n  clang:" + context(theirs);
}

// What the harness writes: its text, and the diagnostics (JSON lines, which
// may start in the middle of a line of text) taken out of it.
struct harness_output {
  int rc = 0;
  std::string text;
  std::vector<std::string> diagnostics;
  bool has_errors() const {
    for (auto &d : diagnostics)
      for (const char *level : {"{\"level\": 3,", "{\"level\": 4,", "{\"level\": 6,"})
        if (d.rfind(level, 0) == 0)
          return true;
    return false;
  }
};

// The harness run with ARGS in DIR.
inline harness_output run_harness(const std::string &dir,
                                  const std::vector<std::string> &args) {
  harness_output r;
  auto [all, rc] = run_harness_in(dir, args);
  r.rc = rc;
  // A message is JSON-escaped: its line ends at the first newline.
  size_t pos = 0;
  for (size_t d; (d = all.find("{\"level\": ", pos)) != std::string::npos;) {
    size_t end = all.find('\n', d);
    end = end == std::string::npos ? all.size() : end + 1;
    r.text.append(all, pos, d - pos);
    r.diagnostics.push_back(all.substr(d, end - d));
    pos = end;
  }
  r.text.append(all, pos, std::string::npos);
  return r;
}

// The target the harness's host is set up for (its char and wchar_t, its
// pragmas passed on): clang preprocesses for it too.
inline const char clang_target_flag[] = "--target=aarch64-apple-darwin20.0";

// clang with ARGS in DIR (found on PATH), for the harness's target unless
// FOR_HOST (this machine's own macros and headers): its standard output and
// exit code.
inline std::string run_clang(const std::string &dir, const std::vector<std::string> &args,
                             int *rc, bool for_host = false) {
  ScratchDir scratch;
  std::vector<std::string> words = {"clang"};
  if (!for_host)
    words.push_back(clang_target_flag);
  words.insert(words.end(), args.begin(), args.end());
  Result r = run("/usr/bin/env", words, {}, scratch.path, dir);
  *rc = r.exit_code();
  return r.out;
}

#endif
