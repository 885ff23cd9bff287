// The scanner against clang's raw lexer (-dump-raw-tokens): token kind and
// spelling, token for token, on the snippet corpus and on real headers in
// several dialects. The known differences are applied to clang's list:
//   - white space and comments: clang lists them as tokens; dropped;
//   - continued lines: clang spells a token with its backslash-newlines;
//     they are removed, except in raw strings, where both keep them;
//   - raw strings in extended C: clang has none there; the raw-string
//     snippets are not compared in extended C;
//   - "0x1p-3" where the dialect has no extended numbers (C90, C++98):
//     clang takes the sign into the number anyway; it is split off;
//   - "@" is an unknown token to clang outside Objective-C, our "@";
//   - the empty character constant is an unknown token to clang; ours is
//     a CHAR, left for its interpretation to reject;
//   - extended C has the "::" token (for attributes); clang 14 lexes two
//     ":" there, so ours is split;
//   - a UCN the dialect does not allow in identifiers continues ours with
//     an error, while clang ends the identifier: the corpus has none;
//   - a literal with a user-defined suffix keeps clang's literal kind; ours
//     is the _USERDEF kind, compared as the literal's kind;
//   - a suffix without a leading "_" is a separate identifier to clang
//     unless the dialect's standard library names it ("s", "h", "min",
//     "ms", "us", "ns", "i", "il", "if" from C++14, "sv" from C++17, "d"
//     and "y" from C++20); ours takes any identifier: ours is split there;
//   - clang takes any identifier as a suffix in raw mode; ours leaves a
//     macro's name apart (raw mode knows no macros: the corpus defines
//     none).
// Keyword classification does not differ in raw mode (raw identifiers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/numbers.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

struct Tok {
  std::string kind, spelling;
  bool operator==(const Tok &o) const { return kind == o.kind && spelling == o.spelling; }
};

std::ostream &operator<<(std::ostream &os, const Tok &t) {
  return os << t.kind << " '" << t.spelling << "'";
}

bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

// The suffixes the C++ standard library of LANG defines.
bool standard_suffix(c_lang lang, const std::string &suffix) {
  auto in = [&suffix](std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (suffix == n)
        return true;
    return false;
  };
  bool cxx14 = lang >= FERINCXX14 && lang != ASM;
  bool cxx17 = lang >= FERINCXX17 && lang != ASM;
  bool cxx20 = lang >= FERINCXX20 && lang != ASM;
  return (cxx14 && in({"s", "h", "min", "ms", "us", "ns", "i", "il", "if"})) ||
         (cxx17 && suffix == "sv") || (cxx20 && in({"d", "y"}));
}

std::vector<Tok> ours(c_lang lang, const std::string &path) {
  const bool split_scope = !lang_defaults[lang].cplusplus_lang;
  owned_line_table table(0);
  cpp_reader *pfile = cpp_create_reader(lang, nullptr, &table.set);
  pfile->cb.diagnostic = quiet;
  cpp_post_options(pfile);
  std::vector<Tok> out;
  if (cpp_read_main_file(pfile, path.c_str())) {
    for (;;) {
      const cpp_token *t = _cpp_lex_direct(pfile);
      if (t->type == CPP_EOF)
        break;
      unsigned char buf[4096];
      unsigned char *end = cpp_spell_token(pfile, t, buf, true);
      std::string kind = TOKEN_SPELL(t) == SK_OPERATOR && !(t->flags & TF_OPERATOR_NAME)
                             ? "op"
                             : token_spellings[t->type].name;
      if (t->flags & TF_OPERATOR_NAME)
        kind = "NAME";
      cpp_ttype type = static_cast<cpp_ttype>(t->type);
      if (cpp_userdef_string_p(type) || cpp_userdef_char_p(type)) {
        kind = token_spellings[cpp_userdef_string_p(type)
                                   ? cpp_userdef_string_remove_type(type)
                                   : cpp_userdef_char_remove_type(type)]
                   .name;
        std::string text(reinterpret_cast<char *>(buf), end - buf);
        std::string suffix = cpp_get_userdef_suffix(t);
        if (suffix[0] != '_' && !standard_suffix(lang, suffix)) {
          out.push_back({kind, text.substr(0, text.size() - suffix.size())});
          out.push_back({"NAME", suffix});
          continue;
        }
      }
      if (split_scope && t->type == CPP_SCOPE) {
        out.push_back({"op", ":"});
        out.push_back({"op", ":"});
        continue;
      }
      out.push_back({kind, std::string(reinterpret_cast<char *>(buf), end - buf)});
    }
  }
  cpp_destroy(pfile);
  return out;
}

const std::map<std::string, std::string> clang_kinds = {
    {"raw_identifier", "NAME"},
    {"numeric_constant", "NUMBER"},
    {"char_constant", "CHAR"},
    {"wide_char_constant", "WCHAR"},
    {"utf8_char_constant", "UTF8CHAR"},
    {"utf16_char_constant", "CHAR16"},
    {"utf32_char_constant", "CHAR32"},
    {"string_literal", "STRING"},
    {"wide_string_literal", "WSTRING"},
    {"utf8_string_literal", "UTF8STRING"},
    {"utf16_string_literal", "STRING16"},
    {"utf32_string_literal", "STRING32"},
    {"unknown", "OTHER"},
};

