// Include lookup cost over 1,000 "#pragma once" headers found in the third
// directory of a chain: per round a fresh reader includes every header once
// (search, open, read, enter) and then again (served by the cache, refused
// as once-only). Prints the median cost per #include of both passes and the
// median of the per-round ratios first / repeated. Two trees: headers of
// one size written in the same second, which every new once-only header is
// compared with byte for byte, and headers of distinct sizes, which are
// not. Usage: [ROUNDS]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/preprocessor_bench.h"
#include "benchmarks/temp_pattern.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/locations/line_map_build.h"

namespace {

const int headers = 1000;

// Nanoseconds per #include of the two passes.
std::pair<double, double> one_round(const std::string &root) {
  line_maps table = {};
  linemap_init(&table, 1);
  cpp_reader *pfile = cpp_create_reader(FERINC17, nullptr, &table);
  pfile->cb.diagnostic = quiet;
  cpp_dir dirs[3] = {};
  std::string names[3] = {root + "/d0", root + "/d1", root + "/d2"};
  for (int i = 0; i < 3; i++) {
    dirs[i].path_name = names[i].data();
    dirs[i].next_dir = i < 2 ? &dirs[i + 1] : nullptr;
  }
  cpp_set_include_chains(pfile, &dirs[0], &dirs[0], false);
  cpp_read_main_file(pfile, (root + "/main.c").c_str());
  std::vector<std::string> files;
  for (int i = 0; i < headers; i++)
    files.push_back("h" + std::to_string(i) + ".h");
  double ns[2];
  for (int pass = 0; pass < 2; pass++) {
    auto start = std::chrono::steady_clock::now();
    for (auto &f : files)
      if (_cpp_stack_include(pfile, f.c_str(), true, IT_INCLUDE, 0)) {
        _cpp_mark_file_once_only(pfile, pfile->buffer->file);
        _cpp_pop_buffer(pfile);
      }
    ns[pass] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
            .count() /
        headers;
  }
  cpp_destroy(pfile);
  free(table.info_ordinary.maps);
  free(table.info_macro.maps);
  free(table.m_location_adhoc_data_map.data);
  return {ns[0], ns[1]};
}

} // namespace

// A tree of headers in the third of three directories.
std::string make_tree(bool distinct_sizes) {
  std::string pattern = temp_pattern("include-bench");
  if (!mkdtemp(pattern.data()))
    exit(1);
  std::string root = pattern;
  for (int i = 0; i < 3; i++)
    mkdir((root + "/d" + std::to_string(i)).c_str(), 0755);
  for (int i = 0; i < headers; i++) {
    FILE *f = fopen((root + "/d2/h" + std::to_string(i) + ".h").c_str(), "w");
    fprintf(f, "#pragma once\nint h%04d;\n%s", i,
            distinct_sizes ? std::string(static_cast<size_t>(i), ' ').c_str() : "");
    fclose(f);
  }
  fclose(fopen((root + "/main.c").c_str(), "w"));
  return root;
}

int main(int argc, char **argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 15;
  int status = 0;
  for (bool distinct : {false, true}) {
    std::string root = make_tree(distinct);
    std::vector<double> first, repeated, ratio;
    for (int r = 0; r < rounds; r++) {
      auto [a, b] = one_round(root);
      first.push_back(a);
      repeated.push_back(b);
      ratio.push_back(a / b);
    }
    printf("%s:\n  first #include:    %.0f ns\n  repeated #include: %.0f ns\n"
           "  median of per-round ratios first/repeated: %.1f\n",
           distinct ? "headers of distinct sizes" : "headers of one size and time",
           median(first), median(repeated), median(ratio));
    std::string cleanup = "rm -rf '" + root + "'";
    status |= system(cleanup.c_str());
  }
  return status == 0 ? 0 : 1;
}
