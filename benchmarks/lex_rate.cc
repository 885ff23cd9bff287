// Lexing throughput over the machine's C and C++ standard headers
// (/usr/include/*.h as C, /usr/include/c++/*/ as C++; several MB), against
// clang -E on the same files. Per round the two sides run one after the
// other; prints each side's median MB/s and the median of the per-round
// ratios ours / clang. Clang preprocesses (includes, macros) while ours only
// lexes every token, so the ratio is an upper bound for ours.
// Usage: [ROUNDS]
#include <glob.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "benchmarks/preprocessor_bench.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/locations/line_map_build.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tokens of every file, each read by a fresh reader.
double lex_all(const std::vector<std::string> &files, c_lang lang, size_t *tokens) {
  auto start = std::chrono::steady_clock::now();
  for (const std::string &f : files) {
    line_maps table = {};
    linemap_init(&table, 1);
    cpp_reader *pfile = cpp_create_reader(lang, nullptr, &table);
    pfile->cb.diagnostic = quiet;
    cpp_post_options(pfile);
    if (cpp_read_main_file(pfile, f.c_str()))
      while (_cpp_lex_direct(pfile)->type != CPP_EOF)
        ++*tokens;
    cpp_destroy(pfile);
    free(table.info_ordinary.maps);
    free(table.m_location_adhoc_data_map.data);
  }
  return seconds_since(start);
}

double clang_all(const std::vector<std::string> &files, const char *language) {
  if (files.empty())
    return 0;
  std::string cmd = std::string("clang -E -x ") + language + " -w -P";
  for (const std::string &f : files)
    cmd += " '" + f + "'";
  cmd += " >/dev/null 2>&1";
  auto start = std::chrono::steady_clock::now();
  if (system(cmd.c_str()) == -1)
    return 0;
  return seconds_since(start);
}

// The regular files the patterns match.
std::vector<std::string> regular_files(std::initializer_list<const char *> patterns) {
  std::vector<std::string> out;
  for (const char *pattern : patterns) {
    glob_t g;
    if (glob(pattern, 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; i++) {
        struct stat st;
        if (stat(g.gl_pathv[i], &st) == 0 && S_ISREG(st.st_mode))
          out.emplace_back(g.gl_pathv[i]);
      }
    globfree(&g);
  }
  return out;
}

} // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  std::vector<std::string> c_files = regular_files({"/usr/include/*.h"});
  std::vector<std::string> cxx_files =
      regular_files({"/usr/include/c++/*/*", "/usr/include/c++/*/bits/*"});
  if (c_files.empty()) {
    fputs("no headers in /usr/include\n", stderr);
    return 1;
  }
  double bytes = 0;
  for (const auto *set : {&c_files, &cxx_files})
    for (const std::string &f : *set) {
      struct stat st;
      if (stat(f.c_str(), &st) == 0)
        bytes += static_cast<double>(st.st_size);
    }
  double c_bytes = 0;
  for (const std::string &f : c_files) {
    struct stat st;
    if (stat(f.c_str(), &st) == 0)
      c_bytes += static_cast<double>(st.st_size);
  }
  // The C headers alone too: a C++ header pulls far more into clang -E.
  std::vector<double> ours, theirs, ratios, c_ours, c_theirs, c_ratios;
  size_t tokens = 0;
  for (int r = 0; r < rounds; r++) {
    double a_c = lex_all(c_files, FERINC17, &tokens);
    double b_c = clang_all(c_files, "c");
    double a = a_c + lex_all(cxx_files, FERINCXX17, &tokens);
    double b = b_c + clang_all(cxx_files, "c++");
    c_ours.push_back(c_bytes / a_c / 1e6);
    c_theirs.push_back(c_bytes / b_c / 1e6);
    c_ratios.push_back(b_c / a_c);
    ours.push_back(bytes / a / 1e6);
    theirs.push_back(bytes / b / 1e6);
    ratios.push_back(b / a);
  }
  size_t nfiles = c_files.size() + cxx_files.size();
  printf("%zu files (%zu C++), %.1f MB, %zu tokens per round\n", nfiles, cxx_files.size(),
         bytes / 1e6, tokens / static_cast<size_t>(rounds));
  printf(
      "C headers: lexing %.1f MB/s; clang -E %.1f MB/s; median ratio ours/clang %.2f\n",
      median(c_ours), median(c_theirs), median(c_ratios));
  printf("all headers: lexing %.1f MB/s; clang -E %.1f MB/s; median ratio ours/clang "
         "%.2f\n",
         median(ours), median(theirs), median(ratios));
  return 0;
}