std::vector<Tok> clangs(const char *std, bool cxx, bool ext_numbers,
                        const std::string &path) {
  std::string cmd = std::string("clang -fsyntax-only -Xclang -dump-raw-tokens -x ") +
                    (cxx ? "c++" : "c") + " -std=" + std + " '" + path + "' 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  std::string text;
  char buf[65536];
  while (size_t n = fread(buf, 1, sizeof buf, p))
    text.append(buf, n);
  pclose(p);
  std::vector<Tok> out;
  size_t pos = 0;
  for (;;) {
    size_t loc = text.find("\tLoc=<", pos);
    if (loc == std::string::npos)
      break;
    size_t end = text.find(">\n", loc);
    std::string rec = text.substr(pos, loc - pos);
    pos = end + 2;
    size_t q1 = rec.find(" '"), q2 = rec.rfind("'\t");
    if (q1 == std::string::npos || q2 == std::string::npos || q2 < q1 + 2)
      continue;
    std::string kind = rec.substr(0, q1), spelling = rec.substr(q1 + 2, q2 - q1 - 2);
    if (kind == "comment")
      continue;
    if (kind == "unknown" &&
        spelling.find_first_not_of(" \t\n\r\f\v") == std::string::npos)
      continue;
    size_t quote = spelling.find('"');
    bool raw = quote != std::string::npos && quote > 0 && spelling[quote - 1] == 'R' &&
               kind.find("string_literal") != std::string::npos;
    for (size_t k; !raw && (k = spelling.find("\\\n")) != std::string::npos;)
      spelling.erase(k, 2);
    auto it = clang_kinds.find(kind);
    kind = it == clang_kinds.end() ? "op" : it->second;
    if (kind == "OTHER" && spelling == "@")
      kind = "op";
    if (kind == "OTHER" && spelling == "''")
      kind = "CHAR";
    size_t sign;
    if (kind == "NUMBER" && !ext_numbers &&
        (sign = spelling.find_first_of("+-")) != std::string::npos &&
        (spelling[sign - 1] == 'p' || spelling[sign - 1] == 'P')) {
      out.push_back({"NUMBER", spelling.substr(0, sign)});
      out.push_back({"op", spelling.substr(sign, 1)});
      if (sign + 1 < spelling.size())
        out.push_back({"NUMBER", spelling.substr(sign + 1)});
      continue;
    }
    out.push_back({kind, spelling});
  }
  return out;
}

struct Dialect {
  c_lang lang;
  const char *std;
};

// clang-format off
const Dialect dialects[] = {
    {STDC89, "c89"}, {STDC99, "c99"}, {STDC11, "c11"}, {FERINC17, "gnu17"},
    {CXX98, "c++98"}, {CXX11, "c++11"}, {CXX17, "c++17"}, {CXX20, "c++20"},
    {FERINCXX20, "gnu++20"},
};
// clang-format on

// In every dialect, or in the two of ONLY.
void compare(const std::string &path, std::vector<c_lang> only = {}) {
  for (const Dialect &d : dialects) {
    bool cxx = lang_defaults[d.lang].cplusplus_lang;
    if (!only.empty() && std::find(only.begin(), only.end(), d.lang) == only.end())
      continue;
    SCOPED_TRACE(path + " -std=" + d.std);
    std::vector<Tok> a = ours(d.lang, path);
    std::vector<Tok> b = clangs(d.std, cxx, lang_defaults[d.lang].ext_pp_numbers, path);
    ASSERT_FALSE(b.empty());
    size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i])
      i++;
    if (i < n)
      ADD_FAILURE() << "token " << i << ": ours " << a[i] << ", clang " << b[i];
    EXPECT_EQ(a.size(), b.size());
  }
}

TEST(LexClang, SnippetCorpus) {
  std::string root = std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/lex_corpus";
  for (auto &entry : std::filesystem::directory_iterator(root))
    compare(entry.path().string());
}

TEST(LexClang, RawStrings) {
  compare(std::string(TOLVAR_SOURCE_DIR) + "/tests/preprocessor/lex_raw_strings.txt",
          {STDC89, STDC11, CXX98, CXX11, CXX17, CXX20, FERINCXX20});
}

// C library headers (libc6-dev) in the C dialects; the project's own headers
// in the C++ ones.
TEST(LexClang, RealHeaders) {
  for (const char *h : {"/usr/include/stdio.h", "/usr/include/stdlib.h",
                        "/usr/include/string.h", "/usr/include/math.h"})
    compare(h, {STDC99, FERINC17});
  std::string root = std::string(TOLVAR_SOURCE_DIR);
  for (const char *h : {"/preprocessor/cpp_reader.h", "/support/vec.h",
                        "/support/hash_table.h", "/preprocessor/locations/line_map.h"})
    compare(root + h, {CXX11, FERINCXX20});
}

// The C++ standard library's headers (user-defined literals in <chrono>
// and <string>), where the machine has them.
TEST(LexClang, CxxStandardHeaders) {
  std::error_code ec;
  for (auto &dir : std::filesystem::directory_iterator("/usr/include/c++", ec))
    for (const char *h : {"/chrono", "/string", "/bits/basic_string.h", "/complex"})
      if (std::filesystem::exists(dir.path().string() + h))
        compare(dir.path().string() + h, {CXX11, CXX20, FERINCXX20});
}

} // namespace
