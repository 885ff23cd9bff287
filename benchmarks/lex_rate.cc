// Lexing throughput over the machine's C headers (/usr/include/*.h, a few
// MB), against clang -E on the same files. Per round the two sides run one
// after the other; prints each side's median MB/s and the median of the
// per-round ratios ours / clang. Clang preprocesses (includes, macros) while
// ours only lexes every token, so the ratio is an upper bound for ours.
// Usage: [ROUNDS]
#include <glob.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/line_map_build.h"

namespace {

bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tokens of every file, each read by a fresh reader.
double lex_all(const std::vector<std::string> &files, size_t *tokens) {
  auto start = std::chrono::steady_clock::now();
  for (const std::string &f : files) {
    line_maps table = {};
    linemap_init(&table, 1);
    cpp_reader *pfile = cpp_create_reader(FERINC17, nullptr, &table);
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

double clang_all(const std::vector<std::string> &files) {
  std::string cmd = "clang -E -x c -w -P";
  for (const std::string &f : files)
    cmd += " '" + f + "'";
  cmd += " >/dev/null 2>&1";
  auto start = std::chrono::steady_clock::now();
  if (system(cmd.c_str()) == -1)
    return 0;
  return seconds_since(start);
}

} // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  glob_t g;
  if (glob("/usr/include/*.h", 0, nullptr, &g) != 0) {
    fputs("no headers in /usr/include\n", stderr);
    return 1;
  }
  std::vector<std::string> files(g.gl_pathv, g.gl_pathv + g.gl_pathc);
  globfree(&g);
  double bytes = 0;
  for (const std::string &f : files) {
    struct stat st;
    if (stat(f.c_str(), &st) == 0)
      bytes += static_cast<double>(st.st_size);
  }
  std::vector<double> ours, theirs, ratios;
  size_t tokens = 0;
  for (int r = 0; r < rounds; r++) {
    double a = lex_all(files, &tokens);
    double b = clang_all(files);
    ours.push_back(bytes / a / 1e6);
    theirs.push_back(bytes / b / 1e6);
    ratios.push_back(b / a);
  }
  printf("%zu files, %.1f MB, %zu tokens per round\n", files.size(), bytes / 1e6,
         tokens / static_cast<size_t>(rounds));
  printf("lexing: %.1f MB/s; clang -E: %.1f MB/s; median speed ratio ours/clang: %.2f\n",
         median(ours), median(theirs), median(ratios));
  return 0;
}
